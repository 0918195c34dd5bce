// Neu: creates a funeral case under a new order number, either empty (with two default
// texts) or as a copy of the case on screen together with its insurance entries and invoice
// lines. Checking the number and appending the case happen under a lock on the case table,
// so two workstations cannot create the same number.
#pragma once

#include <memory>
#include <string>

#include "platform/rt/value.h"

namespace zev {

// oDlg1: owner of the prompt; aData1: the caller's record buffer (its first element receives
// the number of a new empty case); returned. Work area 1 must be current.
Value Neu(const Value& oDlg1, const Value& aData1, int nXsize, int nYsize);

namespace cases {

// A new empty case numbered `n` (with the two default texts), appended and filled in one
// save; aData1's first element receives the number. Work area 1 ends on the new case, or
// where it stood when the save failed and the clerk was told (owner `owner`). Answers whether
// it was made.
bool newCase(double n, const Value& aData1, const Value& owner);

// The copy of order `from` (case, insurance entries, invoice lines) under the new number
// `to`, all or nothing; work area 1 ends on the new case, or on the old one when the copy
// failed and the clerk was told (owner `owner`). Answers whether it was made.
bool copyOrder(double from, double to, const Value& owner);

// Exclusive lock of new order numbers: a byte lock on the case table beyond the classic lock
// offsets, taken through a descriptor of its own and held for the object's life.
class NewNumberLock {
public:
    // Waits until the lock is granted.
    explicit NewNumberLock(const std::string& tablePath);
    // Waits behind the LockNotice (owned by oDlg1) after each refused attempt: OK tries
    // again, Esc gives up (nullptr).
    static std::unique_ptr<NewNumberLock> withNotice(const std::string& tablePath, const Value& oDlg1);
    ~NewNumberLock();
    NewNumberLock(const NewNumberLock&) = delete;
    NewNumberLock& operator=(const NewNumberLock&) = delete;

private:
    NewNumberLock();
    bool tryLock(int waitMs);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cases
}  // namespace zev
