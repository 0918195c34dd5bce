// Data links of the bound controls: a code block that returns the bound value when called
// without argument and stores its argument when called with one. A field link holds the
// work-area number and the field position, never a record: each call reads or writes the
// current record of that area at the time of the call.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::masks {

// Field y of work area nA, evaluated with nA selected; upperCase stores texts upper-cased.
Value fieldLink(int y, int nA, bool upperCase = false);
// Element `element` (1-based) of an array.
Value arrayLink(const Value& array, int element);

// FieldName(y) of work area nA ("" when there is none).
std::string fieldNameOf(int y, int nA);
// FieldPos(name) in work area nA (0 when it has no such field).
int fieldPosOf(const std::string& name, int nA);
// Type letter of field y in work area nA (0 when there is none).
char fieldTypeOf(int y, int nA);

}  // namespace zev::masks
