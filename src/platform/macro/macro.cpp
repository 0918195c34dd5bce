#include "platform/macro/macro.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/cp850.h"
#include "platform/macro/errors.h"
#include "platform/macro/limits.h"
#include "platform/macro/expr.h"
#include "platform/macro/nodes.h"
#include "platform/rt/functions.h"
#include "platform/rt/hooks.h"

namespace zev::macro {

using namespace zev::literals;

namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Compiled expressions by text. Texts built at run time ("nS" + key) can be many, so the
// cache starts afresh when it grows past a limit; trees in use stay alive by their owners.
class Cache {
public:
    ExprPtr get(std::string_view text) {
        std::lock_guard<std::mutex> lock(m_);
        auto it = map_.find(text);
        return it == map_.end() ? nullptr : it->second;
    }
    void put(std::string_view text, ExprPtr e) {
        std::lock_guard<std::mutex> lock(m_);
        if (map_.size() >= kLimit) map_.clear();
        map_.emplace(std::string(text), std::move(e));
    }

private:
    static constexpr size_t kLimit = 20000;
    std::mutex m_;
    std::unordered_map<std::string, ExprPtr, TextHash, std::equal_to<>> map_;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Keeps the global error handler away while Type() tries an expression.
class NoHandler {
public:
    NoHandler() : old_(setErrorHandler(nullptr)) {}
    ~NoHandler() { setErrorHandler(std::move(old_)); }

private:
    ErrorHandler old_;
};

bool callsApplication(const Node& n) {
    if (auto* c = dynamic_cast<const CallNode*>(&n)) {
        if (!Functions::exists(c->upper()) || Functions::kind(c->upper()) == FunctionKind::Application)
            return true;
    }
    bool found = false;
    n.children([&](const Node& child) {
        if (!found && callsApplication(child)) found = true;
    });
    return found;
}

}  // namespace

ExprPtr compile(std::string_view text) {
    registerStandardFunctions();
    if (ExprPtr e = cache().get(text)) return e;
    ExprPtr e = parse(text);
    cache().put(text, e);
    return e;
}

Value eval(const ExprPtr& e) {
    return withinMemory("EVAL", [&] { return plain(e->eval()); });
}

Value eval(std::string_view text) { return eval(compile(text)); }

void assign(std::string_view targetText, const Value& v) {
    ExprPtr e = compile(targetText);
    const Node& root = *e->root();
    if (!root.assignable()) syntaxError(targetText, "keine Zuweisung möglich"_cp);
    try {
        // A bare name that is a field of the current area names that field here.
        auto* name = dynamic_cast<const NameNode*>(&root);
        if (name && name->fieldType() && tableHooks().fieldPut(name->upper(), v.deref())) return;
        root.assign(v);
    } catch (RtError& err) {
        attachExpression(err, targetText);
        throw;
    }
}

BlockPtr compileBlock(std::string_view text) {
    ExprPtr e = compile(text);
    if (!text.empty() && text[0] == '{' && dynamic_cast<const BlockLit*>(e->root().get()))
        return eval(e).block();
    return std::make_shared<NativeBlock>([e](Args&) { return eval(e); });
}

std::string typeOf(std::string_view text) {
    ExprPtr e;
    try {
        e = compile(text);
    } catch (const RtError&) {
        return "UE";
    }
    if (callsApplication(*e->root())) return "UI";
    NoHandler quiet;
    try {
        Value v = eval(e);
        if (v.isChar() && e->root()->fieldType() == 'M') return "M";
        return std::string(1, v.valType());
    } catch (const RtError& err) {
        int g = err.info().genCode;
        return g == EG_NOVAR || g == EG_NOALIAS ? "U" : "UE";
    }
}

}  // namespace zev::macro
