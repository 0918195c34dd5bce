// The text devices of the program: the console switch, the printer echo, the output device
// (screen or printer), the print target, the alternate file, the printer's row and column
// counters (PRow, PCol; fractions allowed) and positioned and sequential output. Bytes pass
// unchanged: escape sequences reach the printer as they are, and every byte written
// advances PCol.
#pragma once

#include <string>
#include <string_view>

#include "platform/dev/printer_output.h"

namespace zev::dev {

class Devices {
public:
    // The one set of devices of the program.
    static Devices& instance();

    // Working directory of print files, port table and spool files (default ".").
    void setWorkDir(std::string dir) { workDir_ = std::move(dir); }
    const std::string& workDir() const { return workDir_; }

    // Switches; each returns the previous setting.
    bool setConsole(bool on);
    bool setPrinterEcho(bool on);
    bool setDevicePrinter(bool printer);
    bool consoleOn() const { return console_; }
    bool printerEcho() const { return echo_; }
    bool devicePrinter() const { return devicePrinter_; }

    // Selects the print target (a port name or a file); "" closes it. Selecting the target
    // that is open already keeps it open and its output. False when it cannot be opened. A
    // target that would write into the program's data (PrinterOutput) is refused through the
    // global error handler; when the program goes on, its printer output is dropped until
    // another target is selected (no message for every line).
    bool setPrintTarget(std::string_view name, bool additive = false);
    // The name of the selected target ("" when none is open).
    std::string printTarget() const;
    const PrinterOutput& output() const { return out_; }

    // The alternate file (SET ALTERNATE TO): a second target, chosen as the print target is,
    // that sequential output also goes to while the alternate switch is on.
    bool setAltFile(std::string_view name, bool additive = false);
    std::string altFile() const;
    bool setAlternate(bool on);
    bool alternateOn() const { return alternate_; }

    // Printer counters.
    double prow() const { return prow_; }
    double pcol() const { return pcol_; }
    void setPrc(double row, double col);

    // Positions the output device; on the printer later rows by CR LF, a later column by
    // blanks, an earlier column on the same row by CR and blanks.
    void devPos(double row, double col);
    // Writes a text at the output device's position.
    void devOut(std::string_view cp850);
    // Sequential output to the console (when on), the alternate file (when on and chosen)
    // and the printer (when echoed): qout starts with a line end, qqout does not.
    void qout(std::string_view cp850);
    void qqout(std::string_view cp850);
    // Page eject: form feed to the printer, counters to 0, 0.
    void eject();
    // Printer-ready test: the print target (the default one when none is selected) can be
    // written.
    bool printerReady();

    // Back to the start-up state; closes the print target (for tests).
    void reset();

    // The target used when the program prints before selecting one.
    static constexpr const char* kDefaultTarget = "LPT1";

private:
    bool ensureOpen();
    void printerBytes(std::string_view bytes);
    void alternateBytes(std::string_view bytes);
    static bool selectTarget(PrinterOutput& out, std::string_view name, bool additive, const std::string& workDir,
                             bool* refused = nullptr);

    std::string workDir_ = ".";
    bool console_ = true;
    bool echo_ = false;
    bool devicePrinter_ = false;
    bool alternate_ = false;
    double prow_ = 0;
    double pcol_ = 0;
    PrinterOutput out_;
    PrinterOutput alt_;
    bool outRefused_ = false;  // the selected print target was refused
};

// Registers PRow, PCol, SetPrc, DevPos, DevOut, QOut, QQOut, Eject, IsPrinter, SetConsole,
// SetPrinter, SetDevice and SetPrinterTo, and answers Set() for the device settings
// (console, alternate, alternate file, device, printer, print file). Everything of the
// device layer that run-time expressions reach; calling it again changes nothing.
void registerDevFunctions();

}  // namespace zev::dev
