#include "platform/dev/devices.h"

#include <cmath>
#include <utility>

#include "platform/dev/console_sink.h"
#include "platform/rt/error.h"

namespace zev::dev {

Devices& Devices::instance() {
    static Devices d;
    return d;
}

bool Devices::setConsole(bool on) { return std::exchange(console_, on); }
bool Devices::setPrinterEcho(bool on) { return std::exchange(echo_, on); }
bool Devices::setDevicePrinter(bool printer) { return std::exchange(devicePrinter_, printer); }

bool Devices::selectTarget(PrinterOutput& out, std::string_view name, bool additive, const std::string& workDir,
                           bool* refused) {
    if (refused) *refused = false;
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        out.close();
        return true;
    }
    const PrintTarget t = resolveTarget(name, workDir);
    // The target that is open already stays open: nothing written is lost or truncated.
    if (out.isOpen() && out.target().samePlace(t)) return true;
    if (out.open(t, additive, workDir)) return true;
    if (!out.refusal().empty()) {
        if (refused) *refused = true;
        ErrorInfo e;
        e.genCode = EG_PRINT;
        e.subCode = 1001;
        e.description = out.refusal();
        e.operation = "SET PRINTER TO";
        e.args = {Value(std::string(name))};
        e.fileName = t.kind == PrintTarget::Queue ? t.queue : t.path;
        e.canDefault = true;
        raiseError(e);
    }
    return false;
}

bool Devices::setPrintTarget(std::string_view name, bool additive) {
    outRefused_ = false;
    return selectTarget(out_, name, additive, workDir_, &outRefused_);
}

std::string Devices::printTarget() const { return out_.isOpen() ? out_.target().name : std::string(); }

bool Devices::setAltFile(std::string_view name, bool additive) {
    return selectTarget(alt_, name, additive, workDir_);
}

std::string Devices::altFile() const { return alt_.isOpen() ? alt_.target().name : std::string(); }

bool Devices::setAlternate(bool on) { return std::exchange(alternate_, on); }

void Devices::alternateBytes(std::string_view bytes) {
    if (alternate_ && alt_.isOpen()) alt_.write(bytes);
}

void Devices::setPrc(double row, double col) {
    prow_ = row;
    pcol_ = col;
}

bool Devices::ensureOpen() { return out_.isOpen() || (!outRefused_ && setPrintTarget(kDefaultTarget)); }

void Devices::printerBytes(std::string_view bytes) {
    if (ensureOpen()) out_.write(bytes);
}

void Devices::devPos(double row, double col) {
    if (!devicePrinter_) {
        console().setPos(static_cast<int>(row), static_cast<int>(col));
        return;
    }
    std::string move;
    const long rows = static_cast<long>(std::floor(row)) - static_cast<long>(std::floor(prow_));
    double from = pcol_;
    if (rows > 0) {
        for (long i = 0; i < rows; ++i) move += "\r\n";
        from = 0;
    } else if (std::floor(col) < std::floor(pcol_)) {
        move += '\r';
        from = 0;
    }
    const long blanks = static_cast<long>(std::floor(col)) - static_cast<long>(std::floor(from));
    if (blanks > 0) move.append(static_cast<size_t>(blanks), ' ');
    if (!move.empty()) printerBytes(move);
    prow_ = row;
    pcol_ = col;
}

void Devices::devOut(std::string_view text) {
    if (!devicePrinter_) {
        console().write(text);
        return;
    }
    printerBytes(text);
    pcol_ += static_cast<double>(text.size());
}

void Devices::qout(std::string_view text) {
    if (console_) console().newLine();
    alternateBytes("\r\n");
    if (echo_) {
        printerBytes("\r\n");
        prow_ += 1;
        pcol_ = 0;
    }
    qqout(text);
}

void Devices::qqout(std::string_view text) {
    if (console_) console().write(text);
    alternateBytes(text);
    if (echo_) {
        printerBytes(text);
        pcol_ += static_cast<double>(text.size());
    }
}

void Devices::eject() {
    printerBytes("\f");
    prow_ = 0;
    pcol_ = 0;
}

bool Devices::printerReady() { return ensureOpen(); }

void Devices::reset() {
    out_.close();
    alt_.close();
    outRefused_ = false;
    console_ = true;
    echo_ = false;
    devicePrinter_ = false;
    alternate_ = false;
    prow_ = pcol_ = 0;
    workDir_ = ".";
}

}  // namespace zev::dev
