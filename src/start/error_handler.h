// The program's global error handler: shows an error that nobody handled where it arose
// and asks whether to end the program. Ending writes the error log file into the working
// directory; the program then ends after committing and closing all tables.
#pragma once

#include <functional>
#include <string>

#include "platform/rt/error.h"

namespace zev::start {

// The error log file in the working directory.
extern const char* const kErrorLogFile;

// The log entry of an error (cp850 lines).
std::string errorLogEntry(const ErrorInfo& e);
// Appends the entry to the log file; false when it cannot be written.
bool writeErrorLog(const ErrorInfo& e, const std::string& file = kErrorLogFile);
// A message's text (its lines parted by " ; ") as one line of a log entry.
std::string logLine(std::string messageText);
// A notice the program showed or stores (not an error): its text logged as one line, with the
// operation, the file it names and the system's error code; false when it cannot be written.
bool logNotice(const std::string& operation, const std::string& messageText, const std::string& fileName = {},
               int osCode = 0);
// The same as the lines of a box, each without the blank before it (the classic parting
// keeps it).
std::string boxLines(std::string messageText);

// The error as the lines of a message box: what failed (and in which file), then the
// expression on a line of its own. A file this account may not open or write is said in plain
// words instead: the file, the right missing, the account, and what to do about it (a title
// of its own).
std::string errorLines(const ErrorInfo& e);
const char* errorTitle(const ErrorInfo& e);

// Shows the error; Yes to "Programm beenden?" writes the log and throws QuitProgram(1),
// No returns NIL as the default value of the failed operation. Inside a stored program run by
// runStoredProgram the question gives up that program instead (below).
Value programErrorHandler(const ErrorInfo& e);

// For an error that reached main: shows it, writes the log (the program ends afterwards).
void reportFatalError(const ErrorInfo& e);

// For an error that ended one stored program while the program goes on: writes the log and
// shows the error, saying that `what` was given up.
void reportStoppedProgram(const ErrorInfo& e, const std::string& what);

// Runs a stored program so that a run-time error it throws, of any kind, ends that program
// only: the program is given up and the error reported as by reportStoppedProgram(`what`).
// A wait the clerk gave up (waitGivenUp) passes on to the screen that waited. An error handed
// to the global error handler is asked there, as "<what> abbrechen?": Yes gives up that
// program only (the error logged), No goes on with the default value. False when the program
// was given up.
bool runStoredProgram(const std::function<void()>& program, const std::string& what);

}  // namespace zev::start
