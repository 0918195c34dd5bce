#include "platform/rdd/replacement_batch.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/rdd/dbf_file.h"
#include "platform/rdd/journal.h"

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

// The sync threads of a batch and of the batches made inside it. A file waits in the queue
// only while every thread is busy and the most there may be are running; with small files
// one thread does them all, with large ones several disks' worth of writes go on at once.
class ReplacementBatch::SyncPool : public std::enable_shared_from_this<SyncPool> {
public:
    void submit(Entry* e) {
        {
            std::unique_lock lock(mutex_);
            queue_.push_back(e);
            if (queue_.size() <= idle_ || running_ >= kThreads) {
                work_.notify_one();
                return;
            }
            try {
                // Not joined: a thread ends by itself once the pool is stopped and keeps the
                // pool alive until then; nobody waits for the ending.
                std::thread([self = shared_from_this()] { self->serve(); }).detach();
                ++running_;
                return;
            } catch (const std::system_error&) {
                if (running_ > 0) return;  // the running ones take it
                queue_.pop_back();
            }
        }
        sync(*e);  // no thread to be had: synced right here
        std::lock_guard lock(mutex_);
        e->synced = true;
    }

    void wait(const Entry& e) {
        std::unique_lock lock(mutex_);
        synced_.wait(lock, [&] { return e.synced; });
    }

    // The threads end once the queue is empty.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        work_.notify_all();
    }

private:
    static constexpr size_t kThreads = 4;

    static void sync(Entry& e) {
        try {
            e.fresh.sync();
        } catch (...) {
            e.failed = std::current_exception();
        }
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (queue_.empty() && !closing_) {
                ++idle_;
                work_.wait(lock);
                --idle_;
            }
            if (queue_.empty()) break;
            Entry* e = queue_.front();
            queue_.pop_front();
            lock.unlock();
            sync(*e);
            lock.lock();
            e->synced = true;
            synced_.notify_all();
        }
        --running_;
    }

    std::mutex mutex_;
    std::condition_variable work_, synced_;
    std::deque<Entry*> queue_;
    size_t running_ = 0, idle_ = 0;
    bool closing_ = false;
};

ReplacementBatch::ReplacementBatch()
    : outer_(current()), pool_(outer_ ? outer_->pool_ : std::make_shared<SyncPool>()) {
    current() = this;
}

ReplacementBatch::~ReplacementBatch() {
    joinAll();
    if (!outer_) pool_->stop();
    current() = outer_;
    entries_.clear();  // unrenamed new files are erased as their handles close
    held_.clear();
}

ReplacementBatch* ReplacementBatch::active() { return current(); }

void ReplacementBatch::add(FileHandle&& fresh, const std::string& target, std::function<void(FileHandle&&)> adopt) {
    entries_.push_back(std::make_unique<Entry>(Entry{std::move(fresh), target, std::move(adopt), nullptr}));
    pool_->submit(entries_.back().get());
}

void ReplacementBatch::hold(std::unique_ptr<DbfFile> table) { held_.push_back(std::move(table)); }

void ReplacementBatch::takeOver(ReplacementBatch& other) {
    if (other.pool_ != pool_) other.joinAll();  // its syncs run on threads this batch does not wait for
    auto moveAll = [](auto& from, auto& to) {
        for (auto& x : from) to.push_back(std::move(x));
        from.clear();
    };
    moveAll(other.entries_, entries_);
    moveAll(other.held_, held_);
    moveAll(other.done_, done_);
}

void ReplacementBatch::whenDone(std::function<void()> fn) { done_.push_back(std::move(fn)); }

void ReplacementBatch::joinAll() {
    for (const auto& e : entries_) pool_->wait(*e);
}

void ReplacementBatch::finish() {
    joinAll();
    if (!outer_) pool_->stop();
    for (const auto& e : entries_)
        if (e->failed) std::rethrow_exception(e->failed);
    std::map<std::string, std::string> dirs;  // directory -> a file renamed into it
    std::set<std::string> replaced;
    // All renamed or none, for any workstation, whenever this process ends: a table packed
    // and its new indexes are one change (the renames under a journal of their own, which the
    // next start or another workstation's open rolls back).
    journal::underImplicitJournal([&] {
        std::vector<journal::Renaming> renames;
        for (const auto& e : entries_) renames.push_back({&e->fresh, e->target});
        journal::beforeRenames(renames);
        for (const auto& e : entries_) {
            replaced.insert(e->target);
            if (e->adopt)
                e->adopt(std::move(e->fresh));
            else
                e->fresh.renameTo(e->target);
            const size_t slash = e->target.rfind('/');
            dirs.emplace(slash == std::string::npos ? std::string() : e->target.substr(0, slash), e->target);
        }
    });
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
