// The value entry dialog "Felder korrigieren/eingeben": what each kind of row shows and gives
// back, corrections typed by the user, Esc, and the columns of captions.
#include "char_fixture.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpsle.h"
#include "sheets/value_entry.h"

namespace zev::sheets::test {

using namespace zev::literals;
using namespace zev::xbp;

class ValueEntryTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        makeTable("best",
                  {{"NAME", 'C', 20}, {"BETRAG", 'N', 8, 2}, {"GEBDAT", 'D', 8}, {"LEBT", 'L', 1},
                   {"FAMSTAND", 'C', 10}, {"KONF", 'C', 10}},
                  {{Value("Müller"_cp), Value(1234.5), Value::date(makeDate(1950, 3, 1)), Value(true),
                    Value("getrennt"), Value("r.k.")}});
        open(1, "best");
        open(2, "best", {}, "zwei");  // the dialog must give back the area selected at the call
    }
    void TearDown() override {
        ScriptedUser::uninstall();
        CharTest::TearDown();
    }
    static Value row(std::string seite, std::string na, std::string prompt, std::string text, int tfont,
                     std::string bereich, std::string feld, int ffont = 1) {
        return Value::array({Value(seite), Value(na), Value(prompt), Value(text), Value(tfont), Value(bereich),
                             Value(feld), Value(ffont), Value(5), Value(10)});
    }
    static Value list(std::vector<Value> rows) { return Value::array(std::move(rows)); }
    static std::string feld(const Value& aBlatt, size_t i) { return aBlatt.at(i).at(7).str(); }
    static std::string text(const Value& aBlatt, size_t i) { return aBlatt.at(i).at(4).str(); }
    // The entry fields of the open dialog, in creation order.
    static std::vector<std::shared_ptr<XbpSLE>> fields() {
        std::vector<std::shared_ptr<XbpSLE>> out;
        XbpPtr dlg = appWindow();
        auto d = std::dynamic_pointer_cast<XbpDialog>(dlg);
        if (!d) return out;
        for (const XbpPtr& c : d->drawingArea()->childList())
            if (auto s = std::dynamic_pointer_cast<XbpSLE>(c)) out.push_back(s);
        return out;
    }
};

TEST_F(ValueEntryTest, RowsAreResolvedShownAndGivenBack) {
    Value aBlatt = list({
        row("", "f", "Name", "", 0, "1", "name"),
        row("", "f", "Betrag", "", 0, "1", "betrag"),
        row("", "f", "Geboren", "", 0, "1", "gebdat"),
        row("", "f", "Lebt", "", 0, "1", "lebt"),
        row("", "f", "Stand", "", 0, "1", "Famstand"),
        row("", "t", "Konfession", "ev.", 1, "1", "konf"),
        row("", "v", "Summe", "", 0, "v", "1+2"),
        row("", "v", "Name", "", 0, "1", "name"),
        row("", "t", "Anrede", "Sehr geehrte  ", 1, "v", "xyz"),
        row("", "t", "Betrag", "Betrag:", 1, "1", "betrag"),
        row("r", "1", "", "text   ", 0, "3", "betrag  "),
        row("", "M", "", "MwSt", 1, "v", "nGS"),
        row("", "Q", "", "frei", 1, "1", " x"),
    });
    std::vector<std::string> shown;
    ScriptedUser user;
    user.check([&] {
            for (const auto& f : fields()) shown.push_back(f->editBuffer());
            EXPECT_EQ(rdd::workspace().currentArea(), 2);
        })
        .key(xbeK_F10)
        .install();
    Value back = BSEingabe(aBlatt, Value());
    EXPECT_TRUE(user.done());
    EXPECT_EQ(shown, (std::vector<std::string>{"Müller"_cp, " 1234.50", "01.03.1950", "lebt", "geschieden", "ev.",
                                               strDefault(3, Value(3).width(), 0), "Sehr geehrte", "Betrag:"}));
    ASSERT_EQ(back.arr(), aBlatt.arr());  // the same list, changed in place
    ASSERT_EQ(aBlatt.size(), 13u);
    EXPECT_EQ(feld(aBlatt, 1), "Müller"_cp);
    EXPECT_EQ(text(aBlatt, 1), "");
    EXPECT_EQ(feld(aBlatt, 2), " 1234.50");
    EXPECT_EQ(feld(aBlatt, 3), "01.03.1950");
    EXPECT_EQ(feld(aBlatt, 4), "lebt");
    EXPECT_EQ(feld(aBlatt, 5), "geschieden");
    EXPECT_EQ(feld(aBlatt, 6), "römisch katholisch"_cp);  // the text row's field value, expanded
    EXPECT_EQ(text(aBlatt, 6), "ev.");
    EXPECT_EQ(feld(aBlatt, 7), strDefault(3, Value(3).width(), 0));
    EXPECT_EQ(feld(aBlatt, 8), "Müller"_cp);  // expression row of area 1: no field, value read
    EXPECT_EQ(text(aBlatt, 9), "Sehr geehrte");
    EXPECT_EQ(feld(aBlatt, 9), "xyz");
    EXPECT_DOUBLE_EQ(aBlatt.at(10).at(7).n(), 1234.5);  // unconverted
    EXPECT_EQ(feld(aBlatt, 11), "betrag");
    EXPECT_EQ(text(aBlatt, 11), "text");
    EXPECT_EQ(feld(aBlatt, 12), "&(nGS)");
    EXPECT_EQ(feld(aBlatt, 13), " x");
    EXPECT_EQ(rdd::workspace().currentArea(), 2);
}

TEST_F(ValueEntryTest, TypedCorrectionsAreTakenOverWithPgDn) {
    Value aBlatt = list({row("", "t", "Anrede", "Herr", 1, "", ""), row("", "f", "Name", "", 0, "1", "name")});
    ScriptedUser user;
    user.key(xbeK_END).type("n").key(xbeK_TAB).key(xbeK_END).type("-Lüdenscheidt"_cp).key(xbeK_PGDN).install();
    BSEingabe(aBlatt, Value());
    EXPECT_EQ(text(aBlatt, 1), "Herrn");
    EXPECT_EQ(feld(aBlatt, 2), "Müller-Lüdenscheidt"_cp);
}

TEST_F(ValueEntryTest, EscEmptiesTheList) {
    Value aBlatt = list({row("", "t", "Anrede", "Herr", 1, "", "")});
    ScriptedUser user;
    user.type("x").key(xbeK_ESC).install();
    Value back = BSEingabe(aBlatt, Value());
    EXPECT_EQ(aBlatt.size(), 0u);
    EXPECT_EQ(back.arr(), aBlatt.arr());
}

TEST_F(ValueEntryTest, EmptyListOpensWithFocusOnTheWindowAndCloseBoxAccepts) {
    Value aBlatt = list({});
    XbpPtr focused;
    ScriptedUser user;
    user.check([&] { focused = focusPart(); }).closeWindow([] { return appWindow(); }).install();
    BSEingabe(aBlatt, Value());
    ASSERT_TRUE(focused);
    EXPECT_EQ(std::dynamic_pointer_cast<XbpDialog>(focused->topLevel())->title.str(), "Felder korrigieren/eingeben");
    EXPECT_TRUE(std::dynamic_pointer_cast<XbpSLE>(focused) == nullptr);
    EXPECT_EQ(aBlatt.size(), 0u);
}

TEST_F(ValueEntryTest, CaptionsFillColumnsOfSeventeen) {
    std::vector<Value> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(row("", "t", "Zeile", std::to_string(i), 1, "", ""));
    rows[37] = row("n", "t", "Neu", "neu", 1, "", "");  // page code "n": next column at once
    Value aBlatt = list(rows);
    std::vector<XbpPoint> pos;
    ScriptedUser user;
    user.check([&] {
            for (const auto& f : fields()) pos.push_back(f->currentPos());
        })
        .key(xbeK_F10)
        .install();
    BSEingabe(aBlatt, Value());
    ASSERT_EQ(pos.size(), 40u);
    EXPECT_EQ(pos[0], (XbpPoint{140, 405}));
    EXPECT_EQ(pos[16], (XbpPoint{140, 5}));
    EXPECT_EQ(pos[17], (XbpPoint{510, 405}));
    EXPECT_EQ(pos[33], (XbpPoint{510, 5}));
    EXPECT_EQ(pos[34], (XbpPoint{880, 405}));
    EXPECT_EQ(pos[36], (XbpPoint{880, 355}));
    EXPECT_EQ(pos[37], (XbpPoint{1250, 405}));
}

}  // namespace zev::sheets::test
