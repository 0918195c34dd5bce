#include "platform/rdd/rdd_error.h"

#include <cstring>

#include "platform/rt/error.h"

namespace zev::rdd {

void fail(int genCode, int subCode, const std::string& description, const std::string& fileName,
          int osCode, const std::string& operation) {
    ErrorInfo e;
    e.genCode = genCode;
    e.subCode = subCode;
    e.subSystem = "DBFNTX";
    e.description = description;
    e.operation = operation;
    e.fileName = fileName;
    e.osCode = osCode;
    throw RtError(std::move(e));
}

void failErrno(int genCode, int subCode, const std::string& description,
               const std::string& fileName, int err) {
    fail(genCode, subCode, description + " (" + std::strerror(err) + ")", fileName, err);
}

}  // namespace zev::rdd
