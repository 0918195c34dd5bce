// What the engine's system calls on files show a benchmark. The calls are caught by
// definitions of those functions in bench_calls.cpp, which a program links in place of the C
// library's (the engine is a static library); they pass every call on to the system, noting
// it only while a capture or a wait count runs.
//
// CallFloor: the floor of a change or a read taken from the calls it makes. While it is
// captured, every lock (fcntl), read, write, truncation, size look (fstat) and sync it makes
// on the named files (or on every file) is noted as it is made; replayed, the floor makes the
// same calls on the same open files in the same order, with nothing between them: no
// journal, no cue, no index search, no record buffer. Syncs that follow one another are made
// together (each on a thread of its own), as the engine makes them. A file the change grew is
// cut back first (untimed), so the replay grows it again. Other calls on files (opens,
// closes, seeks, looks by name, mappings, fsync) are counted, not made again.
//
// LockWaits: the locks a thread waited for, from the attempt the system refused until the
// lock was granted (whatever the engine did meanwhile), and the locks it held.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zev::bench {

class CallFloor {
public:
    // `files`: the names (without directory) of the files whose calls count; none: every file.
    explicit CallFloor(std::vector<std::string> files = {});
    ~CallFloor();
    CallFloor(const CallFloor&) = delete;
    CallFloor& operator=(const CallFloor&) = delete;

    // Runs the change once and takes its calls; answers its milliseconds.
    double capture(const std::function<void()>& change);
    // Makes the calls again; answers their milliseconds.
    double replay();
    // "12 locks, 40 reads, 3 writes, 2 size looks, 2 syncs", each divided by `per`.
    std::string text(double per = 1) const;
    // The calls of each file, each divided by `per`: "lines.dbf: 1 lock, 1 read; ...".
    std::string byFile(double per = 1) const;
    // All calls taken, divided by `per`.
    double count(double per = 1) const;

    struct Call;

private:
    std::vector<std::string> files_;
    std::vector<Call> calls_;
    std::vector<std::pair<int, long long>> grown_;  // descriptor, size before the change
};

// One lock of one file (device, inode, offset, length) over a time of the steady clock, in
// nanoseconds: a wait for it or a hold of it.
struct LockSpan {
    unsigned long long dev, ino;
    long long start, len;  // len 0: to the end of every file
    long long from, to;
    bool sameLockAs(const LockSpan& o) const {
        return dev == o.dev && ino == o.ino && (len == 0 || o.start < start + len) && (o.len == 0 || start < o.start + o.len);
    }
};

// The locks the thread that makes it waited for and held, from its making on. A wait runs
// from the attempt the system refused until that lock (the same range of the same file) was
// granted; a hold from its grant until the range was let go. The open lock's byte is left
// out: opens and probes take it, and a probe refused is no wait.
class LockWaits {
public:
    LockWaits();
    ~LockWaits();
    LockWaits(const LockWaits&) = delete;
    LockWaits& operator=(const LockWaits&) = delete;

    // In the order they ended; holds not let go yet end now.
    std::vector<LockSpan> waits() const;
    std::vector<LockSpan> holds() const;
};

// The time within any of `spans` (spans that overlap count once), in nanoseconds.
long long coveredNs(std::vector<LockSpan> spans);

}  // namespace zev::bench
