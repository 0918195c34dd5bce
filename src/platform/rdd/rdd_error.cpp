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

DiskFault diskFaultOf(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT: return DiskFault::full;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ESTALE:
    case ETIMEDOUT:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOLINK:
    case EREMOTEIO: return DiskFault::deviceOrNetwork;
    default: return DiskFault::none;
    }
}

void failErrno(int genCode, int subCode, const std::string& description,
               const std::string& fileName, int err) {
    // The disk's faults are said in German whatever messages the system has installed: a
    // full disk is mended otherwise than a failing one.
    const DiskFault fault = diskFaultOf(err);
    const std::string reason = fault == DiskFault::full              ? "zu wenig Platz auf dem Datenträger"_cp
                               : fault == DiskFault::deviceOrNetwork ? "Fehler des Datenträgers oder des Netzwerks"_cp
                                                                     : std::strerror(err);
    fail(genCode, subCode, description + " (" + reason + ")", fileName, err);
}

}  // namespace zev::rdd
