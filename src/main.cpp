// The executable: makes the Qt application, installs the global error handler, starts the
// table engine and runs MAIN. An "end the program at once" and an error that nobody handled
// both end here, after every open table is committed and closed.
#include <QApplication>

#include <clocale>
#include <cstdlib>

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

// An end through exit() from inside a library still commits and closes the tables: Qt ends
// the process so when the connection to the display breaks.
void closeTablesAtExit() {
    try {
        zev::start::closeAllTables();
    } catch (...) {
    }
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
    std::setlocale(LC_ALL, "");  // as the Qt application sets it, before the tables are read
    std::atexit(closeTablesAtExit);
    zev::start::TableThread tables([] {
        zev::start::startTableEngine();
        zev::AppSys();
        zev::start::makeTablesReady();
    });
    QApplication app(argc, argv);
    int code = runProgram(tables);
    try {
        zev::start::closeAllTables();
    } catch (const zev::RtError& e) {
        zev::start::writeErrorLog(e.info());
        code = code ? code : 1;
    }
    return code;
}
