#include "sheets/kinship.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"

namespace zev::sheets {

using namespace zev::literals;

namespace {

// One row of the kinship table: keyword in the relation word, salutation the deceased's
// `anrede` must begin with ("" = any), and the seven words.
struct KinRow {
    std::string_view keyword;
    std::string_view salutation;
    std::array<std::string_view, 7> words;
};

// Keywords and words as cp850 bytes.
const std::vector<KinRow>& kinTable() {
    static const std::vector<KinRow> rows = [] {
        const std::string_view sae = cp850lit<"SCHWÄGERIN">();
        const std::string_view swae = cp850lit<"Schwägerin">();
        const std::string_view gv = cp850lit<"Großvater">();
        const std::string_view gm = cp850lit<"Großmutter">();
        return std::vector<KinRow>{
            {"FRAU", "", {"Ehemann", "sein", "er", "", "Ihr", "es", "es"}},
            {"MANN", "", {"Ehefrau", "ihr", "es", "es", "seine", "r", ""}},
            {"MUTTER", "HERR", {"Sohn", "seine", "r", "", "ihr", "es", "es"}},
            {"MUTTER", "FRAU", {"Tochter", "ihre", "r", "", "ihre", "r", ""}},
            {"MUTTER", "KIND", {"Kind", "seine", "r", "", "ihr", "es", "es"}},
            {"VATER", "HERR", {"Sohn", "sein", "es", "s", "sein", "es", "es"}},
            {"VATER", "FRAU", {"Tochter", "ihr", "es", "s", "seine", "r", ""}},
            {"VATER", "KIND", {"Kind", "sein", "es", "s", "sein", "es", "es"}},
            {"TOCHTER", "HERR", {"Vater", "seine", "r", "", "ihr", "es", "s"}},
            {"TOCHTER", "FRAU", {"Mutter", "ihre", "r", "", "ihre", "r", ""}},
            {"SOHN", "HERR", {"Vater", "sein", "es", "es", "sein", "es", "s"}},
            {"SOHN", "FRAU", {"Mutter", "ihr", "es", "es", "seine", "r", ""}},
            {"SCHWESTER", "HERR", {"Bruder", "seine", "r", "", "ihr", "es", "s"}},
            {"SCHWESTER", "FRAU", {"Schwester", "ihre", "r", "", "ihre", "r", ""}},
            {"BRUDER", "HERR", {"Bruder", "sein", "es", "s", "sein", "es", "s"}},
            {"BRUDER", "FRAU", {"Schwester", "ihr", "es", "s", "seine", "r", ""}},
            {"ENKELIN", "HERR", {gv, "seine", "r", "", "ihr", "es", "s"}},
            {"ENKELIN", "FRAU", {gm, "ihre", "r", "", "ihre", "r", ""}},
            {"ENKEL", "HERR", {gv, "sein", "es", "s", "sein", "es", "s"}},
            {"ENKEL", "FRAU", {gm, "ihr", "es", "s", "sein", "er", ""}},
            {"NICHTE", "HERR", {"Onkel", "seine", "r", "", "ihr", "es", "s"}},
            {"NICHTE", "FRAU", {"Tante", "ihre", "r", "", "ihre", "r", ""}},
            {"NEFFE", "HERR", {"Onkel", "sein", "es", "n", "sein", "es", "s"}},
            {"NEFFE", "FRAU", {"Tante", "ihr", "es", "n", "sein", "er", ""}},
            {"TANTE", "HERR", {"Neffe", "seine", "r", "", "ihr", "es", "n"}},
            {"TANTE", "FRAU", {"Nichte", "ihre", "r", "", "ihre", "r", ""}},
            {"ONKEL", "HERR", {"Neffe", "sein", "es", "s", "sein", "es", "n"}},
            {"ONKEL", "FRAU", {"Nichte", "ihr", "es", "s", "seine", "r", ""}},
            {sae, "HERR", {"Schwager", "seine", "r", "", "ihr", "es", "s"}},
            {sae, "FRAU", {swae, "ihre", "r", "", "ihre", "r", ""}},
            {"SCHWAGER", "HERR", {"Schwager", "sein", "es", "s", "sein", "es", "s"}},
            {"SCHWAGER", "FRAU", {swae, "ihr", "es", "s", "seine", "r", ""}},
        };
    }();
    return rows;
}

constexpr std::array<std::string_view, 7> kNoRow = {"Verstorbenen", "", "", "", "", "", ""};

// The deceased's salutation, upper-cased: field `anrede` of the case in work area 1 ("" when
// the area holds no such field).
std::string salutation() {
    rdd::WorkArea& a = rdd::workspace().area(1);
    const int pos = a.fieldPos("anrede");
    if (pos == 0) return {};
    const Value v = a.fieldGet(pos);
    return v.isChar() ? upper(v.str()) : std::string();
}

void setWords(const std::array<std::string_view, 7>& words) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string name = "cDDD" + std::to_string(i);
        vars::declarePublic(name, Value());
        vars::assign(name, Value(std::string(words[i])));
    }
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::string Verwum(const std::string& cVerwandt) {
    const std::string word = upper(cVerwandt);
    const std::array<std::string_view, 7>* found = &kNoRow;
    for (const KinRow& row : kinTable()) {
        if (word.find(row.keyword) == std::string::npos) continue;
        // The salutation is read only for a row whose keyword occurs and that asks for one.
        if (!row.salutation.empty() && !salutation().starts_with(row.salutation)) continue;
        found = &row.words;
        break;
    }
    setWords(*found);
    return std::string((*found)[0]);
}

std::string DerDes(const std::string& cVerwandt, std::string& cVerwandt2, std::string& cIhr) {
    const std::string word = upper(cVerwandt);
    const std::string w = trimRight(cVerwandt);
    auto has = [&word](std::string_view k) { return word.find(k) != std::string::npos; };
    auto phrase = [&](std::string article, std::string_view ending, const char* ihr) {
        std::string result = std::move(article) + w + std::string(ending);
        cIhr = ihr;
        return result;
    };
    if (has("FRAU")) {
        std::string r = phrase("der ", "", "Ihres");
        cVerwandt2 = Verwum(cVerwandt) + "es";
        return r;
    }
    if (has("MANN")) {
        std::string r = phrase("des ", "es", "Ihrer");
        cVerwandt2 = Verwum(cVerwandt);
        return r;
    }
    if (has("MUTTER") && upper(Verwum(cVerwandt)).find("SOHN") != std::string::npos) {
        std::string r = phrase("der ", "", "Ihres");
        cVerwandt2 = Verwum(cVerwandt) + "es";
        return r;
    }
    // Keyword, article and ending of the remaining rows, tried in this order.
    struct Rule {
        std::string_view keyword;
        const char* article;
        std::string_view ending;
    };
    static const Rule rules[] = {
        {"VATER", "des ", "s"},   {"TOCHTER", "der ", ""}, {"SOHN", "des ", "es"},
        {"ENKELIN", "der ", ""},  {"ENKEL", "des ", "s"},  {"NICHTE", "der ", ""},
        {"NEFFE", "des ", "n"},   {"TANTE", "der ", ""},   {"ONKEL", "des ", "s"},
    };
    for (const Rule& r : rules) {
        if (!has(r.keyword)) continue;
        std::string result = phrase(r.article, r.ending, "Ihres");
        cVerwandt2 = Verwum(cVerwandt) + "es";
        return result;
    }
    cIhr = "Ihr.";
    cVerwandt2 = "Verstorbenen";
    return "von:";
}

}  // namespace zev::sheets
