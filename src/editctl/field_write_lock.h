// One write of an entry field into its work area. In a network installation (global setting
// cLon beginning with "N") it runs under the record lock of the area's current record, taken
// waiting behind the lock notice until it is granted; only a lock taken here is released
// again afterwards: a record the caller had locked before stays locked. done() puts what the
// write changed on the disk (record, memo, index entries), as a save does, before the lock
// goes: an edit the clerk has left survives a power cut, and a failed write or sync is an
// error of the field's write.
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
    // After the write: writes and syncs what the area has changed.
    void done();

private:
    int area_ = 0;
    uint32_t recno_ = 0;
    bool took_ = false;
};

}  // namespace zev::editctl
