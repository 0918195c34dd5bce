#include "sheets/print_layer.h"

#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/printer.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "sheets/print_job.h"
#include "sheets/sheet_canvas.h"
#include "sheets/text_placement.h"
#include "start/sage.h"

namespace zev::sheets {

using namespace zev::literals;

namespace {

dev::Devices& devices() { return dev::Devices::instance(); }

bool startsWith(const Value& v, std::string_view prefix) {
    return v.isChar() && v.str().starts_with(prefix);
}

// The port setting names the Windows printer.
bool windowsPort() { return startsWith(vars::get("cLPT"), "LPTA"); }

// The layer's presentation space while its print job is open (nullptr otherwise).
gra::XbpPresSpacePtr layerSpace() { return gra::presSpaceOf(vars::get("oPrinterPS")); }

std::shared_ptr<gra::XbpPrinter> layerPrinter() {
    gra::XbpPresSpacePtr ps = layerSpace();
    if (!ps) return nullptr;
    return std::dynamic_pointer_cast<gra::XbpPrinter>(ps->device());
}

// A page end asked for on the Windows printer: the next page starts only when something is
// drawn on it, so that the page end that closes a printout adds no empty page.
bool& pageEndPending() {
    static bool pending = false;
    return pending;
}

// The character printer's sequential output goes to the printer, the console is off.
void echoToPrinter() {
    devices().setPrinterEcho(true);
    devices().setConsole(false);
}

// The Windows branch of the start routines: a document on the default printer. Without any
// printer the message says so and output stays on the screen.
void startWindowsJob() {
    gra::XbpPresSpacePtr space = PrinterPS();
    if (!space) {
        xbp::MsgBox(noPrinterText());
        return;
    }
    vars::assign("cLPTSCR", Value("P"));
    vars::assign("oPrinterPS", Value(ObjectPtr(space)));
    vars::assign("oFont", Value(ObjectPtr(std::make_shared<gra::XbpFont>(space))));
    pageEndPending() = false;
    if (auto printer = layerPrinter()) printer->startDoc();
}

// The character branch of Drucker_anW and Drucker_an.
void startCharacterPrinter(int nP) {
    devices().setPrc(0, 0);
    if (nP == 1) {
        echoToPrinter();
    } else {
        devices().setDevicePrinter(true);
        devices().setPrintTarget(dev::Devices::kDefaultTarget);
    }
}

// Tests the character printer until it is ready or the user gives up: false after
// "Abbrechen", with the caller's funk set to "!".
bool waitForPrinter(const std::function<bool()>& askAgain) {
    while (!devices().printerReady()) {
        if (askAgain()) continue;
        vars::assign("funk", Value("!"));
        return false;
    }
    return true;
}

bool alertRetry() {
    return xbp::Alert("Drucker ist nicht bereit", {"Wiederholen", "Abbrechen"}, "W+/R,BG+/N,,,W/R") == 1;
}

// A print that went into a plain file because the port table does not name its port: the
// clerk is told where it lies (a port set up as a file in ports.txt is meant to be one).
void announcePrintFile(const dev::PrintTarget& t) {
    if (t.kind != dev::PrintTarget::File || t.listed) return;
    std::error_code ec;
    if (std::filesystem::file_size(t.path, ec) == 0 || ec) return;
    const std::filesystem::path full = std::filesystem::absolute(t.path, ec).lexically_normal();
    xbp::MsgBox(printFileText(t.name, fromUtf8(ec ? t.path : full.string())));
}

// The text Sage draws for a value in printer mode.
std::string sayText(const Value& v) {
    switch (v.valType()) {
    case 'C': return v.str();
    case 'N': return strDefault(v.n(), v.width(), v.dec());
    case 'D': return dtoc(v.d());
    case 'U': return {};
    default: return macro::displayText(v);
    }
}

// Sage in printer mode: draws the text through the text placement on the layer's space.
Value sageOnLayer(const Value& nRow, const Value& nCol, const Value& cSay) {
    // The row variables are visible to what Sage calls and to a caller that declared them;
    // nobody else keeps them.
    PrivateFrame frame;
    const std::string text = sayText(cSay);
    vars::assign("nZei", nRow);
    vars::assign("nSpa", nCol);
    vars::assign("cText", Value(text));
    vars::assign("nPoffX", Value(0));
    vars::assign("nPoffY", Value(0));
    // The layer's texts have no page offsets, whatever a running sheet print set.
    frame.declare("cPoffX", Value("0"));
    frame.declare("cPoffY", Value("0"));
    gra::XbpPresSpacePtr ps = layerSpace();
    auto printer = layerPrinter();
    if (!ps || !printer) return Value();
    if (pageEndPending()) {
        pageEndPending() = false;
        printer->newPage();
    }
    gra::XbpFontPtr font = gra::fontOf(vars::get("oFont"));
    if (!font) font = std::make_shared<gra::XbpFont>(ps);
    // The layer's one space and font serve for drawing and measuring; slot 1 of the fixed
    // font table, no printer-table fonts.
    SheetCanvas canvas;
    canvas.draw = canvas.measure = ps;
    canvas.drawFont = canvas.measureFont = font;
    canvas.paper = printer->paperSize();
    canvas.col = nCol.n();
    canvas.row = nRow.n();
    const gra::GraPoint pen = FdrG(canvas, text, 1);
    return Value::array({Value(pen.x), Value(pen.y)});
}

Value sageOnDevice(const Value& nRow, const Value& nCol, const Value& cSay) {
    devices().devPos(nRow.n(), nCol.n());
    devices().devOut(cSay.isChar() ? cSay.str() : macro::displayText(cSay));
    return Value();
}

}  // namespace

bool Drucker_anW(int nP) {
    if (windowsPort()) {
        if (nP == 1)
            echoToPrinter();
        else
            startWindowsJob();
        return true;
    }
    startCharacterPrinter(nP);
    return true;
}

bool Drucker_an(int nP) {
    if (windowsPort()) return Drucker_anW(nP);
    if (!waitForPrinter(alertRetry)) return false;
    startCharacterPrinter(nP);
    return true;
}

bool Drucker_aus() {
    if (windowsPort()) {
        if (auto printer = layerPrinter()) {
            pageEndPending() = false;
            printer->endDoc();
            DestroyDevice(layerSpace());
            devices().setDevicePrinter(false);
            vars::assign("cLPTSCR", Value("S"));
            return true;
        }
    }
    const dev::PrintTarget target = devices().output().target();
    const bool wasOpen = devices().output().isOpen();
    devices().setPrintTarget("");
    devices().setPrinterEcho(false);
    devices().setConsole(true);
    devices().setDevicePrinter(false);
    if (wasOpen) announcePrintFile(target);
    return true;
}

std::string printFileText(const std::string& port, const std::string& file) {
    return "Für den Anschluss "_cp + port + " ist kein Drucker eingerichtet (ports.txt). Der Druck steht in der Datei " + file +
           ".";
}

Value sageWriter(const Value& nRow, const Value& nCol, const Value& cSay) {
    if (startsWith(vars::get("cLPTSCR"), "S")) return sageOnDevice(nRow, nCol, cSay);
    return sageOnLayer(nRow, nCol, cSay);
}

bool NeueSeite() {
    if (windowsPort()) {
        auto printer = layerPrinter();
        if (printer && printer->inDocument()) {
            pageEndPending() = true;
            return true;
        }
    }
    devices().eject();
    return true;
}

bool Drucker_aus_() {
    devices().setPrintTarget("");
    devices().setPrinterEcho(false);
    devices().setDevicePrinter(false);
    return true;
}

namespace {

// The older start routines: readiness check first, no Windows branch, the print target and
// the console left as they are.
bool olderStart(int nP, const std::function<bool()>& askAgain) {
    while (!devices().printerReady()) {
        if (askAgain()) continue;
        devices().setPrintTarget(vars::get("cLPT").isChar() ? vars::get("cLPT").str() : std::string());
        vars::assign("funk", Value("!"));
        return false;
    }
    devices().setPrc(0, 0);
    if (nP == 1)
        devices().setPrinterEcho(true);
    else
        devices().setDevicePrinter(true);
    return true;
}

}  // namespace

bool Drucker_an_(int nP) { return olderStart(nP, alertRetry); }

bool Drucker_anW_(int nP) {
    return olderStart(nP, [] {
        return xbp::ConfirmBox(xbp::partOf(vars::get("oCB")), "Noch einmal versuchen?", "Drucker nicht bereit",
                               xbp::XBPMB_YESNO, xbp::XBPMB_QUESTION) == xbp::XBPMB_RET_YES;
    });
}

void installSageWriter() {
    setSageWriter(sageWriter);
}

}  // namespace zev::sheets
