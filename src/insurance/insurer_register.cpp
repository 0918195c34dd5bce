#include "insurance/insurer_register.h"

#include "platform/base/cp850.h"

namespace zev {

using namespace zev::literals;

namespace insurance {

// The insurer register is the article register with these values and three differences: it
// sets no index order, its name search takes the quick-search text alone (a blank when it is
// empty), and its search window keeps the register window's drawing area as oCB.
const registers::RegisterMember& insurers() {
    static const registers::RegisterMember m = [] {
        registers::RegisterMember r;
        r.maskClass = "AdressFF";
        r.area = 5;
        r.maskTable = "s_vers";
        r.title = "Eingabe/Änderung von Versicherungs-Adressen"_cp;
        r.drawingArea = "oAEDA";
        r.quickSearch = {{"Suche Name:", 5, 70, 80, 80, 10, Value(std::string(10, ' '))},
                         {"Suche Kennz.:", 160, 80, 240, 70, 5, Value(std::string(5, ' '))}};
        r.keyField = "verskz";
        r.uniqueWidth = 5;
        r.setOrder1 = false;
        r.helpText = "f1_AE.dbf";
        r.search.title = "Versicherungsadresse suchen";
        r.search.textName = "NAME1";
        r.search.textField = "name1";
        r.search.seekName = "VERSKZ";
        r.search.textFallsBackToForm = false;
        r.search.seekFallsBackToForm = true;
        r.search.redeclareCB = false;
        return r;
    }();
    return m;
}

}  // namespace insurance

bool AdressEingabe(const Value& oDlg1) { return registers::runRegisterScreen(insurance::insurers(), oDlg1); }
bool AdressNeu(const Value& oDlg1) { return registers::registerNew(insurance::insurers(), oDlg1); }
bool AdressEntf(const Value& oDlg1) { return registers::registerDelete(insurance::insurers(), oDlg1); }
bool AdressSuch(const Value& oDlg1, const std::string& cSuchFeld) {
    return registers::registerSearch(insurance::insurers(), oDlg1, cSuchFeld);
}

}  // namespace zev
