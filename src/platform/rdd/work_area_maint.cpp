// Work area maintenance: pack, zap, copy structure, copy to, append from.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <filesystem>
#include <set>
#include <utility>

#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/base/cp850.h"
#include "platform/rdd/field_codec.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/order_index.h"
#include "platform/rdd/piece_workers.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/replacement_batch.h"
#include "platform/rdd/serial_tasks.h"
#include "platform/rdd/work_area.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {

void requireExclusive(DbfFile& t, const char* operation) {
    if (t.readOnly()) fail(EG_READONLY, 1025, "Tabelle ist schreibgeschützt geöffnet"_cp, t.path(), 0, operation);
    if (t.shared()) fail(EG_SHARED, 1023, "Exklusiver Zugriff erforderlich", t.path(), 0, operation);
}

// Copies one field's content between tables of possibly different layout: same type with
// any width, memo texts between memo files; other type pairs stay blank.
void copyField(const DbfField& from, const char* src, const MemoFile* srcMemo, const DbfField& to,
               char* dst, MemoFile* dstMemo) {
    if (from.type != to.type) return;
    switch (to.type) {
    case 'C': {
        size_t n = std::min(from.len, to.len);
        std::memcpy(dst, src, n);
        std::memset(dst + n, ' ', to.len - n);
        return;
    }
    case 'N': {
        if (from.len == to.len && from.dec == to.dec) {
            std::memcpy(dst, src, to.len);
            return;
        }
        bool blank = std::all_of(src, src + from.len, [](char c) { return c == ' ' || c == '\0'; });
        std::string t = blank ? std::string(to.len, ' ') : strN(decodeNumber(src, from.len), to.len, to.dec);
        std::memcpy(dst, t.data(), to.len);
        return;
    }
    case 'M': {
        uint32_t block = memoBlock(src);
        std::string text = srcMemo && block ? srcMemo->read(block) : std::string();
        uint32_t nb = dstMemo && !text.empty() ? dstMemo->write(text, 0) : 0;
        std::string t = nb ? std::to_string(nb) : std::string();
        std::memset(dst, ' ', 10);
        std::memcpy(dst + 10 - t.size(), t.data(), t.size());
        return;
    }
    default: std::memcpy(dst, src, std::min(from.len, to.len));
    }
}

// Field pairs (source position, target position) matched by name.
std::vector<std::pair<int, int>> matchFields(const DbfStructure& from, const DbfStructure& to) {
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i < to.fields().size(); ++i) {
        int j = from.fieldIndex(to.fields()[i].name);
        if (j >= 0) pairs.emplace_back(j, static_cast<int>(i));
    }
    return pairs;
}

// A hidden name beside `path` for building a file that is renamed into place when complete.
std::string scratchName(const std::string& path) {
    static std::atomic<int> counter{0};
    std::string dir, base = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        dir = path.substr(0, slash + 1);
        base = path.substr(slash + 1);
    }
    return dir + "." + baseName(base) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".dbf";
}

// One index file that an index build over a pack makes.
struct IndexBuild {
    std::string path, key;
    OrderIndex::KeySpec spec;
    NtxBuilder builder{1};
};

// Computes the keys of the kept records of a pack on a few threads, chunk by chunk, while the
// pack reads on, and writes the chunks into the packed table on a thread of its own, in turn.
// Each key goes to the slot of its record, so the builds get what computing the keys in turn
// gives. The chunks take turns in a ring of buffers: the pack only waits when the keys or the
// write of the chunk read into the oldest one are not done yet.
class PackKeys : public PackSink {
public:
    PackKeys(std::vector<IndexBuild>& builds, uint32_t len, uint32_t records)
        : builds_(builds), len_(len), workers_(PieceWorkers::helpersFor(size_t(records) * builds.size())) {}

    char* buffer(size_t bytes) override {
        const size_t slot = turn_ % kBuffers;
        if (jobs_[slot]) workers_.wait(std::exchange(jobs_[slot], nullptr));
        if (writes_[slot]) writer_.waitFor(std::exchange(writes_[slot], 0));
        if (ring_.empty()) {  // the chunks of a pack are all of one size
            slotBytes_ = bytes;
            ring_.resize(kBuffers * bytes);
        }
        return ring_.data() + slot * slotBytes_;
    }

    void chunk(uint32_t first, const char* records, uint32_t count, std::function<void()> write) override {
        const size_t slot = turn_++ % kBuffers;
        if (write) writes_[slot] = writer_.add(std::move(write));
        for (IndexBuild& b : builds_) b.builder.grow(count);
        const uint32_t ranges = (count + kPiece - 1) / kPiece;
        jobs_[slot] = workers_.start(size_t(ranges) * builds_.size(), [this, first, records, count](size_t piece) {
            IndexBuild& b = builds_[piece % builds_.size()];
            const uint32_t lo = static_cast<uint32_t>(piece / builds_.size()) * kPiece;
            keysOf(b, first, records, lo, std::min(count, lo + kPiece));
        });
    }

    void settle() noexcept override {
        keepError([this] { workers_.waitAll(); });
        keepError([this] { writer_.waitAll(); });
        for (auto& j : jobs_) j.reset();
        for (auto& w : writes_) w = 0;
    }

    // Sorts the keys of every build and writes its index file unsynced (none for one that
    // comes out as the file in place), the builds at the same time (one after the other while
    // a transaction runs: its state is this thread's). A build's memory goes with its file.
    std::vector<std::optional<FileHandle>> writeIndexes() {
        std::vector<std::optional<FileHandle>> files(builds_.size());
        auto one = [&](size_t i) {
            IndexBuild& b = builds_[i];
            NtxSortSpace space;
            b.builder.sortKeys(space);
            files[i] = b.builder.writeTempUnlessSame(b.path, NtxHeader::make(b.spec.size, b.spec.dec, b.key, false));
            b.builder = NtxBuilder(1);
        };
        if (journal::active()) {
            for (size_t i = 0; i < builds_.size(); ++i) one(i);
        } else {
            workers_.wait(workers_.start(builds_.size(), one));
        }
        return files;
    }

    std::exception_ptr failed;  // the first error of a key or a write, once settled

private:
    template <class Wait>
    void keepError(Wait wait) noexcept {
        try {
            wait();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }

    static constexpr uint32_t kPiece = 512;  // records whose keys one thread computes at a time
    static constexpr size_t kBuffers = 3;

    // The keys of records [lo, hi) of a chunk whose first record is number `first`. Every
    // key here has a formula (packAndIndex takes the ordinary way otherwise), so no evaluator
    // is needed.
    void keysOf(IndexBuild& b, uint32_t first, const char* records, uint32_t lo, uint32_t hi) const {
        std::string scratch, key(b.spec.size, ' ');
        try {
            for (uint32_t i = lo; i < hi; ++i) {
                b.spec.writeKey(records + size_t(i) * len_, {}, scratch, key.data());
                b.builder.putExact(first - 1 + i, key.data(), first + i);
            }
        } catch (const RtError& e) {
            if (!e.info().fileName.empty()) throw;
            fail(e.info().genCode, e.info().subCode, e.info().description, b.path, 0, b.key);
        }
    }

    std::vector<IndexBuild>& builds_;
    const uint32_t len_;
    BuildVector<char> ring_;  // the buffers, one after the other (outliving the threads)
    size_t slotBytes_ = 0;
    PieceWorkers workers_;
    SerialTasks writer_;  // the chunks' writes into the packed table, in turn
    PieceWorkers::JobPtr jobs_[kBuffers];
    uint64_t writes_[kBuffers] = {};
    size_t turn_ = 0;
};

}  // namespace

void WorkArea::pack() {
    requireTable("__DbPack");
    requireExclusive(*table_, "__DbPack");
    moveStart();
    releaseRecordLocks();
    table_->pack();
    rebuildOrders();
    topOrBottom(true);
    moveDone();
}

void WorkArea::packAndIndex(const std::vector<std::pair<std::string, std::string>>& indexes) {
    requireTable("__DbPack");
    requireExclusive(*table_, "__DbPack");
    auto ordinary = [&] {
        pack();
        for (const auto& [file, key] : indexes) createIndex(file, key);
    };
    std::set<std::string> paths;
    for (const auto& ix : indexes) paths.insert(targetFile(ix.first, ".ntx"));
    // Open orders, a filter or a file named twice: the ordinary calls give the result.
    if (!orders_.empty() || !filter_.isNil() || paths.size() != indexes.size()) return ordinary();
    goCold();

    std::vector<IndexBuild> builds(indexes.size());
    auto eval = evaluator();
    size_t at = 0;
    auto named = [&](const RtError& e) {
        if (!e.info().fileName.empty()) throw;
        fail(e.info().genCode, e.info().subCode, e.info().description, builds[at].path, 0, builds[at].key);
    };
    for (at = 0; at < indexes.size(); ++at) {
        IndexBuild& b = builds[at];
        b.key = indexes[at].second;
        b.path = targetFile(indexes[at].first, ".ntx");
        try {
            b.spec = OrderIndex::probe(b.key, b.path, eval);
        } catch (const RtError& e) {
            named(e);
        }
        b.spec.fitFormula(b.key, table_->structure());
        // A key the engine computes from the record bytes has the same type and size on
        // every record; another key's size may depend on the record createIndex probes it
        // on (the top of the order built before it), so such keys take the ordinary way.
        if (!b.spec.formula) return ordinary();
        b.builder = NtxBuilder(b.spec.size);
        b.builder.reserve(lastRec());
    }

    moveStart();
    releaseRecordLocks();
    std::optional<FileHandle> packed;
    uint32_t count = 0;
    PackKeys keys(builds, table_->structure().recordLen(), lastRec());
    try {
        count = table_->packInto(packed, &keys);
        if (keys.failed) std::rethrow_exception(keys.failed);
    } catch (const RtError& e) {
        goPhantom(false);
        named(e);
    }

    // Every new file is synced on a thread of its own as soon as it is complete, the packed
    // table's while the index files are still being built; all are synced before the first
    // rename, which renames them in turn (the table first); the directory is synced once.
    // Under a batch of the caller's, they join it once all are complete.
    ReplacementBatch* const outer = ReplacementBatch::active();
    ReplacementBatch batch;
    if (packed) {
        std::function<void(FileHandle&&)> adopt;
        if (!outer) adopt = [this, count](FileHandle&& f) { table_->adoptPacked(std::move(f), count); };
        batch.add(std::move(*packed), table_->path(), std::move(adopt));
    }
    // An index file that comes out byte for byte as the one in place is kept: nothing to
    // write, sync or rename (every start re-indexes, and mostly to the same files).
    std::vector<std::optional<FileHandle>> files = keys.writeIndexes();
    for (size_t i = 0; i < builds.size(); ++i)
        if (files[i]) batch.add(std::move(*files[i]), builds[i].path);
    if (outer) {
        // The batch holds the table until its new files are in place; the area is closed
        // until then, and afterwards holds the table again unless it was used meanwhile.
        outer->takeOver(batch);
        moveDone();
        const std::string path = table_->path(), alias = alias_;
        std::vector<std::string> orderPaths;
        for (const IndexBuild& b : builds) orderPaths.push_back(b.path);
        outer->hold(std::move(table_));
        forgetTable();
        static uint64_t handovers = 0;
        const uint64_t token = handedOver_ = ++handovers;
        outer->whenDone([this, token, path, alias, orderPaths] {
            if (table_ || handedOver_ != token) return;
            if (!use(path, alias, false, false)) return;
            for (const std::string& p : orderPaths) orders_.push_back(openOrder(p));
            order_ = orderCount();
            topOrBottom(true);
        });
        return;
    }
    batch.finish();

    for (const IndexBuild& b : builds) orders_.push_back(openOrder(b.path));
    order_ = orderCount();
    topOrBottom(true);
    moveDone();
}

void WorkArea::zap() {
    requireTable("__DbZap");
    requireExclusive(*table_, "__DbZap");
    moveStart();
    releaseRecordLocks();
    table_->zap();
    rebuildOrders();
    topOrBottom(true);
    moveDone();
}

namespace {
DbfStructure selectedStructure(const DbfStructure& s, const std::vector<std::string>& fields,
                               const std::string& fileName) {
    std::vector<DbfField> out;
    if (fields.empty()) {
        out = s.fields();
    } else {
        for (const auto& name : fields)
            if (int i = s.fieldIndex(name); i >= 0) out.push_back(s.fields()[i]);
    }
    return DbfStructure::make(out, fileName);
}
}  // namespace

void WorkArea::copyStructure(const std::string& file, const std::vector<std::string>& fields) {
    requireTable("__DbCopyStruct");
    std::string path = targetFile(file, ".dbf");
    DbfFile::create(path, selectedStructure(table_->structure(), fields, path));
}

void WorkArea::copyTo(const std::string& file, const Scope& scope, const std::vector<std::string>& fields) {
    requireTable("__DbCopy");
    moveStart();
    std::string path = targetFile(file, ".dbf");
    DbfStructure target = selectedStructure(table_->structure(), fields, path);
    std::string scratch = scratchName(path);
    // The filled scratch file is synced (commit) before it is renamed into place.
    DbfFile::create(scratch, target, true);
    try {
        auto out = DbfFile::open(scratch, {});
        auto pairs = matchFields(table_->structure(), target);
        const auto& src = table_->structure().fields();
        const auto& dst = target.fields();
        std::string rec = target.blankRecord();
        walkScope(scope, [&] {
            rec[0] = record_[0];
            for (auto [i, j] : pairs)
                copyField(src[i], record_.data() + src[i].offset, table_->memo(), dst[j],
                          rec.data() + dst[j].offset, out->memo());
            out->appendRecord(rec.data(), false);
            return true;
        });
        out->commit();
        std::string memoScratch = out->memo() ? out->memo()->path() : std::string();
        out.reset();
        if (!memoScratch.empty()) {
            if (::rename(memoScratch.c_str(), siblingFile(path, ".dbt").c_str()) != 0)
                failErrno(EG_WRITE, 1011, "Datei kann nicht ersetzt werden", siblingFile(path, ".dbt"), errno);
        }
        if (::rename(scratch.c_str(), path.c_str()) != 0)
            failErrno(EG_WRITE, 1011, "Datei kann nicht ersetzt werden", path, errno);
    } catch (...) {
        ::unlink(scratch.c_str());
        ::unlink(siblingFile(scratch, ".dbt").c_str());
        throw;
    }
    moveDone();
}

void WorkArea::appendFrom(const std::string& file, const std::vector<std::string>& fields) {
    requireWritable("__DbApp");
    auto path = findFile(file, ".dbf");
    if (!path) fail(EG_OPEN, 1001, "Datei nicht gefunden", withDefaultExtension(file, ".dbf"), 2, "__DbApp");
    // A table open in one of our own areas is read through that area.
    std::unique_ptr<DbfFile> opened;
    DbfFile* source = beside_ ? beside_->openTable(*path) : nullptr;
    if (source) {
        source->flush();
    } else {
        opened = DbfFile::open(*path, {true, true});
        source = opened.get();
    }
    if (!source) fail(EG_OPEN, 1001, "Datei ist von einem anderen Arbeitsplatz gesperrt", *path, 0, "__DbApp");
    if (source == table_.get()) fail(EG_OPEN, 1001, "Tabelle kann nicht an sich selbst angefügt werden"_cp, *path, 0, "__DbApp");
    moveStart();
    auto pairs = matchFields(source->structure(), table_->structure());
    if (!fields.empty()) {
        std::erase_if(pairs, [&](const std::pair<int, int>& p) {
            const std::string& name = table_->structure().fields()[p.second].name;
            return std::none_of(fields.begin(), fields.end(),
                                [&](const std::string& f) { return sameNameIgnoringCase(f, name); });
        });
    }
    const auto& src = source->structure().fields();
    const auto& dst = table_->structure().fields();
    const bool hideDeleted = settings().deleted;
    std::string blank = table_->structure().blankRecord();
    struct Bulk {
        WorkArea& a;
        explicit Bulk(WorkArea& w) : a(w) { a.bulk_ = true; }
        ~Bulk() { a.bulk_ = false; }
    } bulk(*this);
    // Inside a save a memo is copied before its record is appended: the table's append lock
    // is taken ahead of the memo lock (journal.h, rule 20).
    if (table_->memo()) table_->lockAppendAheadInSave();
    source->scan(1, source->refreshRecordCount(), [&](uint32_t, const char* in) {
        if (hideDeleted && in[0] == '*') return;
        std::string rec = blank;
        rec[0] = in[0];
        for (auto [i, j] : pairs)
            copyField(src[i], in + src[i].offset, source->memo(), dst[j], rec.data() + dst[j].offset,
                      table_->memo());
        if (!appendRaw(rec))
            fail(EG_APPENDLOCK, 1024, "Anfügen nicht möglich (gesperrt)"_cp, table_->path(), 0, "__DbApp");
        if (table_->shared()) unlockRecord(recno_);
    });
    table_->flush();
    moveDone();
}

}  // namespace zev::rdd
