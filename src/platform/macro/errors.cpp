#include "platform/macro/errors.h"

namespace zev::macro {

namespace {

[[noreturn]] void raise(int genCode, int subCode, const char* description, std::string_view operation,
                        std::vector<Value> args, std::string_view expr) {
    ErrorInfo e;
    e.genCode = genCode;
    e.subCode = subCode;
    e.description = description;
    e.operation = std::string(operation);
    e.expression = std::string(expr);
    e.args = std::move(args);
    throw RtError(std::move(e));
}

}  // namespace

void syntaxError(std::string_view text, std::string_view what) {
    raise(EG_SYNTAX, 1449, "Syntaxfehler", what, {}, text);
}

void argError(int subCode, std::string_view operation, std::vector<Value> args, std::string_view expr) {
    raise(EG_ARG, subCode, "Argumentfehler", operation, std::move(args), expr);
}

void boundError(int subCode, std::vector<Value> args, std::string_view expr) {
    raise(EG_BOUND, subCode, "Bereichsfehler", "Arrayzugriff", std::move(args), expr);
}

void noVariable(std::string_view name, std::string_view expr) {
    raise(EG_NOVAR, 1003, "Variable existiert nicht", name, {}, expr);
}

void noAlias(std::string_view alias, std::string_view expr) {
    raise(EG_NOALIAS, 1002, "Alias existiert nicht", alias, {}, expr);
}

void noFunction(std::string_view name, std::string_view expr) {
    raise(EG_NOFUNC, 1001, "Unbekannte Funktion", name, {}, expr);
}

void notAnObject(std::string_view message, const Value& v, std::string_view expr) {
    raise(EG_NOMETHOD, 1004, "Keine exportierte Methode", message, {v.deref()}, expr);
}

Value zeroDivision(int subCode, std::string_view operation, std::vector<Value> args, std::string_view expr) {
    ErrorInfo e;
    e.genCode = EG_ZERODIV;
    e.subCode = subCode;
    e.description = "Division durch Null";
    e.operation = std::string(operation);
    e.expression = std::string(expr);
    e.args = std::move(args);
    e.canSubstitute = true;
    e.canDefault = true;
    Value v = raiseError(e);
    return v.isNum() ? v.deref() : Value::numComputed(0, 0);
}

void attachExpression(RtError& e, std::string_view expr) {
    auto info = e.shared();
    if (info->expression.empty()) info->expression = std::string(expr);
}

}  // namespace zev::macro
