// AppName, NationMsg, SetLocale, Tone, Sleep, the "?" display form, and the file functions
// in a temporary working directory.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/rt/tone.h"
#include "macro_test.h"

namespace zev::test {
namespace {

namespace fs = std::filesystem;
using Misc = MacroTest;

TEST_F(Misc, AppNameIsTheUpperCaseExecutableName) {
    struct Case {
        const char* set;
        const char* shown;
    } cases[] = {
        {"kaldrex", "KALDREX.EXE"},
        {"/usr/local/bin/zev_rodod", "ZEV_RODOD.EXE"},
        {"C:\\KMRT\\Kavelx.exe", "KAVELX.EXE"},
    };
    for (const auto& c : cases) {
        macro::setAppName(c.set);
        EXPECT_EQ(ev("AppName()").str(), c.shown);
    }
    EXPECT_TRUE(ev("Upper(AppName()) = \"KAVELX.EXE\"").l());
}

TEST_F(Misc, NationMsgFontNames) {
    EXPECT_EQ(ev("NationMsg(110)").str(), "8.Arial");
    EXPECT_EQ(ev("NationMsg(111)").str(), "10.Arial");
    EXPECT_EQ(ev("NationMsg(112)").str(), "10.Arial Fett");
    EXPECT_EQ(ev("NationMsg(129) + NationMsg(109) + NationMsg(108)").str(), "12.Times New Roman Fett Kursiv");
    for (int n : {115, 116, 122, 127, 128})
        EXPECT_NE(macro::nationMsg(n).find('.'), std::string::npos) << n;
    EXPECT_EQ(ev("NationMsg(9999)").str(), "");
}

TEST_F(Misc, SetLocaleReturnsTheOldValue) {
    EXPECT_EQ(ev("SetLocale(3, \",\")").str(), ".");
    EXPECT_EQ(settings().decimalPoint, ',');
    EXPECT_EQ(ev("SetLocale(6, \"1\")").str(), "1");
    EXPECT_EQ(ev("SetLocale(6)").str(), "1");
}

TEST_F(Misc, ToneIsRecordedAndSleepWaits) {
    toneLog().clear();
    ev("Tone(500), Tone(1000, 3)");
    ASSERT_EQ(toneLog().size(), 2u);
    EXPECT_EQ(toneLog()[0].frequency, 500);
    EXPECT_EQ(toneLog()[1].duration, 3);
    auto t0 = std::chrono::steady_clock::now();
    ev("Sleep(2)");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
}

TEST_F(Misc, DisplayForms) {
    setDateFormatByName("GERMAN");
    expectShown({
        {"NIL", "NIL"}, {".T.", ".T."}, {"\"x\"", "x"}, {"{1}", "{...}"},
        {"CToD(\"\")", "  .  .  "}, {"{|| 1}", "{||...}"},
    });
}

class Files : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        old_ = fs::current_path();
        char tmpl[] = "/tmp/zev_macro_files_XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
        MacroTest::TearDown();
    }
    fs::path old_, dir_;
};

TEST_F(Files, MemoReadWriteFileAndErase) {
    EXPECT_EQ(ev("MemoRead(\"fehlt.txt\")").str(), "");
    EXPECT_TRUE(ev("MemoWrit(\"brief.txt\", \"Zeile1\" + Chr(13) + Chr(10))").l());
    EXPECT_EQ(ev("MemoRead(\"brief.txt\")").str(), "Zeile1\r\n");
    EXPECT_EQ(ev("MemoRead(\"BRIEF.TXT\")").str(), "Zeile1\r\n");  // found without regard to case
    EXPECT_TRUE(ev("File(\"Brief.Txt\")").l());
    EXPECT_TRUE(ev("File(\"*.TXT\")").l());
    EXPECT_FALSE(ev("File(\"*.dbf\")").l());
    EXPECT_EQ(ev("FErase(\"BRIEF.txt\")").n(), 0);
    EXPECT_FALSE(ev("File(\"brief.txt\")").l());
    EXPECT_EQ(ev("FErase(\"brief.txt\")").n(), -1);
}

// Directory() lists by DOS wildcard without regard to case: {name, size, date, time, attr}.
TEST_F(Files, DirectoryListsByWildcardWithoutRegardToCase) {
    for (const char* f : {"R_1234.dbf", "r_77.DBF", "R_1234.dbt", "Se8X12", "se81.dbf", "best.dbf", ".R_x.dbf"})
        std::ofstream(dir_ / f) << "abc";
    fs::create_directory(dir_ / "R_ordner.dbf");
    auto names = [](const Value& list) {
        std::vector<std::string> out;
        for (size_t i = 1; i <= list.size(); ++i) out.push_back(list.at(i).at(1).str());
        return out;
    };
    struct Case {
        const char* call;
        std::vector<std::string> names;
    } cases[] = {
        {"Directory(\"R_*.dbf\")", {"R_1234.dbf", "r_77.DBF"}},
        {"Directory(\"Se8*.*\")", {"se81.dbf", "Se8X12"}},  // "*.*" takes names without extension
        {"Directory(\"SE8X??\")", {"Se8X12"}},
        {"Directory(\"C:\\KMRT\\best.DBF  \")", {"best.dbf"}},  // base name, trailing blanks
        {"Directory(\"*.txt\")", {}},
        {"Directory(\"r_*.dbf\", \"D\")", {"R_1234.dbf", "r_77.DBF", "R_ordner.dbf"}},
        {"Directory(\"*.dbf\", \"H\")", {".R_x.dbf", "best.dbf", "R_1234.dbf", "r_77.DBF", "se81.dbf"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(ev(c.call)), c.names) << c.call;

    const Value row = ev("Directory(\"r_77.dbf\")[1]");
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row.at(2).n(), 3);
    EXPECT_EQ(row.at(3).d(), ev("Date()").d());
    EXPECT_EQ(row.at(4).str().size(), 8u);
    EXPECT_EQ(row.at(5).str(), "A");
    EXPECT_EQ(ev("Directory(\"R_*.dbf\", \"D\")[3][5]").str(), "D");
    EXPECT_TRUE(ev("File(\"se8*.*\")").l());
}

// MemoWrit never writes over a table, memo, index or journal file (a text written as a
// journal would be applied at the next start), neither by its name nor through a link (a
// link is never written through). A
// help text is a plain text file named ".dbf": that one it writes.
TEST_F(Files, MemoWritRefusesTheProgramsOwnFiles) {
    const std::string table = std::string("\x03\x7e\x0c\x0f\0\0\0\0\x41\0\x0b\0", 12) + std::string(53, ' ');
    std::ofstream("best.dbf") << table;
    fs::create_symlink("best.dbf", "verweis.txt");
    for (const char* name : {".zevjournal-host-1-1.jnl", ".zevjournal-host-1-1.jnl-1.bak",
                             "zevjournal-defekt-host-1-1.jnl", "best.dbf", "BEST.DBT", "../x/best.ntx", "verweis.txt"}) {
        SCOPED_TRACE(name);
        const ErrorInfo e = errorOf(std::string("MemoWrit(\"") + name + "\", \"x\")");
        const char* reason = std::string(name) == "verweis.txt" ? "Verweis" : "Protokolldatei des Programms";
        EXPECT_NE(e.description.find(reason), std::string::npos) << e.description;
    }
    EXPECT_EQ(ev("MemoRead(\"best.dbf\")").str(), table);
    EXPECT_FALSE(fs::exists(".zevjournal-host-1-1.jnl"));
    EXPECT_FALSE(fs::exists("BEST.DBT"));
    EXPECT_TRUE(ev("MemoWrit(\"notiz.txt\", \"x\")").l());
    std::ofstream("f1.dbf") << "Hilfe";
    EXPECT_TRUE(ev("MemoWrit(\"f1.dbf\", \"Neue Hilfe\")").l());
    EXPECT_TRUE(ev("MemoWrit(\"f1_neu.dbf\", \"Hilfe\")").l());
    EXPECT_EQ(ev("MemoRead(\"f1.dbf\")").str(), "Neue Hilfe");
}

TEST_F(Files, NamesStayInTheWorkingDirectory) {
    // A directory part is dropped: the base name is used in the working directory.
    EXPECT_TRUE(ev("MemoWrit(\"../../x/ausbruch.txt\", \"a\")").l());
    EXPECT_TRUE(fs::exists(dir_ / "ausbruch.txt"));
    EXPECT_TRUE(ev("File(\"C:\\KMRT\\ausbruch.txt\")").l());
    EXPECT_FALSE(ev("MemoWrit(\"..\", \"a\")").l());
    EXPECT_FALSE(ev("File(\"\")").l());
    EXPECT_EQ(ev("FErase(\"/etc/..\")").n(), -1);
}

}  // namespace
}  // namespace zev::test
