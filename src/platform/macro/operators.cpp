#include "platform/macro/operators.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/settings.h"
#include "platform/macro/errors.h"
#include "platform/macro/limits.h"

namespace zev::macro {

namespace {

using T = Value::Type;
using namespace zev::literals;

Value num(double n, int dec) { return Value::numComputed(n + 0.0, dec); }

int decimalsSetting() { return settings().decimals; }

// date + days; a result outside the calendar is a numeric overflow, never a wrapped number.
Value shiftedDate(DayNum day, double days, int subCode, const char* op, std::vector<Value> args,
                  std::string_view expr) {
    DayNum out;
    if (addDays(day, days, out)) return Value::date(out);
    try {
        throwError(EG_NUMOVERFLOW, subCode, "Datum außerhalb des Kalenders"_cp, op, std::move(args));
    } catch (RtError& e) {
        attachExpression(e, expr);
        throw;
    }
}

Value addValues(const Value& a, const Value& b, std::string_view expr) {
    T ta = a.type(), tb = b.type();
    if (ta == T::Num && tb == T::Num) return num(a.n() + b.n(), std::max(a.dec(), b.dec()));
    if (ta == T::Char && tb == T::Char) {
        checkLength(a.str().size() + b.str().size(), "+");
        return Value(a.str() + b.str());
    }
    if (ta == T::Date && tb == T::Num) return shiftedDate(a.d(), b.n(), 1081, "+", {a, b}, expr);
    if (ta == T::Num && tb == T::Date) return shiftedDate(b.d(), a.n(), 1081, "+", {a, b}, expr);
    if (ta == T::Date && tb == T::Date) return shiftedDate(a.d(), b.d(), 1081, "+", {a, b}, expr);
    argError(1081, "+", {a, b}, expr);
}

// "A  " - "B " gives "AB   ": the trailing blanks of the left side go to the end.
std::string joinMovingBlanks(const std::string& a, const std::string& b) {
    size_t keep = a.find_last_not_of(' ');
    keep = keep == std::string::npos ? 0 : keep + 1;
    std::string r = a.substr(0, keep);
    r += b;
    r.append(a.size() - keep, ' ');
    return r;
}

Value subValues(const Value& a, const Value& b, std::string_view expr) {
    T ta = a.type(), tb = b.type();
    if (ta == T::Num && tb == T::Num) return num(a.n() - b.n(), std::max(a.dec(), b.dec()));
    if (ta == T::Char && tb == T::Char) {
        checkLength(a.str().size() + b.str().size(), "-");
        return Value(joinMovingBlanks(a.str(), b.str()));
    }
    if (ta == T::Date && tb == T::Num) return shiftedDate(a.d(), -b.n(), 1082, "-", {a, b}, expr);
    if (ta == T::Date && tb == T::Date) return num(static_cast<double>(a.d()) - b.d(), 0);
    argError(1082, "-", {a, b}, expr);
}

Value numericOp(ArithOp op, const Value& a, const Value& b, std::string_view expr) {
    static const int subCodes[] = {1081, 1082, 1083, 1084, 1085, 1088};
    if (a.type() != T::Num || b.type() != T::Num)
        argError(subCodes[static_cast<int>(op)], opText(op), {a, b}, expr);
    double x = a.n(), y = b.n();
    switch (op) {
    case ArithOp::Mul: return num(x * y, a.dec() + b.dec());
    case ArithOp::Div:
        if (y == 0) return zeroDivision(1340, "/", {a, b}, expr);
        return num(x / y, decimalsSetting());
    case ArithOp::Mod:
        if (y == 0) return zeroDivision(1341, "%", {a, b}, expr);
        return num(std::fmod(x, y), decimalsSetting());
    default: return num(std::pow(x, y), decimalsSetting());
    }
}

// Ordering of two values of one comparable type: <0, 0, >0.
int order(const Value& a, const Value& b) {
    switch (a.type()) {
    case T::Char: return compareStrings(a.str(), b.str(), settings().exact);
    case T::Num: return a.n() < b.n() ? -1 : (a.n() > b.n() ? 1 : 0);
    case T::Date: return a.d() < b.d() ? -1 : (a.d() > b.d() ? 1 : 0);
    case T::Logical: return static_cast<int>(a.l()) - static_cast<int>(b.l());
    default: return 0;
    }
}

bool comparable(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    T t = a.type();
    return t == T::Char || t == T::Num || t == T::Date || t == T::Logical || t == T::Nil;
}

bool exactEq(const Value& a, const Value& b, std::string_view expr) {
    if (a.type() != b.type() && a.type() != T::Nil && b.type() != T::Nil)
        argError(1070, "==", {a, b}, expr);
    return a.exactEquals(b);
}

bool ordered(RelOp op, const Value& a, const Value& b, std::string_view expr) {
    static const int subCodes[] = {1071, 1070, 1072, 1073, 1074, 1075, 1076};
    bool eqFamily = op == RelOp::Eq || op == RelOp::Ne;
    if (eqFamily && (a.type() == T::Nil || b.type() == T::Nil)) {
        bool same = a.type() == b.type();
        return op == RelOp::Eq ? same : !same;
    }
    if (!comparable(a, b)) argError(subCodes[static_cast<int>(op)], opText(op), {a, b}, expr);
    int c = order(a, b);
    switch (op) {
    case RelOp::Eq: return c == 0;
    case RelOp::Ne: return c != 0;
    case RelOp::Lt: return c < 0;
    case RelOp::Le: return c <= 0;
    case RelOp::Gt: return c > 0;
    default: return c >= 0;
    }
}

}  // namespace

const char* opText(ArithOp op) {
    static const char* t[] = {"+", "-", "*", "/", "%", "**"};
    return t[static_cast<int>(op)];
}

const char* opText(RelOp op) {
    static const char* t[] = {"=", "==", "!=", "<", "<=", ">", ">=", "$"};
    return t[static_cast<int>(op)];
}

Value arith(ArithOp op, const Value& av, const Value& bv, std::string_view expr) {
    const Value& a = av.deref();
    const Value& b = bv.deref();
    if (op == ArithOp::Add) return addValues(a, b, expr);
    if (op == ArithOp::Sub) return subValues(a, b, expr);
    return numericOp(op, a, b, expr);
}

bool relation(RelOp op, const Value& av, const Value& bv, std::string_view expr) {
    const Value& a = av.deref();
    const Value& b = bv.deref();
    if (op == RelOp::ExactEq) return exactEq(a, b, expr);
    if (op == RelOp::Contains) {
        if (a.type() != T::Char || b.type() != T::Char) argError(1109, "$", {a, b}, expr);
        return !a.str().empty() && b.str().find(a.str()) != std::string::npos;
    }
    return ordered(op, a, b, expr);
}

Value negate(const Value& av, std::string_view expr) {
    const Value& a = av.deref();
    if (a.type() != T::Num) argError(1080, "-", {a}, expr);
    return num(-a.n(), a.dec());
}

Value increment(const Value& av, bool up, std::string_view expr) {
    const Value& a = av.deref();
    if (a.type() == T::Num) return num(a.n() + (up ? 1 : -1), a.dec());
    if (a.type() == T::Date) return shiftedDate(a.d(), up ? 1 : -1, up ? 1086 : 1087, up ? "++" : "--", {a}, expr);
    argError(up ? 1086 : 1087, up ? "++" : "--", {a}, expr);
}

int compareStrings(std::string_view a, std::string_view b, bool exact) {
    auto byteAt = [](std::string_view s, size_t i) -> int {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
    };
    if (exact) {
        size_t n = std::max(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            int d = byteAt(a, i) - byteAt(b, i);
            if (d) return d;
        }
        return 0;
    }
    if (b.empty()) return 0;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = byteAt(a, i) - byteAt(b, i);
        if (d) return d;
    }
    return a.size() >= b.size() ? 0 : -1;
}

bool softEquals(const Value& av, const Value& bv) {
    const Value& a = av.deref();
    const Value& b = bv.deref();
    if (a.type() != b.type()) return false;
    if (a.type() == T::Nil) return true;
    if (!comparable(a, b)) return false;
    return order(a, b) == 0;
}

}  // namespace zev::macro
