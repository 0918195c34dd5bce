// The data-bound dialog: font, placement, write-back and re-read around record moves, the
// lock refused by a second workstation, validation, Enter moving the focus, shortcuts, key
// uniqueness, append mode and binding.
#include "../platform/rdd/child_process.h"
#include "editctl/xbpget.h"
#include "mask_fixture.h"
#include "masks/mgetx.h"
#include "masks/mmle.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rt/block.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"

namespace zev::masks::test {
namespace {

using editctl::XbpGet;

class OVDialogTest : public MaskTest {
protected:
    // NAME, VORNAME and KZ entry fields and the NOTIZ memo in one area.
    DialogFFPtr nameMask(const OVDialogPtr& dlg) {
        Row memo = getRow(6, "M", "NOTIZ", 4, 4, "Notiz:", 10);
        memo.hoF = 50;
        makeMask("s_name", {areaRow(1, 0, 0, 560, 360), getRow(2, "C", "NAME", 1, 1),
                            getRow(3, "C", "VORNAME", 2, 2), getRow(5, "C", "KZ", 3, 3), memo});
        return buildMask(dlg, "s_name", 0, 299);
    }
    static std::shared_ptr<XbpGet> getAt(const DialogFFPtr& m, size_t i) {
        return std::dynamic_pointer_cast<XbpGet>(partAt(m->SingleZeile, i));
    }
};

// A control with the data-link members a dialog sends, counting what it is told.
class ProbeControl : public Object {
public:
    bool changed = true, valid = true;
    Value keyboard;
    int undos = 0, writes = 0, reads = 0;
    static const ClassDesc& desc() {
        static const ClassDesc d = [] {
            ClassDesc c("ProbeControl");
            auto P = [](Object& o) -> ProbeControl& { return static_cast<ProbeControl&>(o); };
            c.member("changed", [P](Object& o) { return Value(P(o).changed); });
            c.var<ProbeControl>("keyboard", &ProbeControl::keyboard);
            c.method("validate", [P](Object& o, Args&) { return Value(P(o).valid); });
            c.method("undo", [P](Object& o, Args&) { ++P(o).undos; P(o).changed = false; return Value(); });
            c.method("getData", [P](Object& o, Args&) { ++P(o).writes; P(o).changed = false; return Value(); });
            c.method("setData", [P](Object& o, Args&) { ++P(o).reads; return Value(); });
            return c;
        }();
        return d;
    }
    const ClassDesc& classDesc() const override { return desc(); }
};

TEST_F(OVDialogTest, DialogFontFollowsTheDesktopWidth) {
    const std::pair<int, const char*> cases[] = {
        {1280, "12.Arial"}, {1200, "10.Arial"}, {1024, "10.Arial"}, {1000, "8.Arial"},
        {800, "8.Arial"},   {750, "7.Arial"},   {640, "7.Arial"}};
    for (auto [width, font] : cases) {
        xbp::setDesktopSize({width, 600});
        PrivateFrame frame;
        frame.declare("cFont");  // the case window declares it for every screen
        auto d = xbp::XbpPart::make<OVDialog>();
        const Value pp = Value::array();
        d->init(Value(), Value(), xbp::pointValue({0, 0}), xbp::sizeValue({200, 100}), pp);
        EXPECT_EQ(vars::get("cFont").str(), font) << width;
        EXPECT_EQ(d->presParamValue(xbp::XBP_PP_COMPOUNDNAME).str(), font) << width;
        EXPECT_EQ(count(pp), 1u);  // the pair went into the caller's list
    }
}

TEST_F(OVDialogTest, WithoutPositionTheDialogIsAHundredSquareCentredInItsParent) {
    auto d = xbp::XbpPart::make<OVDialog>();
    d->init(Value(), Value(), Value(), xbp::sizeValue({400, 300}));
    EXPECT_EQ(d->currentSize(), (xbp::XbpSize{100, 100}));
    EXPECT_EQ(d->currentPos(), (xbp::XbpPoint{350, 250}));
    EXPECT_FALSE(d->maxButton);
    EXPECT_TRUE(d->taskList);
    EXPECT_EQ(d->border, 10);
    EXPECT_EQ(d->area(), 0);
    d->destroy();  // never created: nothing happens
    EXPECT_FALSE(d->isDestroyed());
}

TEST_F(OVDialogTest, WithoutParentTheDialogBelongsToTheMainWindow) {
    auto main = makeDialog();
    xbp::SetAppWindow(main);
    auto d = xbp::XbpPart::make<OVDialog>();
    d->init(Value(), Value(), xbp::pointValue({10, 10}), xbp::sizeValue({200, 100}));
    EXPECT_EQ(d->parent(), main);
}

TEST_F(OVDialogTest, ChangedFieldsAreWrittenBeforeAMoveAndAllReadAfterIt) {
    makeCustomers();
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    auto name = getAt(m, 1);
    EXPECT_EQ(dlg->area(), 1);
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .type("Neuer")
        .check([&] {
            EXPECT_TRUE(name->changed);
            wa.skip(1);  // the dialog writes record 1, then reads record 2
            EXPECT_EQ(rtrim(name->editBuffer()), "Huber");
            EXPECT_FALSE(name->changed);
            EXPECT_EQ(rtrim(evalBlock(partAt(m->MultiZeile, 1)->get("dataLink")).str()), "");
            wa.goTo(1);
            EXPECT_EQ(rtrim(field("NAME").str()), "Neuer");
            EXPECT_EQ(rtrim(name->editBuffer()), "Neuer");
            EXPECT_EQ(rtrim(getAt(m, 2)->editBuffer()), "Anna");
        });
    runScript(s);
    EXPECT_TRUE(s.done());
}

// A field left after typing has written its value; the record move after it writes nothing
// more, so a value stored since (by another workstation) stays.
TEST_F(OVDialogTest, AFieldWrittenWhenLeftIsNotWrittenAgainByTheMove) {
    makeCustomers();
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    auto name = getAt(m, 1);
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .type("Neuer")
        .check([&] {
            ASSERT_TRUE(name->postValidate());  // as its controller asks when it is left
            xbp::SetAppFocus(getAt(m, 2));
        })
        .check([&] {
            EXPECT_EQ(rtrim(field("NAME").str()), "Neuer");
            EXPECT_FALSE(name->changed);
            wa.fieldPut(wa.fieldPos("NAME"), Value("Later"));
            wa.skip(1);
            wa.goTo(1);
            EXPECT_EQ(rtrim(field("NAME").str()), "Later");
        })
        .check([&] { xbp::SetAppFocus(name); })
        .type("X")
        .check([&] {
            EXPECT_TRUE(name->changed);  // typed in again: written by the move
            const std::string typed = rtrim(name->value.str());
            wa.skip(1);
            wa.goTo(1);
            EXPECT_EQ(rtrim(field("NAME").str()), typed);
            EXPECT_NE(typed, "Later");
        });
    runScript(s);
    EXPECT_TRUE(s.done());
}

TEST_F(OVDialogTest, AFieldWhoseValidationFailsIsUndoneTheOthersAreWritten) {
    makeCustomers();
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    auto bad = std::make_shared<ProbeControl>(), good = std::make_shared<ProbeControl>();
    auto quiet = std::make_shared<ProbeControl>();
    bad->valid = false;
    quiet->changed = false;
    for (auto& c : {bad, good, quiet}) dlg->addEditControl(Value(ObjectPtr(c)));
    dlg->addEditControl(Value(ObjectPtr(good)));  // adopted twice: one entry
    dlg->addEditControl(Value("Platzhalter"));    // a placeholder keeps its place
    EXPECT_EQ(count(dlg->editControls()), 4u);
    EXPECT_TRUE(dlg->writeData());
    EXPECT_EQ(bad->undos, 1);
    EXPECT_EQ(bad->writes, 0);
    EXPECT_EQ(good->writes, 1);
    EXPECT_EQ(quiet->writes + quiet->undos, 0);
    EXPECT_FALSE(dlg->validateAll());
    wa.skip(1);
    EXPECT_EQ(good->reads, 1);  // every adopted control reads after the move
    EXPECT_EQ(quiet->reads, 1);
}

// The register screens give their key field a validate block: a refusing block undoes the
// field at write-back (entry field and memo alike), an agreeing one lets it be written.
TEST_F(OVDialogTest, AValidateBlockOfAFieldDecidesItsWriteBack) {
    makeCustomers();
    openCustomers();
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    auto name = getAt(m, 1), first = getAt(m, 2);
    auto memo = partAt(m->MultiZeile, 1);
    std::vector<Value> askedWith;
    const Value refuse = makeBlock([&](Args& a) {
        askedWith.push_back(a[0]);
        return Value(false);
    });
    name->set("validate", refuse);
    memo->set("validate", refuse);
    first->set("validate", makeBlock([](Args&) { return Value(true); }));
    EXPECT_TRUE(name->get("validate").isBlock());
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .type("Neuer")
        .check([&] { xbp::SetAppFocus(first); })
        .type("Berta")
        .check([&] { xbp::SetAppFocus(memo); })
        .type("Notiz")
        .check([&] {
            EXPECT_TRUE(dlg->writeData());
            EXPECT_EQ(rtrim(field("NAME").str()), "Meier");
            EXPECT_EQ(rtrim(name->editBuffer()), "Meier");
            EXPECT_EQ(rtrim(field("NOTIZ").str()), "Erste Notiz");
            EXPECT_EQ(rtrim(field("VORNAME").str()), "Berta");
        });
    runScript(s);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(askedWith.size(), 2u);
    EXPECT_EQ(askedWith[0].obj(), name);
    EXPECT_EQ(askedWith[1].obj(), memo);
}

TEST_F(OVDialogTest, WriteBackAtEndOfFileIsRefusedSilently) {
    makeCustomers();
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    auto probe = std::make_shared<ProbeControl>();
    probe->changed = false;
    dlg->addEditControl(Value(ObjectPtr(probe)));
    wa.goBottom();
    wa.skip(1);
    ASSERT_TRUE(wa.eof());
    probe->changed = true;
    EXPECT_FALSE(dlg->writeData());
    EXPECT_EQ(probe->writes, 0);
}

// A second workstation holds the lock of record 1 while this one works.
class LockedRecord {
public:
    LockedRecord()
        : child_([](rdd::test::ChildProcess& me) {
              auto table = rdd::DbfFile::open("kunden.dbf", {true, false});
              if (!table || !table->lockRecord(1)) return 1;
              me.handOver();
              table->unlockRecord(1);
              return 0;
          }) {
        child_.wait();
    }
    int release() {
        child_.signal();
        return child_.join();
    }

private:
    rdd::test::ChildProcess child_;
};

// The write-back locks the record only while it writes: right after it another workstation
// can lock the record and reads what was written.
TEST_F(OVDialogTest, AWriteBackLeavesTheRecordFreeForOtherWorkstations) {
    makeCustomers();
    openCustomers(true);
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    auto name = getAt(m, 1);
    int other = -1;
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .type("Neuer")
        .check([&] {
            ASSERT_TRUE(dlg->writeData());
            rdd::test::ChildProcess child([](rdd::test::ChildProcess&) {
                auto table = rdd::DbfFile::open("kunden.dbf", {true, false});
                if (!table || !table->lockRecord(1)) return 1;
                std::string rec(table->structure().recordLen(), ' ');
                table->readRecord(1, rec.data());
                return rec.substr(1, 5) == "Neuer" ? 0 : 2;
            });
            other = child.join();
        });
    runScript(s);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(other, 0) << "1: the record is still locked, 2: the write is not on disk";
}

TEST_F(OVDialogTest, AMoveWithoutChangesTakesNoLock) {
    makeCustomers();
    LockedRecord other;
    rdd::WorkArea& wa = openCustomers(true);
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    bool moved = false;
    xbp::ScriptedUser s;
    s.check([&] {
        wa.skip(1);  // a message box here would find no answer and end the script
        moved = true;
        EXPECT_EQ(rtrim(getAt(m, 1)->editBuffer()), "Huber");
    });
    runScript(s);
    EXPECT_TRUE(moved);
    EXPECT_EQ(other.release(), 0);
}

TEST_F(OVDialogTest, ARecordLockedElsewhereRefusesTheWriteAndTheMoveStillTakesPlace) {
    makeCustomers();
    LockedRecord other;
    rdd::WorkArea& wa = openCustomers(true);
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    auto name = getAt(m, 1);
    std::string shown;
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .type("Neuer")
        .check([&] { wa.skip(1); })
        .check([&] { shown = openMessageText(); })
        .answer(xbp::XBPMB_RET_OK)
        .check([&] {
            EXPECT_EQ(rtrim(name->editBuffer()), "Huber");  // the edits are dropped
            EXPECT_EQ(wa.recNo(), 2u);
        });
    runScript(s);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(shown, "Datensatz ist zur Zeit gesperrt");
    EXPECT_EQ(other.release(), 0);
    auto table = rdd::DbfFile::open("kunden.dbf", {true, false});
    std::string rec(table->structure().recordLen(), ' ');
    table->readRecord(1, rec.data());
    EXPECT_EQ(rec.substr(1, 5), "Meier");
}

TEST_F(OVDialogTest, EnterMovesTheFocusThroughTheEnabledKeyControls) {
    makeCustomers();
    openCustomers();
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    auto name = getAt(m, 1), first = getAt(m, 2), kz = getAt(m, 3);
    auto memo = partAt(m->MultiZeile, 1);
    auto stranger = XbpGet::make(Value(ObjectPtr(dlg->drawingArea())), Value(), xbp::pointValue({0, 0}),
                                 xbp::sizeValue({50, 20}));
    stranger->dataLink = makeBlock([](Args&) { return Value("x"); });
    stranger->create();
    auto focus = [] { return xbp::focusPart(); };
    xbp::ScriptedUser s;
    s.check([&] { xbp::SetAppFocus(name); })
        .key(xbp::xbeK_ENTER)
        .check([&] { EXPECT_EQ(focus(), first); })
        .check([&] { xbp::SetAppFocus(kz); })
        .key(xbp::xbeK_ENTER)
        .check([&] {
            EXPECT_EQ(focus(), memo);  // the memo is the next key control
            name->disable();           // disabled at the start of the list: skipped
        })
        .key(xbp::xbeK_ENTER)  // Enter inside the memo keeps its own meaning
        .check([&] {
            EXPECT_EQ(focus(), memo);
            xbp::SetAppFocus(stranger);
        })
        .key(xbp::xbeK_ENTER)  // a control the dialog did not adopt
        .check([&] {
            EXPECT_EQ(focus(), stranger);
            memo->disable();
            xbp::SetAppFocus(kz);
        })
        .key(xbp::xbeK_ENTER)  // memo and NAME disabled: on to VORNAME
        .check([&] {
            EXPECT_EQ(focus(), first);
            kz->disable();
        })
        .key(xbp::xbeK_ENTER)  // the only enabled key control: the focus stays
        .check([&] { EXPECT_EQ(focus(), first); });
    runScript(s);
    EXPECT_TRUE(s.done());
}

TEST_F(OVDialogTest, ShortcutsComeFirstInTheKeyHandler) {
    makeCustomers();
    openCustomers();
    auto dlg = makeDialog();
    auto m = nameMask(dlg);
    auto button = xbp::XbpPart::make<xbp::XbpPushButton>();
    button->init(Value(ObjectPtr(dlg->drawingArea())), Value(), xbp::pointValue({400, 10}),
                 xbp::sizeValue({80, 24}));
    button->setCaption(Value("~Xtra"));
    int pressed = 0;
    button->setSlot(xbp::Slot::Activate, makeBlock([&](Args&) { ++pressed; return Value(); }));
    button->create();
    dlg->InitShortCuts(dlg);
    auto name = getAt(m, 1);
    xbp::ScriptedUser s;
    s.check([&] {
        dlg->keyHandler(0x50000 + 'X', name);
        EXPECT_EQ(xbp::focusPart(), button);  // the shortcut's own focus, not Enter's move
    });
    runScript(s);
    EXPECT_EQ(pressed, 1);
}

// The look-up moves the work area behind the dialog's back: its adopted controls are
// neither written nor read again.
TEST_F(OVDialogTest, KeyUniquenessLooksPastTheCurrentRecordWithoutDeletingIt) {
    makeCustomers();
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    wa.goTo(2);
    auto probe = std::make_shared<ProbeControl>();  // an edited control
    dlg->addEditControl(Value(ObjectPtr(probe)));
    for (bool hideDeleted : {true, false}) {
        settings().deleted = hideDeleted;
        EXPECT_TRUE(dlg->isIndexUnique(1, Value("")));
        EXPECT_TRUE(dlg->isIndexUnique(1, Value("B2    ")));  // its own key
        EXPECT_FALSE(dlg->isIndexUnique(1, Value("A1    ")));
        EXPECT_FALSE(dlg->isIndexUnique(1, Value("E5    ")));
        EXPECT_TRUE(dlg->isIndexUnique(1, Value("Z9    ")));
        EXPECT_EQ(wa.order(), 0);
        EXPECT_EQ(wa.recNo(), 2u);
        EXPECT_FALSE(wa.deleted());
    }
    EXPECT_EQ(probe->writes + probe->undos, 0);
    EXPECT_EQ(probe->reads, 0);
    // A second record with the same key: the current one no longer decides alone.
    wa.append();
    wa.fieldPut(wa.fieldPos("KZ"), Value("B2"));
    wa.goTo(2);
    EXPECT_FALSE(dlg->isIndexUnique(1, Value("B2    ")));
    EXPECT_EQ(wa.recNo(), 2u);
}

TEST_F(OVDialogTest, AppendControlsFollowTheEndOfFile) {
    makeCustomers();
    rdd::WorkArea& wa = openCustomers();
    auto dlg = makeDialog();
    auto extra = XbpGet::make(Value(ObjectPtr(dlg->drawingArea())));
    extra->dataLink = makeBlock([](Args&) { return Value("x"); });
    extra->create();
    dlg->addAppendControl(Value(ObjectPtr(extra)));
    dlg->addAppendControl(Value(ObjectPtr(extra)));
    EXPECT_EQ(count(dlg->appendControls()), 1u);
    EXPECT_EQ(count(dlg->keyControls()), 1u);
    EXPECT_FALSE(dlg->appendMode());
    wa.goBottom();
    wa.skip(1);
    EXPECT_TRUE(dlg->appendMode());
    EXPECT_TRUE(extra->isEnabled());
    wa.goTop();
    EXPECT_FALSE(dlg->appendMode());
    EXPECT_FALSE(extra->isEnabled());
}

TEST_F(OVDialogTest, BindingMovesWithConfigureAndEndsWithDestroy) {
    makeCustomers();
    rdd::WorkArea& wa = openCustomers(true);
    auto dlg = makeDialog();
    auto probe = std::make_shared<ProbeControl>();
    probe->changed = false;
    dlg->addEditControl(Value(ObjectPtr(probe)));
    rdd::workspace().select(2);
    ASSERT_TRUE(rdd::workspace().use(false, "kunden", "zweit", true));
    dlg->configure();
    EXPECT_EQ(dlg->area(), 2);
    wa.skip(1);  // the old area is no longer watched
    EXPECT_EQ(probe->reads, 0);
    rdd::workspace().current().skip(1);
    EXPECT_EQ(probe->reads, 1);
    rdd::workspace().select(1);
    dlg->handleEvent(xbp::xbeP_SetDisplayFocus, Value(), Value());
    EXPECT_EQ(rdd::workspace().currentArea(), 2);  // the active window selects its area
    dlg->destroy();
    EXPECT_EQ(dlg->area(), 0);
    rdd::workspace().area(2).skip(1);
    EXPECT_EQ(probe->reads, 1);
    EXPECT_EQ(count(dlg->editControls()), 0u);
}

}  // namespace
}  // namespace zev::masks::test
