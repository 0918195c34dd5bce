// Errors of the table engine: a run-time error (rt/error.h) whose file name is the table or
// index file concerned, so every message names the file.
#pragma once

#include <string>

namespace zev::rdd {

// The write error of a table rebuilt in place whose name leads to another file now (a work
// copy whose name another workstation took): it is not renamed over that one (EG_WRITE).
constexpr int kNameTakenAway = 1093;

// Throws a run-time error of the table subsystem. `osCode` is errno where the system refused.
[[noreturn]] void fail(int genCode, int subCode, const std::string& description,
                       const std::string& fileName, int osCode = 0,
                       const std::string& operation = {});

// The same for a failed system call: the description gets the system's reason appended.
[[noreturn]] void failErrno(int genCode, int subCode, const std::string& description,
                            const std::string& fileName, int err);

// What a refused system call (errno `err`, an error's osCode) says of the disk: it is full
// (or the quota is used up), the disk or the network it is reached through failed, or
// neither (rights, names and the like). Only a full disk is mended by making room.
enum class DiskFault { none, full, deviceOrNetwork };
DiskFault diskFaultOf(int err);

}  // namespace zev::rdd
