// Small helpers of the administration routines over a work area: field values by name that
// answer an empty value when the table lacks the field, and a guard that keeps a work area's
// notifications suspended for a scope.
#pragma once

#include <string>
#include <vector>

#include "platform/rdd/work_area.h"
#include "platform/rt/value.h"

namespace zev::admin {

// A numeric field's value; 0 when the field is missing or not numeric.
double fieldNumber(const rdd::WorkArea& a, const std::string& name);
// A character field's value; "" when the field is missing or not a text.
std::string fieldText(const rdd::WorkArea& a, const std::string& name);
// True for 0, a text of blanks, a blank date, false or NIL.
bool isEmptyValue(const Value& v);
// The table's name without directory and extension, "\" and "/" both taken as separators.
std::string baseName(const std::string& name);
// True when the table of the area has a field of that name.
bool hasField(const rdd::WorkArea& a, const std::string& name);

// Suspends the notifications of a work area until the end of the scope.
class SuspendNotifications {
public:
    explicit SuspendNotifications(rdd::WorkArea& a) : a_(a) { a_.notifier().suspend(); }
    ~SuspendNotifications() { a_.notifier().resume(); }
    SuspendNotifications(const SuspendNotifications&) = delete;
    SuspendNotifications& operator=(const SuspendNotifications&) = delete;

private:
    rdd::WorkArea& a_;
};

}  // namespace zev::admin
