// Array functions: Array, AAdd, ASize, ADel, AIns, AScan, AEval, ACopy, AFill, AClone, ATail,
// and Eval.
#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/macro/operators.h"
#include "platform/macro/stdfn.h"
#include "platform/rt/block.h"
#include "platform/rt/stack_guard.h"

namespace zev::macro::stdfn {

namespace {

using namespace zev::literals;

size_t elementCount(long long n, const char* fn) {
    checkElements(n, fn);
    const size_t count = static_cast<size_t>(n < 0 ? 0 : n);
    checkArrayBudget(count, fn);
    return count;
}

std::vector<Value>& items(const Args& a, const char* fn, int subCode) {
    return need(a, 0, 'A', subCode, fn).arr()->items;
}

// Resizes an array in place within the budget of all arrays.
void growTo(Array& arr, size_t n, const char* fn) {
    if (n > arr.items.capacity()) checkArrayBudget(n - arr.items.size(), fn);
    arr.items.resize(n);
    arr.recount();
}

// The range [first, last) of `n` elements from the 1-based start, cut to the array.
struct Range {
    size_t first = 0, last = 0;
};

Range range(size_t size, const Args& a, size_t startArg) {
    long long start = a[startArg].isNum() ? toCount(a[startArg].n()) : 1;
    if (start < 1) start = 1;
    Range r;
    r.first = std::min(static_cast<size_t>(start - 1), size);
    long long count = a[startArg + 1].isNum() ? toCount(a[startArg + 1].n()) : static_cast<long long>(size);
    if (count < 0) count = 0;
    r.last = std::min(size, r.first + static_cast<size_t>(count));
    return r;
}

// Array(n1, n2, ...): the elements of all dimensions together keep to the limit.
void checkArrayTotal(const Args& a) {
    long long total = 1, all = 0;
    for (size_t i = 0; i < a.count(); ++i) {
        long long n = a[i].isNum() ? toCount(a[i].n()) : 0;
        if (n <= 0) break;
        total *= n;
        all += total;
        checkElements(all, "ARRAY");
    }
}

Value newArray(const Args& a, size_t dim) {
    if (dim == 0) checkArrayTotal(a);
    std::vector<Value> v(elementCount(a[dim].isNum() ? toCount(a[dim].n()) : 0, "ARRAY"));
    if (dim + 1 < a.count())
        for (Value& x : v) x = newArray(a, dim + 1);
    return Value::array(std::move(v));
}

// AClone's deep copy. An array that contains itself has no finite copy, and arrays shared
// many times over (b := {a, a}, c := {b, b}, ...) would copy without end: both are errors, as
// is a copy beyond the element limit.
class Cloner {
public:
    Value clone(const Value& v) {
        if (!v.isArray()) return v;
        const ArrayPtr& src = v.arr();
        if (std::find(open_.begin(), open_.end(), src.get()) != open_.end())
            throwError(EG_LIMIT, 1234, "Array enthält sich selbst"_cp, "ACLONE");
        checkStackReserve("ACLONE");
        copied_ += static_cast<long long>(src->items.size());
        checkElements(copied_, "ACLONE");
        checkArrayBudget(src->items.size(), "ACLONE");
        open_.push_back(src.get());
        std::vector<Value> copy;
        copy.reserve(src->items.size());
        for (const Value& x : src->items) copy.push_back(clone(x));
        open_.pop_back();
        return Value::array(std::move(copy));
    }

private:
    std::vector<const void*> open_;  // the arrays being copied, outermost first
    long long copied_ = 0;
};

bool matches(const Value& elem, const Value& what, size_t index) {
    if (what.isBlock()) return evalBlock(what, {elem, Value(static_cast<int>(index))}).l();
    if (elem.isArray() || elem.isObject() || elem.isBlock()) return false;
    return softEquals(elem, what);
}

Value ascan(const Args& a) {
    if (!a[0].isArray()) return Value(0);
    const auto& v = a[0].arr()->items;
    Range r = range(v.size(), a, 2);
    for (size_t i = r.first; i < r.last && i < v.size(); ++i)
        if (matches(v[i], a[1], i + 1)) return Value(static_cast<int>(i + 1));
    return Value(0);
}

Value aeval(const Args& a) {
    const Value& arr = need(a, 0, 'A', 2017, "AEVAL");
    const Value& block = need(a, 1, 'B', 2017, "AEVAL");
    auto& v = arr.arr()->items;
    Range r = range(v.size(), a, 2);
    for (size_t i = r.first; i < r.last && i < v.size(); ++i)
        evalBlock(block, {v[i], Value(static_cast<int>(i + 1))});
    return arr;
}

Value acopy(const Args& a) {
    const Value& src = need(a, 0, 'A', 2017, "ACOPY");
    const Value& dst = need(a, 1, 'A', 2017, "ACOPY");
    const auto& s = src.arr()->items;
    auto& d = dst.arr()->items;
    Range r = range(s.size(), a, 2);
    long long pos = a[4].isNum() ? toCount(a[4].n()) : 1;
    size_t to = static_cast<size_t>(std::max(1LL, pos) - 1);
    for (size_t i = r.first; i < r.last && to < d.size(); ++i, ++to) d[to] = s[i];
    return dst;
}

Value afill(const Args& a) {
    const Value& arr = need(a, 0, 'A', 2017, "AFILL");
    auto& v = arr.arr()->items;
    Range r = range(v.size(), a, 2);
    for (size_t i = r.first; i < r.last; ++i) v[i] = a[1];
    return arr;
}

Value evalFn(Args& a) {
    Args rest;
    for (size_t i = 1; i < a.count(); ++i) rest.push(a.raw(i));
    return evalBlock(a[0], std::move(rest));
}

}  // namespace

void registerArrayFunctions() {
    def("Array", [](Args& a) { return newArray(a, 0); });
    def("AAdd", [](Args& a) {
        Array& arr = *need(a, 0, 'A', 1123, "AADD").arr();
        checkElements(static_cast<long long>(arr.items.size()) + 1, "AADD");
        if (arr.items.size() == arr.items.capacity()) checkArrayBudget(arr.items.size() + 1, "AADD");
        arr.items.push_back(a[1]);
        arr.recount();
        return a[1];
    });
    def("ASize", [](Args& a) {
        Array& arr = *need(a, 0, 'A', 2023, "ASIZE").arr();
        long long n = toCount(optNum(a, 1, 0));
        checkElements(n, "ASIZE");
        growTo(arr, static_cast<size_t>(n < 0 ? 0 : n), "ASIZE");
        return a[0];
    });
    def("ADel", [](Args& a) {
        auto& v = items(a, "ADEL", 2017);
        long long n = toCount(optNum(a, 1, 0));
        if (n >= 1 && static_cast<size_t>(n) <= v.size()) {
            v.erase(v.begin() + (n - 1));
            v.emplace_back();
        }
        return a[0];
    });
    def("AIns", [](Args& a) {
        auto& v = items(a, "AINS", 2017);
        long long n = toCount(optNum(a, 1, 0));
        if (n >= 1 && static_cast<size_t>(n) <= v.size()) {
            v.insert(v.begin() + (n - 1), Value());
            v.pop_back();
        }
        return a[0];
    });
    def("AScan", [](Args& a) { return ascan(a); });
    def("AEval", [](Args& a) { return aeval(a); });
    def("ACopy", [](Args& a) { return acopy(a); });
    def("AFill", [](Args& a) { return afill(a); });
    def("AClone", [](Args& a) { return a[0].isArray() ? Cloner().clone(a[0]) : Value(); });
    def("ATail", [](Args& a) {
        if (!a[0].isArray() || a[0].size() == 0) return Value();
        return a[0].arr()->items.back();
    });
    def("Eval", [](Args& a) { return evalFn(a); });
}

}  // namespace zev::macro::stdfn
