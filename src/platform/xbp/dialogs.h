// Standard dialogs built from our own window parts. Each runs its own application-modal
// loop over AppEvent (no native dialog, no QDialog::exec), gives the focus back afterwards,
// and can be answered by the scripted user (ScriptedUser::answer with the answer code).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

// Button sets and styles of the confirmation box.
enum XbpMbButtons : int {
    XBPMB_OK = 0, XBPMB_OKCANCEL = 1, XBPMB_ABORTRETRYIGNORE = 2, XBPMB_YESNOCANCEL = 3,
    XBPMB_YESNO = 4, XBPMB_RETRYCANCEL = 5,
};
enum XbpMbStyle : int {
    XBPMB_CRITICAL = 16, XBPMB_QUESTION = 32, XBPMB_WARNING = 48, XBPMB_INFORMATION = 64,
    XBPMB_DEFBUTTON2 = 256, XBPMB_DEFBUTTON3 = 512,
};
// Answers.
enum XbpMbResult : int {
    XBPMB_RET_OK = 1, XBPMB_RET_CANCEL = 2, XBPMB_RET_ABORT = 3, XBPMB_RET_RETRY = 4,
    XBPMB_RET_IGNORE = 5, XBPMB_RET_YES = 6, XBPMB_RET_NO = 7,
};

// A message with an OK button; ";" and line ends break lines. An empty title shows "Hinweis".
void MsgBox(const std::string& text, const std::string& title = {});
// Yes/No(/Cancel) and the other sets; Esc and closing the box answer Cancel (2).
int ConfirmBox(const XbpPtr& owner, const std::string& text, const std::string& title = {},
               int buttons = XBPMB_OKCANCEL, int style = XBPMB_QUESTION);
// An alert with the given button texts (default "Ok"); lines separated by ";"; colours as
// a text-console colour text ("W+/R,..."). Answers the button's number, 0 for Esc/close.
int Alert(const std::string& text, const std::vector<std::string>& buttons = {},
          const std::string& colors = {});

// A modal notice that stays while the program waits for something: lines of text (";"
// breaks lines) over one button. poll() runs what happened meanwhile, as a pause does (a
// scripted user acts only with a key made for a pause), and answers false once the clerk
// pressed the button or Esc or closed the notice. Gone when destroyed. It acts only on the keys
// typed while it is shown: those typed before it came up are read after it is gone.
class WaitNotice {
public:
    WaitNotice(const std::string& text, const std::string& title, const std::string& button);
    ~WaitNotice();
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;
    bool poll();

private:
    struct Box;
    std::unique_ptr<Box> box_;
};

// Our own file dialog: the working directory's files matching the pattern (without regard
// to case). `defaultName` is a pattern ("*.txt") or a name. Answers the chosen name or none.
std::optional<std::string> fileDialog(const XbpPtr& owner, const std::string& title,
                                      const std::string& defaultName);

// The font dialog: the faces of the font table and the families installed on the machine,
// sizes and styles, preset from a font (a preset family that is not installed is offered as
// written; chosen unchanged it is answered as written); answers the compound name
// ("10.Arial FETT") or none.
struct FontChoice {
    std::string compoundName;
    double points = 0;
    std::string family;
    bool bold = false, italic = false;
};
std::optional<FontChoice> fontDialog(const XbpPtr& owner, const std::string& title,
                                     const std::string& presetFamily = {}, double presetPoints = 0,
                                     bool presetBold = false, bool presetItalic = false);

// A colour text "W+/R" as window colour numbers (foreground, background) of the palette.
std::pair<int, int> consoleColors(const std::string& colorText);

}  // namespace zev::xbp
