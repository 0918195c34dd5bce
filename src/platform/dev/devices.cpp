#include "platform/dev/devices.h"

#include <cmath>
#include <utility>

#include "platform/dev/console_sink.h"

namespace zev::dev {

Devices& Devices::instance() {
    static Devices d;
    return d;
}

bool Devices::setConsole(bool on) { return std::exchange(console_, on); }
bool Devices::setPrinterEcho(bool on) { return std::exchange(echo_, on); }
bool Devices::setDevicePrinter(bool printer) { return std::exchange(devicePrinter_, printer); }

bool Devices::setPrintTarget(std::string_view name, bool additive) {
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        out_.close();
        return true;
    }
    const PrintTarget t = resolveTarget(name, workDir_);
    // The target that is open already stays open: nothing written is lost or truncated.
    if (out_.isOpen() && out_.target().samePlace(t)) return true;
    return out_.open(t, additive, workDir_);
}

std::string Devices::printTarget() const { return out_.isOpen() ? out_.target().name : std::string(); }

void Devices::setPrc(double row, double col) {
    prow_ = row;
    pcol_ = col;
}

bool Devices::ensureOpen() { return out_.isOpen() || setPrintTarget(kDefaultTarget); }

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
    if (echo_) {
        printerBytes("\r\n");
        prow_ += 1;
        pcol_ = 0;
    }
    qqout(text);
}

void Devices::qqout(std::string_view text) {
    if (console_) console().write(text);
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
    console_ = true;
    echo_ = false;
    devicePrinter_ = false;
    prow_ = pcol_ = 0;
    workDir_ = ".";
}

}  // namespace zev::dev
