// Evaluation that must not change tables, work areas, files or output: index key
// expressions are run this way, so a key (also one a crafted index file holds) cannot zap,
// pack, delete, append, replace, erase, write or copy anything, nor open, close, select or
// move a work area, change a setting or the print target while the engine is in the middle
// of a record write or an index build. Every routine that changes any of these asks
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
