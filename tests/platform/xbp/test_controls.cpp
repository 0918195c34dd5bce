// The controls: single- and multi-line edits, spin button, scroll bar, list box, tab pages,
// pop-up menu, clipboard, bitmaps, and creating parts from expressions.
#include <functional>

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QRegion>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/look.h"
#include "platform/xbp/xbpbitmap.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpclipboard.h"
#include "platform/xbp/xbplistbox.h"
#include "platform/xbp/xbpmenu.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpspin.h"
#include "platform/xbp/xbpstatic.h"
#include "platform/xbp/xbptabpage.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using namespace zev::literals;

class Controls : public XbpTest {
protected:
    void SetUp() override {
        XbpTest::SetUp();
        dlg = makeDialog({50, 50}, {500, 400});
    }
    XbpPtr area() { return dlg->drawingArea(); }
    std::shared_ptr<XbpDialog> dlg;
};

// ---- XbpSLE ---------------------------------------------------------------------------------

TEST_F(Controls, SleMarkedRangeKeepsTheCaretAtTo) {
    auto s = makeChild<XbpSLE>(area(), {10, 10}, {200, 24});
    s->setData(Value("Brackwelde"));
    struct Case {
        int from, to;
    } cases[] = {{3, 6}, {6, 3}, {4, 4}, {1, 11}, {11, 1}};
    for (auto c : cases) {
        s->setMarked(c.from, c.to);
        EXPECT_EQ(s->queryMarked(), (std::pair<int, int>{c.from, c.to})) << c.from << "," << c.to;
    }
    s->setMarked(2, 99);  // beyond the text: to the end
    EXPECT_EQ(s->queryMarked(), (std::pair<int, int>{2, 11}));
    Value m = s->send("queryMarked");
    EXPECT_EQ(m.at(1).n(), 2);
    EXPECT_EQ(m.at(2).n(), 11);
}

// A field shows its marked range only while it has the input focus; without the focus it
// keeps the range (for the program) and shows a plain caret, so no block stays on screen.
TEST_F(Controls, SleShowsItsMarkingOnlyWithTheFocus) {
    dlg->show();
    auto a = makeChild<XbpSLE>(area(), {10, 10}, {200, 24});
    auto b = makeChild<XbpSLE>(area(), {10, 40}, {200, 24});
    a->setData(Value("Brackwelde"));
    b->setData(Value("Tolde"));
    auto lineEdit = [](const std::shared_ptr<XbpSLE>& s) { return static_cast<QLineEdit*>(s->widget()); };
    SetAppFocus(a);
    a->setMarked(3, 4);  // a block caret in the focused field
    b->setMarked(2, 3);  // the same in a field without the focus
    EXPECT_EQ(lineEdit(a)->selectedText(), "a");
    EXPECT_FALSE(lineEdit(b)->hasSelectedText());
    EXPECT_EQ(b->queryMarked(), (std::pair<int, int>{2, 3}));

    SetAppFocus(b);  // the focus moves: b shows its range, a keeps its own unseen
    EXPECT_EQ(lineEdit(b)->selectedText(), "o");
    EXPECT_FALSE(lineEdit(a)->hasSelectedText());
    EXPECT_EQ(a->queryMarked(), (std::pair<int, int>{3, 4}));
    EXPECT_EQ(a->copyMarked(), 1);
    EXPECT_EQ(XbpClipboard::text(), "a");
    SetAppFocus(a);
    EXPECT_EQ(lineEdit(a)->selectedText(), "a");
    b->setData(Value("Brackwelde"));  // new text: caret at the start
    EXPECT_EQ(b->queryMarked(), (std::pair<int, int>{1, 1}));
}

TEST_F(Controls, SleTextIsCp850AndBufferLengthLimitsIt) {
    auto s = XbpPart::make<XbpSLE>();
    s->init(obj(area()), {}, pointValue({10, 10}), sizeValue({200, 24}));
    s->setBufferLength(6);
    s->create();
    s->setData(Value("Größe und mehr"_cp));
    EXPECT_EQ(s->editBuffer(), "Größe "_cp);
    ScriptedUser u;
    SetAppFocus(s);
    s->setMarked(7, 7);
    u.type("xyz").install();
    drain();
    EXPECT_EQ(s->editBuffer(), "Größe "_cp);  // full: the typed keys are refused natively
    EXPECT_TRUE(s->send("editBuffer").isChar());
}

TEST_F(Controls, SleCopyCutPasteThroughTheClipboardInCp850) {
    auto s = makeChild<XbpSLE>(area(), {10, 10}, {200, 24});
    s->setData(Value("Müller, Jörg"_cp));
    s->setMarked(1, 7);
    EXPECT_EQ(s->copyMarked(), 6);
    EXPECT_EQ(XbpClipboard::text(), "Müller"_cp);
    s->setMarked(9, 7);
    EXPECT_EQ(s->cutMarked(), 2);
    EXPECT_EQ(XbpClipboard::text(), ", ");
    EXPECT_EQ(s->editBuffer(), "MüllerJörg"_cp);
    s->setMarked(1, 1);
    EXPECT_EQ(s->pasteMarked(), 2);
    EXPECT_EQ(s->editBuffer(), ", MüllerJörg"_cp);
    s->setEditable(false);
    EXPECT_EQ(s->pasteMarked(), 0);
}

TEST_F(Controls, SleDataLinkAndChanged) {
    auto s = makeChild<XbpSLE>(area(), {10, 10}, {200, 24});
    std::string stored = "alt";
    s->dataLink = makeBlock([&](Args& a) {
        if (a.count() > 0 && a[0].isChar()) stored = a[0].str();
        return Value(stored);
    });
    s->setData();
    EXPECT_EQ(s->editBuffer(), "alt");
    EXPECT_FALSE(s->changed);
    SetAppFocus(s);
    s->setMarked(4, 4);
    ScriptedUser u;
    u.type("er").install();
    drain();
    EXPECT_TRUE(s->changed);
    EXPECT_EQ(s->getData().str(), "alter");
    EXPECT_EQ(stored, "alter");
    EXPECT_FALSE(s->changed);
}

TEST_F(Controls, SleFirstVisibleCharacterKeepsTheMarking) {
    auto s = makeChild<XbpSLE>(area(), {10, 10}, {60, 24});
    s->setData(Value(std::string(80, 'x')));
    s->setMarked(5, 8);
    s->setFirstChar(40);
    EXPECT_EQ(s->queryMarked(), (std::pair<int, int>{5, 8}));
}

// ---- XbpMLE ---------------------------------------------------------------------------------

TEST_F(Controls, MleKeyboardFromCodePerformsTheKey) {
    auto m = makeChild<XbpMLE>(area(), {10, 10}, {200, 100});
    m->setData(Value("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(m->editBuffer(), "Zeile 1\r\nZeile 2");
    m->keyboard(xbeK_CTRL_END);
    m->keyboard('!');
    m->keyboard(xbeK_ENTER);
    m->keyboard('x');
    EXPECT_EQ(m->editBuffer(), "Zeile 1\r\nZeile 2!\r\nx");
    EXPECT_TRUE(m->changed);
    m->keyboard(xbeK_TAB);
    EXPECT_EQ(m->editBuffer().back(), '\t');
    m->ignoreTab = true;
    m->keyboard(xbeK_TAB);
    EXPECT_EQ(m->editBuffer(), "Zeile 1\r\nZeile 2!\r\nx\t");
    m->setEditable(false);
    m->keyboard('y');
    EXPECT_EQ(m->editBuffer(), "Zeile 1\r\nZeile 2!\r\nx\t");
}

// ---- buttons --------------------------------------------------------------------------------

TEST_F(Controls, CheckBoxAndThreeStateReportTheirValueWithActivate) {
    auto cb = makeChild<XbpCheckBox>(area(), {10, 10}, {100, 24});
    auto t3 = makeChild<Xbp3State>(area(), {10, 40}, {100, 24});
    Value got;
    cb->setSlot(Slot::Activate, makeBlock([&](Args& a) { got = a[0]; return Value(); }));
    drain();
    ScriptedUser u;
    u.clickAt([cb] { return cb; }, {6, 12}).install();  // on the box itself
    drain();
    EXPECT_TRUE(got.isLogical() && got.l());
    EXPECT_TRUE(cb->selection());
    t3->setState(2);
    EXPECT_EQ(t3->get("selection").n(), 2);
    EXPECT_EQ(t3->getData().n(), 2);
}

TEST_F(Controls, RadioButtonsOfOneParentExcludeEachOther) {
    auto r1 = makeChild<XbpRadioButton>(area(), {10, 10}, {100, 24});
    auto r2 = makeChild<XbpRadioButton>(area(), {10, 40}, {100, 24});
    r1->setSelection(true);
    drain();
    ScriptedUser u;
    u.clickAt([r2] { return r2; }, {6, 12}).install();
    drain();
    EXPECT_TRUE(r2->selection());
    EXPECT_FALSE(r1->selection());
}

// ---- spin button and scroll bar -------------------------------------------------------------

TEST_F(Controls, SpinButtonSpinsWithinItsLimits) {
    auto s = makeChild<XbpSpinbutton>(area(), {10, 10}, {80, 24});
    s->setNumLimits(1, 3);
    s->setData(Value(2));
    SetAppFocus(s);
    int endSpins = 0;
    s->setSlot(Slot::EndSpin, makeBlock([&](Args&) { ++endSpins; return Value(); }));
    drain();
    ScriptedUser u;
    u.key(xbeK_UP).key(xbeK_UP).key(xbeK_UP).install();
    drain();
    EXPECT_EQ(s->value(), 3);
    EXPECT_GE(endSpins, 1);
    s->setData(Value(99));
    EXPECT_EQ(s->getData().n(), 3);
    u.key(xbeK_DOWN);
    drain();
    EXPECT_EQ(s->value(), 2);
}

TEST_F(Controls, ScrollBarReportsPositionAndCommand) {
    auto sb = XbpPart::make<XbpScrollBar>();
    sb->type = XBPSCROLL_VERTICAL;
    sb->init(obj(area()), {}, pointValue({400, 10}), sizeValue({16, 200}));
    sb->create();
    sb->setRange(0, 50);
    sb->setScrollBoxSize(10);
    sb->setData(5);
    std::vector<std::pair<int, int>> seen;
    sb->setSlot(Slot::Scroll, makeBlock([&](Args& a) {
                    seen.push_back({int(a[0].at(1).n()), int(a[0].at(2).n())});
                    return Value();
                }));
    drain();
    // A click on the arrow at the bottom end scrolls one step forward.
    ScriptedUser u;
    u.clickAt([sb] { return sb; }, {8, 4}).install();
    drain();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (std::pair<int, int>{6, XBPSB_NEXTPOS}));
    EXPECT_EQ(sb->getData(), 6);
}

// ---- list box ---------------------------------------------------------------------------------

TEST_F(Controls, ListboxMarksWithKeysAndSelectsWithEnter) {
    auto l = XbpPart::make<XbpListbox>();
    l->init(obj(area()), {}, pointValue({10, 10}), sizeValue({150, 120}));
    for (const char* t : {"eins", "zwei", "drei"}) l->addItem(t);
    l->create();
    l->mark(1);
    SetAppFocus(l);
    std::vector<std::pair<int, int>> events;
    drain();
    ScriptedUser u;
    u.key(xbeK_DOWN).key(xbeK_ENTER).install();
    for (auto& e : drain())
        if (e.target == l && (e.nEvent == xbeP_ItemMarked || e.nEvent == xbeP_ItemSelected))
            events.push_back({e.nEvent, int(e.mp1.n())});
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{xbeP_ItemMarked, 2}, {xbeP_ItemSelected, 2}}));
    EXPECT_EQ(l->getItem(l->marked()), "zwei");
    EXPECT_TRUE(l->delItem(1));
    EXPECT_EQ(l->numItems(), 2);
    l->clear();
    EXPECT_EQ(l->marked(), 0);
}

TEST_F(Controls, ListboxDoubleClickSelects) {
    auto l = XbpPart::make<XbpListbox>();
    l->init(obj(area()), {}, pointValue({10, 10}), sizeValue({150, 120}));
    l->addItem("eins");
    l->create();
    drain();
    ScriptedUser u;
    u.doubleClickAt([l] { return l; }, {20, 110}).install();  // on the first row
    bool selected = false;
    for (auto& e : drain()) selected = selected || (e.nEvent == xbeP_ItemSelected && e.target == l);
    EXPECT_TRUE(selected);
}

// ---- tab pages ------------------------------------------------------------------------------

TEST_F(Controls, TabPagesHideTheChildrenOfMinimizedPages) {
    auto p1 = XbpPart::make<XbpTabPage>();
    p1->caption = Value("~Parameter");
    p1->preOffset = 0;
    p1->postOffset = 80;
    p1->init(obj(area()), {}, pointValue({0, 0}), sizeValue({400, 300}));
    p1->create();
    auto p2 = XbpPart::make<XbpTabPage>();
    p2->caption = Value("Da~ten-1");
    p2->preOffset = 20;
    p2->postOffset = 60;
    p2->init(obj(area()), {}, pointValue({0, 0}), sizeValue({400, 300}));
    p2->create();
    auto field = makeChild<XbpSLE>(p1, {10, 10}, {100, 24});
    p2->minimize();
    EXPECT_TRUE(field->isVisible());
    p1->minimize();
    p2->maximize();
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(p1->minimized());
    EXPECT_FALSE(p2->get("minimized").l());
    // A click on the first page's tab asks for its activation; the program switches pages.
    p1->setSlot(Slot::TabActivate, makeBlock([&](Args&) {
                    p2->minimize();
                    p1->maximize();
                    return Value();
                }));
    drain();
    ScriptedUser u;
    u.clickAt([p1] { return p1; }, {40, 290}).install();
    drain();
    EXPECT_FALSE(p1->minimized());
    EXPECT_TRUE(field->isVisible());
    // The page in front leaves the tabs of the pages behind it visible (widget coordinates:
    // the tab row is on top).
    const QRegion front = p1->widget()->mask();
    EXPECT_TRUE(front.contains(QPoint(40, 5)));
    EXPECT_TRUE(front.contains(QPoint(200, 150)));
    EXPECT_FALSE(front.contains(QPoint(120, 5)));
    EXPECT_TRUE(p2->widget()->mask().contains(QPoint(120, 5)));
}

// ---- menu -----------------------------------------------------------------------------------

TEST_F(Controls, PopUpMenuItemsSeparatorsAndEnabling) {
    auto m = XbpPart::make<XbpMenu>();
    m->init(obj(AppDesktop()));
    m->create();
    m->title = Value("XbpGet Popup");
    EXPECT_EQ(m->addItem(Value("~Prüfen"_cp)), 1);
    EXPECT_EQ(m->addItem(Value(), Value(), XBPMENUBAR_MIS_SEPARATOR, 0), 2);
    int blockItem = 0;
    m->addItem(Value("~Kopieren"), makeBlock([&](Args& a) { blockItem = int(a[0].n()); return Value(); }));
    EXPECT_EQ(m->numItems(), 3);
    m->disableItem(1);
    EXPECT_FALSE(m->isItemEnabled(1));
    EXPECT_FALSE(m->choose(1));
    m->enableItem(1);
    int slotItem = 0;
    m->setSlot(Slot::ItemSelected, makeBlock([&](Args& a) { slotItem = int(a[0].n()); return Value(); }));
    auto field = makeChild<XbpSLE>(area(), {10, 10}, {100, 24});
    SetAppFocus(field);
    drain();
    EXPECT_TRUE(m->popUp(field, {5, 5}));
    EXPECT_TRUE(m->isOpen());
    for (auto& e : drain()) EXPECT_NE(e.nEvent, xbeP_KillInputFocus) << "the menu took the focus";
    EXPECT_TRUE(field->hasInputFocus());
    EXPECT_TRUE(m->choose(1));
    EXPECT_FALSE(m->isOpen());
    drain();
    EXPECT_EQ(slotItem, 1);
    m->choose(3);
    drain();
    EXPECT_EQ(blockItem, 3);
    EXPECT_EQ(slotItem, 1);
}

TEST_F(Controls, ContextMenuStaysUsableWhileAWindowIsModal) {
    dlg->setModalState(2);
    auto m = XbpPart::make<XbpMenu>();
    m->init(obj(AppDesktop()));
    m->create();
    m->addItem(Value("~Einfügen"_cp));
    m->popUp(dlg, {10, 10});
    EXPECT_TRUE(m->widget()->isEnabled());
    m->choose(1);
}

// ---- clipboard and images -----------------------------------------------------------------------

TEST_F(Controls, ClipboardObjectProtocol) {
    auto c = std::make_shared<XbpClipboard>();
    EXPECT_TRUE(c->getBuffer().isNil());  // not open
    c->open();
    c->clear();
    EXPECT_TRUE(c->getBuffer().isNil());  // empty clipboard: no text
    EXPECT_TRUE(c->setBuffer(Value("Straße"_cp)));
    EXPECT_EQ(c->getBuffer().str(), "Straße"_cp);
    c->close();
    EXPECT_FALSE(c->setBuffer(Value("x")));
}

TEST_F(Controls, BitmapsLoadAndMetafilesSayTheyAreNotSupported) {
    QTemporaryDir dir;
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    std::string path = dir.filePath("Bild.PNG").toStdString();
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
    auto b = std::make_shared<XbpBitmap>();
    EXPECT_TRUE(b->loadFile(dir.filePath("bild.png").toStdString()));  // found without regard to case
    EXPECT_EQ(b->xSize(), 20);
    EXPECT_EQ(b->ySize(), 10);
    EXPECT_FALSE(b->loadFile(dir.filePath("fehlt.bmp").toStdString()));
    EXPECT_FALSE(b->lastError().empty());
    auto mf = std::make_shared<XbpMetafile>();
    EXPECT_FALSE(mf->send("load", {Value(dir.filePath("logo.emf").toStdString())}).l());
    EXPECT_NE(mf->lastError().find("nicht unterst"), std::string::npos);
    registerBitmapResource(1005, QImage());
    EXPECT_FALSE(b->loadResource(1005));
    registerBitmapResource(1005, img);
    EXPECT_TRUE(b->loadResource(1005));
}

TEST_F(Controls, DrawingAreaTakesABackgroundBitmapOnConfigure) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    registerBitmapResource(1003, img);
    area()->set("bitmap", Value(1003));
    area()->send("configure");
    EXPECT_EQ(area()->widget()->palette().brush(QPalette::Window).textureImage().pixelColor(0, 0), QColor(Qt::blue));
}

// A background bitmap is tiled from the top left corner of each part that fills with it: the
// drawing area, and an area rectangle inside that takes the picture over from it (tiled from
// its own corner, as a texture brush tiles). A colour given later replaces the picture in both.
TEST_F(Controls, BackgroundBitmapIsTiledFromTheCornerOfEachPartFilledWithIt) {
    QImage img(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 30, y * 50, 200));
    registerBitmapResource(1003, img);
    auto inner = XbpPart::make<XbpStatic>();
    inner->type = XBPSTATIC_TYPE_FGNDRECT;
    inner->init(Value(ObjectPtr(area())), {}, pointValue({23, 31}), sizeValue({50, 40}));
    inner->create();
    area()->set("bitmap", Value(1003));
    area()->send("configure");

    QWidget* w = area()->widget();
    const QRect in = inner->widget()->geometry();
    auto expectShown = [&](const std::function<QRgb(QPoint)>& expected) {
        const QImage shot = w->grab().toImage();
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qRgb(qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)), qBlue(shot.pixel(x, y))) !=
                    expected({x, y}))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    };
    expectShown([&](QPoint p) {
        const QPoint from = in.contains(p) ? in.topLeft() : QPoint();
        return img.pixel((p.x() - from.x()) % img.width(), (p.y() - from.y()) % img.height());
    });
    area()->setColorBG(Value(2));
    expectShown([](QPoint) { return windowColor(2).rgb(); });
}

// ---- XbpStatic -------------------------------------------------------------------------------

// A one-line text wider than its part is drawn narrower, never cut; a text that fits and a
// word-wrapped text keep the part's font.
TEST_F(Controls, StaticTextIsNarrowedUntilItFitsItsWidth) {
    struct Case {
        std::string text;
        int width, options;
        bool keepsFont;
    } cases[] = {
        {"Zahlungsbedingung:", 75, XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER, false},
        {"Zahlungsbedingung:", 75, XBPSTATIC_TEXT_LEFT, false},
        {"Zahlungsbedingung:", 75, XBPSTATIC_TEXT_CENTER, false},
        {"Ein sehr langer Hinweistext, viel breiter als sein Feld:", 60, XBPSTATIC_TEXT_RIGHT, false},
        {"Name:", 75, XBPSTATIC_TEXT_RIGHT, true},
        {"", 10, XBPSTATIC_TEXT_RIGHT, true},
        {"Zahlungsbedingung: zahlbar sofort", 75, XBPSTATIC_TEXT_WORDBREAK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.width) + " px");
        auto label = XbpPart::make<XbpStatic>();
        label->init(obj(area()), Value(), pointValue({5, 5}), sizeValue({c.width, 20}));
        label->type = XBPSTATIC_TYPE_TEXT;
        label->options = c.options;
        label->setCaption(Value(c.text));
        label->create();
        const QFont own = label->widget()->font();
        const QFont shown = label->textFont();
        EXPECT_EQ(shown == own, c.keepsFont);
        const QString drawn = label->textShown();
        if (!(c.options & XBPSTATIC_TEXT_WORDBREAK)) {
            EXPECT_LE(QFontMetrics(shown).horizontalAdvance(drawn), c.width);
        }
        // Only a text too long for any readable size loses its end, never its beginning.
        const bool whole = drawn == QString::fromStdString(c.text);
        EXPECT_EQ(whole, c.width >= 75 || c.text.empty());
        if (!whole) {
            EXPECT_TRUE(drawn.startsWith("Ein sehr") && drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
        }
        // Narrowing comes before shrinking: a label somewhat too wide keeps its letter height.
        if (c.text == "Zahlungsbedingung:") {
            EXPECT_EQ(QFontMetrics(shown).height(), QFontMetrics(own).height());
        }
        label->destroy();
    }
}

// ---- expressions ------------------------------------------------------------------------------

TEST_F(Controls, ExpressionsCreatePartsThroughTheRegistry) {
    Value cls = Functions::call("XbpStatic", {});
    ASSERT_TRUE(cls.isObject());
    Value s = cls.obj()->send("new", {obj(area()), Value(), pointValue({5, 5}), sizeValue({80, 20})});
    ASSERT_TRUE(s.isObject());
    s.obj()->set("caption", Value("Name:"));
    s.obj()->set("options", Value(6));
    s.obj()->send("create");
    auto part = partOf(s);
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->isCreated());
    EXPECT_EQ(part->parent(), area());
    EXPECT_EQ(Functions::call("AppDesktop", {}).obj(), AppDesktop());
    Value focus = Functions::call("SetAppFocus", {s});
    (void)focus;
    EXPECT_EQ(Functions::call("SetAppFocus", {}).obj(), part);
}

}  // namespace
}  // namespace zev::xbp::testing
