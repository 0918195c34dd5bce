// New files that replace old ones, put in place together. Each file handed over is synced at
// once on one of a few sync threads the batch keeps (a thread is added only while every one
// is busy), while its caller goes on (the start-up maintenance with the next table); a batch
// made inside another one syncs on the other's threads. finish() waits for every sync and
// only then renames the files into place, in
// the order they came, so a crash before that leaves every old file as it was. The old
// tables stay held open (their exclusive share lock) until their new files are in place,
// so no other workstation opens a table about to be replaced.
// Not thread-safe: one batch belongs to the thread that made it.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rdd/file_handle.h"

namespace zev::rdd {

class DbfFile;

class ReplacementBatch {
public:
    // Becomes the batch of this thread (WorkArea::packAndIndex hands its files to it).
    ReplacementBatch();
    // Without finish() (left by an error): the new files are erased, every old one stays.
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    // The batch alive on this thread, or null.
    static ReplacementBatch* active();

    // A complete new file that is to replace `target`; its sync starts at once. With
    // `adopt`, finish() hands the synced file to it instead of renaming it (a table that
    // renames its new file itself and goes on using it).
    void add(FileHandle&& fresh, const std::string& target,
             std::function<void(FileHandle&&)> adopt = {});
    // Keeps a table open until the renames are done. A replaced table is closed on a thread
    // of its own then (the last close of a replaced large file frees its cached pages, which
    // takes a while), one that stays at once.
    void hold(std::unique_ptr<DbfFile> table);

    // Takes over everything handed to `other`, which is left empty.
    void takeOver(ReplacementBatch& other);
    // Runs after the files are in place and closed (an area opening its table again).
    void whenDone(std::function<void()> fn);

    // Waits for every sync; a failed one is a write error and nothing is renamed. Then
    // renames each file into place and notes its directory for syncing (syncDirectoryOf).
    // Ends the batch: nothing more is handed to it.
    void finish();

private:
    struct Entry {
        FileHandle fresh;
        std::string target;
        std::function<void(FileHandle&&)> adopt;
        std::exception_ptr failed;
        bool synced = false;  // guarded by the pool's mutex
    };
    class SyncPool;
    // Waits until every file of this batch is synced.
    void joinAll();

    ReplacementBatch* outer_;
    std::shared_ptr<SyncPool> pool_;               // the outer batch's, if there is one
    std::vector<std::unique_ptr<Entry>> entries_;  // the sync threads hold on to their entries
    std::vector<std::unique_ptr<DbfFile>> held_;
    std::vector<std::function<void()>> done_;
};

}  // namespace zev::rdd
