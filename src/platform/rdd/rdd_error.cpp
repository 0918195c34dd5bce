#include "platform/rdd/rdd_error.h"

#include <cerrno>
#include <cstring>

#include "platform/base/cp850.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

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
    // A full disk is said in German whatever messages the system has installed: the clerk
    // can do something about it.
    const std::string reason = err == ENOSPC || err == EDQUOT ? "zu wenig Platz auf dem Datenträger"_cp : std::strerror(err);
    fail(genCode, subCode, description + " (" + reason + ")", fileName, err);
}

}  // namespace zev::rdd
