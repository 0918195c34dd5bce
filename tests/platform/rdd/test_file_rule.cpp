// The file rule of stored programs: every routine that makes, writes or erases a file refuses
// the files the program and the other workstations rely on (the main tables with their index
// and memo files, the journals with their backups and cue file, the error log, a file held
// open here or elsewhere), links, files of two names and names with control characters, with
// a message; the file stays as it was, and the program goes on when the handler lets it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "child_process.h"
#include "engine_fixture.h"
#include "platform/base/cp850.h"
#include "platform/base/program_files.h"
#include "platform/dev/devices.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"

namespace zev::rdd {
namespace {

using test::ChildProcess;
using test::EngineTest;
namespace fs = std::filesystem;

// Every entry of a directory: its inode, link count and bytes (a link: its target).
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> s;
    for (const auto& e : fs::directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        const std::string id = std::to_string(st.st_ino) + "/" + std::to_string(st.st_nlink) + ":";
        s[e.path().filename().string()] =
            id + (fs::is_symlink(e.symlink_status()) ? fs::read_symlink(e.path()).string() : test::readFile(e.path()));
    }
    return s;
}

class FileRule : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dev::registerDevFunctions();
        dev::Devices::instance().reset();
        protectFiles({"haupt.dbf", "haupt.dbt", "xhaupt.ntx", "fehler.log"});
        makeTable("haupt", {{"NAME", 'C', 4, 0}}, {{Value("Erst")}});
        makeTable("quelle", {{"NAME", 'C', 4, 0}}, {{Value("Eins")}, {Value("Zwei")}});
        makeTable("offen", {{"NAME", 'C', 4, 0}});
        makeTable("fremd", {{"NAME", 'C', 4, 0}});
        test::writeFile("xhaupt.ntx", "index");
        test::writeFile("fehler.log", "Fehler am ...");
        test::writeFile(".zevjournal-tot-1-1.jnl", "Protokoll");
        test::writeFile(".zevjournal-tot-1-1.jnl-1.bak", "alte Tabelle");
        test::writeFile(".zevjournals", "12345678");
        test::writeFile(outside_.file("opfer.txt"), "Opfer");
        fs::create_symlink(outside_.file("opfer.txt"), "verweis.txt");
        fs::create_hard_link(outside_.file("opfer.txt"), "zweit.txt");
        ws().select(2);
        ASSERT_TRUE(ws().use(false, "offen", "", true));
        ws().select(1);
        ASSERT_TRUE(ws().use(false, "quelle", "", true));
    }
    void TearDown() override {
        protectFiles({});
        setErrorHandler(nullptr);
        dev::Devices::instance().reset();
        EngineTest::TearDown();
    }
    test::TempDir outside_;
};

// Each routine with each kind of file it must leave alone: refused with the rule's reason
// (FErase of a file held open answers -1 without a word, as for a work copy in use), and
// nothing in the directory or outside changes. "fremd" is held open by another workstation.
TEST_F(FileRule, EveryRoutineRefusesWhatTheProgramReliesOn) {
    ChildProcess other([](ChildProcess& me) {
        if (!workspace().use(false, "fremd", "", true)) return 10;
        me.handOver();
        return 0;
    });
    other.wait();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"haupt.dbf", "beim Start"},
        {"HAUPT.DBF", "beim Start"},
        {"xhaupt.ntx", "beim Start"},
        {"haupt.dbt", "beim Start"},
        {"fehler.log", "beim Start"},
        {".zevjournal-tot-1-1.jnl", "Protokoll der Speicherungen"},
        {".zevjournal-tot-1-1.jnl-1.bak", "Protokoll der Speicherungen"},
        {".zevjournal-tot-1-2.jnl", "Protokoll der Speicherungen"},
        {".zevjournals", "Protokoll der Speicherungen"},
        {"offen.dbf", "geöffnet"},
        {"fremd.dbf", "geöffnet"},
        {"verweis.txt", "Verweis"},
        {"zweit.txt", "mehrere Namen"},
        {std::string("quelle.dbf\0.txt", 15), "Steuerzeichen"},
        {"neu\n.dbf", "Steuerzeichen"},
    };
    auto text = [](const std::string& s) { return Value(s); };
    const std::vector<std::pair<const char*, std::function<Value(const std::string&)>>> routines = {
        {"DbCreate", [&](const std::string& f) {
             return Functions::call("DbCreate", {text(f), macro::eval("{{'A','C',5,0}}")});
         }},
        {"FErase", [&](const std::string& f) { return Functions::call("FErase", {text(f)}); }},
        {"MemoWrit", [&](const std::string& f) { return Functions::call("MemoWrit", {text(f), text("x")}); }},
        {"__DbCopy", [&](const std::string& f) { return Functions::call("__DbCopy", {text(f)}); }},
        {"DbCopyStruct", [&](const std::string& f) { return Functions::call("DbCopyStruct", {text(f)}); }},
        {"DbCreateIndex", [&](const std::string& f) {
             return Functions::call("DbCreateIndex", {text(f), text("NAME")});
         }},
        {"Set(24)", [&](const std::string& f) {
             return Functions::call("Set", {Value(macro::SET_PRINTFILE), text(f)});
         }},
    };
    const auto before = snapshot("."), outsideBefore = snapshot(outside_.path());
    for (const auto& [routine, call] : routines)
        for (const auto& [file, reason] : files) {
            SCOPED_TRACE(std::string(routine) + " " + file);
            const bool erase = std::string(routine) == "FErase";
            if (erase && file == "zweit.txt") continue;  // a name only: erased below
            // FErase of a file in use or not there: the standard -1, without a word.
            const bool heldErase = erase && (reason == "geöffnet" || file == ".zevjournal-tot-1-2.jnl" || file == "haupt.dbt");
            try {
                const Value v = call(file);
                EXPECT_TRUE(heldErase) << "not refused";
                if (heldErase) {
                    EXPECT_EQ(v.n(), -1);
                }
            } catch (const RtError& e) {
                EXPECT_FALSE(heldErase) << e.info().description;
                EXPECT_NE(e.info().description.find(zev::cp850(reason)), std::string::npos) << e.info().description;
                EXPECT_TRUE(e.info().canDefault);
            }
            EXPECT_EQ(snapshot("."), before);
            EXPECT_EQ(snapshot(outside_.path()), outsideBefore);
        }
    other.signal();
    EXPECT_EQ(other.join(), 0);
    EXPECT_EQ(Functions::call("FErase", {Value("zweit.txt")}).n(), 0) << "one name of two goes, the file stays";
    EXPECT_EQ(test::readFile(outside_.file("opfer.txt")), "Opfer");
}

// What the application's own routines and a stored program may do stays possible: work
// tables made, copied, indexed and erased, text files written, a table replaced that no one
// holds.
TEST_F(FileRule, WorkTablesAndTextFilesStayPossible) {
    EXPECT_NO_THROW(macro::eval("DbCreate('r_1234', {{'A','C',5,0}})"));
    EXPECT_NO_THROW(macro::eval("DbCreate('r_1234', {{'B','N',5,0}})")) << "replaced: nobody holds it";
    EXPECT_NO_THROW(macro::eval("__DbCopy('auf51234')"));
    EXPECT_NO_THROW(macro::eval("DbCreateIndex('xquelle', 'NAME')"));
    EXPECT_TRUE(macro::eval("MemoWrit('brief.txt', 'Hallo')").l());
    EXPECT_TRUE(macro::eval("MemoWrit('f1.dbf', 'Hilfetext')").l()) << "a help text of that extension";
    EXPECT_EQ(macro::eval("FErase('r_1234.dbf')").n(), 0);
    EXPECT_EQ(macro::eval("FErase('auf51234.dbf')").n(), 0);
    EXPECT_EQ(macro::eval("FErase('brief.txt')").n(), 0);
    EXPECT_FALSE(fs::exists("r_1234.dbf"));
    EXPECT_FALSE(fs::exists("auf51234.dbf"));
}

// A refusal handed to a handler that lets the program go on (the user's "Nein" to ending it):
// the routine does nothing, answers its failure and the program's next steps run; a refused
// print target is told once, its output dropped until another target is chosen.
TEST_F(FileRule, TheProgramGoesOnAfterARefusal) {
    test::writeFile("ports.txt", "LPT1\tfile\t.zevjournal-p-1-1.jnl\n");
    std::vector<std::string> told;
    setErrorHandler([&](const ErrorInfo& e) {
        told.push_back(e.operation);
        return Value();
    });
    const auto before = snapshot(".");
    const Value v = macro::eval(
        "{DbCreate('haupt', {{'A','C',5,0}}), FErase('.zevjournal-tot-1-1.jnl'), MemoWrit('fehler.log', 'x'), "
        "(Set(24, 'LPT1'), Set(23, .T.), QQOut('HELLO'), QQOut('WELT'), Set(23, .F.), 'weiter')}");
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v.arr()->items[1].n(), -1);
    EXPECT_FALSE(v.arr()->items[2].l());
    EXPECT_EQ(v.arr()->items[3].str(), "weiter");
    EXPECT_EQ(told, (std::vector<std::string>{"DbCreate", "FErase", "MemoWrit", "SET PRINTER TO"}));
    EXPECT_EQ(snapshot("."), before);
    EXPECT_FALSE(fs::exists(".zevjournal-p-1-1.jnl"));
}

}  // namespace
}  // namespace zev::rdd
