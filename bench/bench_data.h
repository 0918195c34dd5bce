// The large-installation set-up shared by the benchmarks of the program's screens: a fresh
// working directory made from install/default, tables read and enlarged record by record,
// the case the program starts on, and the push buttons a scripted user presses.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rdd/workspace.h"
#include "platform/rt/value.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbppart.h"

namespace zev::bench {

using Record = std::vector<Value>;

// Removes `dir` and makes it again from install/default.
void makeDataDir(const std::string& dir);
// The same, then makes it the current directory; false when that fails.
bool makeWorkDir(const std::string& dir);
// Opens `table` exclusively in area 1 under its own name as alias.
rdd::WorkArea& openAlone(const std::string& table);
// The fields of the current record in field order.
Record readRecord(rdd::WorkArea& a);
// All records of a table grouped by order number (field AUFTRNR).
std::map<double, std::vector<Record>> byOrder(rdd::WorkArea& a);
// The most invoice lines an order can have: the invoice editor refuses to save more.
constexpr long kMostLinesAnOrder = 99;
// A large installation: the sample cases 1001.. copied under the numbers 10001.. (names made
// distinct) until `cases` copies exist, and the invoice lines and insurance entries spread
// evenly over the copies until the tables hold `lines` and `entries` records in all; each
// copy's lines and entries are its sample's, taken in turn, the lines numbered 1, 2, ... per
// order. An order gets no more lines than an invoice can hold: with few cases the lines are
// fewer, and `lines` is set to what the table holds. Answers the records written.
struct LargeSet {
    int cases = 50000;
    long lines = 1000000;
    long entries = 100000;
};
long enlargeToLargeSet(LargeSet& set);
// The case the program starts on (PUBAUF of the settings record).
void setLastCase(double nr);
// Network mode (the tables shared, as several workstations have them) or local mode
// (LOC_OR_NET of the settings record).
void setNetworkMode(bool network);
// The push button with this caption (without its "~") anywhere below `in`, else null.
xbp::XbpPtr findButton(const xbp::XbpPtr& in, const std::string& caption);
// The scripted user clicks the button with this caption in the topmost modal window.
void press(xbp::ScriptedUser& s, const std::string& caption);
// Runs the program under the script until it quits (or the script runs out, which is told),
// then closes every table.
void runProgram(xbp::ScriptedUser& s);

}  // namespace zev::bench
