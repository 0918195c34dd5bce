#include "sheets/kurzlang.h"

#include <string_view>

#include "platform/base/cp850.h"

namespace zev::sheets {

std::string Kurzlang(const std::string& cFeld) {
    // Compared case-sensitively at the start, first match wins.
    struct Form {
        std::string_view start;
        std::string_view longForm;
    };
    static const Form forms[] = {
        {"le", "ledig"},       {"vh", "verheiratet"}, {"vw", "verwitwet"},
        {"Ww", "verwitwet"},   {"ge", "geschieden"},  {"ev", "evangelisch"},
        {"r.k", cp850lit<"römisch katholisch">()},
    };
    for (const Form& f : forms)
        if (cFeld.starts_with(f.start)) return std::string(f.longForm);
    return cFeld;
}

}  // namespace zev::sheets
