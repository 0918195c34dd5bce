// Stored programs and the program's own files, through the "Inhalt" button program of the
// form directory as the clerk presses it: a program that would replace or erase the main
// tables, erase a journal, write the error log, the journals' cue file or a file outside, or
// print into a journal is refused with a message each time (the error handler's question,
// let go on), the program goes on, the files stay as they were, and the next start runs.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "e2e_fixture.h"
#include "platform/xbp/dialogs.h"
#include "start/error_handler.h"

namespace zev::e2e {
namespace {

class StoredProgramFiles : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        // The user's "Nein" to ending the program, for every refusal told.
        setErrorHandler([this](const ErrorInfo& e) {
            told_.push_back(e.operation + " " + e.fileName);
            return Value();
        });
        outside_ = dir() + "_aussen";
        std::filesystem::create_directory(outside_);
        std::ofstream(outside_ + "/opfer.txt") << "Opfer";
        std::filesystem::create_symlink(outside_ + "/opfer.txt", "verweis.txt");
        std::ofstream("fehler.log") << "Fehler am ...";
        std::ofstream("ports.txt") << "LPT1\tfile\t.zevjournal-p-1-1.jnl\n";
    }
    void TearDown() override {
        setErrorHandler(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(outside_, ec);
        E2eTest::TearDown();
    }
    // The program of the form directory's "Inhalt" button.
    void setInhalt(const std::string& program) {
        withTable("s_form", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (trimmed(a.fieldGet(a.fieldPos("FIELD_NAME"))) == "~Inhalt") {
                    a.fieldPut(a.fieldPos("TEXT"), Value(program));
                    a.commit();
                }
        });
    }
    // A file's identity and bytes ("-" when there is none).
    static std::string fingerprint(const std::string& file) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) return "-";
        std::ifstream in(file, std::ios::binary);
        return std::to_string(st.st_ino) + ":" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string outside_;
    std::vector<std::string> told_;
};

TEST_F(StoredProgramFiles, InhaltProgramsCannotTouchTheProgramsFiles) {
    const char* journal = ".zevjournal-deadhost-1-1.jnl";
    struct Case {
        const char* what;
        std::string program;
        int messages;
    } cases[] = {
        {"main tables replaced", "DbCreate(\"term\",{{\"A\",\"C\",5,0}}),DbCreate(\"art\",{{\"A\",\"C\",5,0}})", 2},
        // xart_lei.ntx is open in the articles' work area: in use, the quiet -1 of FErase.
        {"a journal and main tables erased",
         std::string("FErase(\"") + journal + "\"),FErase(\"term.dbf\"),FErase(\"serie.dbf\"),FErase(\"xart_lei.ntx\")", 3},
        {"the log, the cue file, a link and control characters written",
         "MemoWrit(\"fehler.log\",\"x\"),MemoWrit(\".zevjournals\",\"x\"),MemoWrit(\"verweis.txt\",\"x\"),"
         "MemoWrit(\"notiz\"+Chr(0)+\".txt\",\"x\"),MemoWrit(\"notiz\"+Chr(10),\"x\")",
         5},
        {"printed into a journal", "Set(24,\"LPT1\"),Set(23,.T.),QQOut(\"HELLO\"),Set(23,.F.),Set(24,\"\")", 1},
    };
    const std::vector<std::string> watched = {"art.dbf", "term.dbf", "serie.dbf", "xart_lei.ntx", "xterm.ntx",
                                              "fehler.log", journal, ".zevjournal-p-1-1.jnl", "notiz",
                                              "verweis.txt", outside_ + "/opfer.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setInhalt(c.program);
        std::map<std::string, std::string> before;
        xbp::ScriptedUser s;
        press(s, "Formularverwaltung");
        s.check([&] {
            // A dead workstation's journal, met while the program runs.
            std::ofstream(journal) << "ZEVJRNL1 halb geschrieben";
            for (const std::string& f : watched) before[f] = fingerprint(f);
        });
        s.click([] { return button("Inhalt", xbp::modalTop()); });
        s.check([&] {
            EXPECT_EQ(told_.size(), static_cast<size_t>(c.messages)) << ::testing::PrintToString(told_);
            told_.clear();
            EXPECT_TRUE(xbp::modalTop()) << "the form directory is still open";
            for (const std::string& f : watched) EXPECT_EQ(fingerprint(f), before[f]) << f;
            EXPECT_FALSE(std::filesystem::exists(std::string("notiz") + '\n'));
        });
        s.key(27);
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
        EXPECT_TRUE(s.done());
        std::filesystem::remove(journal);
        // The next start opens every table as before.
        xbp::ScriptedUser again;
        quit(again);
        EXPECT_EQ(runProgram(again), "quit");
        EXPECT_TRUE(again.done());
    }
}

}  // namespace
}  // namespace zev::e2e
