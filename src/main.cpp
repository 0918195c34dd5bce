// The executable: makes the Qt application, installs the global error handler, starts the
// table engine and runs MAIN. An "end the program at once" and an error that nobody handled
// both end here, after every open table is committed and closed.
#include <QApplication>

#include "editctl/editctl.h"
#include "masks/masks.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/xbp/events.h"
#include "start/error_handler.h"
#include "start/start_functions.h"
#include "start/startup.h"
#ifdef ZEV_HAS_CASES
#include "cases/cases.h"
#endif

namespace {

void registerEverything() {
    zev::macro::registerStandardFunctions();
    zev::rdd::installTableEngine();
    zev::dev::registerDevFunctions();
    zev::xbp::ensureApp();  // the event filter and the window classes
    zev::gra::registerGraFunctions();
    zev::editctl::registerEditControls();
    zev::masks::registerMasks();
    zev::start::registerFunctions();
#ifdef ZEV_HAS_CASES
    zev::cases::registerFunctions();  // also installs the case window that MAIN ends with
#endif
}

int runProgram() {
    try {
        zev::start::startTableEngine();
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
    registerEverything();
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
