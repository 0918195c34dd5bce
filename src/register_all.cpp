#include "register_all.h"

#include "editctl/editctl.h"
#include "masks/masks.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpregister.h"
#include "start/start_functions.h"
#ifdef ZEV_HAS_SHEETS
#include "sheets/sheets.h"
#endif
#ifdef ZEV_HAS_PREVIEW
#include "preview/preview.h"
#endif
#ifdef ZEV_HAS_REGISTERS
#include "registers/registers.h"
#endif
#ifdef ZEV_HAS_INSURANCE
#include "insurance/insurance.h"
#endif
#ifdef ZEV_HAS_INVOICING
#include "invoicing/invoicing.h"
#endif
#ifdef ZEV_HAS_ADMIN
#include "admin/admin.h"
#endif
#ifdef ZEV_HAS_CASES
#include "cases/cases.h"
#endif

namespace zev {

void registerEverything() {
    macro::registerStandardFunctions();
    rdd::installTableEngine();
    dev::registerDevFunctions();
    xbp::ensureApp();  // the event filter and the window classes
    xbp::registerXbp();
    gra::registerGraFunctions();
    editctl::registerEditControls();
    masks::registerMasks();
    start::registerFunctions();
    // The libraries the case window calls register before it.
#ifdef ZEV_HAS_SHEETS
    sheets::registerFunctions();
#endif
#ifdef ZEV_HAS_PREVIEW
    preview::registerFunctions();
#endif
#ifdef ZEV_HAS_REGISTERS
    registers::registerFunctions();
#endif
#ifdef ZEV_HAS_INSURANCE
    insurance::registerFunctions();
#endif
#ifdef ZEV_HAS_INVOICING
    invoicing::registerFunctions();
#endif
#ifdef ZEV_HAS_ADMIN
    admin::registerFunctions();
#endif
#ifdef ZEV_HAS_CASES
    cases::registerFunctions();  // also installs the case window that MAIN ends with
#endif
}

}  // namespace zev
