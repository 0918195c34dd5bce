// Evaluation of a sheet row's value inside the work area its `bereich` names: `bereich` is
// itself an expression (as a rule the area's number as digits), or the alias of an open area.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::sheets {

// Evaluates `expr` (a field name or an expression over fields) with the area that `bereich`
// gives selected, then selects the previous area again. An empty `bereich` evaluates in the
// current area; one that names no area is a run-time error of the evaluation.
Value evalInArea(const std::string& bereich, const std::string& expr);

}  // namespace zev::sheets
