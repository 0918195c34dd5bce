#include "platform/rt/vars.h"

#include <unordered_map>

#include "platform/rt/object.h"

namespace zev {

namespace {

struct Binding {
    size_t depth;
    VarCell cell;
};

struct VarState {
    std::unordered_map<std::string, VarCell> publics;
    // Per name the private bindings, newest last.
    std::unordered_map<std::string, std::vector<Binding>> privates;
    // Per open frame the names it declared.
    std::vector<std::vector<std::string>> frames;
};

VarState& state() {
    static VarState s;
    return s;
}

VarCell declareIn(size_t depth, const std::string& key, Value v) {
    auto& s = state();
    auto& stack = s.privates[key];
    if (!stack.empty() && stack.back().depth == depth) {
        *stack.back().cell = std::move(v);
        return stack.back().cell;
    }
    auto cell = std::make_shared<Value>(std::move(v));
    stack.push_back(Binding{depth, cell});
    s.frames[depth - 1].push_back(key);
    return cell;
}

}  // namespace

PrivateFrame::PrivateFrame() {
    state().frames.emplace_back();
    depth_ = state().frames.size();
}

PrivateFrame::~PrivateFrame() {
    auto& s = state();
    // Frames close in reverse order; a frame closed out of order also closes the newer ones.
    while (s.frames.size() >= depth_ && !s.frames.empty()) {
        size_t d = s.frames.size();
        for (const std::string& key : s.frames.back()) {
            auto it = s.privates.find(key);
            if (it == s.privates.end()) continue;
            auto& stack = it->second;
            while (!stack.empty() && stack.back().depth == d) stack.pop_back();
            if (stack.empty()) s.privates.erase(it);
        }
        s.frames.pop_back();
    }
}

VarCell PrivateFrame::declare(std::string_view name, Value v) {
    return declareIn(depth_, upperName(name), std::move(v));
}

namespace vars {

VarCell find(std::string_view name) { return findUpper(upperName(name)); }

VarCell findUpper(const std::string& key) {
    auto& s = state();
    auto it = s.privates.find(key);
    if (it != s.privates.end() && !it->second.empty()) return it->second.back().cell;
    auto pit = s.publics.find(key);
    if (pit != s.publics.end()) return pit->second;
    return nullptr;
}

bool exists(std::string_view name) { return find(name) != nullptr; }

Value get(std::string_view name) {
    VarCell c = find(name);
    return c ? c->deref() : Value();
}

VarCell assign(std::string_view name, const Value& v) {
    if (VarCell c = find(name)) {
        c->assignThrough(v);
        return c;
    }
    auto& s = state();
    std::string key = upperName(name);
    if (s.frames.empty()) {
        auto cell = std::make_shared<Value>(v.deref());
        s.publics[key] = cell;
        return cell;
    }
    return declareIn(s.frames.size(), key, v.deref());
}

VarCell declarePublic(std::string_view name, Value initial) {
    if (VarCell c = find(name)) return c;
    auto cell = std::make_shared<Value>(std::move(initial));
    state().publics[upperName(name)] = cell;
    return cell;
}

void releaseAll() {
    auto& s = state();
    s.publics.clear();
    s.privates.clear();
    for (auto& f : s.frames) f.clear();
}

size_t frameDepth() { return state().frames.size(); }

}  // namespace vars
}  // namespace zev
