// One screen built the way every screen is: dialog, mask, adoption, get controller, shortcuts,
// event loop; the user types, tabs, leaves a field with a leave rule, presses a button by its
// shortcut and closes with Esc. A closed screen leaves none of its parts in memory.
#include <QApplication>

#include "editctl/xbpget.h"
#include "editctl/xbpgetcontroller.h"
#include "mask_fixture.h"
#include "platform/xbp/keys.h"

namespace zev::masks::test {
namespace {

class ScreenTest : public MaskTest {};

TEST_F(ScreenTest, TheScreenPatternRunsEndToEnd) {
    for (const char* n : {"nCount", "nLeave"}) vars::declarePublic(n, Value(0));
    makeCustomers();
    makeMask("s_screen", {areaRow(1, 0, 0, 560, 360), getRow(2, "C", "NAME", 1, 1, "~Name:"),
                          getRow(3, "C", "VORNAME", 2, 2, "~Vorname:"), ruleRow(4, "k", "VORNAME", "nLeave := nLeave + 1"),
                          buttonRow(5, "~Zaehlen", "nCount := nCount + 1", 4)});
    rdd::WorkArea& wa = openCustomers();
    PrivateFrame caseWindow;
    caseWindow.declare("oFocSle");
    auto dlg = makeDialog();
    auto mask = buildMask(dlg, "s_screen", 0, 299);
    auto controller = editctl::XbpGetController::make(dlg);
    controller->create();
    controller->read(1, false);
    dlg->InitShortCuts(dlg);
    auto name = partAt(mask->SingleZeile, 1), first = partAt(mask->SingleZeile, 2);
    auto button = partAt(mask->DruckKnopf, 1);

    xbp::ScriptedUser s;
    s.check([&] { EXPECT_EQ(xbp::focusPart(), name); })
        .type("Neu")
        .key(xbp::xbeK_TAB)
        .check([&] { EXPECT_EQ(xbp::focusPart(), first); })
        .type("X")
        .key(xbp::xbeK_TAB)
        .check([&] {
            EXPECT_EQ(vars::get("nLeave").n(), 1);  // left changed: the leave rule ran
            EXPECT_EQ(xbp::focusPart(), name);      // the mask button is no focus stop
            EXPECT_TRUE(button->isVisible());
        })
        .key(xbp::xbeK_SH_TAB)
        .check([&] {
            EXPECT_EQ(xbp::focusPart(), first);
            EXPECT_EQ(vars::get("nLeave").n(), 1);
        })
        .key(0x50000 + 'Z')  // the button's shortcut from inside a field
        .check([&] {
            EXPECT_EQ(vars::get("nCount").n(), 1);
            EXPECT_EQ(xbp::focusPart(), first);  // back where the user was
        })
        .key(0x50000 + 'N')  // the label's shortcut puts the focus into its field
        .check([&] { EXPECT_EQ(xbp::focusPart(), name); })
        .key(xbp::xbeK_ESC);
    runScript(s);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(rtrim(wa.fieldGet(wa.fieldPos("NAME")).str()), "Neuer");
    EXPECT_EQ(rtrim(wa.fieldGet(wa.fieldPos("VORNAME")).str()), "Xnna");
}

// Every part of a window and its descendants, to see afterwards which are still held.
void collectParts(const xbp::XbpPtr& part, std::vector<std::weak_ptr<xbp::XbpPart>>& into) {
    into.push_back(part);
    for (const xbp::XbpPtr& c : part->childList()) collectParts(c, into);
}

// A closed screen is gone with all its parts, whether its code tears it down before the
// queue is read again (the events it posted while it was built and shown still wait there)
// or the user closes it and the caller reads on.
TEST_F(ScreenTest, AClosedScreenLeavesNoPartBehind) {
    vars::declarePublic("nCount", Value(0));
    makeCustomers();
    makeMask("s_screen", {areaRow(1, 0, 0, 560, 360), rectRow(2, "G", "Gruppe", 320, 200, 150, 100),
                          rectRow(3, "B", "Liste", 10, 10, 300, 100), columnRow(4, "S", "NAME", 80, 0, "Name"),
                          getRow(5, "C", "NAME", 6, 6, "~Name:"), getRow(6, "M", "NOTIZ", 7, 7, "Notiz:", 10),
                          ruleRow(7, "k", "NAME", "nCount := nCount + 1"),
                          buttonRow(8, "~Zaehlen", "nCount := nCount + 1", 4)});
    openCustomers();
    PrivateFrame caseWindow;
    caseWindow.declare("oFocSle");
    for (const bool byUser : {false, true}) {
        SCOPED_TRACE(byUser ? "closed by the user" : "torn down by its code");
        std::vector<std::weak_ptr<xbp::XbpPart>> parts;
        {
            auto dlg = xbp::XbpPart::make<OVDialog>();
            dlg->init(Value(), Value(), xbp::pointValue({50, 50}), xbp::sizeValue({600, 400}));
            dlg->create();
            dlg->drawingArea()->cargo = Value(ObjectPtr(dlg));
            auto mask = buildMask(dlg, "s_screen", 0, 299);
            auto controller = editctl::XbpGetController::make(dlg);
            controller->create();
            controller->read(1, false);
            dlg->InitShortCuts(dlg);
            dlg->show();
            QApplication::processEvents();
            collectParts(dlg, parts);
            ASSERT_GT(parts.size(), 8u);
            if (byUser) {
                xbp::ScriptedUser s;
                s.type("X").closeWindow([&dlg] { return dlg; });
                runScript(s);
                ASSERT_TRUE(dlg->isDestroyed());
            } else {
                dlg->destroy();
            }
            rdd::workspace().area(1).notifier().remove(mask);
            mask->destroy();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::string held;  // class names with their holders
        for (const auto& p : parts)
            if (auto part = p.lock()) held += " " + part->className() + "(" + std::to_string(part.use_count() - 1) + ")";
        EXPECT_EQ(held, "") << "of " << parts.size() << " parts";
    }
}

}  // namespace
}  // namespace zev::masks::test
