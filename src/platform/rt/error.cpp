#include "platform/rt/error.h"

namespace zev {

std::string ErrorInfo::text() const {
    std::string t = description;
    if (!operation.empty()) t += ": " + operation;
    if (!expression.empty()) t += "; Ausdruck: " + expression;
    if (!fileName.empty()) t += " (" + fileName + ")";
    return t;
}

RtError::RtError(ErrorInfo info)
    : std::runtime_error(info.text()), info_(std::make_shared<ErrorInfo>(std::move(info))) {}

void throwError(int genCode, int subCode, std::string description, std::string operation,
                std::vector<Value> args, std::string fileName) {
    ErrorInfo e;
    e.genCode = genCode;
    e.subCode = subCode;
    e.description = std::move(description);
    e.operation = std::move(operation);
    e.args = std::move(args);
    e.fileName = std::move(fileName);
    throw RtError(std::move(e));
}

namespace {
ErrorHandler& handlerSlot() {
    static ErrorHandler h;
    return h;
}
}  // namespace

ErrorHandler setErrorHandler(ErrorHandler h) {
    ErrorHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(h);
    return old;
}

const ErrorHandler& errorHandler() { return handlerSlot(); }

Value raiseError(const ErrorInfo& info) {
    if (handlerSlot()) return handlerSlot()(info);
    throw RtError(info);
}

}  // namespace zev
