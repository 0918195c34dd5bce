// The administration screens as a user sees them, on 800 x 600 and on 1024 x 768: nothing of
// the mask editor, the sheet editor, the form directory, its file pick, the file dialog and
// the font dialog sticks out of its window, every list column shows its heading and texts,
// and the case window's buttons that start them show their whole captions.
#include <QFontMetrics>

#include "e2e_fixture.h"
#include "layout_faults.h"
#include "platform/xbp/xbplistbox.h"

namespace zev::e2e {
namespace {

using layout::faultsOf;

class AdminLayout : public E2eTest, public ::testing::WithParamInterface<int> {
protected:
    void onDesktop(xbp::ScriptedUser& s) { layout::onDesktop(s, GetParam()); }
    static void nothingCut(xbp::ScriptedUser& s, const std::string& title) {
        s.check([title] {
            EXPECT_EQ(topTitle(), title);
            EXPECT_EQ(faultsOf(xbp::modalTop()), "");
        });
    }
    // The first list box of the top window.
    static std::shared_ptr<xbp::XbpListbox> listbox() {
        std::function<xbp::XbpPtr(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) -> xbp::XbpPtr {
            for (const auto& c : p->childList()) {
                if (std::dynamic_pointer_cast<xbp::XbpListbox>(c)) return c;
                if (auto f = walk(c)) return f;
            }
            return nullptr;
        };
        return std::dynamic_pointer_cast<xbp::XbpListbox>(walk(xbp::modalTop()));
    }
    // Picks a file in the open file dialog.
    static void choose(xbp::ScriptedUser& s, const std::string& file) {
        s.check([file] {
            auto lb = listbox();
            ASSERT_TRUE(lb);
            for (int i = 1; i <= lb->numItems(); ++i)
                if (lb->getItem(i) == file) lb->mark(i);
        });
        s.answer(1);
    }
};

TEST_P(AdminLayout, CaseWindowButtonsShowTheirCaptions) {
    xbp::ScriptedUser s;
    onDesktop(s);
    s.check([] {
        for (const char* caption : {"Masken", "Formulare", "Formularverwaltung"}) {
            xbp::XbpPtr b = button(caption, caseWindow());
            ASSERT_TRUE(b && b->widget()) << caption;
            const int need = QFontMetrics(b->widget()->font()).horizontalAdvance(QString(caption)) + 8;
            EXPECT_GE(b->widget()->width(), need) << caption;
        }
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
}

TEST_P(AdminLayout, TheEditorsTheFormDirectoryAndThePick) {
    xbp::ScriptedUser s;
    onDesktop(s);
    press(s, "Masken");
    nothingCut(s, "Wählen Sie eine Datei"_cp);
    choose(s, "s_art.dbf");
    nothingCut(s, "Eingabe/Änderung von: s_art"_cp);
    s.key(27);
    press(s, "Formulare");
    choose(s, "Bl_b.dbf");
    nothingCut(s, "Eingabe/Änderung von: Bl_b"_cp);
    s.key(27);
    press(s, "Formularverwaltung");
    nothingCut(s, "F O R M U L A R - Verwaltung und P A R A M E T E R - Einstellung");
    s.check([] {
        auto lb = listbox();
        ASSERT_TRUE(lb);
        lb->mark(1);
        xbp::SetAppFocus(lb);
    });
    s.key(13);  // the font dialog of slot 1
    nothingCut(s, "Schriftart");
    s.answer(2);
    s.click([] { return button("Suchen", xbp::modalTop()); });
    nothingCut(s, "Dateien suchen");
    s.key(27);
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
}

INSTANTIATE_TEST_SUITE_P(Admin, AdminLayout, ::testing::Values(800, 1024),
                         [](const auto& i) { return "Width" + std::to_string(i.param); });

}  // namespace
}  // namespace zev::e2e
