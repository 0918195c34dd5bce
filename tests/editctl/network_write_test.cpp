// Writing an entry field in a network installation: the record is locked around the write,
// in the work area the field writes to, and only a lock taken for the write is released.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editctl/field_write_lock.h"
#include "editctl/xbpgetcolumn.h"
#include "editctl_fixture.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/journal.h"
#include "platform/rt/error.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/hooks.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::editctl::testing {
namespace {

namespace fs = std::filesystem;

class NetworkWrite : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        dir = fs::temp_directory_path() / ("editctl_net_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        oldDir = fs::current_path();
        fs::current_path(dir);
        settings().exclusive = false;
        for (const char* t : {"kunden", "orte"}) {
            std::string file = std::string(t) + ".dbf";
            rdd::DbfFile::create(file, rdd::DbfStructure::make({{"NAME", 'C', 10}}, file));
        }
        openShared(1, "kunden");
        openShared(2, "orte");
        ws().select(1);
        frame.declare("cLon", Value("N"));
        frame.declare("oCB", Value());
        makeWindow();
    }
    void TearDown() override {
        EditTest::TearDown();
        ws().closeAll();
        fs::current_path(oldDir);
        fs::remove_all(dir);
    }

    static rdd::Workspace& ws() { return rdd::workspace(); }
    void openShared(int area, const std::string& table) {
        ws().select(area);
        ASSERT_TRUE(ws().use(false, table, {}, true));
        for (int i = 0; i < 2; ++i) {
            ws().current().append();
            ws().current().fieldPut(1, Value(padded(table + std::to_string(i + 1), 10)));
        }
        ws().current().unlock();
        ws().current().goTop();
    }

    // A field bound to NAME of area 1 that notes whether the record was locked at its write.
    XbpGetPtr kundenField() {
        auto g = XbpGet::make(obj(area()), {}, pointValue({10, 200}), sizeValue({120, 24}));
        g->dataLink = makeBlock([this](Args& a) {
            rdd::WorkArea& wa = ws().area(1);
            if (a.count() > 0) {
                const auto locks = wa.lockList();
                lockedAtWrite = std::find(locks.begin(), locks.end(), wa.recNo()) != locks.end();
                wa.fieldPut(1, a[0]);
            }
            return wa.fieldGet(1);
        });
        g->create();
        g->SetData();
        fields.push_back(g);
        return g;
    }

    fs::path dir, oldDir;
    PrivateFrame frame;
    bool lockedAtWrite = false;
};

TEST_F(NetworkWrite, LeavingTheFieldWritesUnderTheRecordLock) {
    auto f = kundenField();
    addField(Value("x"));
    startController(1);
    settle();
    keys({'S', 'c', 'h', xbeK_TAB});
    EXPECT_TRUE(lockedAtWrite);
    EXPECT_EQ(ws().area(1).fieldGet(1).str(), padded("Schden1", 10));
    EXPECT_TRUE(ws().area(1).lockList().empty()) << "the lock is released after the write";
}

// The field, made while area 1 was selected, writes to area 1 while area 2 is selected: the
// lock belongs on area 1's record (locking area 2's record would leave the write without
// its lock, which the table refuses).
TEST_F(NetworkWrite, LocksTheAreaTheFieldWritesTo) {
    auto f = kundenField();
    EXPECT_EQ(f->workArea.n(), 1);
    ws().select(2);
    ASSERT_TRUE(ws().area(2).lockRecord(2));
    f->SetData(Value(padded("Neu", 10)));
    EXPECT_NO_THROW(f->GetData());
    EXPECT_TRUE(lockedAtWrite);
    EXPECT_EQ(ws().area(1).fieldGet(1).str(), padded("Neu", 10));
    EXPECT_TRUE(ws().area(1).lockList().empty());
    EXPECT_EQ(ws().area(2).lockList(), std::vector<uint32_t>{2}) << "other areas' locks are left alone";
    EXPECT_EQ(ws().currentArea(), 2);
}

// A record the caller locked before (the mask window's OK button) stays locked, so the
// caller's further writes are still covered.
TEST_F(NetworkWrite, KeepsALockTheCallerHeld) {
    auto f = kundenField();
    ASSERT_TRUE(ws().area(1).lockRecord(1));
    f->SetData(Value(padded("Neu", 10)));
    f->GetData();
    EXPECT_EQ(ws().area(1).lockList(), std::vector<uint32_t>{1});
}

TEST_F(NetworkWrite, MakerNamesTheWorkArea) {
    ws().select(2);
    auto f = kundenField();
    f->workArea = Value(1);
    f->SetData(Value(padded("Neu", 10)));
    EXPECT_NO_THROW(f->GetData());
    EXPECT_TRUE(lockedAtWrite);
}

// An editable browse over area 2 while area 1 is selected (as a line grid beside its order):
// the cell editor locks and writes the browse's own area, so the typed value is stored and
// the table never sees an unlocked write.
TEST_F(NetworkWrite, EditableColumnWritesItsOwnArea) {
    rdd::installTableEngine();
    ws().select(2);
    auto browse = XbpPart::make<XbpBrowse>();
    browse->init(obj(area()), {}, pointValue({10, 10}), sizeValue({300, 150}));
    auto inOrte = [](auto fn) { return makeBlock([fn](Args& a) { return inArea(2, [&] { return fn(a); }); }); };
    browse->skipBlock = inOrte([](Args& a) { return Functions::call("DbSkipper", {a[0]}); });
    browse->goTopBlock = inOrte([](Args&) { ws().current().goTop(); return Value(); });
    browse->goBottomBlock = inOrte([](Args&) { ws().current().goBottom(); return Value(); });
    browse->phyPosBlock = inOrte([](Args&) { return Value(static_cast<double>(ws().current().recNo())); });
    browse->create();
    auto col = XbpGetColumn::make(obj(browse));
    col->dataLink = makeBlock([](Args& a) {
        rdd::WorkArea& wa = ws().area(2);
        if (a.count() > 0) wa.fieldPut(1, a[0]);
        return wa.fieldGet(1);
    });
    browse->addColumn(col);
    browse->setSlot(Slot::Keyboard, makeBlock([col](Args& a) {
        col->keyBoard(static_cast<int>(a[0].n()));
        return Value();
    }));
    ws().select(1);
    browse->forceStable();
    SetAppFocus(browse);
    settle();
    EXPECT_NO_THROW(keys({'T', 'o', 'l', 'd', 'e', xbeK_DOWN}));
    EXPECT_EQ(ws().area(2).recNo(), 2u);
    ws().area(2).goTop();
    EXPECT_EQ(ws().area(2).fieldGet(1).str(), padded("Tolde", 10));
    EXPECT_EQ(ws().area(1).fieldGet(1).str(), padded("kunden1", 10)) << "area 1 is left alone";
    EXPECT_TRUE(ws().area(2).lockList().empty()) << "the write's lock is released";
    EXPECT_TRUE(ws().area(1).lockList().empty());
    EXPECT_EQ(ws().currentArea(), 1);
    browse->destroy();
}

// A field the clerk leaves puts its edit on the disk at once, as a save does, in a network
// and in a single-user installation: the table is synced with the edit already in it (in a
// network installation while the record is still locked); a sync that fails is an error of
// the field's write, not a silence until the program ends.
TEST_F(NetworkWrite, TheEditOfAFieldLeftIsOnTheDisk) {
    struct HookReset {
        ~HookReset() { rdd::setFileOpHook({}); }
    } reset;
    auto fileHas = [](const std::string& text) {
        std::ifstream in("kunden.dbf", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str().find(text) != std::string::npos;
    };
    auto f = kundenField();
    addField(Value("x"));
    startController(1);
    settle();
    for (const char* cLon : {"N", "S"}) {
        SCOPED_TRACE(cLon);
        frame.declare("cLon", Value(cLon));
        if (cLon[0] == 'S') {  // a single-user installation opens its tables exclusively
            ws().select(1);
            ASSERT_TRUE(ws().use(false, "kunden", {}, false));
        }
        const std::string typed = std::string("Ed") + cLon;
        int syncedWithEdit = 0;
        bool lockedAtSync = false;
        rdd::setFileOpHook([&](const std::string& path, rdd::FileOp op) {
            if (op == rdd::FileOp::sync && fs::path(path).filename() == "kunden.dbf" && fileHas(typed)) {
                ++syncedWithEdit;
                lockedAtSync = !ws().area(1).lockList().empty();
            }
            return 0;
        });
        SetAppFocus(f);
        settle();
        keys({typed[0], typed[1], typed[2], xbeK_TAB});
        rdd::setFileOpHook({});
        EXPECT_NE(ws().area(1).fieldGet(1).str().find(typed), std::string::npos) << ws().area(1).fieldGet(1).str();
        EXPECT_EQ(syncedWithEdit, 1) << "the edit is synced when the field is left";
        EXPECT_EQ(lockedAtSync, cLon[0] == 'N') << "synced before the record lock goes";
    }
    rdd::setFileOpHook([](const std::string& path, rdd::FileOp op) {
        return op == rdd::FileOp::sync && fs::path(path).filename() == "kunden.dbf" ? EIO : 0;
    });
    f->SetData(Value(padded("Fehler", 10)));
    try {
        f->GetData();
        ADD_FAILURE() << "a failed sync of the field's write was not told";
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().genCode, EG_WRITE);
    }
}

TEST_F(NetworkWrite, SingleUserInstallationTakesNoLock) {
    frame.declare("cLon", Value("S"));
    FieldWriteLock probe(Value(1));
    EXPECT_FALSE(probe.tookLock());
    EXPECT_TRUE(ws().area(1).lockList().empty());
}

}  // namespace
}  // namespace zev::editctl::testing
