// The executable: makes the Qt application, installs the global error handler, starts the
// table engine and runs MAIN. An "end the program at once" and an error that nobody handled
// both end here, after every open table is committed and closed.
#include <QApplication>

#include <cstdlib>

#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/error.h"
#include "register_all.h"
#include "start/error_handler.h"
#include "start/start_functions.h"
#include "start/startup.h"

namespace {

// An end through exit() from inside a library still commits and closes the tables: Qt ends
// the process so when the connection to the display breaks.
void closeTablesAtExit() {
    try {
        zev::start::closeAllTables();
    } catch (...) {
    }
}

int runProgram() {
    try {
        zev::start::startTableEngine();
        std::atexit(closeTablesAtExit);
        zev::AppSys();
        zev::MAIN();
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
    QApplication app(argc, argv);
    zev::macro::setAppName(argc > 0 ? argv[0] : "zev_rodod");
    zev::registerEverything();
    zev::setErrorHandler(zev::start::programErrorHandler);
    int code = runProgram();
    try {
        zev::start::closeAllTables();
    } catch (const zev::RtError& e) {
        zev::start::writeErrorLog(e.info());
        code = code ? code : 1;
    }
    return code;
}
