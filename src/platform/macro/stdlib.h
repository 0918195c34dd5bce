// Parts of the standard function library that C++ code uses directly.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/program_files.h"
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

// Set(nSetting[, xValue[, lAdditive]]) with the classic setting numbers. Each module
// answers for the settings it owns (the run-time settings here, the devices in the device
// layer), so no setting is kept twice.
enum SetNumber : int {
    SET_EXACT = 1, SET_FIXED = 2, SET_DECIMALS = 3, SET_DATEFORMAT = 4, SET_EPOCH = 5,
    SET_EXCLUSIVE = 8, SET_SOFTSEEK = 9, SET_DELETED = 11, SET_CONSOLE = 17, SET_ALTERNATE = 18,
    SET_ALTFILE = 19, SET_DEVICE = 20, SET_PRINTER = 23, SET_PRINTFILE = 24, SET_BELL = 26,
    SET_CONFIRM = 27, SET_INSERT = 29,
};
// A setting's handler answers the value before the call; `newValue` NIL only asks, any
// other value is installed (a value of the wrong type changes nothing). `additive` is
// Set()'s third argument (for the output files).
using SettingHandler = std::function<Value(const Value& newValue, bool additive)>;
// Makes `number` answered by `handler` (a later registration replaces an earlier one).
void registerSetting(int number, SettingHandler handler);
// Set() from C++; NIL for a number nobody answers.
Value setSetting(int number, const Value& newValue = {}, bool additive = false);
// A switch as Set() and the SET functions take it: a logical, or a text "ON"/"OFF" (any
// case); anything else keeps `current`.
bool switchValue(const Value& v, bool current);

// The text the classic "?" command shows for a value: numbers as Str(), dates as DToC(),
// logicals .T./.F., NIL as NIL, arrays as {...}, blocks as {||...}, objects by class name.
std::string displayText(const Value& v);

// File names of MemoRead, MemoWrit, File and FErase: the base name (any directory part is
// dropped) in the working directory, found without regard to case when the exact name is
// missing. Empty for a name that cannot be a file there ("", ".", "..").
std::string workingFileName(std::string_view name);

// FErase(cFile): erases the working file the name means; 0 when it is erased, -1 when there
// is no such file, it cannot be erased, some process holds it open, or the file rule refuses
// it (fileAllowed: the refusal is reported). `erase`, when given, erases the file in place of
// a plain unlink (true when erased): the table engine's, which erases only under the file's
// own lock a file nobody holds.
int eraseWorkingFile(std::string_view name, const std::function<bool(const std::string&)>& erase = {});

// Asks the file rule (fileRefusal, platform/base/program_files.h) before the routine
// `operation` of a stored program makes, writes or erases `path`. A refusal goes to the global
// error handler with its reason; when the handler lets the program go on, the answer is false
// and the routine does nothing.
bool fileAllowed(const std::string& path, FileUse use, const std::string& operation);

// A DOS wildcard ("*", "?") matched against a file name without regard to case; a pattern
// ending in ".*" also matches names without an extension ("Se8*.*" matches "se8X1").
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace zev::macro
