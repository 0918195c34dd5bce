// Run-time errors: an error object carried by an exception, the replaceable global error
// handler, and the "end the program at once" exception caught in main.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rt/value.h"

namespace zev {

// Generic error codes (genCode) of the classic error class.
enum GenCode : int {
    EG_ARG = 1, EG_BOUND = 2, EG_STROVERFLOW = 3, EG_NUMOVERFLOW = 4, EG_ZERODIV = 5,
    EG_NUMERR = 6, EG_SYNTAX = 7, EG_COMPLEXITY = 8, EG_MEM = 11, EG_NOFUNC = 12,
    EG_NOMETHOD = 13, EG_NOVAR = 14, EG_NOALIAS = 15, EG_NOVARMETHOD = 16, EG_BADALIAS = 17,
    EG_DUPALIAS = 18, EG_CREATE = 20, EG_OPEN = 21, EG_CLOSE = 22, EG_READ = 23, EG_WRITE = 24,
    EG_PRINT = 25, EG_UNSUPPORTED = 30, EG_LIMIT = 31, EG_CORRUPTION = 32, EG_DATATYPE = 33,
    EG_DATAWIDTH = 34, EG_NOTABLE = 35, EG_NOORDER = 36, EG_SHARED = 37, EG_UNLOCKED = 38,
    EG_READONLY = 39, EG_APPENDLOCK = 40, EG_LOCK = 41
};

struct ErrorInfo {
    int genCode = 0;
    int subCode = 0;
    std::string subSystem = "BASE";
    std::string description;   // German text for the user (code page 850)
    std::string operation;     // the operation or routine that failed
    std::string expression;    // the run-time expression text that failed, when one did
    std::string fileName;
    std::vector<Value> args;
    int osCode = 0;
    bool canDefault = false;
    bool canRetry = false;
    bool canSubstitute = false;

    // One line for a message box or log: description, operation, expression, file.
    std::string text() const;
};

class RtError : public std::runtime_error {
public:
    explicit RtError(ErrorInfo info);
    const ErrorInfo& info() const { return *info_; }
    std::shared_ptr<ErrorInfo> shared() const { return info_; }

private:
    std::shared_ptr<ErrorInfo> info_;
};

[[noreturn]] void throwError(int genCode, int subCode, std::string description,
                             std::string operation = {}, std::vector<Value> args = {},
                             std::string fileName = {});

// Thrown to end the program at once; main catches it after committing and closing all tables.
class QuitProgram : public std::exception {
public:
    explicit QuitProgram(int code = 0) : code_(code) {}
    int code() const { return code_; }
    const char* what() const noexcept override { return "quit"; }

private:
    int code_;
};

// The global error handler: gets an error that nobody caught where it arose. It may show the
// error and throw QuitProgram, or return a value to substitute (where the error allows it).
using ErrorHandler = std::function<Value(const ErrorInfo&)>;
ErrorHandler setErrorHandler(ErrorHandler h);
const ErrorHandler& errorHandler();

// Hands an error to the global handler; without a handler the error is thrown.
Value raiseError(const ErrorInfo& info);

}  // namespace zev
