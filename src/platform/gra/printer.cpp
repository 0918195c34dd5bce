#include "platform/gra/printer.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gra/recorder.h"
#include "platform/gra/text_metrics.h"
#include "platform/rt/value.h"

namespace zev::gra {

namespace {

struct PrinterState {
    std::optional<std::vector<std::string>> testPrinters;
    std::string testDefault;
    bool recordingDefault = false;
    std::string pdfDir;
};

PrinterState& state() {
    static PrinterState s;
    return s;
}

// The printing libraries loaded ahead (PrinterSystem::loadAhead).
struct LoadAhead {
    std::mutex lock;
    std::thread thread;
    bool started = false;
    std::atomic<int> loaded{0};
    ~LoadAhead() {
        if (thread.joinable()) thread.join();
    }
};

LoadAhead& loadAheadState() {
    static LoadAhead l;
    return l;
}

// The print support plugins Qt would look at: "printsupport" below each library path.
std::vector<std::string> printSupportPlugins() {
    std::vector<std::string> files;
    for (const QString& path : QCoreApplication::libraryPaths())
        for (const QFileInfo& f : QDir(path + "/printsupport").entryInfoList({"*.so"}, QDir::Files))
            files.push_back(f.absoluteFilePath().toStdString());
    return files;
}

std::vector<std::string> systemPrinters() {
    if (state().testPrinters) return *state().testPrinters;
    PrinterSystem::waitForLoadAhead();
    std::vector<std::string> out;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
    return out;
}

std::string systemDefault() {
    if (state().testPrinters) return state().testDefault;
    PrinterSystem::waitForLoadAhead();
    return QPrinterInfo::defaultPrinterName().toStdString();
}

// The built-in PDF printer's paper: A4 portrait with 5 mm margins.
QPageLayout pdfLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                       QPageLayout::Millimeter);
}

constexpr int kPdfResolution = 1200;
constexpr double kRecordingDpi = 254;  // one pixel = 0.1 mm

}  // namespace

std::vector<std::string> PrinterSystem::list() {
    std::vector<std::string> out = systemPrinters();
    out.push_back(kPdfPrinterName);
    if (state().recordingDefault) out.push_back(kRecordingPrinterName);
    return out;
}

std::string PrinterSystem::defaultName() {
    if (state().recordingDefault) return kRecordingPrinterName;
    const std::vector<std::string> sys = systemPrinters();
    const std::string def = systemDefault();
    for (const auto& n : sys)
        if (n == def) return def;
    return sys.empty() ? std::string(kPdfPrinterName) : sys.front();
}

void PrinterSystem::loadAhead() {
    LoadAhead& l = loadAheadState();
    const std::lock_guard guard(l.lock);
    if (l.started || state().testPrinters) return;
    l.started = true;
    // The plugin files are found here, on the GUI thread; the thread only maps them (and
    // the libraries they need) into the process. They stay loaded, as Qt keeps them.
    l.thread = std::thread([files = printSupportPlugins(), &l] {
        for (const std::string& f : files)
            if (::dlopen(f.c_str(), RTLD_NOW | RTLD_LOCAL)) ++l.loaded;
    });
}

int PrinterSystem::waitForLoadAhead() {
    LoadAhead& l = loadAheadState();
    const std::lock_guard guard(l.lock);
    if (l.thread.joinable()) l.thread.join();
    return l.loaded;
}

void PrinterSystem::forgetLoadAheadForTest() {
    LoadAhead& l = loadAheadState();
    const std::lock_guard guard(l.lock);
    if (l.thread.joinable()) l.thread.join();
    l.started = false;
    l.loaded = 0;
}

std::string PrinterSystem::pdfDirectory() { return state().pdfDir; }
void PrinterSystem::setPdfDirectory(std::string dir) { state().pdfDir = std::move(dir); }

void PrinterSystem::setSystemPrintersForTest(std::optional<std::vector<std::string>> names,
                                             std::string defaultName) {
    state().testPrinters = std::move(names);
    state().testDefault = std::move(defaultName);
}

void PrinterSystem::setRecordingDefault(bool on) { state().recordingDefault = on; }
bool PrinterSystem::recordingDefault() { return state().recordingDefault; }

XbpPrinter::XbpPrinter() = default;

XbpPrinter::~XbpPrinter() { destroy(); }

bool XbpPrinter::create(const std::string& name) {
    destroy();
    // Printer names are compared without regard to case, as CUPS does.
    const QString asked = QString::fromStdString(name.empty() ? PrinterSystem::defaultName() : name);
    std::string want;
    for (const std::string& n : PrinterSystem::list())
        if (QString::fromStdString(n).compare(asked, Qt::CaseInsensitive) == 0) want = n;
    if (want.empty()) return false;
    name_ = want;
    if (want == kPdfPrinterName) {
        backend_ = Backend::Pdf;
    } else if (want == kRecordingPrinterName) {
        backend_ = Backend::Recording;
    } else {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(QString::fromStdString(want));
        printer->setFullPage(false);
        out_ = std::move(printer);
        backend_ = Backend::System;
    }
    return true;
}

std::shared_ptr<XbpPrinter> XbpPrinter::pdfFile(const std::string& path) {
    auto p = std::make_shared<XbpPrinter>();
    p->backend_ = Backend::Pdf;
    p->name_ = kPdfPrinterName;
    p->fixedPdfPath_ = path;
    return p;
}

void XbpPrinter::destroy() {
    if (inDoc_) endDoc();
    painter_.reset();
    out_.reset();
    backend_ = Backend::None;
}

std::vector<double> XbpPrinter::paperSize() const {
    if (backend_ == Backend::None) return {};
    const QPageLayout layout =
        backend_ == Backend::System ? static_cast<QPrinter*>(out_.get())->pageLayout() : pdfLayout();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    auto u = [](double mm) { return std::round(mm * 10.0); };
    return {u(full.width()), u(full.height()),
            u(paint.left()), u(full.height() - paint.bottom()),
            u(paint.right()), u(full.height() - paint.top())};
}

std::string XbpPrinter::newPdfPath() const {
    if (!fixedPdfPath_.empty()) return fixedPdfPath_;
    QString dir = QString::fromStdString(PrinterSystem::pdfDirectory());
    if (dir.isEmpty()) dir = QDir::currentPath();
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString path = QDir(dir).filePath("druck-" + stamp + ".pdf");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(QString("druck-%1-%2.pdf").arg(stamp).arg(n));
    return path.toStdString();
}

bool XbpPrinter::startDoc(const std::string& docName) {
    if (backend_ == Backend::None) return false;
    if (inDoc_) endDoc();
    outputFile_.clear();
    if (backend_ == Backend::Pdf) {
        outputFile_ = newPdfPath();
        auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(outputFile_));
        writer->setResolution(kPdfResolution);
        writer->setPageLayout(pdfLayout());
        writer->setTitle(toQString(docName));
        writer->setCreator("zev_rodod");
        out_ = std::move(writer);
    } else if (backend_ == Backend::System) {
        static_cast<QPrinter*>(out_.get())->setDocName(toQString(docName));
    }
    if (out_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(out_.get())) {
            painter_.reset();
            if (backend_ != Backend::System) {
                out_.reset();
                return false;
            }
            // A system printer that cannot take the job (spooler down): the document goes
            // into a PDF file instead, so the print is not lost.
            backend_ = Backend::Pdf;
            name_ = kPdfPrinterName;
            out_.reset();
            return startDoc(docName);
        }
    }
    inDoc_ = true;
    page_ = 1;
    recordDocEvent(RecordedItem::StartDoc, docName);
    return true;
}

bool XbpPrinter::newPage() {
    if (!inDoc_) return false;
    if (out_ && !out_->newPage()) return false;
    ++page_;
    recordDocEvent(RecordedItem::NewPage);
    return true;
}

bool XbpPrinter::endDoc() {
    if (!inDoc_) return false;
    if (painter_) painter_->end();
    painter_.reset();
    if (backend_ == Backend::Pdf) out_.reset();  // closes the file
    recordDocEvent(RecordedItem::EndDoc);
    inDoc_ = false;
    return true;
}

void XbpPrinter::recordDocEvent(int kind, const std::string& text) {
    RecordedItem r;
    r.kind = static_cast<RecordedItem::Kind>(kind);
    r.device = deviceKind();
    r.deviceName = name_;
    r.page = page_;
    r.text = text;
    r.file = outputFile_;
    record(std::move(r));
}

std::string XbpPrinter::deviceKind() const { return "printer"; }

double XbpPrinter::dpi() const {
    switch (backend_) {
    case Backend::System: return static_cast<QPrinter*>(out_.get())->resolution();
    case Backend::Pdf: return kPdfResolution;
    default: return kRecordingDpi;
    }
}

QSizeF XbpPrinter::areaPixels() const {
    const std::vector<double> p = paperSize();
    if (p.size() < 6) return {};
    const double pxPerUnit = dpi() / 254.0;
    return QSizeF((p[4] - p[2]) * pxPerUnit, (p[5] - p[3]) * pxPerUnit);
}

QPainter* XbpPrinter::painter() { return inDoc_ ? painter_.get() : nullptr; }

}  // namespace zev::gra
