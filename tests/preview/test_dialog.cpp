// The preview dialog under a scripted user: how it ends, the tabs, the page and zoom keys,
// the copies spin button and the print buttons. The pages come from the fixture's stand-in
// renderer registered as the preview rendering.
#include <functional>

#include <QFontMetrics>
#include <QWidget>

#include "editctl/xbpget.h"
#include "editctl/xbpgetspinbutton.h"
#include "masks/value_util.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbptabpage.h"
#include "preview/bpreview.h"
#include "preview_fixture.h"

namespace zev::preview::test {

using namespace zev::xbp;

namespace {

template <class T>
std::shared_ptr<T> findIn(const XbpPtr& root, const std::function<bool(T&)>& match = {}) {
    if (!root) return nullptr;
    for (const auto& c : root->childList()) {
        if (auto t = std::dynamic_pointer_cast<T>(c); t && (!match || match(*t))) return t;
        if (auto f = findIn<T>(c, match)) return f;
    }
    return nullptr;
}

XbpPreviewPtr control() { return findIn<XbpPreview>(modalTop()); }

std::shared_ptr<XbpPushButton> buttonOf(const std::string& caption) {
    return findIn<XbpPushButton>(modalTop(), [&](XbpPushButton& b) {
        return b.caption().isChar() && b.caption().str() == caption;
    });
}

std::shared_ptr<XbpTabPage> tab(const std::string& caption) {
    return findIn<XbpTabPage>(modalTop(), [&](XbpTabPage& t) { return t.caption.isChar() && t.caption.str() == caption; });
}

std::string front() {
    for (const char* c : {"~Parameter", "Da~ten-1", "Para~meter-2"})
        if (auto t = tab(c); t && !t->minimized()) return c;
    return "-";
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

class DialogTest : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        Functions::add("Vorschau_Ausgabe", [this](Args& a) {
            Args call{a[0], Value(1), Value(0), a[1], a[2], a[3], a[4]};
            return evalBlock(renderer(), call);
        });
        // The variables the sheet print driver declares.
        vars::assign("nAnz", Value(1));
        vars::assign("cAnz", Value("1"));
        vars::assign("cNt", Value("0"));
        vars::assign("cOrt", Value(""));
        caller = window();
        caller->drawingArea()->cargo = Value(ObjectPtr(caller));
        vars::assign("oCB", Value(ObjectPtr(caller->drawingArea())));
        aBlatt = rows({row("", "t", "Ort:", "Berlin", 1, "", "cOrt", 0, 1, 10)});
        aParam = rows({row("P", "t", "Anzahl Drucke:", "1", 0, "", "cAnz", 0, 1, 0),
                       row("P", "t", "Rechnungsnr.:", "0", 0, "", "cNt", 0, 2, 0)});
    }

    // Runs the dialog with the script; answers whether the rows survived (ending with print).
    bool run(ScriptedUser& s) {
        s.install();
        try {
            BPreview(aBlatt, Value(ObjectPtr(caller->drawingArea())), Value("O"), Value::array(), aParam);
        } catch (const ScriptExhausted&) {
            ADD_FAILURE() << "the dialog was still open when the script ended";
        }
        ScriptedUser::uninstall();
        return aBlatt.size() > 0;
    }

    std::shared_ptr<XbpDialog> caller;
    Value aBlatt, aParam;
};

TEST_F(DialogTest, EveryWayOfEndingTellsTheCallerWhetherToPrint) {
    struct Case {
        const char* name;
        std::function<void(ScriptedUser&)> script;
        bool prints;
    } cases[] = {
        {"Esc", [](ScriptedUser& s) { s.key(xbeK_ESC); }, false},
        {"Ende/oDr", [](ScriptedUser& s) { s.click([] { return buttonOf("Ende/~oDr"); }); }, false},
        {"Alt+O", [](ScriptedUser& s) { s.key(0x50000 + 'O'); }, false},
        {"F10", [](ScriptedUser& s) { s.key(xbeK_F10); }, true},
        {"Ende+Druck", [](ScriptedUser& s) { s.click([] { return buttonOf("Ende+Druc~k"); }); }, true},
        {"Alt+K", [](ScriptedUser& s) { s.key(0x50000 + 'K'); }, true},
        {"close box", [](ScriptedUser& s) { s.closeWindow([] { return modalTop(); }); }, true},
        {"PgDn twice, Yes", [](ScriptedUser& s) { s.key(xbeK_PGDN).key(xbeK_PGDN).answer(XBPMB_RET_YES); }, true},
        {"PgDn twice, No", [](ScriptedUser& s) { s.key(xbeK_PGDN).key(xbeK_PGDN).answer(XBPMB_RET_NO); }, false},
    };
    for (const Case& k : cases) {
        aBlatt = rows({row("", "t", "Ort:", "Berlin", 1, "", "cOrt", 0, 1, 10)});
        ScriptedUser s;
        k.script(s);
        EXPECT_EQ(run(s), k.prints) << k.name;
        EXPECT_EQ(modalTop(), nullptr) << k.name;
    }
}

// Control and editor refer to each other, and the control's presentation spaces to the
// control: once the dialog has ended, all are gone, with the editor's fields, whichever way
// it ended.
TEST_F(DialogTest, EndedDialogLeavesNoControlOrEditorBehind) {
    for (int key : {xbeK_ESC, xbeK_F10}) {
        aBlatt = rows({row("", "t", "Ort:", "Berlin", 1, "", "cOrt", 0, 1, 10)});
        std::weak_ptr<XbpPreview> seenControl;
        std::weak_ptr<BlattFA> seenEditor;
        std::weak_ptr<Object> seenField;
        ScriptedUser s;
        s.check([&] {
             seenControl = control();
             ASSERT_TRUE(control()->oParameter);
             seenEditor = control()->oParameter;
             seenField = control()->oParameter->SingleZeile.at(1).obj();
         }).key(key);
        run(s);
        EXPECT_TRUE(seenControl.expired()) << seenControl.use_count() << " holders left";
        EXPECT_TRUE(seenEditor.expired()) << seenEditor.use_count() << " holders left";
        EXPECT_TRUE(seenField.expired()) << seenField.use_count() << " holders left";
    }
}

TEST_F(DialogTest, PageKeysWalkTheTabsAndCancelKeepsTheDialogOpen) {
    ScriptedUser s;
    std::vector<std::string> seen;
    auto note = [&] { seen.push_back(front()); };
    s.check(note)
        .key(xbeK_PGUP).check(note)   // wraps to the last page
        .key(xbeK_PGDN).check(note)   // wraps to the first
        .key(xbeK_PGDN).check(note)
        .key(xbeK_PGDN).answer(XBPMB_RET_CANCEL)
        .check([&] {
            note();
            EXPECT_EQ(focusPart(), tab("Da~ten-1"));
        })
        .key(xbeK_PGUP).check(note)
        .key(xbeK_ESC);
    EXPECT_FALSE(run(s));
    EXPECT_EQ(seen, (std::vector<std::string>{"~Parameter", "Para~meter-2", "~Parameter", "Da~ten-1",
                                              "Da~ten-1", "~Parameter"}));
}

TEST_F(DialogTest, TabShortcutsBringTheirPagesToTheFront) {
    ScriptedUser s;
    s.key(0x50000 + 'T').check([] { EXPECT_EQ(front(), "Da~ten-1"); })
        .key(0x50000 + 'M').check([] { EXPECT_EQ(front(), "Para~meter-2"); })
        .key(0x50000 + 'P').check([] { EXPECT_EQ(front(), "~Parameter"); })
        .key(xbeK_ESC);
    EXPECT_FALSE(run(s));
}

TEST_F(DialogTest, WithoutThePreviewSwitchTheDialogStillEditsAndEnds) {
    vars::assign("lVor", Value(false));
    ScriptedUser s;
    s.check([] {
         EXPECT_TRUE(control()->childList().empty());
         EXPECT_EQ(control()->numPages(), 0);
     })
        .key(589931)  // consumed, nothing to zoom
        .key(0x50000 + 'A')
        .check([&] { EXPECT_TRUE(recorder.ofKind(gra::RecordedItem::StartDoc).empty()); })
        .key(xbeK_F10);
    EXPECT_TRUE(run(s));
    EXPECT_TRUE(renders.empty());
}

TEST_F(DialogTest, ASheetWithoutParametersGetsTheCopiesField) {
    aParam = Value::array();
    ScriptedUser s;
    s.check([] {
         auto f = findIn<editctl::XbpGet>(tab("~Parameter"));
         ASSERT_TRUE(f);
         EXPECT_EQ(masks::textArg(f->cargo), "cAnz");
         EXPECT_EQ(trimmed(f->editBuffer()), "1");
         EXPECT_EQ(focusPart(), f) << "the focus starts in the editor's first field";
     }).key(xbeK_ESC);
    run(s);
    EXPECT_EQ(aParam.size(), 0u);
}

TEST_F(DialogTest, SpinButtonAndCopiesFieldStayInStep) {
    ScriptedUser s;
    s.check([] {
         auto spin = findIn<editctl::XbpGetSpinbutton>(modalTop());
         ASSERT_TRUE(spin);
         EXPECT_EQ(spin->value(), 1);
         spin->spin(2);
     })
        .check([&] {
            EXPECT_EQ(vars::get("nAnz").n(), 3);
            EXPECT_EQ(vars::get("cAnz").str(), "3");
            EXPECT_EQ(aParam.at(1).at(4).str(), "3");
            auto f = findIn<editctl::XbpGet>(tab("~Parameter"));
            EXPECT_EQ(trimmed(f->editBuffer()), "3");
            findIn<editctl::XbpGetSpinbutton>(modalTop())->spin(9);
        })
        .check([&] { EXPECT_EQ(vars::get("nAnz").n(), 5) << "the spin button stops at 5"; })
        .key(xbeK_F10);
    EXPECT_TRUE(run(s));
}

TEST_F(DialogTest, ACountTypedIntoTheSpinButtonCountsWhenItIsLeft) {
    ScriptedUser s;
    // A click on the number, left of the arrows.
    s.clickAt([] { return XbpPtr(findIn<editctl::XbpGetSpinbutton>(modalTop())); }, {4, 10})
        .check([] { EXPECT_TRUE(focusPart() && focusPart()->isDerivedFrom("XbpSpinbutton")); })
        .key(0x10000 + 0x23)  // End
        .key(8)
        .type("4")
        .key(xbeK_TAB)
        .check([&] {
            EXPECT_EQ(vars::get("nAnz").n(), 4);
            EXPECT_EQ(vars::get("cAnz").str(), "4");
            EXPECT_EQ(aParam.at(1).at(4).str(), "4");
        })
        .key(xbeK_F10);
    EXPECT_TRUE(run(s));
}

TEST_F(DialogTest, AnEditedCountReachesTheSpinButton) {
    ScriptedUser s;
    s.type("\x19" "2").key(xbeK_TAB).check([] {
        EXPECT_EQ(findIn<editctl::XbpGetSpinbutton>(modalTop())->value(), 2);
        EXPECT_EQ(trimmed(vars::get("cAnz").str()), "2");
    }).key(xbeK_F10);
    EXPECT_TRUE(run(s));
}

TEST_F(DialogTest, ZoomAndPageKeysMoveThePreview) {
    ScriptedUser s;
    s.check([] {
         EXPECT_EQ(control()->pageNo(), 3) << "the dialog opens on the last page";
         EXPECT_EQ(control()->oPagePos->caption().str(), "3/3");
     })
        .key(xbeK_SH_PGUP)
        .key(xbeK_SH_PGUP)
        .check([] { EXPECT_EQ(control()->pageNo(), 1); })
        .key(xbeK_SH_PGDN)
        .check([] { EXPECT_EQ(control()->oPagePos->caption().str(), "2/3"); })
        .key(589931)
        .key(589931)
        .check([] { EXPECT_NEAR(control()->zoomFactor(), 1.02, 1e-9); })
        .key(589933)
        .check([] { EXPECT_NEAR(control()->zoomFactor(), 1.01, 1e-9); })
        // In an entry field "*" is typed, not a zoom key.
        .type("*")
        .check([] {
            EXPECT_NEAR(control()->zoomFactor(), 1.01, 1e-9);
            control()->zoom(Value(2.0));
        })
        .key(xbeK_SH_RIGHT)
        .key(xbeK_SH_DOWN)
        .check([] {
            auto c = control();
            EXPECT_EQ(c->hScroll()->getData(), std::max(1, c->hScroll()->scrollBoxSize() / 10));
            EXPECT_EQ(c->vScroll()->getData(), std::max(1, c->vScroll()->scrollBoxSize() / 10));
        })
        .key(xbeK_ESC);
    run(s);
}

TEST_F(DialogTest, PrintButtonsPrintFromThePreviewAndGiveTheFocusBack) {
    ScriptedUser s;
    s.key(0x50000 + 'A')
        .check([&] {
            EXPECT_EQ(recorder.ofKind(gra::RecordedItem::StartDoc).size(), 1u);
            EXPECT_EQ(recorder.ofKind(gra::RecordedItem::NewPage).size(), 2u);
            EXPECT_TRUE(focusPart() && focusPart()->isDerivedFrom("XbpSLE")) << "focus back to the field";
            recorder.clear();
        })
        .key(0x50000 + 'D')
        .check([&] {
            EXPECT_EQ(recorder.ofKind(gra::RecordedItem::StartDoc).size(), 1u);
            EXPECT_TRUE(recorder.ofKind(gra::RecordedItem::NewPage).empty());
            std::vector<std::string> texts;
            for (const auto& r : printed()) texts.push_back(r.text);
            EXPECT_EQ(texts, std::vector<std::string>{"Seite 3"});
        })
        .key(xbeK_ESC);
    run(s);

    vars::assign("lVorH", Value(false));
    ScriptedUser t;
    t.check([] {
         EXPECT_FALSE(buttonOf("Druck ~Alles"));
         EXPECT_TRUE(buttonOf("Ende/~oDr"));
     }).key(xbeK_ESC);
    run(t);
}

// The editor's labels are a fifth of its width: a long prompt at the smallest desktop is
// drawn narrower, whole and readable from its first letter.
TEST_F(DialogTest, EveryLabelShowsItsWholePromptOnSmallAndLargeDesktops) {
    for (const XbpSize desk : {XbpSize{800, 600}, XbpSize{1024, 768}}) {
        SCOPED_TRACE(std::to_string(desk.w) + "x" + std::to_string(desk.h));
        setDesktopSize(desk);
        aParam = rows({row("P", "t", "Anzahl Drucke:", "1", 0, "", "cAnz", 0, 1, 0),
                       row("P", "t", "Briefkopf (BMP):", "n", 0, "", "cBriefKopf", 0, 2, 0),
                       row("P", "t", "Zahlungsbedingung:", "Zahlbar sofort.", 0, "", "cZahlung", 0, 3, 0),
                       row("", "t", "MwSt-Satz (j/n):", "j", 0, "", "cMwstjn", 0, 1, 0)});
        aBlatt = rows({row("", "t", "Bestattungsunternehmen:", "Berlin", 1, "", "cOrt", 0, 1, 10)});
        int labels = 0;
        ScriptedUser s;
        s.check([&] {
             findIn<XbpStatic>(modalTop(), [&](XbpStatic& label) {
                 if (label.type != XBPSTATIC_TYPE_TEXT || label.shownCaption().empty()) return false;
                 ++labels;
                 const QString prompt = QString::fromStdString(label.shownCaption());
                 EXPECT_EQ(label.textShown().toStdString(), label.shownCaption());
                 EXPECT_LE(QFontMetrics(label.textFont()).horizontalAdvance(prompt), label.widget()->width())
                     << label.shownCaption();
                 return false;
             });
         })
            .key(xbeK_ESC);
        run(s);
        EXPECT_EQ(labels, 5);
    }
}

TEST_F(DialogTest, EditsInTheDialogReachTheRowsAndVariables) {
    ScriptedUser s;
    s.key(xbeK_TAB)
        .type("\x19" "4711")
        .key(xbeK_PGDN)
        .check([] { EXPECT_EQ(front(), "Da~ten-1"); })
        .click([] { return XbpPtr(findIn<editctl::XbpGet>(tab("Da~ten-1"))); })
        .key(xbeK_HOME)
        .type("\x19" "Hamburg")
        .check([] {
            auto f = std::dynamic_pointer_cast<editctl::XbpGet>(focusPart());
            ASSERT_TRUE(f) << (focusPart() ? focusPart()->className() : "none");
            EXPECT_EQ(trimmed(f->editBuffer()), "Hamburg");
        })
        .key(xbeK_F10);
    EXPECT_TRUE(run(s));
    EXPECT_EQ(trimmed(vars::get("cNt").str()), "4711");
    EXPECT_EQ(trimmed(aParam.at(2).at(4).str()), "4711");
    EXPECT_EQ(vars::get("cOrt").str(), "Hamburg");
    EXPECT_EQ(trimmed(aBlatt.at(1).at(4).str()), "Hamburg");
}

}  // namespace zev::preview::test
