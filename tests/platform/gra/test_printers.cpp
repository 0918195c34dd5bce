// Printers: the system's list, the built-in PDF printer as default on a machine without
// printers, documents with pages, two printer objects at once.
#include <dlfcn.h>

#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <regex>

#include "gra_test_env.h"
#include "platform/base/cp850.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/printer.h"
#include "platform/rt/functions.h"

namespace zev::gra::test {

namespace {

std::vector<std::filesystem::path> pdfs(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".pdf") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

using Printers = GraFixture;

TEST_F(Printers, WithoutSystemPrintersThePdfPrinterIsDefault) {
    EXPECT_EQ(PrinterSystem::list(), std::vector<std::string>{"PDF"});
    EXPECT_EQ(PrinterSystem::defaultName(), "PDF");
    XbpPrinter p;
    ASSERT_TRUE(p.create());
    EXPECT_EQ(p.printerName(), "PDF");
    EXPECT_EQ(p.paperSize(), (std::vector<double>{2100, 2970, 50, 50, 2050, 2920}));
}

TEST_F(Printers, DefaultFollowsTheSystem) {
    PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{"Buero", "Lager"}, "Lager");
    EXPECT_EQ(PrinterSystem::list(), (std::vector<std::string>{"Buero", "Lager", "PDF"}));
    EXPECT_EQ(PrinterSystem::defaultName(), "Lager");
    PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{"Buero", "Lager"}, "");
    EXPECT_EQ(PrinterSystem::defaultName(), "Buero");
    XbpPrinter p;
    EXPECT_FALSE(p.create("Gibtsnicht"));
    EXPECT_FALSE(p.isCreated());
    EXPECT_TRUE(p.create("pdf"));  // names without regard to case
    EXPECT_EQ(p.printerName(), "PDF");
}

// The printing libraries are loaded on a thread of their own, once, and not while a test
// replaces the printers; asking the printers afterwards works as before.
TEST_F(Printers, TheLibrariesAreLoadedAheadOnce) {
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/printsupport";
    const QStringList files = QDir(plugins).entryList({"*.so"}, QDir::Files);
    if (files.isEmpty()) GTEST_SKIP() << "no print support plugin";
    PrinterSystem::loadAhead();
    EXPECT_EQ(PrinterSystem::waitForLoadAhead(), 0);
    PrinterSystem::setSystemPrintersForTest(std::nullopt);
    PrinterSystem::loadAhead();
    EXPECT_EQ(PrinterSystem::waitForLoadAhead(), files.size());
    for (const QString& f : files)
        EXPECT_NE(::dlopen((plugins + "/" + f).toUtf8().constData(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << f.toStdString();
    PrinterSystem::loadAhead();  // once per run
    EXPECT_EQ(PrinterSystem::waitForLoadAhead(), files.size());
    EXPECT_EQ(PrinterSystem::list().back(), "PDF");
}

// A listed system printer that cannot take the job (here one the spooler does not know):
// the document lands in a PDF file instead of being lost.
TEST_F(Printers, FailingSystemPrinterFallsBackToPdf) {
    PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{"Geisterdrucker"}, "Geisterdrucker");
    XbpPrinter p;
    ASSERT_TRUE(p.create());
    XbpPresSpace ps;
    ps.create(std::shared_ptr<XbpPrinter>(&p, [](XbpPrinter*) {}), QSizeF(2000, 2870), GRA_PU_LOMETRIC);
    ASSERT_TRUE(p.startDoc("Ersatz"));
    ps.stringAt({100, 2000}, "trotzdem gedruckt");
    p.endDoc();
    ASSERT_FALSE(p.outputFile().empty());
    EXPECT_NE(pdfText(p.outputFile()).find("trotzdem gedruckt"), std::string::npos);
}

// A small page printed on the PDF printer: pdftotext reads the texts back, umlauts included,
// on the pages they were drawn on; the file is named by date and time.
TEST_F(Printers, PdfPrintIsReadableAndNamedByTime) {
    registerGraFunctions();
    const Value printer = Functions::call("XbpPrinter", {});
    const Value prn = printer.obj()->send("new", {});
    prn.obj()->send("create", {});
    const Value paper = prn.obj()->send("paperSize", {});
    const Value ps = Functions::call("XbpPresSpace", {}).obj()->send("new", {});
    ps.obj()->send("create", {prn, Value::array({Value(paper.at(5).n() - paper.at(3).n()), Value(paper.at(6).n() - paper.at(4).n())}), Value(GRA_PU_LOMETRIC)});
    const Value font = Functions::call("XbpFont", {}).obj()->send("new", {ps});
    font.obj()->send("create", {Value("12.COURIER NEW")});
    Functions::call("GraSetFont", {ps, font});

    EXPECT_TRUE(prn.obj()->send("startDoc", {Value("Rechnung")}).l());
    Functions::call("GraStringAt", {ps, Value::array({Value(300), Value(2635)}), Value("Rechnung Nr. 4711")});
    Functions::call("GraStringAt", {ps, Value::array({Value(300), Value(2400)}), Value(zev::cp850("Müller & Söhne – Bestattungen"))});
    prn.obj()->send("newPage", {});
    Functions::call("GraStringAt", {ps, Value::array({Value(300), Value(2635)}), Value("Seite zwei")});
    EXPECT_TRUE(prn.obj()->send("endDoc", {}).l());

    const auto files = pdfs(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(druck-\d{8}-\d{6}\.pdf)")));
    EXPECT_EQ(prn.obj()->get("outputFile").str(), files[0].string());
    const std::string text = pdfText(files[0].string());
    const size_t ff = text.find('\f');
    ASSERT_NE(ff, std::string::npos);
    EXPECT_LT(text.find("Rechnung Nr. 4711"), ff);
    EXPECT_LT(text.find("Müller & Söhne"), ff);
    EXPECT_GT(text.find("Seite zwei"), ff);
}

// The print job holds two printer objects of the default printer: the drawing one gets the
// document, the measuring one only answers questions. Two documents at once get two files.
TEST_F(Printers, TwoPrinterObjectsOfTheDefaultPrinter) {
    XbpPrinter draw, measure;
    ASSERT_TRUE(draw.create());
    ASSERT_TRUE(measure.create());
    XbpPresSpace psDraw, psMeasure;
    psDraw.create(std::shared_ptr<XbpPrinter>(&draw, [](XbpPrinter*) {}), QSizeF(2000, 2870), GRA_PU_LOMETRIC);
    psMeasure.create(std::shared_ptr<XbpPrinter>(&measure, [](XbpPrinter*) {}), QSizeF(2000, 2870), GRA_PU_LOMETRIC);
    ASSERT_TRUE(draw.startDoc());
    psDraw.stringAt({100, 100}, "eins");
    EXPECT_GT(psMeasure.queryTextBox("eins")[4].x, 0);
    psMeasure.stringAt({100, 100}, "nie");  // the measuring printer has no document
    EXPECT_EQ(measure.paperSize(), draw.paperSize());
    ASSERT_TRUE(measure.startDoc());
    EXPECT_NE(measure.outputFile(), draw.outputFile());
    measure.endDoc();
    draw.endDoc();
    EXPECT_EQ(pdfs(dir).size(), 2u);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"eins"});
}

TEST_F(Printers, DocumentEventsAreRecorded) {
    PrinterSystem::setRecordingDefault(true);
    XbpPrinter p;
    ASSERT_TRUE(p.create());
    EXPECT_EQ(p.printerName(), kRecordingPrinterName);
    EXPECT_FALSE(p.newPage());  // no document yet
    p.startDoc("Blatt");
    p.newPage();
    p.newPage();
    p.endDoc();
    p.destroy();
    std::vector<std::pair<int, int>> events;
    for (const auto& r : rec.items) events.push_back({r.kind, r.page});
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{RecordedItem::StartDoc, 1},
                                                       {RecordedItem::NewPage, 2},
                                                       {RecordedItem::NewPage, 3},
                                                       {RecordedItem::EndDoc, 3}}));
    EXPECT_TRUE(pdfs(dir).empty());
}

TEST_F(Printers, DestroyEndsAnOpenDocument) {
    {
        XbpPrinter p;
        p.create();
        p.startDoc();
        p.destroy();
        EXPECT_FALSE(p.inDocument());
    }
    const auto files = pdfs(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(files[0]), 0u);
}

}  // namespace zev::gra::test

namespace zev::gra::test {

// A printer space made as the print job makes it (the paper-size query as page size, unit
// 12) and released again: configure without device, then the device destroyed.
TEST_F(Printers, PrinterSpaceMadeAndReleasedThroughObjects) {
    registerGraFunctions();
    const Value prn = Functions::call("XbpPrinter", {}).obj()->send("new", {});
    prn.obj()->send("create", {});
    const Value ps = Functions::call("XbpPresSpace", {}).obj()->send("new", {});
    ps.obj()->send("create", {prn, prn.obj()->send("paperSize", {}), Value(GRA_PU_LOMETRIC)});
    EXPECT_EQ(ps.obj()->send("device", {}).obj(), prn.obj());
    auto space = presSpaceOf(ps);
    EXPECT_EQ(space->pageSize(), QSizeF(2100, 2970));
    EXPECT_EQ(space->unit(), GRA_PU_LOMETRIC);
    const Value dev = ps.obj()->send("device", {});
    ps.obj()->send("configure", {});
    EXPECT_TRUE(ps.obj()->send("device", {}).isNil());
    dev.obj()->send("destroy", {});
    EXPECT_FALSE(std::static_pointer_cast<XbpPrinter>(dev.obj())->isCreated());
    EXPECT_TRUE(prn.obj()->send("list", {}).size() >= 1);
}

}  // namespace zev::gra::test
