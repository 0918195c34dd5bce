// Dynamic variables: a table of global (PUBLIC) variables and a stack of declaration frames
// (PRIVATE). A routine that declares variables for what it calls opens a PrivateFrame on its
// stack; the frame and its variables end when the routine returns, also on an exception.
// Lookup goes from the newest frame to the globals; names are case-insensitive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/value.h"

namespace zev {

class PrivateFrame {
public:
    PrivateFrame();
    ~PrivateFrame();
    PrivateFrame(const PrivateFrame&) = delete;
    PrivateFrame& operator=(const PrivateFrame&) = delete;

    // Declares (or re-declares in this frame) a variable that hides outer ones of that name.
    VarCell declare(std::string_view name, Value v = {});

private:
    size_t depth_;
};

namespace vars {

// The visible variable of that name, or nullptr.
VarCell find(std::string_view name);
// The same for a name already upper-cased (the evaluator precomputes them).
VarCell findUpper(const std::string& upperName);
bool exists(std::string_view name);
// Value of the visible variable; NIL when none.
Value get(std::string_view name);
// Assigns to the nearest visible variable; when none is visible creates it in the newest
// frame (a global when no frame is open). A variable that holds a reference (a parameter
// passed with "@") is written through. Returns the cell written.
VarCell assign(std::string_view name, const Value& v);
// PUBLIC: creates a global with `initial` unless a variable of that name is visible already
// (then nothing changes). Returns the visible cell.
VarCell declarePublic(std::string_view name, Value initial = Value(false));
// Removes every global and every frame variable (tests, program end).
void releaseAll();
// Number of open frames.
size_t frameDepth();

}  // namespace vars
}  // namespace zev
