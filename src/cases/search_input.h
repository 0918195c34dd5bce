// The input of the case-search prompt: an order number, nothing, or a search text behind a
// key letter (v deceased, a client, s street) that opens the list of cases.
#pragma once

#include <string>
#include <vector>

namespace zev::cases {

enum class SearchKind { OrderNumber, Empty, List };

struct SearchInput {
    SearchKind kind = SearchKind::Empty;
    int order = 1;          // index order of work area 1 to make active
    char keyLetter = 0;     // first character upper-cased (lists only)
    std::string text;       // order number padded to six, or the list's search text
};

// Classifies a trimmed input. Lists: the search text is the input from its third character
// on, at most 25 characters, upper-cased.
SearchInput readSearchInput(const std::string& input);

// Columns of the case list for a key letter (none for letters other than V, S and A).
struct ListColumn {
    std::string field;
    int width;
    std::string heading;
};
std::vector<ListColumn> caseListColumns(char keyLetter);

// "Vuvaderungsfall suchen zu  >" + input + "<"
std::string caseListTitle(const std::string& input);
std::string searchPromptTitle();
std::string searchAgainTitle();

}  // namespace zev::cases
