// The executable: makes the Qt application, installs the global error handler, starts the
// table engine and runs MAIN. An "end the program at once" and an error that nobody handled
// both end here, after every open table is committed and closed.
#include <QApplication>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "register_all.h"
#include "start/error_handler.h"
#include "start/start_functions.h"
#include "start/startup.h"
#include "start/table_thread.h"

namespace {

// Qt ends the process (a fatal message, then abort) when it cannot open its platform, as
// without a display. While the application is made, such an end says so and leaves with
// exit code 1 instead; no table has been touched by then.
QtMessageHandler qtMessages = nullptr;
std::atomic<bool> makingApplication{false};

void startMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && makingApplication) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "Das Programm kann kein Fenster öffnen: Der Bildschirm \"%s\" ist nicht erreichbar. "
                     "Das Programm wird beendet, an den Daten wurde nichts verändert.\n",
                     display ? display : "");
        std::_Exit(1);
    }
    qtMessages(type, context, message);
}

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    qtMessages = qInstallMessageHandler(startMessages);
    makingApplication = true;
    auto app = std::make_unique<QApplication>(argc, argv);
    makingApplication = false;
    qInstallMessageHandler(qtMessages);
    return app;
}

// The tables are made ready on the table thread while the window thread connects to the
// display; the case window follows once both are done.
int runProgram(zev::start::TableThread& tables) {
    try {
        tables.finish();
        zev::registerEverything();
        // The engine's table functions last, over any of the same name, as when the engine
        // was started after everything had registered.
        zev::rdd::installTableEngine();
        zev::bestp(zev::start::kMainTitle);
    } catch (const zev::QuitProgram& quit) {
        return quit.code();
    } catch (const zev::RtError& e) {
        zev::start::reportFatalError(e.info());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    zev::macro::setAppName(argc > 0 ? argv[0] : "zev_rodod");
    zev::setErrorHandler(zev::start::programErrorHandler);
    // The locale is set before any thread starts (the Qt application sets it again, the same),
    // and the tables are made ready only once the application has opened the display: a
    // start that cannot show a window ends before it has touched a table. At exit, however
    // it comes, the workspace closes its tables (rdd::workspace()).
    std::setlocale(LC_ALL, "");
    std::unique_ptr<QApplication> app = makeApplication(argc, argv);
    zev::start::TableThread tables([] {
        zev::start::startTableEngine();
        zev::AppSys();
        zev::start::makeTablesReady();
    });
    int code = runProgram(tables);
    try {
        zev::start::closeAllTables();
    } catch (const zev::RtError& e) {
        zev::start::writeErrorLog(e.info());
        code = code ? code : 1;
    }
    return code;
}
