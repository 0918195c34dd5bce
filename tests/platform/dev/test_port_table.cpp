// Port names and file names to print targets.
#include "dev_fixture.h"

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

}  // namespace zev::dev::test
