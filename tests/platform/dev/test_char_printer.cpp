// Character printer output: byte streams compared byte for byte, counters, target selection.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "dev_fixture.h"
#include "platform/base/cp850.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"

namespace zev::dev::test {

namespace {
const std::string ESC = "\x1b";
}

using namespace zev::literals;
using CharPrinter = DevFixture;

// The HP positioning and font sequences of the sheet printing go out unchanged, every byte
// advancing PCol; resetting the counters after the escape bytes keeps them in text units.
TEST_F(CharPrinter, EscapeSequencesPassUnchangedAndAdvancePCol) {
    registerDevFunctions();
    Functions::call("SetPrinterTo", {Value("out.prn")});
    Functions::call("SetConsole", {Value(false)});
    Functions::call("SetPrinter", {Value(true)});
    Functions::call("SetPrc", {Value(0), Value(0)});

    Functions::call("QQOut", {Value(ESC + "*p235Y" + ESC + "*p250X")});
    EXPECT_EQ(Functions::call("PCol", {}).n(), 14);
    Functions::call("SetPrc", {Value(5), Value(10)});

    // Font escape, text, normal escape; counters kept behind the text only.
    Functions::call("QQOut", {Value(ESC + "(s3B")});
    Functions::call("SetPrc", {Value(5), Value(10)});
    Functions::call("QQOut", {Value("Name")});
    const double row = Functions::call("PRow", {}).n(), col = Functions::call("PCol", {}).n();
    Functions::call("QQOut", {Value(ESC + "(s0B")});
    Functions::call("SetPrc", {Value(row), Value(col)});
    EXPECT_EQ(Functions::call("PRow", {}).n(), 5);
    EXPECT_EQ(Functions::call("PCol", {}).n(), 14);

    Functions::call("SetPrinterTo", {Value("")});
    EXPECT_EQ(read("out.prn"), ESC + "*p235Y" + ESC + "*p250X" + ESC + "(s3B" + "Name" + ESC + "(s0B");
    // The console was off: nothing reached the screen.
    EXPECT_EQ(screen.line(0), std::string(80, ' '));
}

TEST_F(CharPrinter, PositionedOutputMovesByLineEndsAndBlanks) {
    dev().setPrintTarget("pos.prn");
    dev().setDevicePrinter(true);
    dev().devPos(2, 5);
    dev().devOut("Hallo");
    EXPECT_EQ(dev().pcol(), 10);
    dev().devPos(2, 12);       // later column on the same row: blanks
    dev().devOut("X");
    dev().devPos(2, 3);        // earlier column: carriage return and blanks
    dev().devOut("Y");
    dev().devPos(2.5, 6.5);    // a fraction of a row stays on the row
    dev().devOut("Z");
    dev().devPos(3.75, 1);     // the next whole row
    dev().devOut("W");
    EXPECT_DOUBLE_EQ(dev().prow(), 3.75);
    EXPECT_DOUBLE_EQ(dev().pcol(), 2);
    dev().setPrintTarget("");
    EXPECT_EQ(read("pos.prn"), "\r\n\r\n     Hallo  X\r   Y  Z\r\n W");
}

TEST_F(CharPrinter, EjectSendsFormFeedAndResetsCounters) {
    dev().setPrintTarget("ff.prn");
    dev().setDevicePrinter(true);
    dev().devPos(3, 4);
    dev().devOut("a");
    dev().eject();
    EXPECT_EQ(dev().prow(), 0);
    EXPECT_EQ(dev().pcol(), 0);
    dev().devPos(1, 0);
    dev().devOut("b");
    dev().setPrintTarget("");
    EXPECT_EQ(read("ff.prn"), "\r\n\r\n\r\n    a\f\r\nb");
}

TEST_F(CharPrinter, QOutEchoesToPrinterAndConsoleBySwitches) {
    dev().setPrintTarget("echo.prn");
    dev().setPrinterEcho(true);
    dev().qqout("eins");
    dev().setConsole(false);
    dev().qout("zwei");
    dev().setPrinterEcho(false);
    dev().setConsole(true);
    dev().qqout("drei");
    dev().setPrintTarget("");
    EXPECT_EQ(read("echo.prn"), "eins\r\nzwei");
    EXPECT_EQ(dev().prow(), 1);
    // "zwei" (and its line end) went only to the printer; "drei" only to the console.
    EXPECT_EQ(screen.line(0).substr(0, 12), "einsdrei    ");
    EXPECT_EQ(screen.line(1), std::string(80, ' '));
}

TEST_F(CharPrinter, ScreenDeviceWritesAtConsolePosition) {
    dev().devPos(3, 76);
    dev().devOut("OK");
    EXPECT_EQ(screen.line(3).substr(76, 2), "OK");
    EXPECT_EQ(dev().pcol(), 0);  // the printer counters do not move for the screen
}

TEST_F(CharPrinter, ReselectingTheOpenTargetKeepsItsOutput) {
    dev().setPrintTarget("blattdr.txt");
    dev().setPrinterEcho(true);
    dev().setConsole(false);
    dev().qqout("A");
    dev().setPrintTarget("BLATTDR.TXT");  // a different spelling, so a different file on Linux
    dev().qqout("x");
    dev().setPrintTarget("blattdr.txt");  // a new selection overwrites
    dev().qqout("B");
    dev().setPrintTarget("blattdr.txt");  // the same target again: kept, not truncated
    dev().qqout("C");
    dev().setPrintTarget("");
    EXPECT_EQ(read("blattdr.txt"), "BC");
    EXPECT_EQ(read("BLATTDR.TXT"), "x");

    dev().setPrintTarget("blattdr.txt", /*additive=*/true);
    dev().qqout("D");
    dev().setPrintTarget("");
    EXPECT_EQ(read("blattdr.txt"), "BCD");
}

TEST_F(CharPrinter, PrintingWithoutTargetLandsInTheDefaultPrintFile) {
    EXPECT_TRUE(dev().printerReady());
    dev().setPrinterEcho(true);
    dev().qqout("ohne Ziel");
    dev().setPrintTarget("");
    EXPECT_EQ(read("LPT1"), "ohne Ziel");
}

TEST_F(CharPrinter, CodePage850BytesAreNotConverted) {
    dev().setPrintTarget("cp.prn");
    dev().setPrinterEcho(true);
    const std::string text = "M\x81ller \xD5";  // ü and the euro in code page 850
    dev().qqout(text);
    dev().setPrintTarget("");
    EXPECT_EQ(read("cp.prn"), text);
    EXPECT_EQ(dev().pcol(), 8);
}

TEST_F(CharPrinter, DeviceTargetFromPortTable) {
    write("ports.txt", "LPT2\tdevice\t/dev/zero\n");
    EXPECT_TRUE(dev().setPrintTarget("LPT2"));
    EXPECT_EQ(dev().output().target().path, "/dev/zero");
    EXPECT_TRUE(dev().printerReady());
    dev().setPrinterEcho(true);
    dev().qqout("weg");
    dev().setPrintTarget("");
    EXPECT_FALSE(std::filesystem::exists(dir / "LPT2"));
}

// A device this program has open already (another descriptor of it) is no print target; the
// clerk is told so in the program's code page.
TEST_F(CharPrinter, ADeviceTheProgramHasOpenIsRefused) {
    write("ports.txt", "LPT2\tdevice\t/dev/zero\n");
    const int held = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(held, 0);
    try {
        dev().setPrintTarget("LPT2");
        ADD_FAILURE() << "the device was taken";
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().description, "Druckziel ist eine Datei, die das Programm geöffnet hat"_cp);
    }
    ::close(held);
}

// A queue job is spooled and handed to lp at the close of the job, with the queue name as
// one argument and no shell in between.
TEST_F(CharPrinter, QueueTargetRunsLpWithArgumentListAtClose) {
    const std::string fakeLp = path("fake-lp");
    write("fake-lp",
          "#!/bin/sh\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + path("lp-args") + "\"\n"
          "eval last=\\${$#}\n"
          "cp \"$last\" \"" + path("lp-data") + "\"\n");
    ::chmod(fakeLp.c_str(), 0755);
    PrinterOutput::setQueueProgram(fakeLp);
    write("ports.txt", "LPT1\tqueue\tB\xfcro;touch${IFS}boom\n");

    ASSERT_TRUE(dev().setPrintTarget("LPT1"));
    const std::string spool = dev().output().spoolFile();
    dev().setPrinterEcho(true);
    dev().qqout(ESC + "E" + "Brief");
    EXPECT_FALSE(std::filesystem::exists(dir / "lp-args"));  // nothing sent before the close
    dev().setPrintTarget("");

    EXPECT_EQ(read("lp-args"), "-d\nB\xfcro;touch${IFS}boom\n-o\nraw\n" + spool + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "boom"));
    EXPECT_FALSE(std::filesystem::exists("boom"));  // a shell would have run it here
    EXPECT_EQ(read("lp-data"), ESC + "EBrief");
    EXPECT_FALSE(std::filesystem::exists(spool));  // handed over, then removed
}

TEST_F(CharPrinter, QueueOutputIsKeptWhenLpCannotRun) {
    PrinterOutput::setQueueProgram(path("kein-lp"));
    write("ports.txt", "LPT1\tqueue\tbuero\n");
    ASSERT_TRUE(dev().setPrintTarget("LPT1"));
    const std::string spool = dev().output().spoolFile();
    dev().setPrinterEcho(true);
    dev().qqout("bleibt");
    dev().setPrintTarget("");
    ASSERT_TRUE(std::filesystem::exists(spool));
    std::ifstream in(spool);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "bleibt");
}

TEST_F(CharPrinter, SwitchFunctionsReturnPreviousSettings) {
    registerDevFunctions();
    EXPECT_EQ(Functions::call("SetDevice", {Value("PRINTER")}).str(), "SCREEN");
    EXPECT_EQ(Functions::call("SetDevice", {Value("SCREEN")}).str(), "PRINTER");
    EXPECT_TRUE(Functions::call("SetConsole", {Value(false)}).l());
    EXPECT_FALSE(Functions::call("SetConsole", {Value(true)}).l());
    EXPECT_FALSE(Functions::call("SetPrinter", {Value("ON")}).l());
    EXPECT_TRUE(dev().printerEcho());
    Functions::call("SetPrinterTo", {Value("auftadr.txt")});
    EXPECT_EQ(Functions::call("SetPrinterTo", {Value()}).str(), "auftadr.txt");
    EXPECT_EQ(dev().printTarget(), "");
}

// Set() with the device settings: old value answered, the devices switched, the print and
// alternate files chosen as targets; QOut then reaches each output the settings name.
TEST_F(CharPrinter, SetReachesTheDevices) {
    registerDevFunctions();
    macro::registerStandardFunctions();
    auto set = [](int n, Value v = {}, Value additive = {}) { return Functions::call("Set", {Value(n), v, additive}); };
    struct Case {
        const char* what;
        int number;
        Value value, before, after;
        std::function<bool()> inEffect;
    } cases[] = {
        {"console", macro::SET_CONSOLE, Value(false), Value(true), Value(false),
         [] { return !dev().consoleOn(); }},
        {"printer", macro::SET_PRINTER, Value("ON"), Value(false), Value(true),
         [] { return dev().printerEcho(); }},
        {"alternate", macro::SET_ALTERNATE, Value(true), Value(false), Value(true),
         [] { return dev().alternateOn(); }},
        {"device", macro::SET_DEVICE, Value("PRINTER"), Value("SCREEN"), Value("PRINTER"),
         [] { return dev().devicePrinter(); }},
        {"print file", macro::SET_PRINTFILE, Value("blattdr.txt"), Value(""), Value("blattdr.txt"),
         [] { return dev().printTarget() == "blattdr.txt"; }},
        {"alternate file", macro::SET_ALTFILE, Value("protokoll.txt"), Value(""), Value("protokoll.txt"),
         [] { return dev().altFile() == "protokoll.txt"; }},
    };
    // Type and text form together tell the answers apart.
    auto shown = [](const Value& v) { return std::string(1, v.valType()) + macro::displayText(v); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(set(c.number, c.value)), shown(c.before));
        EXPECT_TRUE(c.inEffect());
        EXPECT_EQ(shown(set(c.number)), shown(c.after)) << "asking changes nothing";
        EXPECT_TRUE(c.inEffect());
    }
    Functions::call("QOut", {Value("eins")});
    EXPECT_EQ(set(macro::SET_ALTFILE, Value("")).str(), "protokoll.txt");
    Functions::call("QQOut", {Value("zwei")});  // alternate on, but no file chosen
    EXPECT_EQ(set(macro::SET_PRINTFILE, Value("")).str(), "blattdr.txt");
    EXPECT_EQ(read("blattdr.txt"), "\r\neinszwei");
    EXPECT_EQ(read("protokoll.txt"), "\r\neins");
    EXPECT_EQ(screen.line(0), std::string(80, ' ')) << "console off";
    // An additive alternate file keeps what it had.
    set(macro::SET_ALTFILE, Value("protokoll.txt"), Value(true));
    Functions::call("QQOut", {Value(" drei")});
    set(macro::SET_ALTERNATE, Value(false));
    Functions::call("QQOut", {Value(" vier")});
    set(macro::SET_ALTFILE, Value(""));
    EXPECT_EQ(read("protokoll.txt"), "\r\neins drei");
}

}  // namespace zev::dev::test
