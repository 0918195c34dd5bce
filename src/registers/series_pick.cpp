#include "registers/series_pick.h"

#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpsle.h"
#include "registers/register_ff.h"
#include "registers/register_screen.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;
using namespace zev::xbp;

namespace registers {

namespace {

constexpr int kArticles = 6;
constexpr int kCopy = 18;

std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }

std::string typedIn(const char* variable) {
    auto sle = std::dynamic_pointer_cast<XbpSLE>(partOf(vars::get(variable)));
    return sle ? masks::rtrim(sle->editBuffer()) : std::string();
}

void put(rdd::WorkArea& a, const char* field, const Value& v) { a.fieldPut(a.fieldPos(field), v); }
Value get(rdd::WorkArea& a, const char* field) { return a.fieldGet(a.fieldPos(field)); }

// The line that receives the article: the current one, the first free one (number 0) or a
// new one; false when the user cancels the question.
bool chooseLine(const Value& oDlg1, rdd::WorkArea& copy) {
    const bool noLine = copy.eof() || copy.lastRec() == 0;
    if (noLine) {
        Satzappend();
        return true;
    }
    if (lineHasNoArticle(text(get(copy, "ART")))) return true;
    const int answer = ConfirmBox(partOf(oDlg1), "ersetzen: <Ja> / anhängen: <Nein>"_cp, "Serieneintrag ...",
                                  XBPMB_YESNOCANCEL, XBPMB_WARNING | XBPMB_DEFBUTTON2);
    if (answer == XBPMB_RET_YES) return true;
    if (answer != XBPMB_RET_NO) return false;
    copy.goTop();
    const Value zeile = get(copy, "ZEILE");
    if (copy.eof() || !zeile.isNum() || zeile.n() != 0) Satzappend();
    return true;
}

}  // namespace

bool lineHasNoArticle(const std::string& art) {
    if (art.find_first_not_of(' ') == std::string::npos) return true;
    return art.rfind("     ", 0) == 0 || art.rfind("LEER", 0) == 0 || art.rfind("----", 0) == 0;
}

}  // namespace registers

bool SerieSuch(const Value& oDlg1, const std::string& cSuchFeld) {
    using namespace registers;
    rdd::Workspace& ws = rdd::workspace();
    const std::string name = upperName(cSuchFeld);
    const bool textSearch = name.rfind("B1", 0) == 0;
    const bool seekSearch = !textSearch && name.rfind("ART", 0) == 0;
    const int oldArea = ws.currentArea();
    const XbpPtr focus = focusPart();
    auto back = [&](bool result) {
        ws.select(oldArea);
        ws.current().notifier().resume();
        ws.current().skip(0);
        if (focus && !focus->isDestroyed()) SetAppFocus(focus);
        return result;
    };

    std::string searchText;
    if (textSearch || seekSearch) {
        const std::string field = textSearch ? cSuchFeld : "art";
        XbpPtr control = formControl(oDlg1, kCopy, field);
        if (!control) {
            maskIncomplete("s_serie", "es fehlt ein Eingabefeld für "_cp + field);
            return false;
        }
        searchText = text(formValue(control));
        const std::string typed = typedIn(textSearch ? "oSle0" : "oSle");
        if (!typed.empty()) searchText = typed;
        if (seekSearch) searchText = masks::rtrim(searchText);
    }
    ws.current().notifier().suspend();
    ws.select(kArticles);
    if (!textSearch && !seekSearch) return back(false);
    ws.area(kArticles).notifier().suspend();
    if (textSearch) setTextFilter(kArticles, "bez", searchText);
    else softSeek(kArticles, searchText);

    SearchWindow w;
    w.oDlg1 = oDlg1;
    w.title = "Artikel suchen";
    w.maskTable = "s_serie";
    w.area = kArticles;
    w.makeForm = [](const masks::MaskArgs& a) { return buildByName("VersFF", a); };
    const bool lFlucht = runSearchWindow(w);
    ws.select(kCopy);
    rdd::WorkArea& art = ws.area(kArticles);
    // Esc, or a list left on no article (an empty list, a seek behind the last number),
    // writes nothing.
    if (lFlucht || art.eof()) return back(true);
    rdd::WorkArea& copy = ws.area(kCopy);
    if (!chooseLine(oDlg1, copy)) return back(false);
    put(copy, "ART", get(art, "ART_LEI"));
    put(copy, "B1", get(art, "BEZ"));
    put(copy, "VK_PREU", get(art, "VK_PREISEU"));
    return back(true);
}

}  // namespace zev
