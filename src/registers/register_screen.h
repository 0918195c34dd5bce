// Register screens: one table kept directly in its work area through a modal window with up
// to two quick-search fields over a form built from rows 0-299 of the member's mask table,
// with New, Delete and a search window built from rows 300-399 of the same mask. Every
// member (articles, insurers, appointments, series, definition files, form directory, order
// control) is this one screen run with its own values:
//
//   const registers::RegisterMember& insurers();      // the member's values, made once
//   bool AdressEingabe(const Value& oDlg1) { return registers::runRegisterScreen(insurers(), oDlg1); }
//   bool AdressNeu(const Value& oDlg1)     { return registers::registerNew(insurers(), oDlg1); }
//   bool AdressEntf(const Value& oDlg1)    { return registers::registerDelete(insurers(), oDlg1); }
//   bool AdressSuch(const Value& oDlg1, const std::string& f) { return registers::registerSearch(insurers(), oDlg1, f); }
//   registers::registerMaskClass("AdressFF", "cAdrBM");   // once, with the routines
//
// A member that deviates sets the hooks (own table opening and closing, own keys, a form
// of its own mask class, work on the form before the controller starts); everything not
// set behaves as the article register. Routines running inside a screen reach it through
// registers::currentRegister().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "masks/dialogff.h"
#include "masks/ovdialog.h"
#include "platform/rt/value.h"
#include "platform/rt/vars.h"
#include "platform/xbp/xbppart.h"

namespace zev::registers {

// One quick-search pair: label and field on the quick-search row, in design units.
struct QuickSearch {
    std::string label;  // cp850
    int labelX = 0, labelW = 0;
    int fieldX = 0, fieldW = 0;
    int bufferLength = 10;  // set before creation; the field then takes its value's length
    Value start;            // the linked variable's start value (Space(10), an empty date)
    bool showStart = true;  // false: the field starts empty instead of showing `start`
};

// What Enter does in the register window.
enum class EnterKey {
    SearchButtons,  // in quick-search field 1 it presses button 9, in field 2 button 8
    Activate,       // it activates the part it was typed in (a focused button runs)
    Nothing,
};

// The search of rows 300-399: a text filter (search 1) and a seek (search 2).
struct SearchSpec {
    std::string title;      // search window title (cp850)
    std::string textName;   // cSuchFeld prefix of the text search ("BEZ")
    std::string textField;  // field the filter looks in ("bez")
    std::string seekName;   // cSuchFeld prefix of the seek ("ART_LEI")
    // Empty quick-search text: true = the form's field named by cSuchFeld, false = a blank
    // (text search) / nothing (seek).
    bool textFallsBackToForm = true;
    bool seekFallsBackToForm = true;
    bool seekDate = false;   // the seek takes quick-search field 2's date as its key (DToS)
    bool redeclareCB = true; // the search window declares its own oCB
    std::string maskTable;   // empty: the member's mask table
    std::string maskClass;   // empty: the member's mask class
};

class RegisterRun;

struct RegisterMember {
    std::string maskClass;     // registered with registerMaskClass
    int area = 0;              // 0: the work area selected at the call (none is selected)
    std::string maskTable;     // "s_art"
    double firstRow = 0, lastRow = 299;
    std::string title;         // window title (cp850)
    std::string drawingArea;   // the screen's own name of its drawing area ("oALDA")
    std::vector<QuickSearch> quickSearch;  // none or two
    EnterKey enter = EnterKey::SearchButtons;
    std::string keyField;      // focus after New ("" = the first entry field)
    int uniqueWidth = 0;       // width of the uniqueness test on the key field (0 = none)
    bool setOrder1 = false;    // order 1 after the controller starts and after every search
    int skipAfterDelete = -1;
    std::string helpText;      // "f1_AL.dbf" (empty: no F1)
    int controllerStart = 1;   // focus position of the controller's read (0: none given)
    SearchSpec search;

    // ---- hooks of the members that deviate --------------------------------------------------
    // Variables the member declares before oCB and the rest.
    std::function<void(PrivateFrame&)> declare;
    // Opens the member's table (the area selected); false leaves at once (returns true).
    std::function<bool()> openTable;
    // Runs after the window, form and focus are gone, before the remembered area returns.
    std::function<void()> closeTable;
    // Builds the form in place of the member's mask class.
    std::function<masks::DialogFFPtr(const masks::MaskArgs&)> makeForm;
    // Work on the form before the window adopts its controls, and before the controller
    // starts (after the adoption).
    std::function<void(RegisterRun&)> afterForm;
    std::function<void(RegisterRun&)> beforeRead;
    // A key event first; true keeps the event back from its target and from the standard keys.
    std::function<bool(RegisterRun&, int nKey, const xbp::XbpPtr& target)> onKey;
};

// The running register screen, for the hooks and for routines called inside it.
class RegisterRun {
public:
    RegisterRun(const RegisterMember& m, const Value& oDlg1);
    ~RegisterRun();
    bool run();

    const RegisterMember& member() const { return m_; }
    const std::shared_ptr<masks::OVDialog>& window() const { return dlg_; }
    const masks::DialogFFPtr& form() const { return form_; }
    Value drawingArea() const;
    double nV() const { return nV_; }
    // The quick-search field i (0 or 1) and its variable's value.
    xbp::XbpPtr quickField(size_t i) const;
    Value quickValue(size_t i) const;

private:
    void open();
    void buildQuickSearch();
    void buildForm();
    void loop();
    bool standardKey(int key, const xbp::XbpPtr& target);
    void close(bool withTable = true);

    const RegisterMember& m_;
    Value oDlg1_;
    PrivateFrame frame_;
    double nV_ = 1;
    int oldArea_ = 0;
    xbp::XbpPtr focusBefore_;
    std::shared_ptr<masks::OVDialog> dlg_;
    masks::DialogFFPtr form_;
    std::vector<xbp::XbpPtr> quick_;
    std::vector<std::shared_ptr<Value>> quickVars_;
    std::shared_ptr<Object> controller_;
    bool closed_ = false;
    RegisterRun* outer_ = nullptr;
};

// The screen of the member: returns true (also when openTable refused).
bool runRegisterScreen(const RegisterMember& m, const Value& oDlg1);
// New: a blank record, shown at the top of the active order, focus in the key field.
bool registerNew(const RegisterMember& m, const Value& oDlg1);
// Delete after the question; the record before it (or the new first one) is shown.
bool registerDelete(const RegisterMember& m, const Value& oDlg1);
// Search by the text filter or the seek; false when cSuchFeld names neither.
bool registerSearch(const RegisterMember& m, const Value& oDlg1, const std::string& cSuchFeld);

// The innermost running register screen (nullptr outside one).
RegisterRun* currentRegister();

// ---- parts shared with the member routines that search elsewhere (the series pick) --------

// The search window over a positioned table: window titled `title`, owned by oDlg1's cargo,
// the form from rows 300-399 of `maskTable` built by `makeForm` on `area`; Enter, F10, a
// chosen row or the close control keep the record, Esc does not. Answers true after Esc.
// `showMissing` is the mask's name for the message when the rows hold no browse.
struct SearchWindow {
    Value oDlg1;
    std::string title;
    std::string maskTable;
    int area = 0;
    bool redeclareCB = true;
    std::function<masks::DialogFFPtr(const masks::MaskArgs&)> makeForm;
};
bool runSearchWindow(const SearchWindow& w);

// The text filter of a search: records whose `field` contains `text` (trailing blanks
// removed; an empty text is one blank), case-sensitive; then the first of them.
void setTextFilter(int area, const std::string& field, const std::string& text);
// A soft seek of the text in the active order of the area.
void softSeek(int area, const std::string& text);

// The form's entry control bound to a field of a work area, found among the window's parts
// (oDlg1 is the window's drawing area, its cargo the window); nullptr when there is none.
xbp::XbpPtr formControl(const Value& oDlg1, int area, const std::string& field);
// Its content, stored first (the control's getData).
Value formValue(const xbp::XbpPtr& control);

// A mask that does not hold what the screen needs: the German message naming the mask.
void maskIncomplete(const std::string& maskTable, const std::string& what);

}  // namespace zev::registers
