#include "cases/search_input.h"

#include "platform/base/cp850.h"

namespace zev::cases {

using namespace zev::literals;

SearchInput readSearchInput(const std::string& input) {
    SearchInput s;
    if (input.empty()) return s;
    const char c = input[0];
    if (c >= '1' && c <= '9') {
        s.kind = SearchKind::OrderNumber;
        s.text = input.size() < 6 ? std::string(6 - input.size(), ' ') + input : input;
        return s;
    }
    s.kind = SearchKind::List;
    s.keyLetter = upper850(c);
    switch (s.keyLetter) {
        case 'V': s.order = 2; break;
        case 'A': s.order = 3; break;
        case 'S': s.order = 4; break;
        default: s.order = 1; break;
    }
    s.text = input.size() > 2 ? upper(input.substr(2, 25)) : std::string();
    return s;
}

std::vector<ListColumn> caseListColumns(char keyLetter) {
    std::vector<ListColumn> head = {{"AUFTRNR", 4, "Auftrag"}, {"GESTORBEN", 6, "Datum"}};
    auto with = [&head](std::vector<ListColumn> rest) {
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    };
    switch (keyLetter) {
        case 'V':
        case 'S':
            return with({{"NAME", 12, "Name (Verstorbener)"}, {"VORNAME", 10, "Vorname"},
                         {"STRASSE", 12, "Straße"_cp}, {"PLZ_ORT", 12, "Ort"}});
        case 'A':
            return with({{"ANSP_NAME", 12, "Name (Auftraggeber)"}, {"ANSP_VNAME", 10, "Vorname"},
                         {"ANSP_STR", 12, "Straße"_cp}, {"ANSP_ORT", 12, "Ort"}});
        default:
            return {};
    }
}

std::string caseListTitle(const std::string& input) { return "Vuvaderungsfall suchen zu  >" + input + "<"; }

std::string searchPromptTitle() { return "Auftrags-Nr. (oder ´v ´+Verstorbener/´a ´+Auftraggeber):"_cp; }

std::string searchAgainTitle() { return "Andere Auftrag-Nr. :"; }

}  // namespace zev::cases
