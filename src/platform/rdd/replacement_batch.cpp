#include "platform/rdd/replacement_batch.h"

#include <map>
#include <set>
#include <system_error>

#include "platform/rdd/dbf_file.h"

namespace zev::rdd {

namespace {
ReplacementBatch*& current() {
    thread_local ReplacementBatch* batch = nullptr;
    return batch;
}

// Destroys a held table on a thread of its own; without a thread, right here.
void closeInBackground(std::unique_ptr<DbfFile> table) {
    try {
        std::thread([t = std::move(table)]() mutable { t.reset(); }).detach();
    } catch (const std::system_error&) {
        // no thread to be had: the table goes with the function given to the thread
    }
}
}  // namespace

ReplacementBatch::ReplacementBatch() : outer_(current()) { current() = this; }

ReplacementBatch::~ReplacementBatch() {
    joinAll();
    current() = outer_;
    entries_.clear();  // unrenamed new files are erased as their handles close
    held_.clear();
}

ReplacementBatch* ReplacementBatch::active() { return current(); }

void ReplacementBatch::add(FileHandle&& fresh, const std::string& target, std::function<void(FileHandle&&)> adopt) {
    entries_.push_back(std::make_unique<Entry>(Entry{std::move(fresh), target, std::move(adopt), nullptr}));
    Entry* e = entries_.back().get();
    auto sync = [e] {
        try {
            e->fresh.sync();
        } catch (...) {
            e->failed = std::current_exception();
        }
    };
    try {
        syncs_.emplace_back(sync);
    } catch (const std::system_error&) {
        sync();  // no thread to be had: synced right here
    }
}

void ReplacementBatch::hold(std::unique_ptr<DbfFile> table) { held_.push_back(std::move(table)); }

void ReplacementBatch::takeOver(ReplacementBatch& other) {
    auto moveAll = [](auto& from, auto& to) {
        for (auto& x : from) to.push_back(std::move(x));
        from.clear();
    };
    moveAll(other.entries_, entries_);
    moveAll(other.syncs_, syncs_);
    moveAll(other.held_, held_);
    moveAll(other.done_, done_);
}

void ReplacementBatch::whenDone(std::function<void()> fn) { done_.push_back(std::move(fn)); }

void ReplacementBatch::joinAll() {
    for (std::thread& t : syncs_)
        if (t.joinable()) t.join();
    syncs_.clear();
}

void ReplacementBatch::finish() {
    joinAll();
    for (const auto& e : entries_)
        if (e->failed) std::rethrow_exception(e->failed);
    std::map<std::string, std::string> dirs;  // directory -> a file renamed into it
    std::set<std::string> replaced;
    for (const auto& e : entries_) {
        replaced.insert(e->target);
        if (e->adopt)
            e->adopt(std::move(e->fresh));
        else
            e->fresh.renameTo(e->target);
        const size_t slash = e->target.rfind('/');
        dirs.emplace(slash == std::string::npos ? std::string() : e->target.substr(0, slash), e->target);
    }
    for (const auto& [dir, file] : dirs) syncDirectoryOf(file);
    entries_.clear();  // the new files in place are closed (and their share locks go)
    // A replaced table's last close frees its pages; one kept is closed at once (its area
    // opens it again).
    for (auto& t : held_) {
        if (replaced.count(t->path()))
            closeInBackground(std::move(t));
        else
            t.reset();
    }
    held_.clear();
    std::vector<std::function<void()>> done = std::move(done_);
    done_.clear();
    for (const auto& fn : done) fn();
}

}  // namespace zev::rdd
