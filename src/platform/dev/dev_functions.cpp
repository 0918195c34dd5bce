// The device functions of the function registry.
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/dev/devices.h"
#include "platform/rt/functions.h"

namespace zev::dev {

namespace {

// The default text form of a value, as positioned and sequential output write it.
std::string textForm(const Value& v) {
    switch (v.valType()) {
    case 'C': return v.str();
    case 'N': return strDefault(v.n(), v.width(), v.dec());
    case 'D': return dtoc(v.d());
    case 'L': return v.l() ? ".T." : ".F.";
    case 'U': return "NIL";
    default: return {};
    }
}

// The values of a QOut/QQOut call, separated by blanks.
std::string joined(Args& a) {
    std::string out;
    for (size_t i = 0; i < a.count(); ++i) {
        if (i) out += ' ';
        out += textForm(a[i]);
    }
    return out;
}

bool onOff(const Value& v, bool current) {
    if (v.isLogical()) return v.l();
    if (v.isChar()) {
        std::string u = v.str();
        for (char& c : u)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return u.rfind("ON", 0) == 0;
    }
    return current;
}

}  // namespace

void registerDevFunctions() {
    static bool done = false;
    if (done) return;
    done = true;
    Devices& d = Devices::instance();
    Functions::add("PRow", [&d](Args&) { return Value::numComputed(d.prow(), 0); });
    Functions::add("PCol", [&d](Args&) { return Value::numComputed(d.pcol(), 0); });
    Functions::add("SetPrc", [&d](Args& a) {
        d.setPrc(a[0].n(), a[1].n());
        return Value();
    });
    Functions::add("DevPos", [&d](Args& a) {
        d.devPos(a[0].n(), a[1].n());
        return Value();
    });
    Functions::add("DevOut", [&d](Args& a) {
        d.devOut(textForm(a[0]));
        return Value();
    });
    Functions::add("QOut", [&d](Args& a) {
        d.qout(joined(a));
        return Value();
    });
    Functions::add("QQOut", [&d](Args& a) {
        d.qqout(joined(a));
        return Value();
    });
    Functions::add("Eject", [&d](Args&) {
        d.eject();
        return Value();
    });
    Functions::add("IsPrinter", [&d](Args&) { return Value(d.printerReady()); });
    Functions::add("SetConsole", [&d](Args& a) { return Value(d.setConsole(onOff(a[0], d.consoleOn()))); });
    Functions::add("SetPrinter", [&d](Args& a) { return Value(d.setPrinterEcho(onOff(a[0], d.printerEcho()))); });
    // SetDevice(["PRINTER"|"SCREEN"]) returns the previous device name.
    Functions::add("SetDevice", [&d](Args& a) {
        const bool old = d.devicePrinter();
        if (a[0].isChar()) {
            std::string u = a[0].str();
            for (char& c : u)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            d.setDevicePrinter(u.rfind("PRIN", 0) == 0);
        }
        return Value(old ? "PRINTER" : "SCREEN");
    });
    // SetPrinterTo([cTarget][, lAdditive]) returns the previous target name.
    Functions::add("SetPrinterTo", [&d](Args& a) {
        const std::string old = d.printTarget();
        d.setPrintTarget(a[0].isChar() ? a[0].str() : std::string(), a[1].isLogical() && a[1].l());
        return Value(old);
    });
}

}  // namespace zev::dev
