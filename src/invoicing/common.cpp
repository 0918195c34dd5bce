#include "invoicing/common.h"

#include <cctype>
#include <cmath>

#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"

namespace zev::invoicing {

rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

int selectArea(int n) {
    const int old = rdd::workspace().currentArea();
    rdd::workspace().select(n);
    return old;
}

AreaBack::~AreaBack() { rdd::workspace().select(old); }

Value field(rdd::WorkArea& a, const std::string& name) {
    const int pos = a.used() ? a.fieldPos(name) : 0;
    return pos > 0 ? a.fieldGet(pos) : Value();
}

void setField(rdd::WorkArea& a, const std::string& name, const Value& v) {
    const int pos = a.used() ? a.fieldPos(name) : 0;
    if (pos > 0) a.fieldPut(pos, v);
}

std::string fieldText(rdd::WorkArea& a, const std::string& name) {
    Value v = field(a, name);
    return v.isChar() ? v.str() : std::string();
}

double fieldNum(rdd::WorkArea& a, const std::string& name) {
    Value v = field(a, name);
    return v.isNum() ? v.n() : 0;
}

std::string varText(const char* name) {
    Value v = vars::get(name);
    return v.isChar() ? v.str() : std::string();
}

double varNum(const char* name) {
    Value v = vars::get(name);
    return v.isNum() ? v.n() : 0;
}

Value obj(const xbp::XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }

double textValue(const std::string& s) { return val(ltrim(s)); }

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string ltrim(const std::string& s) {
    const size_t p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

std::string alltrim(const std::string& s) { return rtrim(ltrim(s)); }

std::string upperText(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string padR(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' ');
}

std::string padL(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(0, n) : std::string(n - s.size(), ' ') + s;
}

std::string strNum(double v, int width, int dec) { return strN(v, width, dec); }

double round2(double v) { return roundHalfAway(v, 2); }

long long cents(double v) { return std::llround(round2(v) * 100.0); }

double lineAmount(rdd::WorkArea& a) { return fieldNum(a, varText("b_g")); }

double twinOf(double amount) {
    const double factor = varNum("xfaktor");
    if (factor == 0) return 0;
    const bool dmLeads = varText("xdmeu").starts_with("D");
    return round2(dmLeads ? amount / factor : amount * factor);
}

void setLineAmount(rdd::WorkArea& a, double amount) {
    setField(a, varText("b_g"), Value(amount));
    setField(a, varText("b_gh"), Value(twinOf(amount)));
}

double scaleFactor() { return xbp::desktopSize().w / 800.0; }

int scaled(double design, double nV) { return static_cast<int>(design * nV); }

bool isVariant(const char* exe) { return macro::appName().starts_with(exe); }

void refuseTone() { Functions::call("Tone", {Value(1000), Value(1)}); }

Value ownerOf(const Value& oDlg1) {
    xbp::XbpPtr caller = xbp::partOf(oDlg1);
    return caller && xbp::partOf(caller->cargo) ? caller->cargo : Value();
}

}  // namespace zev::invoicing
