#include "platform/rt/functions.h"
#include "sheets/char_register.h"
#include "sheets/sheet_driver.h"
#include "sheets/sheet_variables.h"
#include "sheets/sheets.h"

namespace zev::sheets {

namespace {

void registerDriver() {
    // BlattDRG joins the registry together with the print job, replacing the case window's
    // stand-in.
}

}  // namespace

void registerFunctions() {
    registerDriver();
    registerCharPrint();
}

}  // namespace zev::sheets
