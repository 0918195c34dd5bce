// Saves that are all or nothing: a save a crash interrupted is undone by the next start,
// before its maintenance and before the leftover work copies go, and the clerk is told which;
// a write that fails inside a save leaves nothing of it and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "../platform/rdd/link_hook.h"
#include "fixtures.h"
#include "platform/base/cp850.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_holder.h"
#include "platform/rdd/workspace.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpstatic.h"
#include "platform/xbp/scripted.h"
#include "start/all_or_nothing.h"
#include "start/error_handler.h"
#include "start/file_kind_notice.h"
#include "start/startup.h"
#include "start/table_thread.h"

using namespace zev;
using namespace zev::test;
using namespace zev::literals;

namespace {

// The title and the lines of the box on top.
std::string boxTitle() {
    auto d = std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop());
    return d && d->title.isChar() ? d->title.str() : std::string();
}
std::string boxText() {
    std::string text;
    std::function<void(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) {
        for (const auto& c : p->childList()) {
            if (auto st = std::dynamic_pointer_cast<xbp::XbpStatic>(c); st && st->caption().isChar())
                text += st->caption().str() + "|";
            walk(c);
        }
    };
    if (xbp::XbpPtr t = xbp::modalTop()) walk(t);
    return text;
}

class AllOrNothing : public ::testing::Test {
protected:
    TempWorkDir dir;
    RuntimeGuard runtime;

    // The names of the cases in best, in record order (in work area 1 when the program has
    // it open there).
    static std::vector<std::string> caseNames() {
        rdd::Workspace& ws = rdd::workspace();
        const bool open = ws.area(1).used();
        rdd::WorkArea& a = open ? ws.area(1) : ws.area(30);
        if (!open) a.use("best", "best", false, false);
        std::vector<std::string> names;
        for (uint32_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            names.push_back(a.fieldGet(2).str().substr(0, 6));
        }
        if (!open) a.close();
        return names;
    }
    // Renames every case inside a save of that name.
    static void renameCases() {
        rdd::Workspace& ws = rdd::workspace();
        ws.select(1);
        ws.use(false, "best", {}, false);
        for (ws.current().goTop(); !ws.current().eof(); ws.current().skip(1))
            ws.current().fieldPut(2, Value("Neu   "));
    }
    // The start as the program runs it (the tables made ready on a table thread), which tells
    // of interrupted saves in one box: its text.
    static std::string startTold(const std::string& title = "Unterbrochene Speicherung") {
        xbp::ScriptedUser user;
        std::string shown;
        user.check([&] {
            EXPECT_EQ(boxTitle(), title);
            shown = boxText();
        });
        user.answer(xbp::XBPMB_RET_OK);
        user.install();
        start::TableThread tables([] { start::makeTablesReady(); });
        tables.finish();
        EXPECT_TRUE(user.done()) << "nothing told";
        return shown;
    }
    // A workstation (a child process) dies in the middle of the save `description`: its
    // changes are in the table, the save never ended (killed inside the commit, once its
    // changes are written).
    static void dieInsideASave(const char* description) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            rdd::Transaction t(description);
            renameCases();
            rdd::setFileOpHook([](const std::string& path, rdd::FileOp op) {
                if (op == rdd::FileOp::sync && !rdd::isJournalName(path)) ::_exit(0);
                return 0;
            });
            t.commit();
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

TEST_F(AllOrNothing, TheStartUndoesAnInterruptedSaveBeforeTheWorkCopiesGoAndNamesIt) {
    makeSettingsTable();
    makeMainTables({1, 2, 3});
    const std::vector<std::string> before = caseNames();
    std::ofstream("r_1.dbf") << "x";  // the editor's work copy, left by the crash
    dieInsideASave("Rechnung zu Auftrag 1");
    ASSERT_NE(caseNames(), before);

    xbp::ScriptedUser user;
    bool copyThereAtTheMessage = false;
    const std::thread::id window = std::this_thread::get_id();
    user.check([&] {
        EXPECT_EQ(std::this_thread::get_id(), window);
        copyThereAtTheMessage = std::filesystem::exists("r_1.dbf");
        EXPECT_EQ(boxTitle(), "Unterbrochene Speicherung");
        EXPECT_NE(boxText().find("Die Speicherung \"Rechnung zu Auftrag 1\" wurde unterbrochen"), std::string::npos)
            << boxText();
    });
    user.answer(xbp::XBPMB_RET_OK);
    user.install();
    // the start as the program runs it: the tables made ready on a table thread
    start::TableThread tables([] { start::makeTablesReady(); });
    tables.finish();
    const std::vector<std::string> atCaseWindow = caseNames();
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(copyThereAtTheMessage);
    EXPECT_EQ(atCaseWindow, before);
    EXPECT_FALSE(std::filesystem::exists("r_1.dbf"));  // the maintenance erased it after
}

// A workstation dies in a save and another one, still running, undoes it (its lock meets
// the journal first): the interrupted workstation's next start tells its clerk all the same,
// naming who undid it, and the error log has it.
TEST_F(AllOrNothing, ASaveAnotherWorkstationUndidIsToldAtTheNextStartAndLogged) {
    makeSettingsTable();
    makeMainTables({1, 2, 3});
    const std::vector<std::string> before = caseNames();
    rdd::rollBackLeftJournals(".");  // the other workstation runs
    dieInsideASave("Rechnung zu Auftrag 2");
    {
        rdd::WorkArea& a = rdd::workspace().area(30);
        ASSERT_TRUE(a.use("best", "best", false, true));
        ASSERT_TRUE(a.lockRecord(1));  // the running workstation undoes the dead one's save
        a.close();
    }
    ASSERT_EQ(caseNames(), before);
    ASSERT_FALSE(std::filesystem::exists(start::kErrorLogFile));

    const std::string shown = startTold();  // the dead workstation starts again
    EXPECT_NE(shown.find("Die Speicherung \"Rechnung zu Auftrag 2\" wurde unterbrochen"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Bitte erfassen Sie sie noch einmal."), std::string::npos) << shown;
    EXPECT_NE(shown.find("(Prozess " + std::to_string(::getpid()) + ")"), std::string::npos) << shown;
    std::ifstream log(start::kErrorLogFile);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("Die Speicherung \"Rechnung zu Auftrag 2\" wurde unterbrochen"), std::string::npos) << logged;
    EXPECT_EQ(caseNames(), before);
}

// FIFOs under the names of a journal being made and of a note of held locks: the start leaves
// them alone, tells them in one box and notes each in the error log; met again, they are told
// no more.
TEST_F(AllOrNothing, AFifoUnderAJournalsOrANotesNameIsToldOnceAtTheStartAndLogged) {
    makeSettingsTable();
    makeMainTables({1, 2, 3});
    const std::vector<std::string> fifos = {".zevjournal-vm-4000000.new.Ab12Cd", ".zevholds-vm-4000000.txt"};
    for (const std::string& f : fifos) ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0);
    const std::string shown = startTold(start::kNoPlainFileTitle);
    std::ifstream log(start::kErrorLogFile);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    for (const std::string& f : fifos) {
        EXPECT_NE(shown.find("Unter dem Namen " + f + "|im Arbeitsverzeichnis "), std::string::npos) << shown;
        EXPECT_NE(logged.find(f), std::string::npos) << logged;
        EXPECT_TRUE(std::filesystem::is_fifo(f)) << f;
    }
    EXPECT_NE(shown.find("liegt keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"_cp), std::string::npos)
        << shown;
    rdd::rollBackLeftJournals(".");  // met again
    rdd::removeLeftLockNotes(".");
    std::ifstream again(start::kErrorLogFile);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), logged);
}

// A damaged journal the start keeps aside is told and noted in the error log with the
// message's text, under the name it is kept as.
TEST_F(AllOrNothing, ADamagedJournalIsToldAtTheStartAndLogged) {
    makeSettingsTable();
    makeMainTables({1, 2, 3});
    std::ofstream(".zevjournal-host-1-1.jnl") << "Hallo Welt";
    const std::string shown = startTold();
    EXPECT_NE(shown.find("ist besch"), std::string::npos) << shown;
    std::ifstream log(start::kErrorLogFile);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    for (const char* part : {"Das Protokoll einer unterbrochenen Speicherung ist besch", "zevjournal-defekt-host-1-1.jnl",
                             "(Kennung fehlt)", "Datei: zevjournal-defekt-host-1-1.jnl"})
        EXPECT_NE(logged.find(part), std::string::npos) << part << "\n" << logged;
}

// On a file system without hard links (FAT, exFAT, a FUSE share without them) the start
// maintains the tables and a save is all or nothing: one interrupted inside is undone by the
// next start, which names it.
TEST_F(AllOrNothing, WithoutHardLinksTheStartRunsAndAnInterruptedSaveIsUndone) {
    rdd::test::WithLinkModel links(rdd::test::LinkModel::noLinks);
    makeSettingsTable();
    makeMainTables({1, 2, 3});
    const std::vector<std::string> before = caseNames();
    {
        start::TableThread tables([] { start::makeTablesReady(); });
        ASSERT_NO_THROW(tables.finish());
    }
    rdd::workspace().closeAll();
    rdd::journal::stopWatching();  // this program ends: the save below dies unseen
    EXPECT_EQ(caseNames(), before);
    dieInsideASave("Rechnung zu Auftrag 3");
    ASSERT_NE(caseNames(), before);

    xbp::ScriptedUser user;
    std::string shown;
    user.check([&] { shown = boxText(); });
    user.answer(xbp::XBPMB_RET_OK);
    user.install();
    start::TableThread tables([] { start::makeTablesReady(); });
    ASSERT_NO_THROW(tables.finish());
    EXPECT_TRUE(user.done()) << "nothing told";
    EXPECT_NE(shown.find("Die Speicherung \"Rechnung zu Auftrag 3\" wurde unterbrochen"), std::string::npos) << shown;
    EXPECT_EQ(caseNames(), before);
}

// Where a new file can be named neither by a hard link nor by a rename that replaces
// nothing, no save can be all or nothing: the start says so and ends before it touches a
// table.
TEST_F(AllOrNothing, WhereNoSaveCanBeAllOrNothingTheStartEndsBeforeTouchingATable) {
    makeSettingsTable();
    makeMainTables({1, 2, 3});
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::ifstream in(e.path(), std::ios::binary);
        before[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    rdd::test::WithLinkModel links(rdd::test::LinkModel::noLinksNorNoReplace);
    xbp::ScriptedUser user;
    std::string shown;
    user.check([&] { shown = boxTitle() + "|" + boxText(); });
    user.answer(xbp::XBPMB_RET_OK);
    user.install();
    start::TableThread tables([] { start::makeTablesReady(); });
    EXPECT_THROW(tables.finish(), QuitProgram);
    EXPECT_TRUE(user.done()) << "nothing told";
    EXPECT_NE(shown.find("Start nicht m"), std::string::npos) << shown;
    EXPECT_NE(shown.find("kann nicht sicher gespeichert werden"), std::string::npos) << shown;
    std::map<std::string, std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::ifstream in(e.path(), std::ios::binary);
        after[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(after, before) << "no table touched, nothing left behind";
}

TEST_F(AllOrNothing, AFailedWriteLeavesNothingOfTheSaveAndSaysSo) {
    makeMainTables({1, 2, 3});
    const std::vector<std::string> before = caseNames();
    for (const int err : {EIO, ENOSPC}) {
        SCOPED_TRACE(err);
        int writes = 0;
        rdd::setFileOpHook([&](const std::string&, rdd::FileOp op) {
            return op == rdd::FileOp::write && ++writes == 3 ? err : 0;
        });
        xbp::ScriptedUser user;
        std::string shown;
        user.check([&] { shown = boxText(); });
        user.answer(xbp::XBPMB_RET_OK);
        user.install();
        const bool saved = start::saveAllOrNothing("Buchung zu Auftrag 1, 2", [] {
            renameCases();
            rdd::workspace().commitAll();
        });
        rdd::setFileOpHook({});
        xbp::ScriptedUser::uninstall();
        rdd::workspace().closeAll();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(user.done());
        EXPECT_NE(shown.find("Buchung zu Auftrag 1, 2"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Es wurde nichts ge"), std::string::npos) << shown;
        EXPECT_EQ(caseNames(), before);
    }
}

}  // namespace
