// The floor of a change of the tables taken from the system calls it makes: while a change is
// captured, every lock (fcntl), read, write, truncation, size look (fstat) and sync it makes
// on the named table, index and memo files is noted as it is made; replayed, the floor makes
// the same calls on the same open files in the same order, with nothing between them: no
// journal, no cue, no index search, no record buffer. Syncs that follow one another are
// made together (each on a thread of its own), as the engine makes them. A file the change
// grew is cut back first (untimed), so the replay grows it again.
//
// The calls are caught by definitions of those system calls' functions in bench_calls.cpp,
// which a program links in place of the C library's (the engine is a static library); they
// pass every call straight to the kernel, noting only while a capture runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zev::bench {

class CallFloor {
public:
    // `files`: the names (without directory) of the files whose calls count.
    explicit CallFloor(std::vector<std::string> files);
    ~CallFloor();
    CallFloor(const CallFloor&) = delete;
    CallFloor& operator=(const CallFloor&) = delete;

    // Runs the change once and takes its calls; answers its milliseconds.
    double capture(const std::function<void()>& change);
    // Makes the calls again; answers their milliseconds.
    double replay();
    // "12 locks, 40 reads, 3 writes, 2 syncs"
    std::string text() const;

    struct Call;

private:
    std::vector<std::string> files_;
    std::vector<Call> calls_;
    std::vector<std::pair<int, long long>> grown_;  // descriptor, size before the change
};

}  // namespace zev::bench
