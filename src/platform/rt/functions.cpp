#include "platform/rt/functions.h"

#include <map>

#include "platform/rt/error.h"
#include "platform/rt/object.h"

namespace zev {

namespace {
struct Entry {
    std::string name;
    NativeFn fn;
    FunctionKind kind;
};
std::map<std::string, Entry>& table() {
    static std::map<std::string, Entry> t;
    return t;
}
}  // namespace

void Functions::add(std::string_view name, NativeFn fn, FunctionKind kind) {
    table()[upperName(name)] = Entry{std::string(name), std::move(fn), kind};
}

const NativeFn* Functions::find(std::string_view name) {
    auto& t = table();
    auto it = t.find(upperName(name));
    return it == t.end() ? nullptr : &it->second.fn;
}

FunctionKind Functions::kind(std::string_view name) {
    auto& t = table();
    auto it = t.find(upperName(name));
    return it == t.end() ? FunctionKind::Builtin : it->second.kind;
}

Value Functions::call(std::string_view name, Args& args) {
    const NativeFn* f = find(name);
    if (!f) throwError(EG_NOFUNC, 1001, "Unbekannte Funktion", std::string(name));
    return (*f)(args);
}

Value Functions::call(std::string_view name, std::initializer_list<Value> args) {
    Args a(args);
    return call(name, a);
}

std::vector<std::string> Functions::names() {
    std::vector<std::string> n;
    for (auto& [k, e] : table()) n.push_back(e.name);
    return n;
}

Value evalBlock(const Value& block, Args args) {
    const BlockPtr& b = block.block();
    if (!b) throwError(EG_NOMETHOD, 1004, "Kein Codeblock", "EVAL", {block.deref()});
    return b->eval(args);
}

}  // namespace zev
