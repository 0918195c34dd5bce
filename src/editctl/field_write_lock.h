// The record lock around one write of an entry field in a network installation (global
// setting cLon beginning with "N"). The lock is taken on the current record of the work
// area the field writes to, waiting behind the lock notice until it is granted, and only a
// lock taken here is released again afterwards: a record the caller had locked before stays
// locked.
#pragma once

#include <cstdint>

#include "platform/rt/value.h"

namespace zev::editctl {

// True in a network installation.
bool networkInstallation();
// The number of the work area selected now, NIL when none is.
Value selectedWorkArea();

class FieldWriteLock {
public:
    // workArea: the number of the area the field writes to; NIL the area selected now.
    explicit FieldWriteLock(const Value& workArea);
    ~FieldWriteLock();
    FieldWriteLock(const FieldWriteLock&) = delete;
    FieldWriteLock& operator=(const FieldWriteLock&) = delete;

    bool tookLock() const { return took_; }

private:
    int area_ = 0;
    uint32_t recno_ = 0;
    bool took_ = false;
};

}  // namespace zev::editctl
