#include "cases/case_search.h"

#include "cases/app_quit.h"
#include "cases/navigation.h"
#include "masks/pick_list.h"
#include "cases/search_input.h"
#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "start/modal_dialog.h"

namespace zev {

namespace cases {

namespace {

// An exact seek of the order number; on a miss the case on screen stays.
void seekOrderNumber(const std::string& key) {
    rdd::WorkArea& a = rdd::workspace().current();
    const uint32_t rec = a.recNo();
    if (!a.seek(Value(key), false)) a.goTo(rec);
}

void softSeek(rdd::WorkArea& a, const std::string& text) {
    settings().softSeek = true;
    a.seek(Value(text), true);
    settings().softSeek = false;
}

// One answer of the prompt: the order number that the case on screen should have.
std::string handleInput(const std::string& input, const std::string& cAuf, const Value& oDlg1) {
    SearchInput s = readSearchInput(input);
    rdd::WorkArea& a = rdd::workspace().current();
    a.setOrder(s.order);
    switch (s.kind) {
        case SearchKind::OrderNumber:
            seekOrderNumber(s.text);
            return s.text;
        case SearchKind::Empty:
            return currentOrderText();
        case SearchKind::List:
            break;
    }
    return BestSuch(input, cAuf, oDlg1);
}

}  // namespace

}  // namespace cases

void Suchen(const Value& oDlg1, const Value&, int nXsize, int nYsize) {
    PrivateFrame frame;
    VarCell cAuf = frame.declare("cAuf", Value("      "));
    std::string title = cases::searchPromptTitle();
    xbp::XbpPtr focusBefore = xbp::focusPart();
    for (;;) {
        const std::string input = Modaldialog(cAuf->str(), Value(title), oDlg1, nXsize, nYsize);
        *cAuf = Value(cases::handleInput(input, cAuf->str(), oDlg1));
        if (val(cAuf->str()) == val(cases::currentOrderText())) break;
        *cAuf = Value("      ");
        title = cases::searchAgainTitle();
    }
    cases::renewCaseBuffer();
    if (focusBefore && !focusBefore->isDestroyed()) xbp::SetAppFocus(focusBefore);
}

std::string BestSuch(const std::string& cSuch, const std::string& cAuf, const Value& oDlg1) {
    const double nV = xbp::desktopSize().w / 800.0;
    rdd::WorkArea& a = rdd::workspace().current();
    a.goTop();
    cases::SearchInput s = cases::readSearchInput(cSuch);
    masks::PickList list;
    list.title = cases::caseListTitle(cSuch);
    list.width = static_cast<int>(740 * nV);
    list.height = static_cast<int>(460 * nV);
    list.background = 13;
    list.browseWidthPercent = 95;
    for (const cases::ListColumn& c : cases::caseListColumns(s.keyLetter))
        list.columns.push_back({c.field, c.width, c.heading});
    cases::softSeek(a, s.text);
    if (!masks::runPickList(oDlg1, list)) return cAuf;
    return cases::currentOrderText();
}

}  // namespace zev
