// Keeps runaway recursion of the evaluator (a block calling itself, deeply nested calls)
// from overflowing the stack: before each level the remaining stack of the thread is
// checked, and too little left is a run-time error the error handler reports.
#pragma once

namespace zev {

// Raises EG_COMPLEXITY naming `operation` when less than a safe reserve of stack is left.
void checkStackReserve(const char* operation);

}  // namespace zev
