// The open print target: a file (overwritten when selected, unless additive), a device file,
// or a print queue. A target never writes into the program's data: a file target must be a
// plain file (no link) that is neither a table, index or memo file of the working directory
// nor a file the program holds open; a device target must be a character device (a printer port)
// the program does not hold open. Both are checked on the opened file, so no name, link or
// "/dev/fd/..." path gets around them, and a file is emptied only after the checks. Queue output is spooled into a file in the working directory and handed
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

    // Opens a target; `workDir` holds queue spool files and the tables. False when it cannot
    // be opened or is refused; then refusal() says why (German) when it was refused.
    bool open(const PrintTarget& t, bool additive, const std::string& workDir);
    const std::string& refusal() const { return refusal_; }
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
    std::string refusalOf(int fd, const PrintTarget& t, const std::string& workDir) const;

    int fd_ = -1;
    PrintTarget target_;
    std::string spool_;
    std::string refusal_;
};

}  // namespace zev::dev
