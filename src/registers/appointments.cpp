#include "registers/appointments.h"

#include "platform/base/cp850.h"
#include "platform/rdd/workspace.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;

namespace registers {

namespace {
constexpr int kTerm = 9;
}

const RegisterMember& appointments() {
    static const RegisterMember m = [] {
        RegisterMember r;
        r.maskClass = "TerminFF";
        r.area = kTerm;
        r.maskTable = "s_term";
        r.title = "Eingabe/Änderung von Terminen"_cp;
        r.drawingArea = "oTEDA";
        // Neither field shows its variable at the start; "Text:" takes 20 characters from
        // its linked text although 10 is set before it is created.
        r.quickSearch = {{"Text:", 5, 50, 60, 80, 10, Value(std::string(20, ' ')), false},
                         {"Datum:", 150, 50, 210, 80, 10, Value::date(0), false}};
        r.keyField = "datum";
        r.helpText = "f1_AE.dbf";
        r.search.title = "Termine suchen";
        r.search.textName = "TX";
        r.search.textField = "tx";
        r.search.seekName = "DATUM";
        r.search.textFallsBackToForm = false;
        r.search.seekFallsBackToForm = false;
        r.search.seekDate = true;
        r.openTable = [] {
            DBaufmachen("Term", "xterm", "S");
            rdd::workspace().area(kTerm).goTop();
            return true;
        };
        r.closeTable = [] { rdd::workspace().area(kTerm).close(); };
        return r;
    }();
    return m;
}

}  // namespace registers

bool TerminEingabe(const Value& oDlg1) { return registers::runRegisterScreen(registers::appointments(), oDlg1); }
bool TerminNeu(const Value& oDlg1) { return registers::registerNew(registers::appointments(), oDlg1); }
bool TerminEntf(const Value& oDlg1) { return registers::registerDelete(registers::appointments(), oDlg1); }
bool TerminSuch(const Value& oDlg1, const std::string& cSuchFeld) {
    return registers::registerSearch(registers::appointments(), oDlg1, cSuchFeld);
}

}  // namespace zev
