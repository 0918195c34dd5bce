#include "platform/base/settings.h"

#include <algorithm>
#include <cctype>

#include "platform/base/cp850.h"

namespace zev {

namespace {

bool isYear(char c) { return c == 'y' || c == 'Y'; }

// The format with every run of year letters made two or four long.
std::string withYearWidth(const std::string& fmt, bool fourDigits) {
    std::string out;
    for (std::size_t i = 0; i < fmt.size();) {
        if (!isYear(fmt[i])) {
            out += fmt[i++];
            continue;
        }
        const char letter = fmt[i];
        while (i < fmt.size() && isYear(fmt[i])) ++i;
        out.append(fourDigits ? 4 : 2, letter);
    }
    return out;
}

}  // namespace

RtSettings& settings() {
    static RtSettings s;
    return s;
}

void resetSettings() { settings() = RtSettings{}; }

void setDateFormat(std::string fmt) {
    auto& s = settings();
    s.century = std::count_if(fmt.begin(), fmt.end(), isYear) >= 4;
    s.dateFormat = std::move(fmt);
}

void setCentury(bool on) {
    auto& s = settings();
    s.century = on;
    s.dateFormat = withYearWidth(s.dateFormat, on);
}

bool setDateFormatByName(std::string_view name) {
    struct Named {
        const char* name;
        const char* format;
    };
    static constexpr Named kFormats[] = {
        {"AMERICAN", "mm/dd/yy"}, {"ANSI", "yy.mm.dd"},    {"BRITISH", "dd/mm/yy"},
        {"FRENCH", "dd/mm/yy"},   {"GERMAN", "dd.mm.yy"},  {"ITALIAN", "dd-mm-yy"},
        {"JAPAN", "yy/mm/dd"},    {"USA", "mm-dd-yy"},
    };
    const std::string wanted = upper(name);
    for (const auto& f : kFormats) {
        if (wanted != f.name) continue;
        settings().dateFormat = withYearWidth(f.format, settings().century);
        return true;
    }
    return false;
}

}  // namespace zev
