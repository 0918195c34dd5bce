// Saves that change several records are all or nothing: they run under the table engine's
// rollback journal, named for the clerk by kind and order ("Rechnung zu Auftrag 1042").
// A failed write rolls the save back at once; a crash leaves the journal, which the next
// start rolls back before its maintenance and names to the clerk.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/rdd/journal.h"
#include "platform/rdd/undone_saves.h"
#include "platform/rdd/work_area.h"
#include "platform/rt/value.h"

namespace zev::start {

// Runs `save` inside one transaction described by `what` and commits it. Answers true when
// the save is stored whole. When a write fails (disk full, I/O error) or the save ends with a
// run-time error, nothing of it stays: the clerk is told so (owner `owner`) and it answers
// false. A lock wait inside the save ends after a while (start::lockInSave): the save is
// undone likewise and the clerk told what it waited for. Ending the program inside the save
// (QuitProgram) undoes it and passes on.
bool saveAllOrNothing(const std::string& what, const std::function<void()>& save, const Value& owner = {});

// Replaces the records of the table in work area `a` (exclusive, selected) by `rows`, each
// the field values in field order, without emptying the table first: record i takes row i
// (recalled when it was marked deleted), rows beyond the table are appended, records beyond
// the rows are marked deleted. Unlike a zap every step goes through the journal of a running
// transaction, so a table rewritten this way is never found half written.
void rewriteRecords(rdd::WorkArea& a, const std::vector<std::vector<Value>>& rows);

// "Rechnung zu Auftrag 1042": the words and the order number without leading blanks.
std::string saveOfOrder(const std::string& words, double order);

// The message of a save that could not be stored, one line after another; `reason` is the
// engine's error text.
std::string saveFailedText(const std::string& what, const std::string& reason);
// The text when the save could neither be made nor undone (the engine's undecided save).
std::string saveUndecidedText(const std::string& what, const std::string& reason);
// The message of a save undone because a lock it waited for was held elsewhere too long;
// `waitedFor` names the record ("Auftrag 1041").
std::string saveWaitedText(const std::string& what, const std::string& waitedFor);
extern const char* const kSaveFailedTitle;

// The saves a crash interrupted in the working directory (the current directory) rolled
// back; answers their descriptions, oldest first.
// A journal that fails its checks is not applied: it is kept aside and listed in `damaged`.
std::vector<std::string> rollBackInterruptedSaves(std::vector<rdd::DamagedJournal>* damaged = nullptr);
// At start, before anything reads the tables: the above, and the clerk is told which saves
// were undone (by this start, or by another workstation after this one had died: the records
// of rdd::takeUndoneSaves), so that they can be done again, and which journals were damaged;
// the saves undone are noted in the error log too. Answers the saves undone.
std::vector<std::string> undoInterruptedSaves();
// The message naming the saves undone ("" when none).
std::string undoneSavesText(const std::vector<std::string>& saves);
// The message naming saves of this workstation that another one undid ("" when none).
std::string undoneElsewhereText(const std::vector<rdd::UndoneSave>& saves);
// The message naming the damaged journals kept aside: their saves' tables may be mixed.
std::string damagedJournalsText(const std::vector<rdd::DamagedJournal>& damaged);
extern const char* const kUndoneSavesTitle;

}  // namespace zev::start
