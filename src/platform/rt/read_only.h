// Evaluation that must not change tables or files: index key expressions read from index
// files are run this way, so a crafted key cannot zap, pack, delete, append, replace, erase,
// write or copy anything. Every routine that changes a table or a file asks
// requireChangesAllowed() first.
#pragma once

#include <string>

namespace zev {

class ReadOnlyEvaluation {
public:
    ReadOnlyEvaluation() { ++depth(); }
    ~ReadOnlyEvaluation() { --depth(); }
    ReadOnlyEvaluation(const ReadOnlyEvaluation&) = delete;
    ReadOnlyEvaluation& operator=(const ReadOnlyEvaluation&) = delete;
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        thread_local int d = 0;
        return d;
    }
};

// Raises a run-time error when a ReadOnlyEvaluation is active; `operation` names the change.
void requireChangesAllowed(const std::string& operation, const std::string& fileName = {});

}  // namespace zev
