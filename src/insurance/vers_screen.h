// The window of the insurance entries of one order: the form of rows 1-299 of "s_vv" bound
// to the work copy in area 12, the sum display, and the keys for the lookup, printing, help,
// saving and leaving.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::insurance {

// The limit of the paid sum; a sum above it blocks every way out that saves.
constexpr double kSumLimit = 9999999.99;

// The limit message, owned by the insurance window.
void showLimitMessage(const Value& oVEDA);

// Runs the window for order cAuf; the work copy stands on its first row. Answers lFlucht:
// false = save, true = leave without saving.
bool runVersScreen(const std::string& cAuf, const Value& oDlg1, double nV);

}  // namespace zev::insurance
