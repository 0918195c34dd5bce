// A work area: one open table with its index orders, the record pointer with end/begin of
// file and the blank phantom record, the filter, record and file locks, and the clients told
// about record moves. Field writes go to the file and every open index at once.
//
// Blocks and key expressions are evaluated with this area selected (rt/hooks.h), so bare
// names in them are this table's fields.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rdd/dbf_file.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/order_index.h"
#include "platform/rt/value.h"

namespace zev::rdd {

// Scope of DbEval, locate, copy to: FOR, WHILE, NEXT n, RECORD n, REST (classic rules).
struct Scope {
    Value forBlock;
    Value whileBlock;
    long next = 0;         // 0 = not given
    uint32_t record = 0;   // 0 = not given
    bool rest = false;
};

// The work areas beside an area (its workspace's), as the area asks them: a table to append
// from that one of them has open is read through it (an exclusive open there would refuse a
// second open).
class OpenAreas {
public:
    // The table of an area that has the file at `path` open, if any.
    virtual DbfFile* openTable(const std::string& path) = 0;

protected:
    ~OpenAreas() = default;
};

class WorkArea {
public:
    explicit WorkArea(int number, OpenAreas* beside = nullptr) : number_(number), beside_(beside) {}
    ~WorkArea();

    int number() const { return number_; }
    bool used() const { return table_ != nullptr; }
    const std::string& alias() const { return alias_; }
    DbfFile* table() { return table_.get(); }
    bool shared() const { return table_ && table_->shared(); }
    // Names this opening of the table: unique for the process, never reused (0 when empty).
    uint64_t opening() const { return opening_; }

    // Opens a table; false when another open conflicts (the area stays empty). A missing
    // file is an error. Whatever the area held is closed first. Closing writes and syncs
    // what the area changed (syncWritten): a failed write, sync or close is an error there.
    bool use(const std::string& file, const std::string& alias, bool shared, bool readOnly);
    // Creates the table `file` with this structure and opens it exclusively, in one step (a
    // work copy whose existence tells other workstations it is in use): no other workstation
    // finds it there unheld. False (nothing made, the area empty) when the file exists.
    bool useNew(const std::string& file, const DbfStructure& structure);
    // True while the table's name leads to the file this area has open: a work copy whose
    // name was erased or taken by another workstation no longer marks its record as edited.
    bool stillNamed() const;
    void close();

    // ---- fields (positions 1-based)
    int fieldCount() const;
    int fieldPos(std::string_view name) const;
    std::string fieldName(int pos) const;
    const DbfField* field(int pos) const;
    Value fieldGet(int pos) const;
    void fieldPut(int pos, const Value& v);
    // Array of {name, type, len, dec} rows.
    Value structure() const;

    // ---- navigation
    void goTop();
    void goBottom();
    void skip(long n);
    void goTo(uint32_t recno);
    // Seek on the controlling order; returns Found().
    bool seek(const Value& key, bool soft, bool last = false);
    uint32_t recNo() const { return used() ? recno_ : 0; }
    uint32_t lastRec();
    bool eof() const { return used() ? eof_ : true; }
    bool bof() const { return used() ? bof_ : true; }
    bool found() const { return used() && found_; }
    bool deleted() const { return used() && !record_.empty() && record_[0] == '*'; }
    // Relative position 0..100 and going there.
    double position();
    void goPosition(double percent);

    // ---- filter and locate
    void setFilter(const Value& block, const std::string& text);
    void clearFilter();
    const std::string& filterText() const { return filterText_; }
    bool locate(const Scope& scope);
    bool continueLocate();

    // ---- orders
    void orderListAdd(const std::string& file);
    void orderListClear();
    // Makes order n (0 = natural) controlling; returns the previous one.
    int setOrder(int n);
    int order() const { return order_; }
    int orderCount() const { return static_cast<int>(orders_.size()); }
    std::string orderKey(int n) const;
    std::string orderFile(int n) const;
    // Builds an index file from a key expression (replacing the file), adds it to the list
    // (or replaces the open one of that file), makes it controlling and goes top.
    void createIndex(const std::string& file, const std::string& keyText, bool unique = false);
    void reindex();

    // ---- records
    // Appends a blank record and makes it current; shared: locked, other locks released
    // unless unlockAll is false. false when the append lock was refused (nothing added).
    bool append(bool unlockAll = true);
    void deleteRecord();
    void recall();
    void commit();
    // Writes a pending record change and syncs together the files of the table (table,
    // memo, indexes) this area wrote since their last sync; nothing written costs nothing.
    // A save's own writes are synced by the save.
    void syncWritten();
    // Writes a pending record change and the table's buffered records (no sync).
    void flushChanges();
    // After a rollback put the files back: the record buffer, the table's buffered records
    // and record count and every index page held in memory are read afresh; a change not
    // yet written is dropped. A record that no longer exists leaves the area at end of file.
    void forgetCaches();
    // Writes the values into the fields in field order (extra values ignored).
    void gather(const std::vector<Value>& values);

    // ---- locks (always granted on an exclusive table)
    bool rlock();                    // releases the area's record locks, locks the current one
    bool lockRecord(uint32_t recno); // adds a lock, keeps the others
    bool lockFile();                 // FLock: the table's file lock, a byte range beyond its data
    void unlock();
    void unlockRecord(uint32_t recno);
    bool holdsLock() const { return fileLock_ || !locks_.empty(); }
    std::vector<uint32_t> lockList() const { return {locks_.begin(), locks_.end()}; }

    // ---- maintenance
    void pack();
    // The start-up maintenance of an exclusive table: pack() and then createIndex() for each
    // (file, key) in turn, with the same files as a result, but the table is read once for
    // all of them and the new index files are synced together before their renames.
    // While a ReplacementBatch is alive (replacement_batch.h) the new files go to it and are
    // put in place when it finishes; the area is closed until then (the batch holds the
    // table) and afterwards holds the table again, as above, unless something else was
    // opened in it meanwhile.
    void packAndIndex(const std::vector<std::pair<std::string, std::string>>& indexes);
    void zap();
    // New empty table with this structure (or the named fields only).
    void copyStructure(const std::string& file, const std::vector<std::string>& fields = {});
    // Visible records (controlling order, scope/FOR) into a new table replacing `file`.
    void copyTo(const std::string& file, const Scope& scope = {},
                const std::vector<std::string>& fields = {});
    // Records of another table appended; fields matched by name; indexes kept current.
    void appendFrom(const std::string& file, const std::vector<std::string>& fields = {});
    void dbEval(const Value& block, const Scope& scope = {});

    Notifier& notifier() { return notifier_; }

    // Evaluates an expression or block with this area selected.
    Value evalHere(const macro::ExprPtr& e);
    Value evalBlockHere(const Value& block);

private:
    void requireTable(const char* operation) const;
    void requireWritable(const char* operation) const;
    OrderIndex* controlling();
    OrderIndex::Evaluator evaluator();

    // record buffer
    // false (a blank record loaded) when the record is gone: a rollback of a save of a
    // workstation that is gone cut it off since the count was learnt.
    bool loadRecord(uint32_t recno);
    void goPhantom(bool bof);
    void beginChange(const char* operation);
    void goCold();
    // Runs one change of the record and its index entries whole or not at all.
    // `appending`: the change adds a new record, which is the one an error names.
    void wholeOrNot(const std::function<void()>& change, bool appending = false);
    bool visible();

    // navigation helpers
    bool firstVisible(bool forward);
    bool stepVisible(bool forward);
    bool syncCursor(OrderIndex& o);
    uint32_t countFor(uint32_t recno, uint32_t& count);
    // What walkOrder's caller makes of one entry's record.
    enum class Pick { skip, take, stop };
    bool walkOrder(OrderIndex& o, bool forward, const std::function<bool()>& begin,
                   const std::function<Pick(uint32_t recno, const std::string& key)>& pick);
    void topOrBottom(bool top);
    void skipRaw(long n);
    void moveStart();
    void moveDone();
    void releaseRecordLocks();
    bool appendRaw(const std::string& record);
    // The state of an area without a table (close() without its checks and write-back).
    void forgetTable();

    // The area shows the table just opened (at its top).
    void take(std::unique_ptr<DbfFile> t, const std::string& alias);
    // index helpers
    std::unique_ptr<OrderIndex> openOrder(const std::string& path);
    void buildIndex(const std::string& path, const OrderIndex::KeySpec& spec,
                    const std::string& keyText, bool unique);
    void rebuildOrders();

    // scope walking: calls fn on each record in scope that passes FOR; fn returns false to stop.
    void walkScope(const Scope& scope, const std::function<bool()>& fn);

    int number_;
    OpenAreas* beside_;
    std::string alias_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> fieldIndex_;  // upper-case name -> position
    std::unique_ptr<DbfFile> table_;
    uint64_t opening_ = 0;
    std::vector<std::unique_ptr<OrderIndex>> orders_;
    int order_ = 0;
    uint64_t handedOver_ = 0;  // the table handed to a ReplacementBatch, until the next use()

    uint32_t recno_ = 0;
    bool eof_ = true, bof_ = true, found_ = false;
    std::string record_;
    bool hot_ = false;
    bool bulk_ = false;  // a bulk operation writes the buffered records once at its end
    bool appended_ = false;
    std::vector<std::string> oldKeys_;

    Value filter_;
    std::string filterText_;
    Value locateFor_;

    std::set<uint32_t> locks_;
    bool fileLock_ = false;
    Notifier notifier_;
};

}  // namespace zev::rdd
