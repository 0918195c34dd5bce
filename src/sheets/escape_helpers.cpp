#include "sheets/escape_helpers.h"

#include <cmath>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/dev/devices.h"
#include "platform/rt/vars.h"

namespace zev::sheets {

namespace {

constexpr char kEsc = '\x1B';

dev::Devices& devices() { return dev::Devices::instance(); }

double number(const char* name) {
    const Value v = vars::get(name);
    return v.isNum() ? v.n() : 0;
}

std::string text(const char* name) {
    const Value v = vars::get(name);
    return v.isChar() ? v.str() : std::string();
}

bool hpPrinter() { return upper(text("cDrucker")).starts_with("HP"); }

// A dot position as PCL wants it: rounded, at most four characters, else "****".
std::string dots(double v) {
    std::string s = strN(v, 4, 0);
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// Cuts the fraction towards zero; a pitch of 0 makes the quotient 0.
double intDiv(double a, double pitch) { return pitch == 0 ? 0 : std::trunc(a / pitch); }

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Other printers: the head goes to the text row and column with line ends and blanks on the
// print target itself.
void moveHead(double row, double col) {
    if (row >= 80) {
        row = intDiv(row, number("nPpZ"));
        col = intDiv(col, number("nPpS"));
    }
    const bool wasPrinter = devices().setDevicePrinter(true);
    devices().devPos(row, col);
    devices().setDevicePrinter(wasPrinter);
}

}  // namespace

bool ZS_(double nZei, double nSpa) {
    if (!hpPrinter()) {
        moveHead(nZei, nSpa);
        return true;
    }
    const double rowPitch = number("nPpZ");
    const double colPitch = number("nPpS");
    const bool textUnits = nZei < 80;
    const double y = number("nPoffY") + (textUnits ? std::trunc(nZei * rowPitch) : nZei);
    const double x = number("nPoffX") + (textUnits ? std::trunc(nSpa * colPitch) : nSpa);
    std::string seq;
    seq += kEsc;
    seq += "*p" + dots(y) + "Y";
    seq += kEsc;
    seq += "*p" + dots(x) + "X";
    devices().qqout(seq);
    if (textUnits)
        devices().setPrc(nZei, nSpa);
    else
        devices().setPrc(intDiv(nZei, rowPitch), intDiv(nSpa, colPitch));
    return true;
}

void Fdr_(const std::string& cFeldText, const std::string& cSchrift) {
    double row = devices().prow();
    double col = devices().pcol();
    if (!cSchrift.empty()) devices().qqout(std::string(1, kEsc) + cSchrift);
    devices().setPrc(row, col);
    devices().qqout(trimRight(cFeldText));
    row = devices().prow();
    col = devices().pcol();
    const std::string norm = text("cDRnorm");
    if (!norm.empty()) devices().qqout(std::string(1, kEsc) + norm);
    devices().setPrc(row, col);
}

}  // namespace zev::sheets
