// Work area: opening and closing, fields, the record buffer, appends, deletion, locks.
#include "platform/base/cp850.h"
#include "platform/rdd/work_area.h"

#include "platform/base/settings.h"
#include "platform/rdd/field_codec.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/index_lock.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/block.h"
#include "platform/rt/read_only.h"
#include "platform/rt/error.h"
#include "platform/rt/hooks.h"
#include "platform/rt/object.h"

namespace zev::rdd {

using namespace zev::literals;

WorkArea::~WorkArea() {
    try {
        close();
    } catch (...) {
        // a failing flush at program end has nothing left to report to
    }
}

void WorkArea::requireTable(const char* operation) const {
    if (!table_) fail(EG_NOTABLE, 2001, "Arbeitsbereich nicht belegt", "", 0, operation);
}

void WorkArea::requireWritable(const char* operation) const {
    requireTable(operation);
    requireChangesAllowed(operation, table_->path());
    if (table_->readOnly())
        fail(EG_READONLY, 1025, "Tabelle ist schreibgeschützt geöffnet"_cp, table_->path(), 0, operation);
}

Value WorkArea::evalHere(const macro::ExprPtr& e) {
    return inArea(number_, [&] { return macro::eval(e); });
}

Value WorkArea::evalBlockHere(const Value& block) {
    return inArea(number_, [&] { return evalBlock(block); });
}

OrderIndex::Evaluator WorkArea::evaluator() {
    return [this](const macro::ExprPtr& e) { return evalHere(e); };
}

OrderIndex* WorkArea::controlling() {
    return order_ > 0 && order_ <= orderCount() ? orders_[order_ - 1].get() : nullptr;
}

bool WorkArea::use(const std::string& file, const std::string& alias, bool shared, bool readOnly) {
    requireChangesAllowed("DbUseArea", file);
    close();
    handedOver_ = 0;
    auto path = findFile(file, ".dbf");
    if (!path) fail(EG_OPEN, 1001, "Datei nicht gefunden", withDefaultExtension(file, ".dbf"), 2, "DbUseArea");
    auto t = DbfFile::open(*path, {shared, readOnly});
    if (!t) return false;
    take(std::move(t), alias);
    return true;
}

bool WorkArea::useNew(const std::string& file, const DbfStructure& structure) {
    requireChangesAllowed("DbUseArea", file);
    close();
    handedOver_ = 0;
    auto t = DbfFile::createOpen(targetFile(file, ".dbf"), structure);
    if (!t) return false;
    take(std::move(t), {});
    return true;
}

bool WorkArea::stillNamed() const { return table_ && nameLeadsTo(table_->path(), table_->handle().fd()); }

void WorkArea::take(std::unique_ptr<DbfFile> t, const std::string& alias) {
    table_ = std::move(t);
    static uint64_t openings = 0;
    opening_ = ++openings;
    alias_ = upperName(alias.empty() ? baseName(table_->path()) : alias);
    fieldIndex_.clear();
    const auto& fields = table_->structure().fields();
    for (size_t i = 0; i < fields.size(); ++i) fieldIndex_.emplace(fields[i].name, static_cast<int>(i + 1));
    topOrBottom(true);
}

void WorkArea::close() {
    if (!table_) return;
    requireChangesAllowed("DbCloseArea", table_->path());
    struct Reset {
        WorkArea& a;
        ~Reset() { a.forgetTable(); }
    } reset{*this};
    syncWritten();
    // A failed close is reported as a failed sync is (on a network share it may be the
    // write-back of what was written that failed).
    std::vector<FileHandle*> files;
    table_->filesToClose(files);
    for (auto& o : orders_) files.push_back(&o->file().handle());
    FileHandle::closeAllReporting(files);
}

void WorkArea::forgetTable() {
    orders_.clear();
    table_.reset();
    opening_ = 0;
    order_ = 0;
    alias_.clear();
    fieldIndex_.clear();
    filter_ = Value();
    filterText_.clear();
    locateFor_ = Value();
    locks_.clear();
    fileLock_ = false;
    hot_ = appended_ = false;
    recno_ = 0;
    eof_ = bof_ = true;
    found_ = false;
    record_.clear();
}

// ---- fields ------------------------------------------------------------------------------

int WorkArea::fieldCount() const { return table_ ? static_cast<int>(table_->structure().fields().size()) : 0; }

int WorkArea::fieldPos(std::string_view name) const {
    if (!table_) return 0;
    // Called for every field name an expression reads: no allocation. Field names have at
    // most ten characters, so a longer name is no field.
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    char key[16];
    if (name.size() > sizeof key) return 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        key[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    auto it = fieldIndex_.find(std::string_view(key, name.size()));
    return it == fieldIndex_.end() ? 0 : it->second;
}

const DbfField* WorkArea::field(int pos) const {
    if (!table_ || pos < 1 || pos > fieldCount()) return nullptr;
    return &table_->structure().fields()[pos - 1];
}

std::string WorkArea::fieldName(int pos) const {
    const DbfField* f = field(pos);
    return f ? f->name : std::string();
}

Value WorkArea::fieldGet(int pos) const {
    const DbfField* f = field(pos);
    if (!f) return {};
    return decodeField(*f, record_.data() + f->offset, table_->memo());
}

void WorkArea::fieldPut(int pos, const Value& v) {
    requireWritable("FieldPut");
    const DbfField* f = field(pos);
    if (!f || eof_) return;  // the phantom record takes no values
    beginChange("FieldPut");
    try {
        if (f->type == 'M') table_->lockAppendAheadInSave();
        encodeField(*f, v, record_.data() + f->offset, table_->memo(), table_->path());
    } catch (...) {
        goCold();
        throw;
    }
    goCold();
}

void WorkArea::gather(const std::vector<Value>& values) {
    requireWritable("Gather");
    if (eof_) return;
    beginChange("Gather");
    try {
        int n = std::min<int>(fieldCount(), static_cast<int>(values.size()));
        for (int i = 0; i < n; ++i) {
            if (values[i].isNil()) continue;
            const DbfField& f = *field(i + 1);
            if (f.type == 'M') table_->lockAppendAheadInSave();
            encodeField(f, values[i], record_.data() + f.offset, table_->memo(), table_->path());
        }
    } catch (...) {
        goCold();
        throw;
    }
    goCold();
}

Value WorkArea::structure() const {
    std::vector<Value> rows;
    for (int i = 1; i <= fieldCount(); ++i) {
        const DbfField& f = *field(i);
        rows.push_back(Value::array({Value(f.name), Value(std::string(1, f.type)), Value(static_cast<int>(f.len)),
                                     Value(static_cast<int>(f.dec))}));
    }
    return Value::array(std::move(rows));
}

// ---- the record buffer --------------------------------------------------------------------

bool WorkArea::loadRecord(uint32_t recno) {
    record_.resize(table_->structure().recordLen());
    const bool there = table_->readRecord(recno, record_.data());
    recno_ = recno;
    return there;
}

void WorkArea::goPhantom(bool bof) {
    recno_ = lastRec() + 1;
    record_ = table_->structure().blankRecord();
    eof_ = true;
    bof_ = bof;
}

bool WorkArea::visible() {
    if (settings().deleted && record_[0] == '*') return false;
    if (filter_.isBlock()) {
        Value ok = evalBlockHere(filter_);
        return !ok.isLogical() || ok.l();
    }
    return true;
}

void WorkArea::beginChange(const char* operation) {
    if (table_->shared() && !fileLock_ && !locks_.count(recno_))
        fail(EG_UNLOCKED, 1022, "Satzsperre erforderlich", table_->path(), 0, operation);
    if (hot_) return;
    // An undecided save is put back (or the change refused) before the record changes: the
    // rollback reads every area afresh, which would drop a change already begun.
    if (table_->handle().journaled() && !journal::active()) journal::refuseWhileUndecided(table_->path());
    oldKeys_.clear();
    for (auto& o : orders_) oldKeys_.push_back(o->recordKey(record_.data(), evaluator()));
    hot_ = true;
}

void WorkArea::goCold() {
    if (!hot_) return;
    hot_ = false;
    bool appended = appended_;
    appended_ = false;
    std::vector<std::string> old = std::move(oldKeys_);
    oldKeys_.clear();
    // The record reaches the file before its index entries, so no entry ever names a record
    // (or a key) that is not there yet.
    auto write = [&] {
        table_->writeRecord(recno_, record_.data());
        if (!bulk_) table_->flush();
        for (size_t i = 0; i < orders_.size(); ++i) {
            OrderIndex& o = *orders_[i];
            std::string key = o.recordKey(record_.data(), evaluator());
            if (!appended && i < old.size() && old[i] == key) continue;
            table_->lockAppendAheadInSave();
            IndexLock lock(o.file());
            if (!appended && i < old.size()) o.file().remove(old[i], recno_);
            o.file().insert(key, recno_);
            lock.release();
        }
    };
    if (bulk_) {
        write();  // the bulk operation writes its records at its end
        return;
    }
    wholeOrNot(write);
}

// A write that fails leaves the record and its index entries as they were (and the area
// shows the record as it is stored).
void WorkArea::wholeOrNot(const std::function<void()>& change, bool appending) {
    const uint32_t recno = recno_;
    try {
        journal::underMemoryJournal(change, shared());
    } catch (const RtError& e) {
        if (e.info().genCode != EG_WRITE || journal::active()) throw;
        // The rollback has put the table's record count back: the new record would have been
        // the next one.
        const std::string what = appending ? "Schreibfehler: neuer Satz "_cp + std::to_string(table_->recordCount() + 1) +
                                                 " nicht gespeichert, Tabelle und Indexe sind unverändert ("_cp
                                           : "Schreibfehler: Satz "_cp + std::to_string(recno) +
                                                 " nicht gespeichert, Satz und Indexe sind unverändert ("_cp;
        fail(EG_WRITE, 1011, what + e.info().description + ")",
             e.info().fileName.empty() ? table_->path() : e.info().fileName, e.info().osCode);
    }
}

// ---- appending, deleting -------------------------------------------------------------------

bool WorkArea::appendRaw(const std::string& record) {
    bool added = false;
    auto append = [&] {
        uint32_t recno = table_->appendRecord(record.data(), table_->shared());
        if (recno == 0) return;
        if (table_->shared()) locks_.insert(recno);
        recno_ = recno;
        record_ = record;
        eof_ = bof_ = found_ = false;
        hot_ = appended_ = true;
        oldKeys_.clear();
        goCold();
        added = true;
    };
    // The new record with its index entries is one change. When it is not made (a failed
    // write, a wait for another workstation given up), the area stays on the record it was on.
    const uint32_t wasRec = recno_;
    const std::string wasRecord = record_;
    const bool wasEof = eof_, wasBof = bof_, wasFound = found_;
    try {
        if (bulk_) append();
        else wholeOrNot(append, true);
    } catch (...) {
        if (recno_ != wasRec) {
            if (locks_.erase(recno_) && table_->shared()) table_->unlockRecord(recno_);
            recno_ = wasRec;
            record_ = wasRecord;
            eof_ = wasEof;
            bof_ = wasBof;
            found_ = wasFound;
            hot_ = appended_ = false;
            oldKeys_.clear();
        }
        throw;
    }
    return added;
}

bool WorkArea::append(bool unlockAll) {
    requireWritable("DbAppend");
    moveStart();
    if (table_->shared() && unlockAll) releaseRecordLocks();
    bool ok = appendRaw(table_->structure().blankRecord());
    moveDone();
    return ok;
}

void WorkArea::deleteRecord() {
    requireWritable("DbDelete");
    if (eof_) return;
    beginChange("DbDelete");
    record_[0] = '*';
    goCold();
}

void WorkArea::recall() {
    requireWritable("DbRecall");
    if (eof_) return;
    beginChange("DbRecall");
    record_[0] = ' ';
    goCold();
}

void WorkArea::commit() {
    if (!table_) return;
    goCold();
    if (!table_->readOnly()) table_->commit();
}

void WorkArea::syncWritten() {
    if (!table_ || table_->readOnly()) return;
    goCold();
    table_->flush();
    if (journal::active()) return;
    std::vector<FileHandle*> files;
    table_->unsyncedFiles(files);
    for (auto& o : orders_)
        if (o->file().handle().unsynced()) files.push_back(&o->file().handle());
    if (!files.empty()) FileHandle::syncAll(files);
}

void WorkArea::flushChanges() {
    if (!table_ || table_->readOnly()) return;
    goCold();
    table_->flush();
}

void WorkArea::forgetCaches() {
    if (!table_) return;
    hot_ = appended_ = false;
    oldKeys_.clear();
    table_->forgetCache();
    for (auto& o : orders_) {
        o->file().forgetCache();
        o->cursor = NtxCursor{};
    }
    const uint32_t count = table_->recordCount();
    if (eof_ || recno_ < 1 || recno_ > count) {
        goPhantom(eof_ ? bof_ : false);
        return;
    }
    try {
        loadRecord(recno_);
    } catch (...) {
        goPhantom(false);
    }
}

// ---- locks ---------------------------------------------------------------------------------

void WorkArea::releaseRecordLocks() {
    for (uint32_t r : locks_) table_->unlockRecord(r);
    locks_.clear();
}

bool WorkArea::lockRecord(uint32_t recno) {
    requireTable("DbRLock");
    requireChangesAllowed("DbRLock");
    if (locks_.count(recno)) return true;
    if (!table_->lockRecord(recno)) return false;
    locks_.insert(recno);
    // Never trust a record read before the lock: another workstation may have changed it.
    if (recno == recno_ && !eof_ && !hot_) loadRecord(recno);
    return true;
}

bool WorkArea::rlock() {
    requireTable("RLock");
    requireChangesAllowed("RLock");
    goCold();
    releaseRecordLocks();
    return lockRecord(recno_);
}

bool WorkArea::lockFile() {
    requireTable("FLock");
    requireChangesAllowed("FLock");
    goCold();
    releaseRecordLocks();
    if (!table_->lockFile()) return false;
    fileLock_ = true;
    if (!eof_) loadRecord(recno_);
    return true;
}

void WorkArea::unlock() {
    if (!table_) return;
    requireChangesAllowed("DbUnlock");
    goCold();
    releaseRecordLocks();
    if (fileLock_) table_->unlockFile();
    fileLock_ = false;
}

void WorkArea::unlockRecord(uint32_t recno) {
    if (!table_) return;
    requireChangesAllowed("DbRUnlock");
    goCold();
    if (locks_.erase(recno)) table_->unlockRecord(recno);
}

}  // namespace zev::rdd
