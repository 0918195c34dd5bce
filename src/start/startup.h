// Start-up: the platform start of the table engine, the global variables (DecPublic), the
// settings loader (EUROV), the start-up maintenance (INEUx) and MAIN, which brings the
// program from nothing to the case window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zev {

void AppSys();
void DecPublic();
void EUROV();
void INEUx();
// makeTablesReady(), then the case window.
void MAIN();

// The case window. MAIN ends by calling it with the window title; the case-window subsystem
// installs its own, until then a notice says that it is not there yet.
using CaseWindowFn = std::function<void(const std::string& cTitle)>;
void bestp(const std::string& cTitle);
// Installs the case window (an empty function restores the notice); returns the previous.
CaseWindowFn setBestp(CaseWindowFn fn);

namespace start {

extern const char* const kMainTitle;

// MAIN up to the case window: the saves a crash interrupted are undone, the settings read
// (DecPublic), the tables maintained (INEUx) and the main tables opened, work area 1 current.
// What it shows or asks goes through onWindowThread(), so it may run on a TableThread.
void makeTablesReady();
// "Das Fallfenster ist noch nicht verfügbar." (cp850)
std::string caseWindowMissingText();

// The table engine's start state: work area 1 current, exclusive opening on, date format
// "dd.mm.yyyy" with century (so appointment keys built at start and written later agree),
// the expression evaluator's functions and the table functions registered.
void startTableEngine();

// The start-up maintenance of a table writes a copy of it and new index files beside the
// old ones before it renames them; without room for them on the disk it is skipped with
// noRoomText(). The free bytes of a directory come from the file system; tests may put a
// probe of their own (an empty one restores the file system's answer).
using FreeSpaceProbe = std::function<unsigned long long(const std::string& dir)>;
void setFreeSpaceProbe(FreeSpaceProbe probe);
// "Zu wenig Platz auf dem Datenträger: ..." naming the table (cp850).
std::string noRoomText(const std::string& table);

// The exit procedure: commits and closes every open table.
void closeAllTables();

// The work copies of one pattern ("R_*.dbf") under the directory prefix, as prefix + file
// name: plain files only; the start erases those nobody holds.
std::vector<std::string> workCopiesMatching(const std::string& prefix, const std::string& pattern);

}  // namespace start
}  // namespace zev
