// The insurance screens as a user sees them, on 800 x 600 and on 1024 x 768: no part sticks
// out of the part that holds it (a cut group box hides its caption and the top row of
// buttons), and every list column is as wide as its heading and the texts it shows (column
// widths of mask rows are design pixels, not characters, and grow with the desktop as the
// fonts do).
#include <QFontMetrics>
#include <QWidget>

#include "insurance_fixture.h"
#include "platform/xbp/xbpbrowse.h"
#include "platform/xbp/xbpcolumn.h"

namespace zev::e2e {
namespace {

std::string describe(const xbp::XbpPtr& p) {
    Value caption;
    try {
        caption = p->send("caption");
    } catch (...) {  // a part without caption
    }
    return p->className() + (caption.isChar() ? " \"" + caption.str() + "\"" : std::string());
}

std::string trim(const std::string& s) { return InsuranceTest::trim(s); }

std::string text(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "-" + std::to_string(r.right() + 1) + "," +
           std::to_string(r.bottom() + 1);
}

// The blank a cell keeps on either side of its text.
constexpr int kPadding = 3;

int textWidth(const xbp::XbpColumn& col, const std::string& text) {
    return QFontMetrics(col.qfont()).horizontalAdvance(QString::fromStdU16String(toUtf16(trim(text))));
}

// The room a part has in the part holding it. A window manager takes the title bar of a
// window out of its height, about 25 design units of an 800-pixel desktop, and the drawing
// area keeps its lower left corner: what lies higher up is cut.
QRect room(const xbp::XbpPtr& holder, const QWidget& holderWidget) {
    QRect r = holderWidget.rect();
    if (holder->parent() && holder->parent()->isDerivedFrom("XbpDialog")) {
        const double nV = xbp::desktopSize().w / 800.0;
        r.adjust(0, static_cast<int>(25 * nV), 0, 0);
    }
    return r;
}

// What a user would find cut, one line per fault.
void collectFaults(const xbp::XbpPtr& p, std::vector<std::string>& out) {
    for (const xbp::XbpPtr& c : p->childList()) {
        if (!c->isVisible()) continue;
        if (auto b = std::dynamic_pointer_cast<xbp::XbpBrowse>(c)) b->forceStable();  // every row read
        if (auto col = std::dynamic_pointer_cast<xbp::XbpColumn>(c)) {
            std::vector<std::string> texts{col->headingText()};
            for (int row = 1; row <= 20; ++row)
                if (!col->cell(row).empty) texts.push_back(col->cell(row).text);
            for (const std::string& t : texts)
                if (col->width() < textWidth(*col, t) + 2 * kPadding)
                    out.push_back("column \"" + col->headingText() + "\" (" + std::to_string(col->width()) +
                                  " px) cuts \"" + trim(t) + "\" (" +
                                  std::to_string(textWidth(*col, t)) + " px)");
            continue;
        }
        QWidget* w = c->widget();
        if (w && w->parentWidget() && !room(p, *w->parentWidget()).contains(w->geometry()))
            out.push_back(describe(c) + " sticks out of " + describe(p) + ": " + text(w->geometry()) + " in " +
                          text(room(p, *w->parentWidget())));
        collectFaults(c, out);
    }
}

std::string faultsOf(const xbp::XbpPtr& window) {
    std::vector<std::string> faults;
    if (window) collectFaults(window, faults);
    std::string out;
    for (const std::string& f : faults) out += f + "\n";
    return out;
}

class Layout : public InsuranceTest, public ::testing::WithParamInterface<int> {
protected:
    void onDesktop(xbp::ScriptedUser& s) {
        const int width = GetParam();
        s.check([width] { xbp::setDesktopSize({width, width * 3 / 4}); });
    }
    static void nothingCut(xbp::ScriptedUser& s, const std::string& title) {
        s.check([title] {
            EXPECT_NE(topTitle().find(title), std::string::npos) << topTitle();
            EXPECT_EQ(faultsOf(xbp::modalTop()), "");
        });
    }
};

TEST_P(Layout, TheInsuranceScreenAndItsInsurerList) {
    addEntries(1042, {{"2", "SKTOL", 1234567.89}});
    xbp::ScriptedUser s;
    onDesktop(s);
    openInsurance(s);
    nothingCut(s, "Versicherungsanschreiben zu Auftrag");
    s.check([] {  // an empty row: the name part alone is searched
        copy().goTo(3);
        copy().skip(0);
    });
    typeInto(s, "NAME1", "e", 13);
    nothingCut(s, "Versicherungsadresse suchen");
    s.key(27);
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_P(Layout, TheInsurerRegisterAndItsSearchList) {
    xbp::ScriptedUser s;
    onDesktop(s);
    press(s, "Versicherer");
    nothingCut(s, "Eingabe/Änderung von Versicherungs-Adressen"_cp);
    s.click([] { return xbp::partOf(vars::get("oSle0")); });
    s.key(13);  // in the empty name field: the list of nearly all insurers
    nothingCut(s, "Versicherungsadresse suchen");
    s.key(27);
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Insurance, Layout, ::testing::Values(800, 1024),
                         [](const auto& i) { return "Width" + std::to_string(i.param); });

}  // namespace
}  // namespace zev::e2e
