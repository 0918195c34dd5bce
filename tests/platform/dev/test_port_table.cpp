// Port names and file names to print targets.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "dev_fixture.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"

namespace zev::dev::test {

using PortTable = DevFixture;

TEST_F(PortTable, NamesResolveThroughTheTableOrAsBaseNames) {
    write("ports.txt",
          "# port table\n"
          "LPT1\tfile\tlpt1.txt\n"
          "lpt2\tdevice\t/dev/usb/lp0\n"
          "LPTQ\tqueue\tbuero\n"
          "X1\tfile\t../../geheim\n"
          "X2\tdevice\t/etc/passwd\n"
          "X3\tqueue\t-oevil\n"
          "X4\tdevice\t/dev/../etc/passwd\n"
          "kaputt\n");
    const std::string d = dir.string() + "/";
    struct Case {
        const char* name;
        PrintTarget::Kind kind;
        std::string path;
        std::string queue;
    } cases[] = {
        {"LPT1", PrintTarget::File, d + "lpt1.txt", ""},
        {"lpt1:", PrintTarget::File, d + "lpt1.txt", ""},
        {"LPT2", PrintTarget::Device, "/dev/usb/lp0", ""},
        {"LptQ", PrintTarget::Queue, "", "buero"},
        {"LPTA", PrintTarget::File, d + "LPTA", ""},             // not in the table: a file
        {"blattdr.txt", PrintTarget::File, d + "blattdr.txt", ""},
        {"X1", PrintTarget::File, d + "geheim", ""},             // table file: base name only
        {"X2", PrintTarget::File, d + "X2", ""},                 // not a device file: line skipped
        {"X3", PrintTarget::File, d + "X3", ""},                 // queue name like an option: skipped
        {"X4", PrintTarget::File, d + "X4", ""},                 // ".." in a device path: skipped
        {"../../etc/passwd", PrintTarget::File, d + "passwd", ""},
        {"C:\\TEMP\\druck.txt", PrintTarget::File, d + "druck.txt", ""},
        {"..", PrintTarget::File, d + kFallbackPrintFile, ""},
        {"verz/", PrintTarget::File, d + kFallbackPrintFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintTarget t = resolveTarget(c.name, dir.string());
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.path, c.path);
        EXPECT_EQ(t.queue, c.queue);
    }
}

TEST_F(PortTable, MissingTableMakesEveryNameAFile) {
    EXPECT_TRUE(readPortTable(dir.string()).empty());
    const PrintTarget t = resolveTarget("LPT1", dir.string());
    EXPECT_EQ(t.kind, PrintTarget::File);
    EXPECT_EQ(t.path, dir.string() + "/LPT1");
}

TEST_F(PortTable, UnsafeNamesNeverLeaveTheWorkingDirectory) {
    dev().setPrintTarget("../ausserhalb.txt");
    dev().setPrinterEcho(true);
    dev().qqout("x");
    dev().setPrintTarget("");
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "ausserhalb.txt"));
    EXPECT_EQ(read("ausserhalb.txt"), "x");
}

// No name, port line, link or descriptor path makes printer output land in a table, index,
// memo or journal file of the working directory or in a file the program holds open: each is an error
// and the file keeps its bytes. Printer ports and plain print files still work.
TEST_F(PortTable, TargetsNeverWriteIntoTheProgramsData) {
    registerDevFunctions();
    macro::registerStandardFunctions();
    const std::string table = "\x03" + std::string(40, 'T');
    for (const char* f : {"f.dbf", "f.dbt", "f.ntx", "offen.txt", ".zevjournal-h-1-1.jnl"}) write(f, table);
    ASSERT_EQ(::link(path("f.dbf").c_str(), path("kopie.prn").c_str()), 0);
    ASSERT_EQ(::symlink(path("f.dbf").c_str(), path("verweis.prn").c_str()), 0);
    write("anderswo.txt", table);
    ASSERT_EQ(::symlink(path("anderswo.txt").c_str(), path("weiter.prn").c_str()), 0);
    const int held = ::open(path("offen.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A plain file among the device files.
    const std::string shmFile = "/dev/shm/zev_druck_" + std::to_string(::getpid());
    std::ofstream(shmFile) << table;
    const int tableFd = ::open(path("f.dbf").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(tableFd, 0);
    write("ports.txt", "LPT1\tfile\tf.dbf\n"
                       "LPT2\tdevice\t/dev/fd/" + std::to_string(tableFd) + "\n"
                       "LPT3\tdevice\t/dev/stdout\n"
                       "LPT4\tfile\tverweis.prn\n"
                       "LPT5\tdevice\t/dev/fd/" + std::to_string(held) + "\n"
                       "LPT6\tfile\tkopie.prn\n"
                       "LPT7\tdevice\t" + shmFile + "\n"
                       "LPT8\tdevice\t/dev/zero\n"
                       "LPT9\tfile\t.zevjournal-h-1-1.jnl\n"
                       "LPTA\tfile\t.zevjournal-h-1-2.jnl\n");
    auto set24 = [](const std::string& target, bool additive = false) {
        return Functions::call("Set", {Value(macro::SET_PRINTFILE), Value(target), Value(additive)});
    };
    struct Case {
        const char* what;
        std::function<void()> select;
    } cases[] = {
        {"Set(24) with a table", [&] { set24("f.dbf"); }},
        {"Set(24) additive with a memo file", [&] { set24("f.dbt", true); }},
        {"SetPrinterTo with an index file", [] { Functions::call("SetPrinterTo", {Value("F.NTX")}); }},
        {"alternate file", [] { Functions::call("Set", {Value(macro::SET_ALTFILE), Value("f.dbf")}); }},
        {"port to a table file", [&] { set24("LPT1"); }},
        {"device path of an open table", [&] { set24("LPT2"); }},
        {"the program's own output", [&] { set24("LPT3"); }},
        {"file target linked to a table", [&] { set24("LPT4"); }},
        {"device path of a held file", [&] { set24("LPT5"); }},
        {"second name of a table", [&] { set24("LPT6"); }},
        {"plain file as a device", [&] { set24("LPT7"); }},
        {"a held file by name", [&] { set24("offen.txt"); }},
        {"a link to a file elsewhere", [&] { set24("weiter.prn"); }},
        {"port to a journal", [&] { set24("LPT9"); }},
        {"port to a new journal", [&] { set24("LPTA"); }},
        {"Set(24) with a journal's backup", [&] { set24(".zevjournal-h-1-1.jnl-1.bak"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.select(), RtError);
        dev().setPrinterEcho(true);
        dev().setConsole(false);
        // Nothing to fall back to: the output of a refused target is dropped (LPT1, tried when
        // no target is open, is refused as well).
        try {
            dev().qqout("DRUCK");
        } catch (const RtError&) {
        }
        dev().setPrinterEcho(false);
        for (const char* f : {"f.dbf", "f.dbt", "f.ntx", "offen.txt", "anderswo.txt", ".zevjournal-h-1-1.jnl"})
            EXPECT_EQ(read(f), table) << f;
        EXPECT_FALSE(std::filesystem::exists(path(".zevjournal-h-1-2.jnl")));
        EXPECT_FALSE(std::filesystem::exists(path(".zevjournal-h-1-1.jnl-1.bak")));
    }
    ::close(held);
    ::close(tableFd);
    EXPECT_EQ(read(shmFile), table);
    std::filesystem::remove(shmFile);

    // A printer port (a character device nobody holds) and plain print files.
    EXPECT_TRUE(dev().setPrintTarget("LPT8"));
    EXPECT_TRUE(dev().setPrintTarget("druck.prn"));
    dev().setPrinterEcho(true);
    dev().qqout("alt");
    EXPECT_TRUE(dev().setPrintTarget("druck.txt"));
    EXPECT_TRUE(dev().setPrintTarget("druck.prn"));  // selected anew: emptied
    dev().qqout("neu");
    dev().setPrintTarget("");
    EXPECT_EQ(read("druck.prn"), "neu");
}

}  // namespace zev::dev::test
