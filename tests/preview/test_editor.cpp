// The sheet parameter editor: placement of the rows on the three pages, the edit slots, the
// bound column lists, tab activation, and the refresh protocol with the preview control.
#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include "editctl/xbpget.h"
#include "masks/value_util.h"
#include "editctl/xbpgetspinbutton.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbptabpage.h"
#include "preview_fixture.h"

namespace zev::preview::test {

using namespace zev::xbp;

namespace {

constexpr int kRowH = 20;

struct Editor {
    std::shared_ptr<XbpDialog> win;
    XbpPreviewPtr control;
    BlattFAPtr ed;
    std::shared_ptr<XbpTabPage> page(int n) const {
        return std::static_pointer_cast<XbpTabPage>(partOf(ed->BEArea.at(static_cast<size_t>(n))));
    }
    std::shared_ptr<editctl::XbpGet> field(size_t slot) const {
        return std::dynamic_pointer_cast<editctl::XbpGet>(partOf(ed->editControls.at(slot)));
    }
};

std::string textArgOf(const Value& v) { return v.isChar() ? v.str() : std::string(); }

// Edited texts are held 100 characters long.
std::string padded(std::string s) {
    s.resize(100, ' ');
    return s;
}

}  // namespace

class EditorTest : public PreviewTest {
protected:
    Editor build(const Value& aBlatt, const Value& aParam) {
        Editor e;
        e.win = window();
        const Value area = areaOf(e.win);
        e.control = XbpPart::make<XbpPreview>();
        e.control->init(area, Value(), pointValue({0, 0}), sizeValue({385, 570}));
        e.control->drawBlock = renderer();
        e.control->aBlatt = aBlatt;
        e.control->aParam = aParam;
        e.control->create();
        e.ed = BlattFA::make();
        const Value owner = Value(ObjectPtr(e.win));
        e.ed->INIT(area, owner, pointValue({385, 0}), sizeValue({377, 530}), Value(), Value(), Value(kRowH),
                   aBlatt, aParam);
        e.control->oParameter = e.ed;
        e.ed->Vorschau = Value(ObjectPtr(e.control));
        e.ed->CREATE(area, owner, pointValue({385, 0}), sizeValue({377, 530}), Value(), Value(), Value(kRowH));
        e.control->aBlatt = e.ed->aBlatt;
        e.control->aParam = e.ed->aParam;
        return e;
    }
};

TEST_F(EditorTest, RowsStandOnTheirPagesAtTheirRows) {
    // {page code, zeile} of parameter rows, with the page (2 "~Parameter", 4 "Para~meter-2")
    // and the row height's multiple below the top where the row stands.
    struct Case {
        std::vector<std::pair<std::string, double>> params;
        int lastPage;
        double lastY;  // in rows of 20 below the page's top (H - h - 1.5 h r)
    };
    auto absY = [](double H, double r) { return H - kRowH - 1.5 * kRowH * r; };
    const double H = 530;
    const Case cases[] = {
        {{{"P", 5}}, 2, absY(H, 2)},          // the first row is clamped to row 2
        {{{"P", -3}}, 4, absY(H, 1)},         // ... and to row 1 (and not > 0: second page)
        {{{"p", 1}}, 2, absY(H, 1)},
        {{{"X", 3}}, 4, absY(H, 2)},
        {{{"P", 1}, {"P", 0}}, 4, absY(H, 1) - kRowH},   // relative: one row lower, other page
        {{{"P", 1}, {"P", -7}}, 4, absY(H, 1) - kRowH},
        {{{"P", 1}, {"P", -1}}, 4, absY(H, 1) - kRowH},
        {{{"P", 1}, {"P", 3}}, 2, absY(H, 3)},
    };
    for (const Case& k : cases) {
        std::vector<Value> ps;
        for (const auto& [seite, zeile] : k.params) ps.push_back(row(seite, "t", "Wert:", "x", 0, "", "cW", 0, zeile, 0));
        Editor e = build(rows({}), rows(ps));
        auto last = partOf(e.ed->SingleZeile.at(e.ed->SingleZeile.size()));
        EXPECT_EQ(last->parent(), e.page(k.lastPage)) << k.params.back().first << k.params.back().second;
        EXPECT_EQ(last->currentPos().y, int(k.lastY)) << k.params.back().first << k.params.back().second;
        EXPECT_EQ(last->currentPos().x, int(0.2 * 377));
        EXPECT_EQ(last->currentSize(), (XbpSize{int(0.78 * 377), kRowH}));
    }
}

TEST_F(EditorTest, EditSlotsFollowTheRowsWhateverTheirKind) {
    vars::assign("nZahl", Value(12.5));
    Value aParam = rows({row("P", "t", "Anzahl Drucke:", "1", 0, "", "cAnz", 0, 1, 0),
                         row("X", "t", "Briefkopf:", "n", 0, "", "cBriefKopf", 0, 2, 0)});
    Value aBlatt = rows({row("", "t", "Titel:", "Rechnung", 1, "", "", 0, 0, 10),
                         row("r", "t", "", "Zeile", 1, "3", "bez", 1, -1, 10),
                         row("R", "1", "", "", 0, "3", "summe", 0, -1, 10),
                         row("", "v", "Zahl:", "", 1, "v", "nZahl", 1, -1, 10),
                         row("", "v", "Leer:", "", 1, "v", "NIL", 1, -1, 10),
                         row("", "Z", "", "", 0, "", "", 0, 0, 0),
                         row("", "x", "", "", 0, "v", "nSumme", 0, 0, 0),
                         row("", "f", "Name:", "", 1, "1", "name", 1, -1, 10)});
    Editor e = build(aBlatt, aParam);
    EXPECT_EQ(e.ed->LeditC, 2);
    ASSERT_EQ(e.ed->editControls.size(), 2u + 8u);
    EXPECT_EQ(e.ed->SZNr, 2 + 3);  // both parameters, Titel, Zahl, Name
    // The copies field stands on "~Parameter" and is found by its variable name.
    EXPECT_EQ(textArgOf(e.field(1)->cargo), "cAnz");
    EXPECT_EQ(e.field(1)->parent(), e.page(2));
    EXPECT_EQ(textArgOf(e.field(2)->cargo), "");
    EXPECT_EQ(e.field(2)->parent(), e.page(4));
    // Sheet rows: a field, group placeholders with their feld, an evaluated and a deferred
    // expression, and the slot of a row without label.
    EXPECT_TRUE(e.field(3));
    EXPECT_EQ(e.field(3)->cargo.obj(), e.control);
    EXPECT_EQ(e.ed->editControls.at(4).str(), "bez");
    EXPECT_EQ(e.ed->editControls.at(5).str(), "summe");
    EXPECT_TRUE(e.field(6));
    EXPECT_EQ(masks::rtrim(e.ed->cell(C_FELD, 4).str()), "        12.50");
    EXPECT_EQ(e.ed->cell(C_FELD, 4).str().size(), 100u);
    EXPECT_EQ(e.ed->editControls.at(7).str(), "&(NIL)");
    EXPECT_EQ(e.ed->cell(C_FELD, 5).str(), "&(NIL)");
    EXPECT_EQ(e.ed->editControls.at(8).str(), "");
    EXPECT_EQ(e.ed->editControls.at(9).str(), "&(nSumme)");
    EXPECT_TRUE(e.field(10));
    // Every row is rebuilt with ten values; edited texts are 100 long.
    for (size_t i = 1; i <= aBlatt.size(); ++i) EXPECT_EQ(aBlatt.at(i).size(), 10u);
    EXPECT_EQ(aBlatt.at(1).at(4).str(), padded("Rechnung"));
    EXPECT_EQ(e.ed->cellP(C_TEXT, 1).str(), padded("1"));
    EXPECT_EQ(aParam.at(1).at(4).str(), "1") << "the editor itself never writes the parameter rows";
    // The first sheet row with zeile 0 stands at the height of the last parameter row.
    EXPECT_EQ(e.field(3)->currentPos().y, e.field(2)->currentPos().y);
    EXPECT_EQ(e.field(3)->parent(), e.page(3));
    EXPECT_EQ(e.ed->TZNr, 2 + 4);  // Zahl and Leer have labels, Leer no field
}

// A sheet with more texts than "Daten-1" shows: a field that takes the focus is moved into
// view, below as above; the line codes of rules are no texts to edit.
TEST_F(EditorTest, TheDataPageBringsTheFocusedFieldIntoViewAndOffersNoRules) {
    std::vector<Value> texts;
    for (int i = 1; i <= 40; ++i) {
        texts.push_back(row("", "t", "Text " + std::to_string(i) + ":", "Wert " + std::to_string(i), 1, "", "", 0, -1, 4));
        texts.push_back(row("", "t", "", i % 2 ? "%1850" : "|47", 1, "", "", 0, 0, 2));
    }
    Editor e = build(rows(texts), rows({}));
    e.win->show();
    EXPECT_EQ(e.ed->SZNr, 40);
    EXPECT_EQ(e.ed->editControls.at(2).str(), "%1850");
    e.page(3)->tabActivate({}, {});
    QWidget* page = e.page(3)->widget();
    auto inView = [&](size_t slot) {
        QWidget* w = e.field(slot)->widget();
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        return r.top() >= e.page(3)->tabHeight && r.bottom() < page->height();
    };
    EXPECT_FALSE(inView(79));
    for (size_t slot : {79u, 1u, 41u}) {
        SetAppFocus(e.field(slot));
        QApplication::processEvents();
        EXPECT_TRUE(inView(slot)) << slot;
        // nothing stands in the tab row, so the tabs stay readable
        for (size_t k = 1; k <= 79; k += 2) {
            QWidget* w = e.field(k)->widget();
            EXPECT_FALSE(w->geometry().intersects(QRect(0, 0, page->width(), e.page(3)->tabHeight))) << k;
        }
    }
}

// "Daten-1" with more texts than it shows scrolls as a scrolled form does: a scroll bar at its
// right edge, shown only while the page is in front, and the mouse wheel over a field or the
// page; both reach the last and the first text, and nothing covers the tab row meanwhile.
TEST_F(EditorTest, TheDataPageScrollsWithItsScrollBarAndTheWheel) {
    std::vector<Value> texts;
    for (int i = 1; i <= 40; ++i)
        texts.push_back(row("", "t", "Text " + std::to_string(i) + ":", "Wert " + std::to_string(i), 1, "", "", 0, -1, 4));
    Editor e = build(rows(texts), rows({row("P", "t", "Zahl:", "1", 0, "", "cZahl", 0, 1, 0)}));
    e.win->show();
    QApplication::processEvents();
    auto data = e.page(3);
    QWidget* page = data->widget();
    auto inView = [&](size_t slot) {
        QWidget* w = e.field(slot)->widget();
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        return r.top() >= data->tabHeight && r.bottom() < page->height();
    };
    auto tabRowFree = [&] {
        for (size_t k = 2; k <= 41; ++k)
            if (e.field(k)->widget()->geometry().intersects(QRect(0, 0, page->width(), data->tabHeight))) return false;
        return true;
    };
    EXPECT_FALSE(data->scrollBar()->isVisible()) << "a page behind shows no scroll bar";
    EXPECT_FALSE(e.page(2)->scrollBar()->isVisible()) << "a page whose rows fit needs none";
    data->tabActivate({}, {});
    QApplication::processEvents();
    QScrollBar* bar = data->scrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GE(bar->geometry().right(), page->width() - 2);
    EXPECT_TRUE(inView(2));
    EXPECT_FALSE(inView(41));

    // The wheel over a field (the field does not take it) and over the page moves the rows.
    sendNativeWheel(e.field(3), {10, 5}, -1);
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(inView(2));
    for (int i = 0; i < 40 && !inView(41); ++i) sendNativeWheel(data, {5, 30}, -1);
    EXPECT_TRUE(inView(41));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(tabRowFree());
    for (int i = 0; i < 40 && !inView(2); ++i) sendNativeWheel(e.field(41), {10, 5}, 1);
    EXPECT_TRUE(inView(2));
    for (int i = 0; i < 3; ++i) sendNativeWheel(e.field(2), {10, 5}, 1);  // stops at the start
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_TRUE(inView(2));

    // The scroll bar itself: its end shows the last text, its start the first.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(inView(41));
    EXPECT_FALSE(inView(2));
    EXPECT_TRUE(tabRowFree());
    bar->setValue(bar->minimum());
    EXPECT_TRUE(inView(2));

    // The focus moved by Tab brings a field into view and the scroll bar follows.
    SetAppFocus(e.field(30));
    QApplication::processEvents();
    EXPECT_TRUE(inView(30));
    EXPECT_GT(bar->value(), 0);

    e.page(2)->tabActivate({}, {});
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(EditorTest, AddEditControlKeepsAControlOnceAndEveryOtherValue) {
    Editor e = build(rows({}), rows({row("P", "t", "A:", "1", 0, "", "cAnz", 0, 1, 0)}));
    const Value f = e.ed->editControls.at(1);
    e.ed->addEditControl(f);
    e.ed->addEditControl(Value("x"));
    e.ed->addEditControl(Value("x"));
    EXPECT_EQ(e.ed->editControls.size(), 3u);
}

TEST_F(EditorTest, TabActivationBringsOnePageToTheFront) {
    Editor e = build(rows({}), rows({row("X", "t", "Zwei:", "1", 0, "", "cZwei", 0, 1, 0)}));
    EXPECT_FALSE(e.page(2)->minimized());
    EXPECT_TRUE(e.page(3)->minimized());
    EXPECT_TRUE(e.page(4)->minimized());
    e.page(4)->tabActivate({}, {});
    EXPECT_TRUE(e.page(2)->minimized());
    EXPECT_TRUE(e.page(3)->minimized());
    EXPECT_FALSE(e.page(4)->minimized());
    EXPECT_EQ(focusPart(), partOf(e.ed->TextZeile.at(1)));
    e.page(3)->tabActivate({}, {});
    EXPECT_FALSE(e.page(3)->minimized());
    EXPECT_EQ(focusPart(), e.page(3)) << "a page without rows takes the focus itself";
}

TEST_F(EditorTest, RefreshTakesTheEditedRowsAndSetsTheirVariables) {
    auto spin = editctl::XbpGetSpinbutton::make(Value(ObjectPtr(AppDesktop())));
    spin->create();
    spin->setNumLimits(0, 5);
    vars::assign("oSpin", Value(ObjectPtr(spin)));
    Value aParam = rows({row("P", "t", "Anzahl Drucke:", "1", 0, "", "cAnz", 0, 1, 0),
                         row("V", "x", "Nummer:", "0", 0, "", "cNt", 0, 2, 0),
                         row("P", "t", "Feld:", "0", 0, "", "best->name", 0, 3, 0)});
    Value aBlatt = rows({row("", "t", "Ort:", "Berlin", 1, "", "cOrt", 0, 1, 10),
                         row("", "t", "Text:", "frei", 1, "", "", 0, -1, 10)});
    Editor e = build(aBlatt, aParam);
    const size_t rendersBefore = renders.size();

    e.field(1)->SetData(Value(padded("3")));
    e.field(2)->SetData(Value(padded("4711")));
    e.field(3)->SetData(Value(padded("Hacker")));
    e.control->ParUpdate();
    EXPECT_EQ(vars::get("cAnz").str(), padded("3")) << "parameter variables keep their blanks";
    EXPECT_EQ(spin->value(), 3);
    EXPECT_EQ(aParam.at(2).at(7).str(), "cNt") << "the variable name is never replaced";
    EXPECT_EQ(vars::get("cNt").str(), padded("4711"));
    EXPECT_FALSE(vars::exists("best->name"));
    EXPECT_EQ(renders.size(), rendersBefore) << "ParUpdate renders nothing";

    e.field(4)->SetData(Value(padded("Hamburg")));
    e.control->UPDATE();
    EXPECT_EQ(vars::get("cOrt").str(), "Hamburg") << "sheet variables lose their trailing blanks";
    EXPECT_EQ(aBlatt.at(1).at(4).str(), padded("Hamburg"));
    EXPECT_EQ(aBlatt.at(2).at(4).str(), padded("frei"));
    EXPECT_EQ(renders.size(), rendersBefore + 1);
    EXPECT_EQ(e.control->oPagePos->caption().str(), "3/3");
}

TEST_F(EditorTest, WithoutThePreviewSwitchARefreshStillTakesTheRows) {
    vars::assign("lVor", Value(false));
    Value aBlatt = rows({row("", "t", "Ort:", "Berlin", 1, "", "cOrt", 0, 1, 10)});
    Editor e = build(aBlatt, rows({}));
    e.field(1)->SetData(Value(padded("Hamburg")));
    e.control->UPDATE();
    EXPECT_EQ(vars::get("cOrt").str(), "Hamburg");
    EXPECT_EQ(aBlatt.at(1).at(4).str(), padded("Hamburg"));
    EXPECT_TRUE(renders.empty());
}

TEST_F(EditorTest, LeavingAFieldRefreshesAsTheKindOfRowSays) {
    Value aParam = rows({row("P", "t", "Anzahl Drucke:", "1", 0, "", "cAnz", 0, 1, 0)});
    Value aBlatt = rows({row("", "t", "Ort:", "Berlin", 1, "", "cOrt", 0, 1, 10)});
    Editor e = build(aBlatt, aParam);
    const size_t before = renders.size();
    // An unchanged parameter field refreshes nothing; an unchanged sheet field refreshes.
    e.field(1)->callSlot(Slot::KillInputFocus);
    EXPECT_EQ(renders.size(), before);
    e.field(2)->callSlot(Slot::KillInputFocus);
    EXPECT_EQ(renders.size(), before + 1);
    e.field(1)->changed = true;
    e.field(1)->callSlot(Slot::KillInputFocus);
    EXPECT_EQ(renders.size(), before + 2);
    EXPECT_EQ(vars::get("cAnz").str(), padded("1"));
}

}  // namespace zev::preview::test
