// The letter to an insurer from the insurance screen: the file auftadr.txt byte for byte
// (Windows-1252, CR LF, the layout digits of f12, third party and client, a text block
// wrapped and left unconverted), the text program started with the file's path, and the
// message when it cannot be started.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "insurance_fixture.h"
#include "platform/xbp/dialogs.h"

namespace zev::e2e {
namespace {

class Letter : public InsuranceTest {
protected:
    void SetUp() override {
        InsuranceTest::SetUp();
        writeFile("textprog.sh", "#!/bin/sh\necho \"$@\" > textprog.out\n");
        ::chmod((dir() + "/textprog.sh").c_str(), 0755);
        setSetting("TEXTPROG", Value(dir() + "/textprog.sh --neu"));
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir() + "/" + name, std::ios::binary) << bytes;
    }
    std::string readFile(const std::string& name) {
        std::ifstream in(dir() + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file the fake text program writes, once it is there (it runs on its own; waited
    // for up to two minutes, as on a machine at load 20).
    std::string programOutput() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            std::string out = readFile("textprog.out");
            if (!out.empty()) return out;
            if (std::chrono::steady_clock::now() >= until) return "<no output of the text program within 2 minutes>";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Runs the letter from the insurance window of the case shown; `pick` answers the file
    // dialog.
    void writeLetter(const std::function<void(xbp::ScriptedUser&)>& pick,
                     const std::function<void(xbp::ScriptedUser&)>& after = {}) {
        xbp::ScriptedUser s;
        openInsurance(s);
        pressIn(s, "Brief");
        s.check([] { EXPECT_EQ(topTitle(), "Wählen Sie einen Textblock (oder ESC für keinen)"_cp); });
        pick(s);
        if (after) after(s);
        s.key(27).answer(7);
        quit(s);
        runProgram(s);
    }

    // What the letter holds, built from its rows as a reader of the file sees them.
    struct Expected {
        std::string bytes;
        int row = 0;
        void at(int r, const std::string& text) {
            for (; row < r; ++row) bytes += "\r\n";
            bytes += text;
        }
    };
    static std::string pad(std::string s, size_t n = 30) {
        s.resize(n, ' ');
        return s;
    }
    static std::string todayText() { return formatDate(zev::today(), "dd.mm.yyyy"); }
    // The head of a letter to HANSE about case 1042 with the digits of f12.
    static Expected insurerHead(const int d[5]) {
        Expected e;
        const int r = 5 + d[0];
        e.at(r, pad("Hanseatische Vorsorge"));
        e.at(r + 1, pad("Lebensversicherung AG"));
        e.at(r + 2, pad("Speicherstra\xDF" "e 21"));
        e.at(r + 4, pad("20457 Hamburg"));
        e.at(r + 9, std::string(5 + d[1], '\t') + todayText());
        e.at(r + 10, "Betr. Sterbefall:   " + std::string(d[2], '\t') + "Frau Else Hinrichs");
        e.at(r + 11, "Auftraggeber:       " + std::string(d[3], '\t') + "Frau Karin Hinrichs");
        e.at(r + 12, std::string(d[4], '\t') + "Kirchstra\xDF" "e 15, 29575 Tolde");
        e.at(r + 14, "Sehr geehrte Damen und Herren,\r\r");
        return e;
    }
};

TEST_F(Letter, ToAThirdPartyWithoutTextBlockForTwoLayouts) {
    for (const char* f12 : {"00000", "20111"}) {
        SCOPED_TRACE(f12);
        setSetting("F12", Value(f12));
        ::unlink((dir() + "/textprog.out").c_str());
        writeLetter([](xbp::ScriptedUser& s) { s.key(27); });
        int d[5];
        for (int i = 0; i < 5; ++i) d[i] = f12[i] - '0';
        EXPECT_EQ(readFile("auftadr.txt"), insurerHead(d).bytes);
        EXPECT_EQ(programOutput(), "--neu " + dir() + "/auftadr.txt\n");
    }
}

// A settings table that cannot be read while the program runs gives the layout of five zero
// digits; the letter is written all the same.
TEST_F(Letter, AnUnreadableSettingsTableGivesFiveZeroDigits) {
    setSetting("F12", Value("20111"));
    const std::string table = dir() + "/mwstdat.dbf", kept = dir() + "/mwstdat.kept";
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        xbp::ScriptedUser s;
        openInsurance(s);
        s.check([&] {  // the program has read its settings at the start; now the table goes
            ASSERT_EQ(std::rename(table.c_str(), kept.c_str()), 0);
            if (damaged) writeFile("mwstdat.dbf", "keine Tabelle");
        });
        pressIn(s, "Brief");
        s.key(27);  // no text block
        s.check([&] { ASSERT_EQ(std::rename(kept.c_str(), table.c_str()), 0); });
        s.key(27).answer(7);
        quit(s);
        runProgram(s);
        const int zeros[5] = {0, 0, 0, 0, 0};
        EXPECT_EQ(readFile("auftadr.txt"), insurerHead(zeros).bytes);
    }
}

TEST_F(Letter, ATextBlockIsWrappedAt65AndCopiedUnconverted) {
    setSetting("F12", Value("00000"));
    const std::string longLine =
        "wir bitten um Auszahlung des Sterbegeldes f\xFCr den Verstorbenen und senden Ihnen die Unterlagen "
        "Sterbeurkunde und Vollmacht.";
    const std::string word(70, 'x');
    writeFile("AAA.txt", "Kurz und \xFC" "ber\xE4ll   \r\n\r\n" + longLine + "\r\n" + word + "\r\n");
    writeLetter([](xbp::ScriptedUser& s) { s.answer(xbp::XBPMB_RET_OK); });
    const int d[5] = {0, 0, 0, 0, 0};
    Expected e = insurerHead(d);
    const int g = 5 + 14;
    e.at(g + 3, "Kurz und \xFC" "ber\xE4ll");
    e.at(g + 4, "");
    e.at(g + 5, "wir bitten um Auszahlung des Sterbegeldes f\xFCr den Verstorbenen");
    e.at(g + 6, "und senden Ihnen die Unterlagen Sterbeurkunde und Vollmacht.");
    e.at(g + 7, std::string(65, 'x'));
    e.at(g + 8, std::string(5, 'x'));
    EXPECT_EQ(readFile("auftadr.txt"), e.bytes);
}

TEST_F(Letter, ToTheClientGreetsTheClient) {
    setSetting("F12", Value("00000"));
    // The entry's first name line is the client's salutation as stored.
    appendRecord("vv", {{"AUFTRNR", Value(1042.0)}, {"BB", Value("2")}, {"VERSKZ", Value("PRIV")},
                        {"NAME1", Value("Frau")}, {"NAME2", Value("Karin Hinrichs")},
                        {"PLZ_ORT", Value("29575 Tolde")}});
    xbp::ScriptedUser s;
    openInsurance(s);
    goToRow(s, 2);
    pressIn(s, "Brief");
    s.key(27);
    s.key(27).answer(7);
    quit(s);
    runProgram(s);
    Expected e;
    e.at(5, pad("Frau"));
    e.at(6, pad("Karin Hinrichs"));
    e.at(7, pad(""));
    e.at(9, pad("29575 Tolde"));
    e.at(14, "\t\t\t\t\t" + todayText());
    e.at(15, "Betr. Sterbefall:   Frau Else Hinrichs");
    e.at(18, "Sehr geehrte Frau Hinrichs,\r\r");
    EXPECT_EQ(readFile("auftadr.txt"), e.bytes);
}

// When nothing shows the letter (the program cannot be started, the opener finds no program
// for a text file and gives up, or it ends as if done after reporting that the program it
// chose is missing, or the desktop's program for text files is missing, so that the opener
// is not even started), the message says so and names the letter file and its folder.
TEST_F(Letter, WhenNothingShowsTheLetterTheMessageSaysWhereItLies) {
    struct Case {
        std::string program;
        std::string message;
    };
    writeFile("kein-oeffner.sh", "#!/bin/sh\necho \"no method available for opening '$1'\" >&2\nexit 3\n");
    writeFile("kein-terminal.sh", "#!/bin/sh\necho \"/usr/bin/xdg-open: 882: x-terminal-emulator: not found\" >&2\n");
    for (const char* f : {"/kein-oeffner.sh", "/kein-terminal.sh"}) ::chmod((dir() + f).c_str(), 0755);
    // A desktop whose program for text files is not installed; its opener would leave a mark.
    ::mkdir((dir() + "/bin").c_str(), 0755);
    ::mkdir((dir() + "/share").c_str(), 0755);
    ::mkdir((dir() + "/share/applications").c_str(), 0755);
    writeFile("bin/xdg-mime", "#!/bin/sh\necho fehlt.desktop\n");
    writeFile("bin/xdg-open", "#!/bin/sh\ntouch \"$0.lief\"\n");
    for (const char* f : {"/bin/xdg-mime", "/bin/xdg-open"}) ::chmod((dir() + f).c_str(), 0755);
    writeFile("share/applications/fehlt.desktop", "[Desktop Entry]\nExec=nicht-installiert %F\nTerminal=false\n");
    struct Env {
        std::string name, old;
        bool had;
        Env(const char* n, const std::string& v) : name(n), had(std::getenv(n) != nullptr) {
            if (had) old = std::getenv(n);
            ::setenv(n, v.c_str(), 1);
        }
        ~Env() { had ? ::setenv(name.c_str(), old.c_str(), 1) : ::unsetenv(name.c_str()); }
    };
    const Env path("PATH", dir() + "/bin:" + std::getenv("PATH")), data("XDG_DATA_DIRS", dir() + "/share"),
        dataHome("XDG_DATA_HOME", dir() + "/share");
    const std::string letter = dir() + "/auftadr.txt";
    for (const Case& c :
         {Case{"/nicht/da/schreiber", "Das Textprogramm /nicht/da/schreiber konnte nicht gestartet werden."},
          Case{dir() + "/kein-oeffner.sh", "Das Textprogramm " + dir() +
                                               "/kein-oeffner.sh konnte den Brief nicht öffnen (no method available "_cp
                                               "for opening '" + letter + "')."},
          Case{dir() + "/kein-terminal.sh",
               "Das Textprogramm " + dir() +
                   "/kein-terminal.sh konnte den Brief nicht öffnen (/usr/bin/xdg-open: 882: x-terminal-emulator: "_cp
                   "not found)."},
          Case{"WINWORD.EXE",
               "Es ist kein Programm eingerichtet, das Textdateien öffnet. Der Brief wurde nicht geöffnet."_cp}}) {
        SCOPED_TRACE(c.program);
        ::unlink((dir() + "/auftadr.txt").c_str());
        setSetting("TEXTPROG", Value(c.program));
        std::string shown;
        writeLetter([](xbp::ScriptedUser& s) { s.key(27); },
                    [&](xbp::ScriptedUser& s) {
                        s.check([&] { shown = topTextUnwrapped(); });
                        s.answer(xbp::XBPMB_RET_OK);
                    });
        EXPECT_EQ(shown, c.message + " Der Brief steht in der Datei auftadr.txt im Ordner " + dir() + ".|");
        EXPECT_NE(readFile("auftadr.txt").find("Sehr geehrte Damen und Herren,"), std::string::npos);
    }
    EXPECT_FALSE(std::ifstream(dir() + "/bin/xdg-open.lief").good());
}

}  // namespace
}  // namespace zev::e2e
