// A shared file's own lock taken while another workstation holds it: waited for in turn, as a
// wait for that workstation (station_waits.h), named after the save or rollback that holds it
// (lock_holder.h, rollback_holder.h).
#pragma once

#include <cstdint>
#include <string>

namespace zev::rdd {

class FileHandle;

// Takes the lock [off, off + len) of a shared file (an index or memo file's own lock, a
// table's append lock, held for one change; shared with other readers for a read of an index)
// as long as another workstation holds it: a busy lock is waited for without end, a lock on
// which nothing goes on (its holder stopped) as a wait for another workstation
// (waitForStation; named when a rollback holds it). `kindOfFile` is the clerk's word for the
// file ("Indexdatei"). A cancel throws (kWaitCancelled), the lock not taken.
// The lock is waited for in the system's queue, so a waiter is granted it the moment its
// holder lets it go. Turns are taken (lock_offsets.h, kTurn): a writer or reader that is
// refused holds the file's turn while it waits, and a writer that asks anew while another
// waits lets that one go first (it waits until that one is granted the lock), so a waiting
// change or read gets the lock after at most the change in progress, however quickly its
// holder asks again. A reader waits only for a writer that holds the lock. A save's wait that
// closes a circle of saves waiting for each other's locks is given up by one of them
// (lock_holder.h): an error as for a cancel (kWaitCancelled), telling why.
void lockWaitingForStation(FileHandle& f, int64_t off, int64_t len, const std::string& kindOfFile,
                           bool exclusive = true);

}  // namespace zev::rdd
