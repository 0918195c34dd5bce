// Holds an index file's lock for the span of one operation: exclusively for a change, shared
// with other readers for a read. release() ends it and reports a failed page write; the
// destructor ends it on the error path without throwing.
#pragma once

#include "platform/rdd/ntx_file.h"

namespace zev::rdd {

class IndexLock {
public:
    enum Access { write, read };
    explicit IndexLock(NtxFile& f, Access access = write) : f_(&f) {
        if (access == read) f_->lockToRead();
        else f_->lock();
    }
    ~IndexLock() {
        if (!f_) return;
        try {
            f_->unlock();
        } catch (...) {
            // already unwinding from another error
        }
    }
    void release() {
        NtxFile* f = f_;
        f_ = nullptr;
        f->unlock();
    }
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

private:
    NtxFile* f_;
};

}  // namespace zev::rdd
