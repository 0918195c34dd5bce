// Small helpers for the Value lists and objects the mask classes keep.
#pragma once

#include <string>
#include <string_view>

#include "platform/rt/object.h"
#include "platform/rt/value.h"

namespace zev::masks {

// A new empty array value.
inline Value emptyArray() { return Value::array(); }
// Appends to an array value (shared: every holder sees the element).
void push(const Value& array, const Value& v);
// Is this object an element of the array (by identity)?
bool containsObject(const Value& array, const ObjectPtr& o);
size_t count(const Value& array);
// Sends a message to an object value; NIL for anything that is no object.
Value sendTo(const Value& target, std::string_view method, Args args = {});
// The logical of a member or message answer (false for anything else).
bool truthy(const Value& v);
// Trailing blanks removed.
std::string rtrim(std::string s);
// A number argument as int, `dflt` when it is no number.
int intArg(const Value& v, int dflt = 0);
double numArg(const Value& v, double dflt = 0);
std::string textArg(const Value& v);

}  // namespace zev::masks
