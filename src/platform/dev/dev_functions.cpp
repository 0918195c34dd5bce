// The device functions of the function registry.
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/dev/devices.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/functions.h"
#include "platform/rt/read_only.h"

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

// The output device: "PRINTER" (any case, "PRIN" is enough) or anything else for the
// screen; answers the previous device's name. NIL only asks.
Value device(Devices& d, const Value& v) {
    const bool old = d.devicePrinter();
    if (v.isChar()) d.setDevicePrinter(upper(v.str()).rfind("PRIN", 0) == 0);
    return Value(old ? "PRINTER" : "SCREEN");
}

// A switch of the devices as Set() and the SET functions change it.
macro::SettingHandler switchSetting(bool (Devices::*get)() const, bool (Devices::*set)(bool)) {
    return [get, set](const Value& v, bool) {
        Devices& d = Devices::instance();
        return Value((d.*set)(macro::switchValue(v, (d.*get)())));
    };
}

// An output file (print file, alternate file): answers the previous name; "" closes it.
macro::SettingHandler fileSetting(std::string (Devices::*get)() const,
                                  bool (Devices::*set)(std::string_view, bool)) {
    return [get, set](const Value& v, bool additive) {
        Devices& d = Devices::instance();
        Value old((d.*get)());
        if (v.isChar()) (d.*set)(v.str(), additive);
        return old;
    };
}

void registerSettings() {
    using macro::registerSetting;
    registerSetting(macro::SET_CONSOLE, switchSetting(&Devices::consoleOn, &Devices::setConsole));
    registerSetting(macro::SET_PRINTER, switchSetting(&Devices::printerEcho, &Devices::setPrinterEcho));
    registerSetting(macro::SET_ALTERNATE, switchSetting(&Devices::alternateOn, &Devices::setAlternate));
    registerSetting(macro::SET_DEVICE, [](const Value& v, bool) { return device(Devices::instance(), v); });
    registerSetting(macro::SET_PRINTFILE, fileSetting(&Devices::printTarget, &Devices::setPrintTarget));
    registerSetting(macro::SET_ALTFILE, fileSetting(&Devices::altFile, &Devices::setAltFile));
}

}  // namespace

namespace {
// A function that changes the devices, opens the print target or writes output: refused
// while an index key is evaluated.
void addOutputFunction(const char* name, NativeFn fn) {
    Functions::add(name, [name, fn = std::move(fn)](Args& a) {
        requireChangesAllowed(name);
        return fn(a);
    });
}
}  // namespace

void registerDevFunctions() {
    static bool done = false;
    if (done) return;
    done = true;
    Devices& d = Devices::instance();
    Functions::add("PRow", [&d](Args&) { return Value::numComputed(d.prow(), 0); });
    Functions::add("PCol", [&d](Args&) { return Value::numComputed(d.pcol(), 0); });
    addOutputFunction("SetPrc", [&d](Args& a) {
        d.setPrc(a[0].n(), a[1].n());
        return Value();
    });
    addOutputFunction("DevPos", [&d](Args& a) {
        d.devPos(a[0].n(), a[1].n());
        return Value();
    });
    addOutputFunction("DevOut", [&d](Args& a) {
        d.devOut(textForm(a[0]));
        return Value();
    });
    addOutputFunction("QOut", [&d](Args& a) {
        d.qout(joined(a));
        return Value();
    });
    addOutputFunction("QQOut", [&d](Args& a) {
        d.qqout(joined(a));
        return Value();
    });
    addOutputFunction("Eject", [&d](Args&) {
        d.eject();
        return Value();
    });
    addOutputFunction("IsPrinter", [&d](Args&) { return Value(d.printerReady()); });
    addOutputFunction("SetConsole", [&d](Args& a) {
        return Value(d.setConsole(macro::switchValue(a[0], d.consoleOn())));
    });
    addOutputFunction("SetPrinter", [&d](Args& a) {
        return Value(d.setPrinterEcho(macro::switchValue(a[0], d.printerEcho())));
    });
    // SetDevice(["PRINTER"|"SCREEN"]) returns the previous device name.
    addOutputFunction("SetDevice", [&d](Args& a) { return device(d, a[0]); });
    // SetPrinterTo([cTarget][, lAdditive]) returns the previous target name.
    addOutputFunction("SetPrinterTo", [&d](Args& a) {
        const std::string old = d.printTarget();
        d.setPrintTarget(a[0].isChar() ? a[0].str() : std::string(), a[1].isLogical() && a[1].l());
        return Value(old);
    });
    registerSettings();
}

}  // namespace zev::dev
