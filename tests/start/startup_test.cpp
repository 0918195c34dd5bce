// Start-up: the globals and settings after DecPublic, the start-up maintenance (leftover
// work copies, pack, index files and keys) and the state MAIN hands to the case window.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "../platform/rdd/child_process.h"
#include "fixtures.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/file_rights.h"
#include "platform/base/program_files.h"
#include "platform/base/settings.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/object.h"
#include "platform/rt/vars.h"
#include "platform/xbp/keyboard.h"
#include "platform/xbp/xbpcrt.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpstatic.h"
#include "platform/xbp/scripted.h"
#include "start/error_handler.h"
#include "start/globals.h"
#include "start/main_tables.h"
#include "start/startup.h"
#include "start/table_thread.h"

using namespace zev;
using namespace zev::test;
using namespace zev::literals;
namespace fs = std::filesystem;

namespace {

class StartupTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    RuntimeGuard runtime;
};

void touch(const std::string& name) { std::ofstream(name) << "x"; }

rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

// Opens a table with one index file in a spare area and returns that area.
rdd::WorkArea& openWithIndex(const std::string& table, const std::string& index) {
    rdd::workspace().select(30);
    rdd::workspace().use(false, table, {}, false);
    rdd::WorkArea& a = rdd::workspace().current();
    a.orderListAdd(index);
    a.setOrder(1);
    return a;
}

std::string text(const char* var) { return vars::get(var).str(); }

}  // namespace

TEST_F(StartupTest, DecPublicReadsTheSettingsTableAndFixesTheFirmLine) {
    makeSettingsTable("n", "D", true);
    DecPublic();
    EXPECT_EQ(text("cLon"), "N");
    EXPECT_EQ(text("b_g"), "betrag");
    EXPECT_EQ(text("cFirma"), "Vuvaderungen Z.E.V.  -  Brackwelde");
    EXPECT_EQ(vars::get("upfehl").n(), 0);
    EXPECT_EQ(vars::get("vara").valType(), 'L');  // the settings open overwrote the text
    EXPECT_FALSE(area(1).used());                 // the settings table is closed again
    EXPECT_EQ(settings().decimalPoint, ',');
    EXPECT_EQ(settings().thousandsSep, '.');
    EXPECT_EQ(settings().currency, "\xD5");
}

// Another workstation with the settings open (its settings screen) does not hold up a start:
// the settings are read beside it, without the open-conflict question.
TEST_F(StartupTest, SettingsAreReadWhileAnotherWorkstationHasThemOpen) {
    makeSettingsTable("N");
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use mwstdat shared"), "ok");
    xbp::ScriptedUser user;
    user.install();  // a question would find no answer and fail the test
    DecPublic();
    EXPECT_EQ(text("cLon"), "N");
    EXPECT_FALSE(area(1).used());
}

TEST_F(StartupTest, SettingsLoaderEmptiesTheKeyboardBuffer) {
    makeSettingsTable();
    xbp::Keyboard("vorher");
    DecPublic();
    EXPECT_EQ(xbp::NextKey(), 0);
}

TEST_F(StartupTest, StatusTextGoesToTheConsoleThatNobodySees) {
    makeSettingsTable("L", "E");
    DecPublic();
    EXPECT_EQ(xbp::console().line(3).substr(76, 3), "E/L");
}

TEST_F(StartupTest, MaintenanceErasesLeftoverWorkCopiesNobodyHolds) {
    makeSettingsTable();
    makeMainTables();
    for (const char* f : {"R_100.dbf", "r_7.DBF", "Auf5123.dbf", "V_100.dbf", "Se8123.dbf", "se8X123.ntx",
                          "SE8abc.txt", "se8123", "ver23012.dbf", "auf33012.dbf", "R_100.txt", "xR_1.dbf",
                          "V100.dbf", "ver2.txt", "auf3.ntx"})
        touch(f);
    makeTable("R_200", {{"AUFTRNR", 'N', 6, 0}});
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use R_200 exclusive"), "ok");

    DecPublic();
    INEUx();

    for (const char* gone : {"R_100.dbf", "r_7.DBF", "Auf5123.dbf", "V_100.dbf", "Se8123.dbf", "se8X123.ntx",
                             "SE8abc.txt", "se8123", "ver23012.dbf", "auf33012.dbf"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const char* kept : {"R_100.txt", "xR_1.dbf", "V100.dbf", "ver2.txt", "auf3.ntx", "R_200.dbf", "best.dbf"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
}

TEST_F(StartupTest, MaintenancePacksAndBuildsEveryIndexWithItsKey) {
    makeSettingsTable();
    makeMainTables({10, 20, 30, 40});
    rdd::workspace().select(30);
    rdd::workspace().use(false, "best", {}, false);
    area(30).goTo(2);
    area(30).deleteRecord();
    area(30).close();
    rdd::workspace().select(1);

    DecPublic();
    INEUx();
    EXPECT_EQ(area(1).alias(), "SERIE");  // the last table stays open in area 1
    area(1).close();

    rdd::WorkArea& best = openWithIndex("best", "xauftrnr");
    EXPECT_EQ(best.lastRec(), 3u);
    best.goTo(2);
    EXPECT_EQ(best.fieldGet(1).n(), 30);  // the records behind the deleted one moved up
    best.close();
    for (const start::MainTable& t : start::mainTables())
        for (const start::IndexDef& ix : t.indexes) {
            rdd::WorkArea& a = openWithIndex(t.name, ix.file);
            EXPECT_EQ(upperName(a.orderKey(1)), upperName(ix.key)) << ix.file;
            a.close();
        }
}

namespace {

void markDeleted(const std::string& table, uint32_t recno) {
    rdd::workspace().select(30);
    rdd::workspace().use(false, table, {}, false);
    area(30).goTo(recno);
    area(30).deleteRecord();
    area(30).close();
    rdd::workspace().select(1);
}

uint32_t recordCount(const std::string& table) {
    rdd::workspace().select(30);
    rdd::workspace().use(false, table, {}, true);
    const uint32_t n = area(30).lastRec();
    area(30).close();
    rdd::workspace().select(1);
    return n;
}

}  // namespace

// Another workstation holding `best`: in a network installation a table it has open shared
// is used as it stands and the start goes on; one it holds exclusively (its own start-up
// maintenance) brings up the open-conflict question, and so does any hold in a single-user
// installation. The other tables are maintained all the same.
TEST_F(StartupTest, MaintenanceLeavesATableAnotherWorkstationUses) {
    struct Case {
        const char* locOrNet;
        const char* peerMode;
        bool question;
        uint32_t bestAfter;  // records of best after the start (one of 4 is marked deleted)
    };
    for (const Case& c : {Case{"N", "shared", false, 4}, Case{"N", "exclusive", true, 3},
                          Case{"L", "shared", true, 3}}) {
        SCOPED_TRACE(std::string(c.locOrNet) + " " + c.peerMode);
        TempWorkDir sub;
        RuntimeGuard fresh;
        makeSettingsTable(c.locOrNet);
        makeMainTables({10, 20, 30, 40});
        rdd::workspace().select(30);
        rdd::workspace().use(false, "best", {}, false);
        area(30).createIndex("xauftrnr", "str(auftrnr,6,0)");
        area(30).close();
        markDeleted("best", 2);
        markDeleted("vv", 1);
        Peer peer(sub.path());
        ASSERT_EQ(peer.send(std::string("use best ") + c.peerMode), "ok");
        int questions = 0;
        xbp::ScriptedUser user;
        if (c.question) {
            user.check([&] {
                ++questions;
                EXPECT_EQ(peer.send("close"), "ok");
            });
            user.answer(xbp::XBPMB_RET_YES);
        }
        user.install();  // a question the script does not expect fails the test
        DecPublic();
        INEUx();
        EXPECT_TRUE(user.done());
        EXPECT_EQ(questions, c.question ? 1 : 0);
        EXPECT_EQ(settings().exclusive, c.locOrNet[0] != 'N');
        start::closeAllTables();
        peer.send("close");
        EXPECT_EQ(recordCount("best"), c.bestAfter);
        EXPECT_EQ(recordCount("vv"), 0u);
        rdd::WorkArea& best = openWithIndex("best", "xauftrnr");
        EXPECT_TRUE(best.seek(Value("    40"), false));  // the index in place still serves
        best.close();
    }
}

// The tables made ready on a table thread, as the program starts: the open-conflict
// question is asked on the window thread while the maintenance waits for the answer; Yes
// goes on with every table maintained, No ends the program before the next table.
TEST_F(StartupTest, TablesMadeReadyOnATableThreadAskOnTheWindowThread) {
    for (const int answer : {xbp::XBPMB_RET_YES, xbp::XBPMB_RET_NO}) {
        SCOPED_TRACE(answer == xbp::XBPMB_RET_YES ? "yes" : "no");
        TempWorkDir sub;
        RuntimeGuard fresh;
        makeSettingsTable("L");
        makeMainTables({10, 20, 30, 40});
        markDeleted("best", 2);
        markDeleted("vv", 1);
        Peer peer(sub.path());
        ASSERT_EQ(peer.send("use best shared"), "ok");
        const std::thread::id window = std::this_thread::get_id();
        std::thread::id askedOn;
        xbp::ScriptedUser user;
        user.check([&] {
            askedOn = std::this_thread::get_id();
            EXPECT_EQ(peer.send("close"), "ok");
        });
        user.answer(answer);
        user.install();
        start::TableThread tables([] { start::makeTablesReady(); });
        bool ended = false;
        try {
            tables.finish();
        } catch (const QuitProgram&) {
            ended = true;
        }
        EXPECT_TRUE(user.done());
        EXPECT_EQ(askedOn, window);
        EXPECT_EQ(ended, answer == xbp::XBPMB_RET_NO);
        if (!ended) {
            EXPECT_EQ(rdd::workspace().area(1).lastRec(), 3u);  // best packed and open
        }
        start::closeAllTables();
        EXPECT_EQ(recordCount("vv"), ended ? 1u : 0u);  // the tables after best not touched after No
    }
}

// With nothing to show or ask, the tables become ready without the window thread's help, so
// they are made ready while the window thread connects to the display.
TEST_F(StartupTest, TablesBecomeReadyOnATableThreadWithoutTheWindowThread) {
    makeSettingsTable("L");
    makeMainTables({10, 20, 30});
    markDeleted("best", 2);
    std::atomic<bool> ready{false};
    start::TableThread tables([&] {
        start::makeTablesReady();
        ready = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ready && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ready) << "the table thread waits for the window thread";
    tables.finish();
    EXPECT_EQ(rdd::workspace().area(1).lastRec(), 2u);
}

TEST_F(StartupTest, InvoiceLineIndexSortsByKindAndLineWhateverTheInvoice) {
    makeSettingsTable();
    makeMainTables();
    makeTable("auftr",
              {{"AUFTRNR", 'N', 6, 0}, {"RN", 'C', 1, 0}, {"KENNZ", 'C', 1, 0}, {"ZEILE", 'C', 2, 0}},
              {{Value(5), Value("2"), Value("2"), Value(" 1")},
               {Value(5), Value("0"), Value("1"), Value(" 2")},
               {Value(6), Value("0"), Value("1"), Value(" 1")},
               {Value(5), Value("1"), Value("1"), Value(" 1")},
               {Value(5), Value("3"), Value("2"), Value(" 2")}});
    DecPublic();
    INEUx();
    rdd::WorkArea& a = openWithIndex("auftr", "xaufauf");
    ASSERT_TRUE(a.seek(Value("     5"), false));
    std::vector<std::string> seen;
    while (!a.eof() && a.fieldGet(1).n() == 5) {
        seen.push_back(a.fieldGet(3).str() + "/" + a.fieldGet(4).str() + "/" + a.fieldGet(2).str());
        a.skip(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1/ 1/1", "1/ 2/0", "2/ 1/2", "2/ 2/3"}));
}

TEST_F(StartupTest, AppointmentKeysAreDatesYearFirst) {
    makeSettingsTable();
    makeMainTables();
    makeTable("term", {{"DATUM", 'D', 8, 0}, {"TX", 'C', 40, 0}},
              {{Value::date(makeDate(2026, 1, 3)), Value("Abholung")},
               {Value::date(makeDate(2025, 12, 24)), Value("Trauerfeier")},
               {Value::date(makeDate(2025, 12, 24)), Value("Beisetzung")}});
    DecPublic();
    INEUx();
    rdd::WorkArea& a = openWithIndex("term", "xterm");
    ASSERT_TRUE(a.seek(Value("20251224"), false));
    EXPECT_EQ(a.recNo(), 2u);
    a.skip(1);
    EXPECT_EQ(a.recNo(), 3u);  // the same date, the same key
    a.skip(1);
    EXPECT_EQ(a.recNo(), 1u);  // the next year after
}

TEST_F(StartupTest, NetworkMaintenanceLeavesExclusiveOpeningOff) {
    makeSettingsTable("N");
    makeMainTables();
    DecPublic();
    INEUx();
    EXPECT_FALSE(settings().exclusive);
}

namespace {

struct SeenByCaseWindow {
    std::string title;
    int area = 0;
};

void expectMainState(bool network) {
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
    rdd::WorkArea& best = area(1);
    EXPECT_EQ(best.alias(), "BEST");
    EXPECT_EQ(best.order(), 1);
    ASSERT_EQ(best.orderCount(), 4);
    EXPECT_EQ(upperName(best.orderKey(1)), "STR(AUFTRNR,6,0)");
    EXPECT_EQ(upperName(best.orderKey(4)), "UPPER( STRASSE )");
    struct Expected {
        int area;
        const char* alias;
        const char* key;
    };
    for (const Expected& e : {Expected{2, "VV", "STR(AUFTRNR,6,0)"},
                              Expected{3, "AUFTR", "STR(AUFTRNR,6,0) + KENNZ + ZEILE"},
                              Expected{5, "VERS", "VERSKZ"}, Expected{6, "ART", "ART_LEI"},
                              Expected{7, "LZU", "ART_LEI"}}) {
        EXPECT_EQ(area(e.area).alias(), e.alias);
        EXPECT_EQ(area(e.area).orderCount(), 1);
        EXPECT_EQ(upperName(area(e.area).orderKey(1)), e.key);
        EXPECT_EQ(area(e.area).shared(), network);
    }
    EXPECT_FALSE(area(4).used());
    EXPECT_EQ(best.shared(), network);
    const RtSettings& s = settings();
    EXPECT_TRUE(s.deleted);
    EXPECT_FALSE(s.bell);
    EXPECT_FALSE(s.confirm);
    EXPECT_EQ(s.exclusive, !network);
    int y, m, d;
    splitDate(today(), y, m, d);
    EXPECT_EQ(s.epoch, y - 99);
    EXPECT_EQ(s.dateFormat, "dd.mm.yyyy");
    EXPECT_TRUE(s.century);
    EXPECT_EQ(vars::get("cFirma").str(), "Vuvaderungen Z.E.V.  -  Brackwelde");
}

}  // namespace

TEST_F(StartupTest, MainHandsTheCaseWindowItsTablesAndSettings) {
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "single user");
        TempWorkDir sub;
        RuntimeGuard fresh;
        makeSettingsTable(network ? "N" : "L");
        makeMainTables();
        std::string title;
        setBestp([&](const std::string& t) {
            title = t;
            expectMainState(network);
        });
        MAIN();
        setBestp({});
        EXPECT_EQ(title, "Vuvaderungs-Verwaltungs-Sorgan  -  Vuvaderungen Z.E.V.  -  Brackwelde");
    }
}

TEST_F(StartupTest, WithoutTheCaseWindowMainShowsANoticeAndReturns) {
    makeSettingsTable();
    makeMainTables();
    xbp::ScriptedUser user;
    user.answer(xbp::XBPMB_RET_OK);
    user.install();
    MAIN();
    EXPECT_TRUE(user.done());
}

namespace {

// A small file system of its own (tmpfs) for the working directory when the test may mount
// one; otherwise the maintenance is given a probe that answers the same free space.
struct SmallDisk {
    std::string parent;
    bool mounted = false;
    explicit SmallDisk(const std::string& dir) : parent(dir) {
        fs::create_directory("klein");
        mounted = ::geteuid() == 0 && ::mount("tmpfs", "klein", "tmpfs", 0, "size=8m") == 0;
        fs::current_path("klein");
    }
    // Leaves `bytes` free: a ballast file on the small disk, else the probe.
    void leaveFree(unsigned long long bytes) {
        if (!mounted) {
            start::setFreeSpaceProbe([bytes](const std::string&) { return bytes; });
            return;
        }
        const auto space = fs::space(".");
        std::ofstream ballast("ballast", std::ios::binary);
        const std::string block(4096, 'b');
        for (unsigned long long n = 0; n + bytes + block.size() <= space.available; n += block.size())
            ballast << block;
    }
    ~SmallDisk() {
        start::setFreeSpaceProbe({});
        fs::current_path(parent);
        if (mounted) ::umount2("klein", MNT_DETACH);
    }
};

std::string dialogText() {
    auto dlg = std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop());
    if (!dlg) return "(none)";
    std::string t;
    for (const xbp::XbpPtr& c : dlg->drawingArea()->childList())
        if (auto s = std::dynamic_pointer_cast<xbp::XbpStatic>(c)) t += s->caption().str();
    return t;
}

unsigned long long fileSize(const std::string& f) { return fs::file_size(f); }

}  // namespace

// A disk without room for a copy of the largest table: the start says so, leaves that table
// as it is (not packed, its index files in place) and maintains the others and runs on.
TEST_F(StartupTest, MaintenanceWithoutRoomSkipsThatTableAndRunsOn) {
    SmallDisk disk(dir.path());
    makeSettingsTable();
    std::vector<int> orders;
    for (int n = 1; n <= 2500; ++n) orders.push_back(n);
    makeMainTables(orders);
    DecPublic();
    INEUx();  // the start before: every index file built
    area(1).close();
    for (const char* t : {"best", "vv"}) {
        rdd::workspace().select(30);
        rdd::workspace().use(false, t, {}, false);
        area(30).goTo(1);
        area(30).deleteRecord();
        area(30).close();
    }
    rdd::workspace().select(1);
    unsigned long long bestNeed = fileSize("best.dbf");
    for (const start::IndexDef& ix : start::mainTables().front().indexes) bestNeed += fileSize(ix.file + ".ntx");
    ASSERT_GT(bestNeed, 400000u);
    disk.leaveFree(bestNeed / 2);

    xbp::ScriptedUser user;
    int notices = 0;
    user.check([&] {
            ++notices;
            const std::string t = dialogText();
            EXPECT_NE(t.find("Zu wenig Platz auf dem Datenträger: Die Tabelle best wird beim Start nicht gepackt und "
                             "nicht neu indiziert."_cp),
                      std::string::npos)
                << t;
        })
        .answer(xbp::XBPMB_RET_OK);
    user.install();
    uint32_t bestRecords = 0, vvRecords = 0;
    setBestp([&](const std::string&) {
        bestRecords = area(1).lastRec();
        vvRecords = area(2).lastRec();
        EXPECT_EQ(area(1).orderCount(), 4);
    });
    MAIN();
    setBestp({});
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(user.done());
    EXPECT_EQ(bestRecords, 2500u) << "best left as it was, its deleted record still there";
    EXPECT_EQ(vvRecords, 0u) << "vv packed";
}

namespace {
// The calling process (a child) stands for a desk of another account: run as root it becomes
// "nobody", else it keeps its own. False when it cannot.
bool asAnotherAccount() {
    if (::geteuid() != 0) return true;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}
}  // namespace

// A table of another account that this desk's account may not read (made under the umask
// 077): the box names the file, the right that is missing and the account, and says what to
// do, instead of a bare "Laufzeitfehler".
TEST_F(StartupTest, ATableAnotherAccountMadeUnreadableIsToldWithTheRightAndTheAccount) {
    makeSettingsTable();
    makeMainTables();
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(fs::path(dir.path()).parent_path().c_str(), 0755), 0);
    for (const auto& e : fs::directory_iterator(dir.path())) ASSERT_EQ(::chmod(e.path().c_str(), 0666), 0);
    ASSERT_EQ(::chmod("best.dbf", 0600), 0);
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod("best.dbf", 0000), 0);
    }
    rdd::test::ChildProcess desk([](rdd::test::ChildProcess&) {
        if (!asAnotherAccount()) return 10;
        try {
            rdd::workspace().use(false, "best", {}, true);
        } catch (const RtError& e) {
            const std::string text = start::errorLines(e.info());
            const bool told = text.find("best.dbf") != std::string::npos &&
                              text.find("fehlt das Lese") != std::string::npos &&
                              text.find("\"" + accountName() + "\"") != std::string::npos &&
                              text.find("umask 002") != std::string::npos &&
                              std::string(start::errorTitle(e.info())) == "Fehlendes Zugriffsrecht";
            if (!told) std::fprintf(stderr, "%s\n", toUtf8(text).c_str());
            return told ? 0 : 12;
        }
        return 11;
    });
    EXPECT_EQ(desk.join(), 0) << "10: no other account; 11: opened; 12: the box says less";
}

// A desk in network mode on a directory set up for several accounts (group-writable, setgid)
// whose umask leaves its new files without group rights says so once, at its start, before it
// makes any file; with the umask 002 it says nothing.
TEST_F(StartupTest, ANetworkDeskWithANarrowUmaskSaysSoAtItsStart) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
    for (const mode_t mask : {mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        makeSettingsTable("N");
        makeMainTables();
        const mode_t before = ::umask(mask);
        std::set<std::string> filesAtTheBox;
        int boxes = 0;
        xbp::ScriptedUser user;
        if (mask == 077) {
            user.check([&] {
                    ++boxes;
                    EXPECT_NE(dialogText().find("umask 077"), std::string::npos) << toUtf8(dialogText());
                    for (const auto& e : fs::directory_iterator(".")) filesAtTheBox.insert(e.path().filename());
                })
                .answer(xbp::XBPMB_RET_OK);
        }
        user.install();
        std::set<std::string> filesBefore;
        for (const auto& e : fs::directory_iterator(".")) filesBefore.insert(e.path().filename());
        start::makeTablesReady();
        ::umask(before);
        protectFiles({});
        EXPECT_TRUE(user.done());
        EXPECT_EQ(boxes, mask == 077 ? 1 : 0);
        if (mask == 077) {
            EXPECT_EQ(filesAtTheBox, filesBefore) << "a file was made before the box";
        }
        rdd::workspace().closeAll();
    }
}
