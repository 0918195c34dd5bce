// The open print target: a file (overwritten when selected, unless additive), a device file,
// or a print queue. Queue output is spooled into a file in the working directory and handed
// to `lp -d <queue> -o raw <file>` when the job is closed; lp is started directly (no shell)
// and the spool file is removed once lp took it (kept when lp cannot be run, so the output
// is not lost).
#pragma once

#include <string>
#include <string_view>

#include "platform/dev/port_table.h"

namespace zev::dev {

class PrinterOutput {
public:
    PrinterOutput() = default;
    ~PrinterOutput() { close(); }
    PrinterOutput(const PrinterOutput&) = delete;
    PrinterOutput& operator=(const PrinterOutput&) = delete;

    // Opens a target; `workDir` holds queue spool files. False when it cannot be opened.
    bool open(const PrintTarget& t, bool additive, const std::string& workDir);
    bool isOpen() const { return fd_ >= 0; }
    const PrintTarget& target() const { return target_; }
    // Writes all bytes; false on a write error.
    bool write(std::string_view bytes);
    // Closes the target (for a queue: hands the spool file to lp).
    void close();
    // The spool file of an open queue target.
    const std::string& spoolFile() const { return spool_; }

    // The program started for queues (default "lp"), searched in PATH; for tests.
    static void setQueueProgram(std::string program);

private:
    bool submitQueue();

    int fd_ = -1;
    PrintTarget target_;
    std::string spool_;
};

}  // namespace zev::dev
