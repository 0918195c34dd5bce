// The rollback journal: a save that changes several records, in one table or several, with
// their index pages and memos, is all or nothing, also on a directory that several
// workstations share.
//
// While a Transaction is active, the writes and truncations of table, memo and index files
// are held in memory (every handle of this process reads them; other workstations read the
// files as they were). At commit the before-image of every byte range they overwrite or cut
// off, and the size of each file whose size they change, go into the journal, which is
// written and synced once (with its directory entry); then the changes are written and the
// changed files synced together (and their directory, when the save made or replaced files
// by renames); then the journal's head is blanked and synced (the commit mark: the save
// stands from here) and the journal removed. A commit that fails at its mark puts the head
// back and syncs it before its rollback writes anything. So a save costs about three sync
// waits however many records it changes. Very large held changes are written out early,
// after their journal, in the same way. A process killed in between leaves the journal; the
// workstation that meets it first rolls it back.
//
// Journal file ".zevjournal-<host>-<pid>-<n>.jnl" in the working directory (its format:
// journal_entries.h); a replaced file's old file is kept as "<journal>-<n>.bak" until the save
// ends (these names and those of the notes beside it: journal_names.h). While the journal
// exists its workstation holds an open-file-description lock on it
// (a rollback in progress holds the byte after it as well). Every new journal is announced
// in ".zevjournals" (the cue, journal_cue.cpp) before it gets its name: the other
// workstations read what was announced since their last look and look at those journals.
//
// Rules, each proved by the tests named after it (in tests/platform/rdd: test_journal.cpp, test
// suite Journal, unless another file is named):
//  1. No byte of a table, memo or index file is overwritten or cut off before its
//     before-image is durable in the journal; a killed or powered-off save is all old or all
//     new after the next start.  KilledAtEveryWriteOfASaveRollsBackToBeforeOrAfter,
//     APowerCutAtEveryWriteLeavesAllOldOrAllNew.
//  2. A file's size is recorded under the lock the save changed it under (the append, index
//     or memo lock, kept to the end of the save), with a table's header; a file the save
//     changes only in place has no size in the journal. So a rollback never removes what
//     another workstation stored, and a table's header agrees with its length after it.
//     ARollbackKeepsWhatAnotherWorkstationAppendedMeanwhile.
//  3. The locks a save releases on the files it changed are kept until its commit mark is
//     durable or its rollback is done.  LocksOfASaveAreKeptUntilItEnds.
//  4. A rollback can run any number of times with the same result, renames included (a
//     file's entries after a rename that is undone already are skipped).
//     FilesMadeOrReplacedByARenameAreUndoneWithTheSave, TornJournalAndRepeatedRollback.
//  5. A workstation rolls back a dead workstation's journal before it reads or writes what
//     it names: at its start and at every lock and open of a table, index or memo file, under
//     the locks a writer of those files takes (its share lock too).
//     AWorkstationDyingInASaveCostsTheOtherNothing, AnExclusiveOpenRollsBackALeftJournalFirst,
//     TheToolUndoesADeadSaveBeforeItReadsOrWrites,
//     EveryInterleavingOfADyingSaveItsRollbackAndAThirdWorkstationKeepsWhatWasConfirmed.
//  6. After every read of a shared table or memo file (a record gone to, skipped onto or
//     browsed, a memo) the journals are looked at again, and what a dead save wrote is read
//     again once it is rolled back.  ReadsNeverSeeTheSaveOfAWorkstationThatIsGone.
//  7. While another workstation rolls a journal back, the others wait for it, holding nothing
//     of their own meanwhile, and ask the clerk after a bound, naming the workstation that
//     rolls back (station_waits.h).  AStartWaitsForAnotherWorkstationsRollback,
//     AStalledRollbackIsWaitedForOnlyUpToTheBoundAndNamesTheWorkstation,
//     EveryInterleavingOfARollbackThatDiesAtEachOfItsPointsIsFinishedByAnother.
//  8. Several journals left are rolled back newest first, so bytes two dead saves changed in
//     turn end as they were before both.  test_journal_input.cpp:
//     JournalInput.SeveralLeftJournalsAreRolledBackNewestFirst.
//  9. Whoever undoes another workstation's save leaves it a record (undone_saves.h).
//     ASaveUndoneByAnotherWorkstationIsRecordedForTheInterruptedOne.
// 10. A save seen running is taken as running only while its workstation holds the journal's
//     lock and nobody holds the rollback mark beside it: once another workstation rolls it
//     back (its own died meanwhile), every lock and read waits for that rollback as for any.
//     JournalOfARunningWorkstationIsLeftAlone,
//     ASaveMetRunningAndThenRolledBackByAnotherIsWaitedForNotStoredBeside.
// 11. A lock or an open is refused only where another workstation holds what it asks for.
//     ACueThatKeepsChangingRefusesNoLockAndNoOpen.
// 12. A journal this account cannot open (another account's, no descriptor left) is never
//     taken for ended: every lock and open waits for it, told which file lacks which right,
//     until it can be read and rolled back (journal_scan.cpp, waitUntilReadable).
//     AJournalThatCannotBeReadIsNeverTakenForEnded.
// 13. A journal is seen under its name only locked and with its header: it is made and
//     written under a temporary name and given its name by a hard link, or where the file
//     system makes none by a rename that replaces nothing (file_naming.h); a rename's backup
//     is made only after its journal exists.  KilledAtEveryWriteOfASaveRollsBackToBeforeOrAfter,
//     FilesMadeOrReplacedByARenameAreUndoneWithTheSave (both ways),
//     ANewFileIsNamedWithoutReplacingAnother; tests/start/all_or_nothing_test.cpp:
//     AllOrNothing.WithoutHardLinksTheStartRunsAndAnInterruptedSaveIsUndone.
// 14. A rollback that fails leaves the save undecided: its journal open and locked, its locks
//     kept, every further write refused until a retry (at the next save or write) succeeds;
//     a restart finishes it.  AFailedRollbackLeavesTheSaveUndecided.
// 15. A change of a shared table outside a save that reaches several files or a file's size
//     is journaled on disk like a save, so a power cut leaves a table and its indexes
//     agreeing.  APowerCutAtEveryWriteLeavesAllOldOrAllNew.
// 16. No cache of a network client hides a new journal: the cue's content is read, never
//     its attributes, and under a byte-range lock, which makes an NFS client drop its cached
//     pages and attributes (an SMB client's lease is broken by another client's write); the
//     announcement is appended under the cue's append lock and is on the server before the
//     journal has its name, and so before any change it covers. A look reads only what was
//     announced since the last one, so it costs the same however many files the directory
//     holds; the whole directory is looked at at the start and where announcements may have
//     been missed (the cue started again or holds what is no announcement: then at most
//     every half second). A journal met there being made (its temporary file held) without
//     an announcement this process can read is watched through its file: once that save
//     ends, the whole directory is looked at before the next lock is granted, whenever the
//     last look was, so a dead save is never rolled back after this process stored beside it.
//     AJournalIsSeenThoughTheCuesAttributesComeFromACache,
//     AJournalMadeUnannouncedIsRolledBackBeforeTheNextLockOnceItsWorkstationIsGone.
// 17. The cue is read only as a regular file of the directory itself: no link is followed, a
//     pipe or device is neither waited for nor read, a file of another file system is not
//     taken, no more is read than a cue can hold. Anything else under its name is a damaged
//     cue (the whole directory is looked at), and no save stops at it: the next announcement
//     puts a fresh cue in its place, and where it cannot (a directory holding files) the
//     journal goes without one. So does a cue this workstation's account may not write
//     (another account's file): the program is told once (setCueTroubleHook).
//     test_journal_input.cpp: JournalInput.ACueThatIsNoFileOfTheDirectoryIsTakenAsDamaged,
//     JournalInput.ASaveGoesOnWhateverIsUnderTheCuesName,
//     JournalInput.ASaveGoesOnAtACueThisAccountMayNotWrite.
// 18. Whatever rests on a shared file's size (a table's record count, its last record, where
//     a record is appended, a memo's next block, an index's new page) is learnt only after a
//     lock of that same file, which makes a network client learn the file afresh (what it
//     learnt at the open, or at a lock of another file, may be old); so is the size a dead
//     save's journal is checked against before its rollback (its stat() may be older than
//     records another workstation appended since).  test_engine_sharing.cpp:
//     EngineTest.ATablesSizeIsLearntUnderALockOfThatTable (also under the share model);
//     ADeadSavesImagesOfRecordsAppendedSinceThisWorkstationsLastStatAreRolledBack.
// 19. A journal found in the directory is untrusted input, applied only when every entry
//     passes the checks of journal_checks.h: it never reaches outside the directory nor
//     through a link, never cuts a table, memo or index below its header (an index off its
//     pages, a memo file below the blocks its header counts as used), never writes into,
//     cuts or takes away a file that is no table, memo or index of the engine's by what it
//     holds (a help text under a table's name), and removes a file its save made by a rename
//     only when the file carries the mark the journal recorded of it; a journal that fails is
//     kept aside and applies nothing.  test_journal_input.cpp:
//     JournalInput.HostileEntriesAreNeverApplied, JournalInput.AJournalNeverBreaksATablesHeader,
//     JournalInput.AJournalNeverCutsAMemoOrAnIndex,
//     JournalInput.AJournalNeverTouchesAFileThatIsNoTableMemoOrIndex,
//     JournalInput.OnlyAFileTheSaveMadeIsRemovedWithIt;
//     test_journal_fuzz.cpp: JournalFuzz.NoJournalReachesOutsideOrChangesFilesWhenRejected.
// 20. A save takes a shared table's locks in one order: its append lock ahead of its memo and
//     index locks, kept to the end (DbfFile::lockAppendAheadInSave), so two saves never each
//     hold a lock of one table that the other waits for. A memo or index lock asked for ahead
//     of its table's append lock is an engine error, raised before anything is locked
//     (journal::checkLockOrder). Behind the append lock the table's memo and index locks come
//     in the order the save changes the files (a later record's memo after an earlier
//     record's index): no other save can hold them then.
//     ASaveThatChangesAKeyAndThenAppendsNeverWaitsForAnAppendingSave; test_save_locks.cpp:
//     SaveLocks.AMemoOrIndexLockTakenAheadOfItsTablesAppendLockFailsTheSave.
// 21. Tables are taken in the order a save meets them, which is not the same for every save:
//     an invoice save keeps auftr's append and index locks and writes records of art and best
//     under their record locks; a batch posting reads best's index for each line and keeps
//     auftr's locks from its first line on; an order copied keeps best's locks and then asks
//     for auftr's. Two saves that each wait for a lock the other keeps (the last two) find the
//     circle through their notes (lock_holder.h): the workstation named last gives way, its
//     save rolled back and its clerk told, the other goes on. (A record lock is named by no
//     note: the program bounds its waits for one inside a save.)  test_save_locks.cpp:
//     SaveLocks.TwoSavesWaitingForEachOthersLocksDoNotWaitForever.
// 22. Writers waiting for a file's own lock take turns, each waiting in the system's lock
//     queue (lock_wait.h): a writer that asks anew while another waits lets that one go first
//     (station_lock.h).  test_save_locks.cpp:
//     SaveLocks.ASaveWaitingForTheAppendLockGoesBeforeTheHoldersNextSave.
// 23. Readers of an index waiting for its lock take turns too: a read waiting for the index
//     lock goes before its holder's next save.  test_save_locks.cpp:
//     SaveLocks.AReadWaitingForTheIndexLockGoesBeforeTheHoldersNextSave.
// 24. Whether another waits its turn is asked as every lock question is (lock_probe.h): when
//     the system cannot tell, others count as waiting, and a turn that cannot be taken at all
//     is an error (EG_LOCK), not a wait without end.  test_save_locks.cpp:
//     SaveLocks.AWriterWhoseTurnCannotBeAskedStillSavesInTurnOrIsTold.
// 25. Reads of an index share its lock.  test_save_locks.cpp: SaveLocks.TwoDesksReadAnIndexAtOnce.
// 26. A save names (lock_holder.h) only the locks it keeps, and a wait for such a lock names
//     the workstation whose save keeps it.  AnIndexLockLetGoInsideASaveIsNotNamedAsHeld,
//     AWaitForALockHeldInASaveNamesTheWorkstation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rdd/file_journal.h"   // FileOp
#include "platform/rdd/journal_names.h"  // isJournalName

namespace zev::rdd {

class FileHandle;

// One save that is all or nothing across every table, index and memo file it writes.
// At most one per process at a time (nesting: an inner one joins the outer one).
class Transaction {
public:
    // description: what the clerk is told when this save is undone after a crash, e.g.
    // "Rechnung zu Auftrag 1042". The journal lives in the working directory (the current
    // directory, where table names are resolved); it is made at the first change only.
    explicit Transaction(std::string description);
    // Not committed (an exception left the save): rolls back now.
    ~Transaction();
    // Pending changes of every work area and the held changes written (see above). A failed
    // transaction (a write failed inside it) is rolled back and the error thrown again.
    void commit();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    bool done_ = false;
};

// At start, before the start-up maintenance: rolls back every journal left in `dir` whose
// workstation is gone (its lock is free), under the record, index and memo locks of the
// files it names, and returns the descriptions of the saves undone (oldest first). Journals
// of the engine's own multi-page index updates are rolled back too but have no description.
// A journal that fails its checks (journal_checks.h) is applied not at all: it is moved aside
// and, when `damaged` is given, listed there.
struct DamagedJournal {
    std::string description;  // the save's, when its header is readable
    std::string keptAs;       // the journal's name now (its old name when it could not be moved)
    std::string problem;      // what failed, for the error log
};
std::vector<std::string> rollBackLeftJournals(const std::string& dir, std::vector<DamagedJournal>* damaged = nullptr);
// The same for a program that reads and writes the tables of `dir` beside the workstations
// without being a start of one (the support tool), before it reads or writes anything: the
// journals are met as a running workstation meets them. Every save undone is recorded for its
// workstation (undone_saves.h), whose next start tells its clerk; a damaged journal and one
// left half made stay where they are, for that start to keep aside and report. Returns the
// descriptions of the saves undone.
std::vector<std::string> rollBackLeftJournalsAsTool(const std::string& dir);

// True while a save of this process could neither be committed nor rolled back (its
// rollback failed): it is undecided, its journal stays locked, and the program writes
// nothing until a retry of the rollback (at the next save or write) succeeds.
bool saveUndecided();

// What the journal needs of the tables this process has open, without knowing them: their
// pending changes written before a save begins (they belong to the state its rollback
// returns to) and before it commits, and, after a rollback put the files back, every record
// buffer and cached page read afresh. The workspace registers itself.
class OpenTables {
public:
    virtual void flushChanges() = 0;
    virtual void forgetCaches() = 0;

protected:
    ~OpenTables() = default;
};
// nullptr: no tables (nothing to flush or forget).
void setOpenTables(OpenTables* tables);

// The cue (journal_cue.cpp) that this workstation's account may not write (another account's
// file without the right for this one): the save goes on, the cue is taken for a damaged one
// (put afresh in its place where the directory lets this account do so, else the journal goes
// without an announcement). Once the save has ended (its locks let go), the program is told
// through this hook: the cue's path and the system's error code (EACCES). It answers true once
// it has told the clerk; false asks again at the end of the next save. Told once in the
// process's life. Empty: nobody is told.
using CueTroubleHook = std::function<bool(const std::string& cuePath, int err)>;
void setCueTroubleHook(CueTroubleHook hook);

// ---- test hook -----------------------------------------------------------------------------
// Called before every write, truncate and sync the engine makes (tables, indexes, memos,
// new files, the journal itself) with the file's path and the kind of operation, and before
// every sync of a directory (its entries made so far become durable) with the directory's
// path. Returns 0
// to let it happen, or an errno value (EIO, ENOSPC) to make it fail as the system call would.
// A crash test ends the process inside it (_exit) at the k-th write. Empty: no hook.
// `step` is no file operation but a point of a save between them, where a test may stop or
// end the process (its verdict is not used): the journal announced in the cue (the cue's
// path), the journal given its name, the committed journal about to be removed (its path),
// and in a rollback of another workstation's journal, its mark taken (the journal's path).
// (FileOp and FileOpHook: file_journal.h.)
void setFileOpHook(FileOpHook hook);

namespace journal {
// Engine-internal: FileHandle calls these (through the FileJournal this journal installs,
// file_journal.h) while a transaction is active.
bool active();
// True while a save (a Transaction, not a journal of one engine call) is active.
bool saveActive();
// True while a save is active whose journal is written to disk (it keeps the locks of the
// files it changes to its end, rules 3 and 20).
bool durableSaveActive();
// Before a write outside a transaction: an undecided save is rolled back first; when that
// fails again the write is refused (an error naming `path`).
void refuseWhileUndecided(const std::string& path);

// After rollBackLeftJournals(dir) the process watches that directory's journals. Cheap, at
// every lock of a table, memo or index file and after every read of a shared one: reads
// what the cue announced since the last look (rule 16) and true when a journal is to be
// rolled back or waited for: its workstation is gone (its lock is free), another rolls it
// back, or announcements may have been missed (the whole directory is looked at then).
bool leftJournalToCheck();
// Rolls back the journals of workstations that are gone (the newest first) and waits for
// rollbacks other workstations run. false when one could not be rolled back now (a file it
// names is locked by another workstation): the lock asked for is refused, to be asked again.
bool checkLeftJournals();
// After a read of a watched file (a shared table's record, a memo): true when a journal of
// a workstation that is gone was rolled back since, so what was read may be its save's: the
// caller reads again. Throws when that journal cannot be rolled back now.
bool readAgain(const FileHandle& f);
// For measurements: the journals are not watched any more (rollBackLeftJournals starts again).
void stopWatching();
// A journaled file's write or truncation, held until the commit.
void holdWrite(FileHandle& f, uint64_t off, const void* buf, size_t n);
void holdTruncate(FileHandle& f, uint64_t newSize);
// A read of a file with held changes: true with `got` bytes read as the transaction sees
// them; false when the transaction holds nothing of the file.
bool readHeld(const FileHandle& f, uint64_t off, void* buf, size_t n, size_t& got);
// The file's size as the transaction sees it, given its size on disk.
uint64_t heldSize(const FileHandle& f, uint64_t diskSize);
// True when the transaction changed the file (it syncs it at commit).
bool changes(const FileHandle& f);
// A write to a journaled file failed: the transaction can only be rolled back now.
void writeFailed();
// The test hook's verdict for one operation (0 = go on).
int hookVerdict(const std::string& path, FileOp op);

// Runs `fn` under a journal of its own unless a transaction is active: an index update that
// changes several pages at once. On an error the files are put back and the error rethrown.
void underImplicitJournal(const std::function<void()>& fn);

// The file `fresh` is about to be renamed to `target` inside a transaction: a rollback
// removes the file made that way (the journal records its mark), or puts back the file it
// replaced (kept until the end under a second name).
void beforeRename(const FileHandle& fresh, const std::string& target);
// The same for several files renamed together (a maintenance batch): one write of the
// journal and one directory sync for them all; their renames then pass beforeRename.
struct Renaming {
    const FileHandle* fresh;
    std::string target;
};
void beforeRenames(const std::vector<Renaming>& renames);

// Runs `fn` (one change of a record with its index entries) with its writes held until it
// ends, unless a transaction is active: when a write fails, the files are put back as they
// were before `fn` (from before-images kept in memory, nothing synced) and every work area
// reads them afresh; the error is rethrown. A kill is not covered (see needDurable).
// shared: a change of a shared table, which must survive a power cut whole; when it reaches
// more than one file or changes a file's size it commits with a journal on disk.
void underMemoryJournal(const std::function<void()>& fn, bool shared = false);
// Inside such a run: its changes must survive a kill whole (a page split of a shared index),
// so it commits with a journal on disk like a save.
void needDurable();

// Network mode: while a transaction is active, a lock that a writer releases after its
// change (a record lock, the table's append lock, the index lock, the memo lock) on a file
// the transaction changed is kept until the transaction ends, so no other workstation
// changes what a rollback would put back (and a rollback never puts back pages over another
// workstation's later change). Called by FileHandle::unlock: true when the lock is kept.
bool keepLock(FileHandle& f, int64_t off, int64_t len);
// Inside a transaction: the lock `f` was just granted at [off, off + len) is kept until the
// transaction ends, whether or not the transaction writes the file (a table's append lock
// taken ahead of its index or memo lock). false when no transaction is active.
bool keepLockToTheEnd(FileHandle& f, int64_t off, int64_t len);
// Rule 13, asked before a save takes the lock of a memo or index file `f` exclusively (the
// file's own lock at kBase): the table it belongs to must have its append lock kept by the
// save already. A lock taken out of that order is an engine error (EG_LOCK, kLockOrder),
// raised before anything is locked; outside a save, and for a file of no shared table,
// nothing is asked.
constexpr int kLockOrder = 1092;
void checkLockOrder(const FileHandle& f);
// True when the transaction keeps a lock of f's file covering [off, off + len), through f or
// another handle of this process.
bool keptByTheSave(const FileHandle& f, int64_t off, int64_t len);
// The handle through which this process keeps a lock of the same file that covers
// [off, off + len), or nullptr: another handle of this process is granted it without asking
// the system, and holds it from then on through that handle's open file description
// (FileHandle::tryLock), also after the save released it.
const FileHandle* keepsLock(const FileHandle& f, int64_t off, int64_t len);
// A handle closes or moves: its kept locks go with it (or follow it).
void handleClosing(const FileHandle& f);
// Makes the lists handleClosing() reports to (makeCloseRegistries in file_handle.h).
void makeRegistries();
void handleMoved(const FileHandle& from, FileHandle& to);

// Replaces the content of `target` with that of `fresh` through journaled writes (a
// rebuilt index, a zapped or packed table inside a transaction). false when no transaction
// is active: the caller renames `fresh` into place as usual.
bool replaceInPlace(FileHandle& fresh, FileHandle& target);
}  // namespace journal

}  // namespace zev::rdd
