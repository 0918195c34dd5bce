// The screen builder on small fixture mask tables: every row code, ranges, build order,
// geometry at 800 and 1024 pixels, the first area row's style, images, "&" field names,
// leave expressions and edit switches.
#include <sys/stat.h>

#include <QImage>

#include "editctl/xbpget.h"
#include "editctl/xbpgetcolumn.h"
#include "mask_fixture.h"
#include "masks/bitview.h"
#include "masks/mbrowse.h"
#include "masks/mgetx.h"
#include "masks/mmle.h"
#include "masks/mpbutton.h"
#include "masks/mstatic.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbpdialog.h"
#include "start/currency_names.h"

namespace zev::masks::test {
namespace {

class DialogFFTest : public MaskTest {};

std::vector<Row> everyRowCode() {
    Row memo = getRow(34, "M", "NOTIZ", 5, 5, "Notiz:", 10);
    memo.hoF = 60;
    return {
        areaRow(5, 10, 20, 560, 360),
        rectRow(10, "B", "Liste", 10, 10, 300, 100),
        columnRow(11, "S", "NAME", 80, 0, "Name"),
        columnRow(12, "s", "&b_g", 60, 2, "Betrag"),
        rectRow(15, "G", "Gruppe", 320, 10, 150, 100),
        getRow(17, "T", "", 7, 0, "Hinweistext"),
        buttonRow(20, "Suchen", "nZ := 1", 8),
        getRow(30, "C", "NAME", 1, 1, "Name:"),
        getRow(31, "N", "UHR", 2, 2, "Uhr:", 5),
        getRow(32, "D", "DATUM", 3, 3, "Datum:"),
        getRow(33, "L", "AKTIV", 4, 4, "Aktiv:"),
        memo,
        ruleRow(40, "k", "NAME", "nLeave := 1"),
        ruleRow(41, "e", "UHR", "", false),
        getRow(50, "U", "VORNAME", 6, 6),
        getRow(51, "X", "VORNAME", 6, 6),
    };
}

TEST_F(DialogFFTest, EachRowCodeBuildsItsControlIntoItsList) {
    makeCustomers();
    makeMask("s_test", everyRowCode());
    start::bindCurrencyFieldNames("E");  // b_g names BETRAGEU
    openCustomers();
    auto dlg = makeDialog();
    auto m = buildMask(dlg, "s_test", 0, 299);

    EXPECT_EQ(m->BENr, 2);
    ASSERT_EQ(count(m->BEArea), 2u);
    auto area = std::dynamic_pointer_cast<MStatic>(partAt(m->BEArea, 2));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->type, xbp::XBPSTATIC_TYPE_FGNDRECT);
    EXPECT_EQ(area->parent(), dlg->drawingArea());

    ASSERT_EQ(m->BFNr, 1);
    auto browse = std::dynamic_pointer_cast<MBrowse>(partAt(m->BrowseFeld, 1));
    ASSERT_TRUE(browse);
    EXPECT_EQ(browse->parent(), area);
    EXPECT_EQ(browse->caption(), "Liste");  // the row's TEXT
    EXPECT_GT(browse->captionHeight(), 0);
    ASSERT_EQ(browse->colCount(), 2);
    EXPECT_FALSE(std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse->getColumn(1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse->getColumn(2)));
    EXPECT_EQ(browse->cursorMode, xbp::XBPBRW_CURSOR_CELL);  // an editable column was added
    // "&b_g" named BETRAGEU: the column reads that field of the current record.
    EXPECT_DOUBLE_EQ(evalBlock(browse->getColumn(2)->dataLink).n(), 51.13);
    // FIELD_DEC 2 coloured the second column: negatives in colour 3, the rest default.
    EXPECT_TRUE(browse->getColumn(1)->colorBlock.isNil());
    const Value neg = evalBlock(browse->getColumn(2)->colorBlock, {Value(-1.5)});
    ASSERT_TRUE(neg.isArray());
    EXPECT_EQ(neg.at(1).n(), 3);
    EXPECT_TRUE(neg.at(2).isNil());
    EXPECT_TRUE(evalBlock(browse->getColumn(2)->colorBlock, {Value(2.0)}).isNil());

    EXPECT_EQ(m->GBNr, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<MStatic>(partAt(m->GruppenBox, 1))->type, xbp::XBPSTATIC_TYPE_GROUPBOX);
    EXPECT_EQ(m->TZNr, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<MStatic>(partAt(m->TextZeile, 1))->caption().str(), "Hinweistext");
    EXPECT_EQ(m->DKNr, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPButton>(partAt(m->DruckKnopf, 1)));
    EXPECT_EQ(m->MZNr, 1);
    EXPECT_EQ(m->SZNr, 4);  // C, N, D, L; "U" and "X" build nothing

    // Edit controls in creation order, each named by its field position.
    const std::vector<std::string> fields = {"NAME", "UHR", "DATUM", "AKTIV", "NOTIZ"};
    ASSERT_EQ(count(m->editControls), fields.size());
    rdd::WorkArea& wa = rdd::workspace().area(1);
    for (size_t i = 0; i < fields.size(); ++i) {
        xbp::XbpPtr c = partAt(m->editControls, i + 1);
        EXPECT_EQ(c->name().n(), wa.fieldPos(fields[i])) << fields[i];
        EXPECT_EQ(c->parent(), area) << fields[i];
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<MMle>(partAt(m->editControls, 5)));
    // The "k" row: the leave expression in the cargo of the NAME field; others keep their name.
    EXPECT_EQ(partAt(m->SingleZeile, 1)->cargo.str(), "nLeave := 1");
    EXPECT_EQ(partAt(m->SingleZeile, 2)->cargo.str(), "UHR");
    // The "e" row switched the UHR field read-only.
    EXPECT_FALSE(std::dynamic_pointer_cast<editctl::XbpGet>(partAt(m->SingleZeile, 2))->editable());
    EXPECT_TRUE(std::dynamic_pointer_cast<editctl::XbpGet>(partAt(m->SingleZeile, 1))->editable());

    // The mask table is closed again and the data area current; no index file was written.
    EXPECT_EQ(rdd::workspace().findAlias("sv"), 0);
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
    struct stat st {};
    EXPECT_NE(::stat("xFldPos.ntx", &st), 0);
}

TEST_F(DialogFFTest, RangeExcludesItsLowerBoundAndRowsBuildInPositionOrder) {
    makeCustomers();
    // Record order differs from position order; rows at 0 and 300 lie on range bounds.
    makeMask("s_test", {
        getRow(299, "C", "KZ", 4, 4, "Vier"),
        getRow(0, "C", "NAME", 1, 1, "Null"),
        getRow(300, "C", "NAME", 1, 1, "Dreihundert"),
        getRow(1, "C", "VORNAME", 2, 2, "Eins"),
        getRow(150, "N", "ANZ", 3, 3, "Mitte"),
        getRow(301, "C", "KZ", 2, 2, "Suche"),
    });
    openCustomers();
    auto dlg = makeDialog();
    auto entry = buildMask(dlg, "s_test", 0, 299);
    ASSERT_EQ(entry->SZNr, 3);
    rdd::WorkArea& wa = rdd::workspace().area(1);
    EXPECT_EQ(partAt(entry->SingleZeile, 1)->name().n(), wa.fieldPos("VORNAME"));
    EXPECT_EQ(partAt(entry->SingleZeile, 2)->name().n(), wa.fieldPos("ANZ"));
    EXPECT_EQ(partAt(entry->SingleZeile, 3)->name().n(), wa.fieldPos("KZ"));

    auto search = buildMask(makeDialog(), "s_test", 300, 399);
    ASSERT_EQ(search->SZNr, 1);
    EXPECT_EQ(partAt(search->SingleZeile, 1)->name().n(), wa.fieldPos("KZ"));
}

TEST_F(DialogFFTest, DeletedRowsAreNotBuilt) {
    makeCustomers();
    Row gone = getRow(2, "C", "VORNAME", 2, 2);
    gone.deleted = true;
    makeMask("s_test", {getRow(1, "C", "NAME", 1, 1), gone, getRow(3, "C", "KZ", 3, 3)});
    openCustomers();
    auto m = buildMask(makeDialog(), "s_test", 0, 299);
    EXPECT_EQ(m->SZNr, 2);
}

// Geometry of one desktop width: an area row 10, 20, 100, 25 and, in a second area of height
// 200, rows on both tracks, absolute and relative.
struct GeometryCase {
    int width, height;
    xbp::XbpPoint areaPos;
    xbp::XbpSize areaSize;
    double nV;
};

class DialogFFGeometry : public MaskTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(DialogFFGeometry, RectanglesScaleAndRowsFollowTheirTracks) {
    const GeometryCase& gc = GetParam();
    xbp::setDesktopSize({gc.width, gc.height});
    makeCustomers();
    Row relative = getRow(13, "C", "KZ", 0, -1);  // label on the same row, field one row down
    makeMask("s_test", {
        getRow(1, "T", "", 1, 0, "Kopf"),           // a text before any area: desktop base
        areaRow(2, 10, 20, 100, 25),
        areaRow(3, 0, 0, 625, 200 / gc.nV),          // a second area, 200 pixels high
        getRow(10, "C", "NAME", 1, 1),
        getRow(11, "C", "VORNAME", 2, 2),
        getRow(12, "C", "ANZ", 0, 0),                // same rows as the previous ones
        relative,
        getRow(14, "T", "", -0.5, 0, "Fuss"),        // texts share the label track
        rectRow(15, "B", "Liste", 5, 5, 300, 100),
        columnRow(16, "S", "NAME", 100, 0, "Name"),  // a column width scales like a rectangle
    });
    openCustomers();
    auto dlg = makeDialog();
    auto m = buildMask(dlg, "s_test", 0, 299);

    auto first = partAt(m->BEArea, 2);
    EXPECT_EQ(first->currentPos(), gc.areaPos);
    EXPECT_EQ(first->currentSize(), gc.areaSize);
    auto second = partAt(m->BEArea, 3);
    ASSERT_EQ(second->currentSize().h, 200);

    const double nBz = 25 * gc.nV;
    const double nBo = 200 - 35 * gc.nV;
    const double top = gc.height - 90 * gc.nV;
    auto y = [](const xbp::XbpPtr& p) { return p->currentPos().y; };
    auto labelOf = [](const xbp::XbpPtr& field) {
        // The label is created just before its field, in the same parent.
        const auto& kids = field->parent()->childList();
        for (size_t i = 1; i < kids.size(); ++i)
            if (kids[i] == field) return kids[i - 1];
        return xbp::XbpPtr();
    };
    EXPECT_EQ(y(partAt(m->TextZeile, 1)), static_cast<int>(top));
    const double rows[] = {nBo, nBo - nBz, nBo - nBz, nBo - 2 * nBz};
    const double labels[] = {nBo, nBo - nBz, nBo - nBz, nBo - nBz};
    for (size_t i = 0; i < 4; ++i) {
        xbp::XbpPtr f = partAt(m->SingleZeile, i + 1);
        EXPECT_EQ(y(f), static_cast<int>(rows[i])) << "field " << i + 1;
        EXPECT_EQ(y(labelOf(f)), static_cast<int>(labels[i])) << "label " << i + 1;
        EXPECT_EQ(f->currentPos().x, static_cast<int>(100 * gc.nV + 1e-9));
        EXPECT_EQ(f->currentSize().w, static_cast<int>(150 * gc.nV + 1e-9));
    }
    EXPECT_EQ(y(partAt(m->TextZeile, 2)), static_cast<int>(nBo - nBz - nBz / 2));
    auto browse = std::dynamic_pointer_cast<xbp::XbpBrowse>(partAt(m->BrowseFeld, 1));
    ASSERT_TRUE(browse);
    EXPECT_EQ(browse->getColumn(1)->width(), gc.areaSize.w);
}

INSTANTIATE_TEST_SUITE_P(Widths, DialogFFGeometry,
                         ::testing::Values(GeometryCase{800, 600, {10, 20}, {100, 25}, 1.0},
                                           GeometryCase{1024, 768, {12, 25}, {128, 32}, 1.28}));

TEST_F(DialogFFTest, FirstAreaRowStylesTheDrawingArea) {
    makeCustomers();
    struct Case {
        const char* zahlForm;
        const char* farbe;
        int fg, bg, bitmap;
    };
    for (const Case& c : {Case{"7.15", "1", 7, 15, 0}, Case{"1005.02", "1", 2, 0, 1005},
                          Case{"7", "1", 1, -34, 0}, Case{"7.15", "0", 1, -34, 0},
                          Case{"1005.02", "0", 1, -34, 0}}) {
        vars::declarePublic("cFarbeBG", Value(""))->operator=(Value(c.farbe));
        makeMask("s_test", {areaRow(1, 0, 0, 100, 100, c.zahlForm), areaRow(2, 0, 0, 50, 50, "3.4")});
        openCustomers();
        auto dlg = makeDialog();
        buildMask(dlg, "s_test", 0, 299);
        auto da = dlg->drawingArea();
        EXPECT_EQ(da->colorFG(), c.fg) << c.zahlForm << " " << c.farbe;  // second row restyles nothing
        EXPECT_EQ(da->bitmap, c.bitmap) << c.zahlForm << " " << c.farbe;
        if (!c.bitmap) {
            EXPECT_EQ(da->colorBG(), c.bg) << c.zahlForm << " " << c.farbe;
        }
    }
}

TEST_F(DialogFFTest, AreaImagesComeFromTheMaskClassFolderUnlessSwitchedOff) {
    makeCustomers();
    ::mkdir("bilder", 0755);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save("bilder/kreuz.jpg", "JPG"));
    makeMask("s_test", {areaRow(1, 0, 0, 200, 100, "", "kreuz.jpg"), areaRow(2, 0, 100, 200, 100, "", "kreuz.jpg")});
    openCustomers();

    auto build = [&](const char* fancy) {
        auto dlg = makeDialog();
        auto m = std::make_shared<DialogFF>();
        const Value da(ObjectPtr(dlg->drawingArea()));
        MaskArgs a = MaskArgs::from(Args{da, Value(ObjectPtr(dlg)), {}, {}, Value::array(), {},
                                         Value(25), Value("s_test"), Value(0), Value(299), Value(1)});
        m->INIT(a);
        m->BEArea = Value::array({da});
        m->BENr = 1;
        m->Fancy = Value(fancy);
        m->CREATE(a);
        return m;
    };
    auto shown = build("bilder/");
    for (size_t i : {2u, 3u}) {  // each area its own painter
        auto view = std::dynamic_pointer_cast<BitView>(partAt(shown->BEArea, i)->cargo.obj());
        ASSERT_TRUE(view) << i;
        EXPECT_EQ(view->mode(), ImageKind::Bitmap);
        EXPECT_EQ(view->file, "bilder/kreuz.jpg");
        EXPECT_EQ(view->canvas(), partAt(shown->BEArea, i));
    }
    auto plain = build("0");
    EXPECT_TRUE(partAt(plain->BEArea, 2)->cargo.isNil());
}

TEST_F(DialogFFTest, FontsOfGroupBoxesAndTextsOnSmallDesktops) {
    makeCustomers();
    makeMask("s_test", {rectRow(1, "G", "Eins", 0, 0, 100, 50), rectRow(2, "G", "Zwei", 0, 60, 100, 50),
                        getRow(3, "T", "", 1, 0, "Text")});
    for (int width : {800, 1024}) {
        xbp::setDesktopSize({width, width * 3 / 4});
        openCustomers();
        const Value pp = Value::array();
        auto m = buildMask(makeDialog(), "s_test", 0, 299, 1, pp);
        const bool small = width <= 800;
        EXPECT_EQ(partAt(m->GruppenBox, 1)->fontCompoundName(), small ? "6.Arial" : "8.Arial kursiv") << width;
        EXPECT_EQ(partAt(m->TextZeile, 1)->fontCompoundName(), small ? "8.Arial" : "10.Arial") << width;
        // Both group boxes appended their font pair to the one list the mask was given.
        EXPECT_EQ(count(pp), 2u);
    }
}

TEST_F(DialogFFTest, AmpersandFieldNamesComeFromGlobalVariables) {
    makeCustomers();
    makeMask("s_test", {getRow(1, "N", "&b_g", 1, 1, "Betrag:", 10), getRow(2, "e", "&b_g", 0, 0)});
    for (const char* lead : {"D", "E"}) {
        start::bindCurrencyFieldNames(lead);
        openCustomers();
        auto m = buildMask(makeDialog(), "s_test", 0, 299);
        auto g = std::dynamic_pointer_cast<MGetX>(partAt(m->SingleZeile, 1));
        ASSERT_TRUE(g);
        const bool dm = std::string(lead) == "D";
        EXPECT_EQ(g->cargo.str(), dm ? "BETRAG" : "BETRAGEU");
        EXPECT_DOUBLE_EQ(g->value.n(), dm ? 100 : 51.13);
        EXPECT_EQ(g->picture().str(), "9,999,999.99");
    }
}

// A mistyped field name is told to the mask's author once and its row is left out; the
// rest of the mask is built.
TEST_F(DialogFFTest, AnEntryRowNamingNoFieldIsToldOnceAndSkipped) {
    makeCustomers();
    openCustomers();
    makeMask("s_tipp", {getRow(1, "C", "NAME", 1, 1, "Name:", 20), getRow(2, "C", "NAMME", 2, 2, "Name:", 20),
                        getRow(3, "M", "NOTIZ", 3, 3, "Notiz:", 10), getRow(4, "M", "NOTITZ", 4, 4, "Notiz:", 10)});
    std::vector<DialogFFPtr> built;
    std::vector<std::string> shown;
    xbp::ScriptedUser s;
    s.check([&] { built.push_back(buildMask(makeDialog(), "s_tipp", 0, 299)); })
        .check([&] { shown.push_back(openMessageText()); })
        .answer(xbp::XBPMB_RET_OK)
        .check([&] { shown.push_back(openMessageText()); })
        .answer(xbp::XBPMB_RET_OK)
        .check([&] { built.push_back(buildMask(makeDialog(), "s_tipp", 0, 299)); });
    runScript(s);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(shown, (std::vector<std::string>{"Maske s_tipp, Zeile 2: Feld NAMME gibt es nicht in kunden.",
                                               "Maske s_tipp, Zeile 4: Feld NOTITZ gibt es nicht in kunden."}));
    ASSERT_EQ(built.size(), 2u);  // the second build of the same mask asks nothing
    for (const auto& m : built) {
        ASSERT_TRUE(m);
        EXPECT_EQ(count(m->SingleZeile), 1u);
        EXPECT_EQ(count(m->MultiZeile), 1u);
        EXPECT_EQ(partAt(m->SingleZeile, 1)->cargo.str(), "NAME");
    }
}

TEST_F(DialogFFTest, RowsWithoutTheirTargetReachTheErrorHandlerAndLeaveNoTableOpen) {
    makeCustomers();
    openCustomers();
    makeMask("s_k", {ruleRow(1, "k", "NAME", "x := 1")});
    EXPECT_THROW(buildMask(makeDialog(), "s_k", 0, 299), RtError);
    EXPECT_EQ(rdd::workspace().findAlias("sv"), 0);
    makeMask("s_s", {columnRow(1, "S", "NAME", 10, 0, "Name")});
    EXPECT_THROW(buildMask(makeDialog(), "s_s", 0, 299), RtError);
    EXPECT_EQ(rdd::workspace().findAlias("sv"), 0);
    EXPECT_THROW(buildMask(makeDialog(), "s_fehlt", 0, 299), RtError);
}

// The background picture is put on the window once the rows are built, and also when a row
// stops the build with an error.
TEST_F(DialogFFTest, AMaskStoppedByAnErrorKeepsItsBackgroundPicture) {
    makeCustomers();
    openCustomers();
    vars::declarePublic("cFarbeBG", Value(""))->operator=(Value("1"));
    makeMask("s_k", {areaRow(1, 0, 0, 100, 100, "1005.02"), ruleRow(2, "k", "NAME", "x := 1")});
    auto dlg = makeDialog();
    EXPECT_THROW(buildMask(dlg, "s_k", 0, 299), RtError);
    EXPECT_EQ(dlg->drawingArea()->bitmap, 1005);
}

TEST_F(DialogFFTest, DestroyEmptiesEveryList) {
    makeCustomers();
    makeMask("s_test", everyRowCode());
    start::bindCurrencyFieldNames("E");
    openCustomers();
    auto m = buildMask(makeDialog(), "s_test", 0, 299);
    m->destroy();
    for (const Value* list : {&m->editControls, &m->BEArea, &m->BrowseFeld, &m->GruppenBox, &m->TextZeile,
                              &m->DruckKnopf, &m->MultiZeile, &m->SingleZeile})
        EXPECT_EQ(count(*list), 0u);
    EXPECT_EQ(m->SZNr + m->MZNr + m->DKNr + m->BFNr + m->BENr, 0);
    EXPECT_EQ(evalBlock(m->keyboardBlock(), {Value(13)}).n(), 0);
}

// A mask class as the screen families make them: a notification routine of its own.
class CountingMask : public DialogFF {
public:
    int moves = 0;
    static const ClassDesc& desc() {
        static const ClassDesc d = [] {
            ClassDesc c("CountingMask", {&DialogFF::desc()});
            c.method("notify", [](Object& o, Args& a) {
                if (a[1].n() == rdd::kNotifyMoved) ++static_cast<CountingMask&>(o).moves;
                return Value();
            });
            return c;
        }();
        return d;
    }
    const ClassDesc& classDesc() const override { return desc(); }
};

TEST_F(DialogFFTest, AMaskWithANotificationRoutineIsRegisteredWithTheCurrentArea) {
    makeCustomers();
    makeMask("s_test", {getRow(1, "C", "NAME", 1, 1)});
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    auto plain = buildMask(dlg, "s_test", 0, 299);  // DialogFF alone has none: not registered
    auto counting = std::make_shared<CountingMask>();
    const Value da(ObjectPtr(dlg->drawingArea()));
    MaskArgs a = MaskArgs::from(Args{da, Value(ObjectPtr(dlg)), {}, {}, Value::array(), {}, Value(25),
                                     Value("s_test"), Value(0), Value(299), Value(1)});
    counting->INIT(a);
    counting->CREATE(a);
    wa.skip(1);
    EXPECT_EQ(counting->moves, 1);
    const auto& clients = wa.notifier().clients();
    EXPECT_EQ(std::count(clients.begin(), clients.end(), plain), 0);
}

}  // namespace
}  // namespace zev::masks::test
