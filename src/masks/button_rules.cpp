#include "masks/button_rules.h"

#include "platform/base/cp850.h"
#include "platform/rt/value.h"

namespace zev::masks {

ButtonAction buttonActionFor(const std::string& caption, const std::string& program) {
    if (upper(caption).starts_with("OK")) return ButtonAction::Ok;
    if (!Value(program).empty()) return ButtonAction::Program;
    return ButtonAction::None;
}

bool isCodeBlockForm(const std::string& program) { return !program.empty() && program[0] == '{'; }

}  // namespace zev::masks
