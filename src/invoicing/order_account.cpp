#include "invoicing/order_account.h"

#include "invoicing/common.h"
#include "platform/base/dates.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "start/table_routines.h"

namespace zev::invoicing {

namespace {

std::string n10(double v) { return strNum(v, 10, 2); }
std::string n8(double v) { return strNum(v, 8, 2); }
std::string dashes(size_t n) { return std::string(n, '-'); }
std::string date6(const Value& d) { return padR(dtoc(d.isDate() ? d.d() : 0), 6); }

struct InvoiceSums {
    double s[4] = {0, 0, 0, 0};
    double outside = 0;
    double total() const { return s[0] + s[1] + s[2] + s[3]; }
};

InvoiceSums invoiceSums(const std::string& cAuf, bool kavelx) {
    InvoiceSums out;
    rdd::WorkArea& lines = area(kLines);
    const double order = textValue(cAuf);
    const double gross = 1 + varNum("zschl_voll") / 100;
    seekOrderNumber(lines, Value(cAuf));
    for (; !lines.eof() && fieldNum(lines, "auftrnr") == order; lines.skip(1)) {
        const double amount = lineAmount(lines);
        const std::string rn = fieldText(lines, "rn");
        if (fieldText(lines, "kennz") == "2") out.outside += amount;
        if (!kavelx) {
            out.s[rn == "3" ? 3 : rn == "2" ? 2 : rn == "1" ? 1 : 0] += amount;
        } else if (rn == "3") {
            out.s[3] += amount * gross;
        } else if (rn == "2") {
            out.s[2] += amount;
        } else if (rn == "1" || rn == " " || rn == "0" || rn.empty()) {
            // "0" is the main invoice like blank everywhere else.
            out.s[1] += amount * gross;
        }
    }
    return out;
}

}  // namespace

std::string KontrRech(const std::string& cAuf) {
    AreaBack back{rdd::workspace().currentArea()};
    const size_t w = xbp::desktopSize().w <= 800 ? 56 : 66;
    const bool wide = w == 66;
    const bool kavelx = isVariant("KAVELX.EXE");
    const std::string wg = varText("w_g");
    selectArea(kLines);
    const InvoiceSums sums = invoiceSums(cAuf, kavelx);
    std::vector<std::string> rows;
    auto amountRow = [&](const std::string& label, double v) { rows.push_back(padR(label, w - 10) + n10(v)); };
    auto totalRow = [&](const std::string& label, double v) { rows.push_back(padR(label, w - 13) + wg + n10(v)); };
    if (!kavelx) {
        amountRow("unsere Rechnung ", sums.s[0]);
        for (int i = 1; i <= 3; ++i) amountRow("unsere Nachtrags-Rechnung " + std::to_string(i) + " ", sums.s[i]);
        rows.push_back(dashes(w));
        totalRow("Summe der Rechnungen               ", sums.total());
        rows.push_back("(Davon aus Fremdleistungen " + n8(sums.outside) + " " + wg + ")");
    } else {
        amountRow("unsere Eigenleistungs-Rechnung ", sums.s[1]);
        amountRow("unsere Fremdleistungs-Rechnung ", sums.s[2]);
        amountRow("unsere Nachtrags-Rechnung ", sums.s[3]);
        rows.push_back(dashes(w));
        totalRow("Summe der Rechnungen               ", sums.total());
    }
    rows.push_back(std::string(w, ' '));
    rows.push_back(padR("Versicherungen:", w));
    rows.push_back(padR(wide ? "Name                          Erf-Dat   Pol-" + wg + "  bez.am    bez-" + wg
                             : "Name                          Erf-Dat  bez.am    bez-" + wg,
                        w));
    rows.push_back(dashes(w));
    selectArea(kInsurance);
    rdd::WorkArea& vv = area(kInsurance);
    const double order = textValue(cAuf);
    double paid = 0;
    seekOrderNumber(vv, Value(cAuf));
    for (; !vv.eof() && fieldNum(vv, "auftrnr") == order; vv.skip(1)) {
        const double amount = fieldNum(vv, varText("b_b_g"));
        paid += amount;
        std::string row = padR(fieldText(vv, "name1"), 30) + " " + date6(field(vv, "erf_datum"));
        if (wide) row += n10(fieldNum(vv, varText("p_b_g")));
        row += "  " + date6(field(vv, "bez_am")) + " " + n10(amount);
        rows.push_back(padR(row, w));
    }
    if (vars::exists("nVSum")) vars::assign("nVSum", Value(paid));
    rows.push_back(dashes(w));
    amountRow("Summe der Versicherungen/Zahlungen   ", paid);
    rows.push_back(dashes(w));
    totalRow("Total-Saldo dieses Auftrages         ", sums.total() - paid);
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) text += (i ? "\r\n" : "") + rows[i];
    return text;
}

std::vector<std::string> printedRows(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (line.size() > 79) {
            size_t cut = line.rfind(' ', 79);
            if (cut == std::string::npos || cut == 0) {
                out.push_back(line.substr(0, 79));
                line = line.substr(79);
            } else {
                out.push_back(padR(line.substr(0, cut), 79));
                line = line.substr(cut + 1);
            }
        }
        out.push_back(padR(line, 79));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return out;
}

bool KontrDruck(const std::string& cString) {
    for (const char* f : {"Drucker_anW", "Sage", "NeueSeite", "Drucker_aus"})
        if (!Functions::exists(f)) {
            xbp::MsgBox("Diese Funktion ist noch nicht verfügbar."_cp);
            return true;
        }
    rdd::WorkArea& best = area(kCases);
    auto t = [&](const char* f) { return rtrim(fieldText(best, f)); };
    auto sage = [](int row, const std::string& text) { Functions::call("Sage", {Value(row), Value(8), Value(text)}); };
    Functions::call("Drucker_anW", {Value(2)});
    sage(2, "Kontrollübersicht für Auftrag "_cp + strNum(fieldNum(best, "auftrnr"), 6, 0));
    sage(4, "Verstorbener:    " + t("vorname") + " " + t("name"));
    const Value died = field(best, "gestorben");
    sage(5, "Sterbe-Datum:    " + dtoc(died.isDate() ? died.d() : 0));
    sage(6, "Ansprechpartner: " + t("ansp_vname") + " " + t("ansp_name") + ", " + t("ansp_bez"));
    sage(7, "Telefon:         " + t("ansp_telp"));
    const auto rows = printedRows(cString);
    for (size_t i = 0; i < rows.size(); ++i) sage(10 + static_cast<int>(i), rows[i]);
    Functions::call("NeueSeite", {});
    Functions::call("Drucker_aus", {});
    return true;
}

}  // namespace zev::invoicing
