// The text form of tables (install/default/FORMAT.md): one UTF-8 file per table, a line of
// field definitions NAME:TYPE:WIDTH:DECIMALS, then one tab-separated line per record.
// mkdata builds DBF/DBT (and NTX for "#index" lines) from such files, and plain text files
// from "#plain <file>" files; dump writes a table back in the same form, so a round trip
// keeps every value.
//
// Beyond FORMAT.md, values may hold "\r" (a carriage return) and "\xHH" (any byte), which dump
// uses for characters the other escapes cannot express.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

namespace zev::rdd {

// Bad input: the message (UTF-8) names file, line and field.
class TextTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the tables of every *.txt file in `folder` into `workdir`. Everything is read and
// checked first and built in a scratch folder; only complete files are moved into place, so
// bad input leaves `workdir` as it was.
void makeTablesFromText(const std::string& folder, const std::string& workdir);

// Writes the table (a name resolved like any table name) in the text form (UTF-8).
void dumpTable(const std::string& table, std::ostream& out);

}  // namespace zev::rdd
