// Reaching the case mask's bound controls from a helper: every bound control bears the
// position of its field in work area 1 as its name, so it is found by that name among the
// descendants of the window the helper was given.
#pragma once

#include <string>

#include "platform/xbp/xbppart.h"

namespace zev::cases {

// The control of field `field` of work area 1 inside oDlg1 (nullptr when the mask has none).
xbp::XbpPtr caseControl(const Value& oDlg1, const std::string& field);
// Shows a value in the field's control, when there is one.
void showInControl(const Value& oDlg1, const std::string& field, const Value& v);

// Field access on work area 1 by name; a field the table lacks reads NIL and is not written.
Value caseField(const std::string& field);
void putCaseField(const std::string& field, const Value& v);

}  // namespace zev::cases
