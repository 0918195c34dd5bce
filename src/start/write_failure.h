// A write that failed while the clerk's entries stood in a work copy (an invoice, a batch,
// the insurance entries of an order): the clerk is told what failed in words of the screen,
// not of the files behind it.
#pragma once

#include <string>

#include "platform/rt/error.h"
#include "platform/rt/value.h"

namespace zev::start {

extern const char* const kWriteFailureTitle;  // "Schreibfehler"

// The message of a failed write (EG_WRITE, EG_CREATE) of `what` ("Rechnung zu Auftrag 1042")
// whose entries stand in the work copy `workCopy` (a file name, with or without directory
// and extension): it names `what`, and the table when the file written was not the work
// copy; it says whether the disk is full (make room) or the disk or the network failed.
std::string writeFailureText(const ErrorInfo& e, const std::string& what, const std::string& workCopy);

// True for a failed write, after the clerk was told (owner `owner`) and the error's details
// were logged, under `what` and naming `table` (the table the work copy stands for, e.g.
// "auftr.dbf") where the file written was the work copy; the screen goes on with what it
// holds. False for any other error, which the caller passes on.
bool toldWriteFailure(const RtError& e, const std::string& what, const std::string& workCopy, const std::string& table,
                      const Value& owner);

}  // namespace zev::start
