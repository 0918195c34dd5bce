// XbpPrinter: a printer device. Behind it one of: a system printer (CUPS through Qt's print
// support), the built-in PDF printer "PDF" that writes "druck-<yyyymmdd-hhmmss>.pdf" into the
// working directory, or (for tests) the recording printer that produces no output. The PDF
// printer is always installed and is the default when the system has no printer, so no print
// path ends for want of a printer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gra/device.h"

class QPagedPaintDevice;
class QPainter;

namespace zev::gra {

inline constexpr const char* kPdfPrinterName = "PDF";
inline constexpr const char* kRecordingPrinterName = "Aufzeichnung";

// The installed printers.
class PrinterSystem {
public:
    // System printers (unless a test replaced them) followed by "PDF" (and the recording
    // printer when a test enabled it).
    static std::vector<std::string> list();
    // The system's default printer; else the first system printer; else "PDF". A test may
    // make the recording printer the default.
    static std::string defaultName();
    // Directory of PDF prints; empty = the working directory.
    static std::string pdfDirectory();
    static void setPdfDirectory(std::string dir);

    // Loads the system's printing libraries (the print support plugin and the CUPS
    // libraries under it) on a thread of its own, once per program run, so that the first
    // asking of the printers - the first preview - finds them loaded instead of loading
    // them. Only the libraries are loaded there: the print support is made and asked on the
    // GUI thread alone (it is no thread-safe class, and its CUPS password prompt is a dialog
    // of the thread that makes it). Nothing happens while a test replaces the printers.
    static void loadAhead();
    // Waits for that loading; answers the number of libraries it loaded (0 when none, or
    // when it has not begun).
    static int waitForLoadAhead();
    // Test API: waits for that loading and forgets it, so that the next loadAhead loads again.
    static void forgetLoadAheadForTest();

    // Test API: replace the system printers (nullopt = ask the system again).
    static void setSystemPrintersForTest(std::optional<std::vector<std::string>> names,
                                         std::string defaultName = {});
    // Test API: the recording printer is listed and is the default printer.
    static void setRecordingDefault(bool on);
    static bool recordingDefault();
};

class XbpPrinter : public PainterDevice {
public:
    XbpPrinter();
    ~XbpPrinter() override;

    // Binds the object to a printer: `name` empty = the default printer. False (and no
    // printer bound) for an unknown name.
    bool create(const std::string& name = {});
    // A printer that writes one PDF file of the given path (the PDF file device).
    static std::shared_ptr<XbpPrinter> pdfFile(const std::string& path);
    // Ends an open document and releases the printer.
    void destroy();
    bool isCreated() const { return backend_ != Backend::None; }

    // Paper width, height, printable left, bottom, right, top; 0.1 mm from the lower left
    // corner of the paper. Empty before create.
    std::vector<double> paperSize() const;

    bool startDoc(const std::string& docName = {});
    bool newPage();
    bool endDoc();
    bool inDocument() const { return inDoc_; }
    // The PDF file the current or last document went to ("" for other printers).
    const std::string& outputFile() const { return outputFile_; }

    const std::string& printerName() const { return name_; }

    // Device interface.
    std::string deviceKind() const override;
    std::string deviceName() const override { return name_; }
    QSizeF areaPixels() const override;
    double dpi() const override;
    int pageNumber() const override { return inDoc_ ? page_ : 0; }
    bool accepting() const override { return inDoc_; }

    const ClassDesc& classDesc() const override;
    static const ClassDesc& printerDesc();

protected:
    QPainter* painter() override;

private:
    enum class Backend { None, System, Pdf, Recording };
    std::string newPdfPath() const;
    void recordDocEvent(int kind, const std::string& text = {});

    Backend backend_ = Backend::None;
    std::string name_;
    std::string fixedPdfPath_;  // the PDF file device's own path
    std::string outputFile_;
    std::unique_ptr<QPagedPaintDevice> out_;
    std::unique_ptr<QPainter> painter_;
    bool inDoc_ = false;
    int page_ = 0;
};

using XbpPrinterPtr = std::shared_ptr<XbpPrinter>;

}  // namespace zev::gra
