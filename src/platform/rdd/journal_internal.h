// The rollback journal's parts, shared by its files (journal.h states what it promises). The
// journal is one unit: this header and journal.h declare what these files define, and they
// call one another; the files below it are called by it and never call back into it.
//   journal.cpp           the save (Transaction), its state, the engine's calls
//   journal_files.cpp     per-file bookkeeping: sizes and before-images, names
//   journal_commit.cpp    the journal written, the changes written, the commit mark
//   journal_rollback.cpp  the files put back; the undecided save
//   journal_scan.cpp      journals left in the directory: at start and at every lock
//   journal_locks.cpp     locks kept until a save ends
//   journal_cue.cpp       the cue of new journals
// Below it:
//   journal_held.h        the overlay of held writes: a file as the save sees it
//   journal_format.*      a left journal read, checked (journal_checks.*) and applied
//   journal_entries.*     the file format: header and entries
//   journal_names.*       the names of journals, backups and notes; this workstation's name
//   lock_holder.*, rollback_holder.*, undone_saves.*: the notes beside the journals
//   station_waits.*       a wait for another workstation, told to the clerk
// Above it: station_lock.* (a file's own lock waited for in turn, naming its holder).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_journal.h"
#include "platform/rdd/journal_format.h"
#include "platform/rdd/journal_held.h"
#include "platform/rdd/journal_names.h"

namespace zev::rdd {
class OpenTables;
}

namespace zev::rdd::jrnl {

using namespace jformat;

constexpr int kRollbackLockMs = 10000;
constexpr size_t kCopyChunk = 256 * 1024;

// What a journal is doing. Every call into it checks it: changes are taken only while it
// holds them; a journal whose write failed can only be rolled back.
enum class State {
    holding,    // changes held (some may be written out early, after their journal)
    failed,     // a write failed: only a rollback may follow
    marked,     // the commit mark is being written: from its sync on the save stands
    undecided,  // its rollback failed: kept open and locked until a retry succeeds
};

struct TouchedFile {
    std::string path;  // as the engine opened it
    std::string name;  // relative to the journal's directory (fileName(): made at the first need)
    uint64_t origSize = 0;
    // origSize taken: at the first touch, or by a journal kept in memory (which may become
    // durable) when its changes are written out and change the file's size (writes inside
    // the file need none, and cost no look at its size).
    bool sized = false;
    Ranges covered;    // before-images in the journal
    FileHandle own;    // a save's own handle: the engine's may close before the commit
    FileHandle* via = nullptr;  // else the engine's (a journal inside one engine call)
    Held held;
    bool written = false;  // changes reached the file: synced at commit
    FileHandle& out() { return via ? *via : own; }
};

// Held changes beyond this size are written out before the commit (after their journal).
constexpr size_t kHeldLimit = 64u << 20;
// Journals, their temporary files and backups, and the cue (jname::kCueName) are named in
// journal_names.h.
using jname::kJournalPrefix;
constexpr off_t kCounterLimit = 64 * 1024;
// A table's fixed header: version, date of the last change, record count, lengths.
constexpr uint64_t kTableHeadBytes = 12;

// A file's size at its first touch or a before-image, as a journal that is not durable
// keeps it: in memory as it is, named and put into the journal's format only when the
// journal becomes durable or puts the files back.
struct KeptEntry {
    TouchedFile* file;
    uint8_t kind;
    uint64_t off;
    std::string bytes;
};

struct Journal {
    std::string dir;  // absolute (directory(): the working directory at the first need)
    std::string description;
    bool implicit = false;
    // Written to disk and synced before the changes (a save, a shared index's page split);
    // else kept in memory only, to put the files back when a write fails (one field write).
    bool durable = true;
    // A journal that is not durable: the entries of the changes written out, and those
    // queued for the changes still held. Its entries naming no file (renames) stay in pending.
    std::vector<KeptEntry> kept, waiting;
    int depth = 1;
    State state = State::holding;
    std::string path;  // the journal file, once made
    FileHandle file;
    uint64_t end = 0;
    uint64_t nonce = 0;
    std::string pending;  // entries not yet written
    std::vector<std::string> backups;  // the old files of those a rename replaced
    std::vector<std::string> announced;  // renames journaled ahead (beforeRenames), not yet made
    bool renamed = false;  // files made or replaced by a rename: the directory synced before the mark
    size_t heldBytes = 0;
    std::map<std::pair<uint64_t, uint64_t>, TouchedFile> files;
    // Its rollback: what it puts back (read at the first try) and the journal file it removes.
    std::shared_ptr<Parsed> undo;
    // A change of a shared table outside a save: kept in memory while it changes one file in
    // place, journaled on disk when it reaches several files or changes a file's size.
    bool wholeOnPowerCut = false;
    std::string undoPath;
};

// Whose journal is rolled back: decides the locks taken for its files.
enum class Owner {
    implicitOwn,  // this process's index update: it holds the index lock itself
    own,          // this process's save: it holds the locks of the records it changed
    gone,         // a workstation that is gone: the rollback takes the locks its writer took
};

// journal_cue.cpp: the cue of new journals.
// One announcement: the journal's bare name, and the temporary name it is made under.
struct CueLine {
    std::string temp, name;
};
struct CueNews {
    std::vector<CueLine> lines;
    // Announcements may have been missed (the cue started again, was replaced, cannot be
    // read, or holds what is no announcement): the whole directory is to be looked at.
    bool restart = false;
};
// A workstation's reading of the cue of one directory.
class Cue {
public:
    Cue() = default;
    ~Cue();
    Cue(const Cue&) = delete;
    Cue& operator=(const Cue&) = delete;
    void watch(const std::string& dir);
    // What was announced since the last read (all: every announcement the cue holds), read
    // under the cue's look lock. false (news.restart set) when the cue cannot be read.
    bool read(CueNews& news, bool all);

private:
    bool openFile();
    bool stillNamed();
    void close();
    std::string path_;
    int fd_ = -1;
    bool lockToRead_ = true;  // a network file system: read under the look lock
    uint64_t dirDevice_ = 0;  // the directory's file system: the cue's own
    std::string last_;        // the last whole line read (the first line: the cue's run)
    uint64_t off_ = 0;        // its end
    std::chrono::steady_clock::time_point identified_;
};
void announceJournal(const std::string& dir, const std::string& temp, const std::string& name);
// After a save has ended: a cue that could not be written is told to the program
// (setCueTroubleHook), once.
void tellCueTrouble();

// journal.cpp
Journal*& current();
extern OpenTables* openTables;
void flushOpenTables();
FileOpHook& hook();
// journal_files.cpp
uint64_t nowNs();
std::string nameInDir(const std::string& dir, const std::string& path);
std::string lowerExtension(const std::string& name);
const std::string& directory(Journal& j);
const std::string& fileName(Journal& j, TouchedFile& t);
void queueFileEntry(Journal& j, uint8_t kind, TouchedFile& t, uint64_t off, std::string bytes);
std::string serializeKept(Journal& j, const std::vector<KeptEntry>& entries);
TouchedFile& touch(Journal& j, const FileHandle& f);
void takeSize(Journal& j, TouchedFile& t);
TouchedFile* touched(const FileHandle& f);
void queueRange(Journal& j, TouchedFile& t, uint64_t off, uint64_t len);
// journal_commit.cpp
void queueEntry(Journal& j, uint8_t kind, const std::string& name, uint64_t off, const std::string& bytes);
void flushPending(Journal& j, bool make = false);
void writeOut(Journal& j);
[[noreturn]] void refuse(const std::string& path);
// Changes are taken only while the journal holds them (not after a failed write).
void requireHolding(const Journal& j, const std::string& path);
void commitActive(bool flushAreas, bool refreshOnFailure);
// journal_rollback.cpp
void apply(const std::string& dir, const Parsed& p, const std::string& journalPath, Owner owner);
void forgetAllCaches();
Journal*& undecided();
[[noreturn]] void failUndecided(const std::string& path, const std::string& reason, int osCode = 0);
void rollBackActive(bool refreshAreas);
bool retryUndecided();
// journal_locks.cpp
void releaseKeptLocks();

}  // namespace zev::rdd::jrnl
