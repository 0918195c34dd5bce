// Parts of the standard function library that C++ code uses directly.
#pragma once

#include <string>
#include <string_view>

#include "platform/rt/value.h"

namespace zev::macro {

// AppName(): the executable's file name, upper-cased, with ".EXE" appended when it has no
// extension ("kaldrex" -> "KALDREX.EXE"). By default taken from the program's argv[0];
// main and tests may set it.
void setAppName(std::string_view exeName);
std::string appName();

// NationMsg(n): the fixed national message texts (font compound names among them); "" for
// numbers without a text.
std::string nationMsg(int n);

// SetLocale(nItem[, cValue]): items 3, 4 and 5 are the decimal point, the thousands
// separator and the currency symbol of the settings; other items are kept as given.
std::string localeItem(int item);
void setLocaleItem(int item, std::string_view value);

// The text the classic "?" command shows for a value: numbers as Str(), dates as DToC(),
// logicals .T./.F., NIL as NIL, arrays as {...}, blocks as {||...}, objects by class name.
std::string displayText(const Value& v);

// File names of MemoRead, MemoWrit, File and FErase: the base name (any directory part is
// dropped) in the working directory, found without regard to case when the exact name is
// missing. Empty for a name that cannot be a file there ("", ".", "..").
std::string workingFileName(std::string_view name);

}  // namespace zev::macro
