#include "registers/articles.h"

#include "platform/base/cp850.h"

namespace zev {

using namespace zev::literals;

namespace registers {

const RegisterMember& articles() {
    static const RegisterMember m = [] {
        RegisterMember r;
        r.maskClass = "ArtikelFF";
        r.area = 6;
        r.maskTable = "s_art";
        r.title = "Eingabe/Änderung von Artikeln/Leistungen"_cp;
        r.drawingArea = "oALDA";
        r.quickSearch = {{"Bezeichn.:", 5, 50, 60, 80, 10, Value(std::string(10, ' '))},
                         {"Art-Nr:", 150, 50, 210, 80, 6, Value(std::string(6, ' '))}};
        r.keyField = "art_lei";
        r.uniqueWidth = 6;
        r.setOrder1 = true;
        r.helpText = "f1_AL.dbf";
        r.search.title = "Artikel suchen";
        r.search.textName = "BEZ";
        r.search.textField = "bez";
        r.search.seekName = "ART_LEI";
        return r;
    }();
    return m;
}

}  // namespace registers

bool ArtikelEingabe(const Value& oDlg1) { return registers::runRegisterScreen(registers::articles(), oDlg1); }
bool ArtikelNeu(const Value& oDlg1) { return registers::registerNew(registers::articles(), oDlg1); }
bool ArtikelEntf(const Value& oDlg1) { return registers::registerDelete(registers::articles(), oDlg1); }
bool ArtikelSuch(const Value& oDlg1, const std::string& cSuchFeld) {
    return registers::registerSearch(registers::articles(), oDlg1, cSuchFeld);
}

}  // namespace zev
