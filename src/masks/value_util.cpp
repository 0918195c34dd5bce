#include "masks/value_util.h"

namespace zev::masks {

void push(const Value& array, const Value& v) {
    if (array.isArray()) array.deref().arr()->items.push_back(v);
}

bool containsObject(const Value& array, const ObjectPtr& o) {
    if (!array.isArray() || !o) return false;
    for (const Value& e : array.deref().arr()->items)
        if (e.isObject() && e.deref().obj() == o) return true;
    return false;
}

size_t count(const Value& array) { return array.isArray() ? array.deref().arr()->items.size() : 0; }

Value sendTo(const Value& target, std::string_view method, Args args) {
    if (!target.isObject()) return {};
    return target.deref().obj()->send(method, args);
}

bool truthy(const Value& v) { return v.isLogical() && v.l(); }

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int intArg(const Value& v, int dflt) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }
double numArg(const Value& v, double dflt) { return v.isNum() ? v.n() : dflt; }
std::string textArg(const Value& v) { return v.isChar() ? v.str() : std::string(); }

}  // namespace zev::masks
