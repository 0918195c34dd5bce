// The function registry: every function a run-time expression can call, by name without
// regard to case. Nothing registered here starts an external program or a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/block.h"

namespace zev {

enum class FunctionKind {
    Builtin,      // standard functions: Type() evaluates them
    Application,  // functions of the program: Type() answers "UI" without calling them
    Class         // class functions returning a class object
};

class Functions {
public:
    static void add(std::string_view name, NativeFn fn, FunctionKind kind = FunctionKind::Builtin);
    // nullptr when unknown.
    static const NativeFn* find(std::string_view name);
    static FunctionKind kind(std::string_view name);
    static bool exists(std::string_view name) { return find(name) != nullptr; }
    // Calls a function by name; an unknown name is a run-time error naming it.
    static Value call(std::string_view name, Args& args);
    static Value call(std::string_view name, std::initializer_list<Value> args);
    static std::vector<std::string> names();
};

}  // namespace zev
