// The invoice editor, the batch entry's order lookup and the insurance screen find the order
// by its number whatever index a window left active on the invoice-line or insurance table,
// and leave that index active. The other index puts the orders in reverse, so a seek in it
// finds no order at all.
#include <functional>
#include <ostream>

#include "e2e_fixture.h"

namespace zev::e2e {
namespace {

rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

std::string text(int n, const char* field) {
    std::string s = area(n).fieldGet(area(n).fieldPos(field)).str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct ScreenCase {
    const char* name;
    int leftOnOtherIndex;  // work area put on its reversed index
    std::function<void(xbp::ScriptedUser&)> openCheckAndLeave;
};
std::ostream& operator<<(std::ostream& os, const ScreenCase& c) { return os << c.name; }

// The screens of the cases, each opened from the case window, checked and left unsaved.
class OrderSeeks : public E2eTest, public ::testing::WithParamInterface<ScreenCase> {
public:
    // Case 1042 has lines: no question for a sample invoice, its lines in the work copy.
    static void invoiceEditor(xbp::ScriptedUser& s) {
        s.key(xbp::altKey('X'));
        s.check([] {
            ASSERT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u) << topTitle();
            area(13).goTo(1);
            EXPECT_EQ(text(13, "BEZEICH"), "Erdbestattungssarg Eiche");
        });
        s.key(27).answer(7);
    }
    static void batchEntryLookup(xbp::ScriptedUser& s) {
        press(s, "Stapel-Eingabe");
        s.check([] { std::dynamic_pointer_cast<xbp::XbpSLE>(xbp::partOf(vars::get("oSle")))->setData(Value("1041")); });
        s.click([] { return button("Such", xbp::modalTop()); });
        s.check([] {
            EXPECT_EQ(topTitle(), "Aufstellung zu   1041");
            EXPECT_EQ(area(3).fieldGet(area(3).fieldPos("AUFTRNR")).n(), 1041.0);
            EXPECT_EQ(text(3, "KENNZ") + text(3, "ZEILE"), "1 1");  // the order's first line
        });
        s.key(27);
        s.key(27).answer(7);
    }
    static void insuranceEntries(xbp::ScriptedUser& s) {
        press(s, "Versicherungen");
        s.check([] {
            area(12).goTo(1);
            EXPECT_EQ(text(12, "VERSKZ"), "HANSE");
        });
        s.key(27).answer(7);
    }
};

TEST_P(OrderSeeks, TheOrderIsFoundWhateverIndexItsTableWasLeftOn) {
    const ScreenCase& c = GetParam();
    const std::string reversed = "str(999999-auftrnr,6,0)";
    withTable("vv", [&](rdd::WorkArea& a) { a.createIndex("xvv_r", reversed); });
    withTable("auftr", [&](rdd::WorkArea& a) { a.createIndex("xauf_r", reversed + "+kennz+zeile"); });
    xbp::ScriptedUser s;
    s.check([&] {
        area(c.leftOnOtherIndex).orderListAdd(c.leftOnOtherIndex == 2 ? "xvv_r" : "xauf_r");
        area(c.leftOnOtherIndex).setOrder(2);
    });
    c.openCheckAndLeave(s);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(area(c.leftOnOtherIndex).order(), 2);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Screens, OrderSeeks,
                         ::testing::Values(ScreenCase{"InvoiceEditor", 3, OrderSeeks::invoiceEditor},
                                           ScreenCase{"BatchEntryLookup", 3, OrderSeeks::batchEntryLookup},
                                           ScreenCase{"InsuranceEntries", 2, OrderSeeks::insuranceEntries}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zev::e2e
