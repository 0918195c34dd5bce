// The definition-table editor started from the case window's buttons: the file dialog, the
// work copy in position or record order, the layout canvas, row insertion, the write-back
// with F10 and the discard with Esc, and the editor already running elsewhere.
#include <QSizeF>

#include "e2e_fixture.h"
#include "station.h"
#include "platform/gra/recorder.h"
#include "platform/rt/functions.h"
#include "platform/xbp/xbplistbox.h"

namespace zev::e2e {
namespace {

class DefinitionEditor : public E2eTest {
protected:
    static rdd::WorkArea& work() { return rdd::workspace().area(16); }
    static xbp::XbpPtr findListbox() {
        std::function<xbp::XbpPtr(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) -> xbp::XbpPtr {
            for (const auto& c : p->childList()) {
                if (std::dynamic_pointer_cast<xbp::XbpListbox>(c)) return c;
                if (auto f = walk(c)) return f;
            }
            return nullptr;
        };
        xbp::XbpPtr top = xbp::modalTop();
        return top ? walk(top) : nullptr;
    }
    // In the open file dialog: every listed name matches the pattern; the one named is marked.
    static void chooseInFileDialog(xbp::ScriptedUser& s, const std::string& file, const std::string& prefix) {
        s.check([file, prefix] {
            EXPECT_EQ(topTitle(), "Wählen Sie eine Datei"_cp);
            auto lb = std::dynamic_pointer_cast<xbp::XbpListbox>(findListbox());
            ASSERT_TRUE(lb);
            int at = 0;
            for (int i = 1; i <= lb->numItems(); ++i) {
                EXPECT_EQ(upper(lb->getItem(i).substr(0, prefix.size())), prefix) << lb->getItem(i);
                if (lb->getItem(i) == file) at = i;
            }
            ASSERT_GT(at, 0) << file;
            lb->mark(at);
        });
        s.answer(1);
    }
    // Moves the work copy to the row with that position and focuses the field's control.
    static void editField(xbp::ScriptedUser& s, double pos, const std::string& field, const std::string& text) {
        s.check([pos, field] {
            rdd::WorkArea& a = work();
            for (a.goTop(); !a.eof() && a.fieldGet(a.fieldPos("FIELD_POS")).n() != pos; a.skip(1)) {}
            ASSERT_FALSE(a.eof());
            auto c = xbp::modalTop()->childFromName(Value(a.fieldPos(field)));
            ASSERT_TRUE(c);
            xbp::SetAppFocus(c);
        });
        s.key(xbp::xbeK_HOME).key(25).type(text).key(xbp::xbeK_TAB);
    }
    // The rows of a table as "position|caption", in record order.
    std::vector<std::string> maskRows(const std::string& table) {
        std::vector<std::string> out;
        withTable(table, [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                out.push_back(std::to_string(static_cast<int>(a.fieldGet(a.fieldPos("FIELD_POS")).n())) + "|" +
                              trimmed(a.fieldGet(a.fieldPos("FIELD_NAME"))));
        });
        return out;
    }
    static bool fileExists(const char* name) { return ::access(name, F_OK) == 0; }
};

TEST_F(DefinitionEditor, MaskEditedOnACopyInPositionOrderAndWrittenBackWithF10) {
    const auto before = maskRows("s_art");
    xbp::ScriptedUser s;
    press(s, "Masken");
    chooseInFileDialog(s, "s_art.dbf", "S_");
    s.check([] {
        EXPECT_EQ(topTitle(), "Eingabe/Änderung von: s_art"_cp);
        rdd::WorkArea& a = work();
        EXPECT_EQ(a.alias(), "SD");
        EXPECT_EQ(a.orderCount(), 0);
        double last = -1;
        int drawn = 0;
        for (uint32_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            const double pos = a.fieldGet(a.fieldPos("FIELD_POS")).n();
            EXPECT_GE(pos, last);
            last = pos;
            if (pos >= 1 && pos <= 499) ++drawn;
        }
        a.goTop();
        // The canvas: a reduced page of the mask's design size, the drawing as its paint.
        auto ps = gra::presSpaceOf(vars::get("oPS"));
        ASSERT_TRUE(ps);
        EXPECT_EQ(ps->pageSize(), QSizeF(770, 530));
        EXPECT_EQ(ps->viewPort(), (gra::GraRect{0, 0, 308, 200}));
        ASSERT_EQ(ps->device()->deviceKind(), "window");
        gra::Recorder rec;
        rec.install();
        Args args{vars::get("oPS"), Value(16), Value(1), Value(499)};
        Functions::call("Zeichnen", args);
        const auto boxes = rec.ofKind(gra::RecordedItem::Box);
        EXPECT_EQ(boxes.size(), static_cast<size_t>(2 * drawn));
        // The area row of the form at the page origin, white.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[1].color, -2);
        EXPECT_EQ(boxes[1].x1, 5);
        EXPECT_EQ(boxes[1].y1, 290);
    });
    editField(s, 105, "FIELD_NAME", "~Anlegen");
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());

    auto after = maskRows("s_art");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i].rfind("105|", 0) == 0 ? "105|~Anlegen" : before[i]);

    // After a restart the article register shows the new caption.
    xbp::ScriptedUser t;
    press(t, "Artikel");
    t.check([] { EXPECT_TRUE(button("Anlegen", xbp::modalTop())); });
    t.key(27);
    quit(t);
    EXPECT_EQ(runProgram(t), "quit");
    EXPECT_TRUE(t.done());
}

TEST_F(DefinitionEditor, NewRowTakesTheFocusInItsPositionAndADeletedRowIsNotWrittenBack) {
    auto expected = maskRows("s_art");
    std::erase_if(expected, [](const std::string& r) { return r.rfind("105|", 0) == 0; });
    expected.push_back("7|");
    xbp::ScriptedUser s;
    press(s, "Masken");
    chooseInFileDialog(s, "s_art.dbf", "S_");
    uint32_t rows = 0;
    s.check([&] { rows = work().lastRec(); });
    s.click([] { return button("Neu", xbp::modalTop()); });
    s.check([&] {
        // A blank row at the end; the focus in the control of the first field, the position.
        EXPECT_EQ(work().lastRec(), rows + 1);
        EXPECT_EQ(work().recNo(), rows + 1);
        ASSERT_EQ(work().fieldPos("FIELD_POS"), 1);
        auto first = xbp::modalTop()->childFromName(Value(1));
        ASSERT_TRUE(first);
        EXPECT_EQ(xbp::focusPart(), first);
    });
    s.key(xbp::xbeK_HOME).key(25).type("7").key(xbp::xbeK_TAB);
    s.check([&] { EXPECT_EQ(work().fieldGet(work().fieldPos("FIELD_POS")).n(), 7); });
    // Delete the row at position 105: No keeps it, Yes marks it deleted.
    s.check([] {
        rdd::WorkArea& a = work();
        for (a.goTop(); !a.eof() && a.fieldGet(a.fieldPos("FIELD_POS")).n() != 105; a.skip(1)) {}
        ASSERT_FALSE(a.eof());
    });
    s.click([] { return button("Löschen"_cp, xbp::modalTop()); });
    s.check([] {
        EXPECT_EQ(topTitle(), "Datensatz löschen"_cp);
        EXPECT_NE(topText().find("Soll der Datensatz gelöscht werden?"_cp), std::string::npos) << topText();
    });
    s.answer(7);
    s.check([] { EXPECT_FALSE(work().deleted()); });
    s.click([] { return button("Löschen"_cp, xbp::modalTop()); });
    s.answer(6);
    s.check([] { EXPECT_TRUE(work().deleted()); });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
    EXPECT_EQ(maskRows("s_art"), expected);
}

TEST_F(DefinitionEditor, EscDiscardsAndTheWorkCopyKeepsTheChange) {
    const auto before = maskRows("s_art");
    xbp::ScriptedUser s;
    press(s, "Masken");
    chooseInFileDialog(s, "s_art.dbf", "S_");
    editField(s, 105, "FIELD_NAME", "~Anlegen");
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(maskRows("s_art"), before);
    bool changed = false;
    withTable("s_temp", [&](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            changed |= trimmed(a.fieldGet(a.fieldPos("FIELD_NAME"))) == "~Anlegen";
    });
    EXPECT_TRUE(changed);
}

TEST_F(DefinitionEditor, CancelledFileDialogChangesNothing) {
    xbp::ScriptedUser s;
    press(s, "Masken");
    s.check([] { EXPECT_EQ(topTitle(), "Wählen Sie eine Datei"_cp); });
    s.answer(2);
    s.check([] {
        EXPECT_FALSE(work().used());
        EXPECT_FALSE(fileExists("s_temp.dbf"));
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
}

TEST_F(DefinitionEditor, SheetCopiedInRecordOrderOnAnEmptyA4CanvasInsertedRowsDropped) {
    std::vector<std::string> sheet;
    withTable("Bl_b", [&](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1)) sheet.push_back(trimmed(a.fieldGet(a.fieldPos("TEXT"))) + "@" +
                                                             trimmed(a.fieldGet(a.fieldPos("FELD"))));
    });
    xbp::ScriptedUser s;
    press(s, "Formulare");
    chooseInFileDialog(s, "Bl_b.dbf", "BL_");
    s.check([&] {
        EXPECT_EQ(topTitle(), "Eingabe/Änderung von: Bl_b"_cp);
        rdd::WorkArea& a = work();
        std::vector<std::string> copy;
        for (uint32_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            copy.push_back(trimmed(a.fieldGet(a.fieldPos("TEXT"))) + "@" + trimmed(a.fieldGet(a.fieldPos("FELD"))));
        }
        EXPECT_EQ(copy, sheet);
        a.goTo(3);
        a.skip(0);
        auto ps = gra::presSpaceOf(vars::get("oPS"));
        ASSERT_TRUE(ps);
        EXPECT_EQ(ps->pageSize(), QSizeF(2100, 2970));
        EXPECT_EQ(ps->unit(), gra::GRA_PU_LOMETRIC);
        EXPECT_EQ(ps->viewPort(), (gra::GraRect{0, 0, 200, 290}));
    });
    s.click([] { return button("Zeile einfügen"_cp, xbp::modalTop()); });
    s.check([&] { EXPECT_EQ(work().lastRec(), sheet.size() + 2); });
    s.closeWindow([] { return xbp::modalTop(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
    std::vector<std::string> after;
    withTable("Bl_b", [&](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1)) after.push_back(trimmed(a.fieldGet(a.fieldPos("TEXT"))) + "@" +
                                                             trimmed(a.fieldGet(a.fieldPos("FELD"))));
    });
    EXPECT_EQ(after, sheet);
}

TEST_F(DefinitionEditor, SecondEditorOnAnotherWorkstationIsRefused) {
    // Network operation: the other workstation shares the main tables.
    setSetting("LOC_OR_NET", Value("N"));
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    s.check([&] {
        // The other workstation runs the editor: it holds the work copy.
        withTable("s_art", [](rdd::WorkArea& a) { a.copyTo("s_temp"); });
        other = std::make_unique<Station>();
        ASSERT_EQ(other->read(), "ready");
        ASSERT_EQ(other->ask("hold s_temp"), "ok");
    });
    press(s, "Masken");
    chooseInFileDialog(s, "s_art.dbf", "S_");
    s.check([] {
        EXPECT_NE(topText().find("Die Masken- und Formularbearbeitung läuft schon an einem anderen Arbeitsplatz."_cp),
                  std::string::npos)
            << topText();
    });
    s.answer(1);
    s.check([] { EXPECT_FALSE(work().used()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
    // Nothing was copied over the held work copy.
    EXPECT_EQ(other->ask("release"), "ok");
    withTable("s_temp", [](rdd::WorkArea& a) { EXPECT_GT(a.lastRec(), 0u); });
}

TEST_F(DefinitionEditor, ATableWithoutTheMaskFieldsIsRefusedBeforeAnyCopy) {
    xbp::ScriptedUser s;
    press(s, "Formulare");
    chooseInFileDialog(s, "BL_DIR.dbf", "BL_");  // the form directory is no sheet
    s.check([] {
        EXPECT_NE(topText().find("BL_DIR ist keine Masken- oder Blatttabelle."), std::string::npos) << topText();
    });
    s.answer(1);
    s.check([] {
        EXPECT_FALSE(work().used());
        EXPECT_FALSE(fileExists("s_temp.dbf"));
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
}

}  // namespace
}  // namespace zev::e2e
