// Work area navigation: top, bottom, skip, goto, seek, relative position, filter, locate,
// scopes. Deleted records (when the setting hides them) and filtered records are stepped over.
#include "platform/base/settings.h"
#include "platform/rdd/index_lock.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/work_area.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/rt/read_only.h"

namespace zev::rdd {

void WorkArea::moveStart() {
    requireChangesAllowed("move");
    notifier_.send(kNotifyBeforeMove);
    goCold();
    found_ = false;
}

void WorkArea::moveDone() { notifier_.send(kNotifyMoved); }

uint32_t WorkArea::lastRec() {
    if (!table_) return 0;
    return table_->refreshRecordCount();
}

// Puts the order's cursor on the current record. false when the record has no entry of its
// own (the cursor then stands where its key would be).
bool WorkArea::syncCursor(OrderIndex& o) {
    NtxFile& f = o.file();
    if (o.cursor.positioned() && o.cursor.stamp == f.stamp() && f.recno(o.cursor) == recno_) return true;
    std::string key = o.recordKey(record_.data(), evaluator());
    if (f.find(o.cursor, key, recno_)) return true;
    f.seek(o.cursor, key);
    return false;
}

namespace {
// From where the cursor stands on the entry it was found at again (exact) or where that
// entry's key would be: one entry on.
bool advance(NtxFile& f, NtxCursor& c, bool exact, bool forward) {
    if (exact) return forward ? f.next(c) : f.prev(c);
    if (forward) return c.positioned();
    return c.positioned() ? f.prev(c) : f.last(c);
}
}  // namespace

// Walks the order from where `begin` puts its cursor (true: on an entry), one entry at a
// time, until `pick` takes the record of one (loaded) or stops. Each step is made under the
// index's read lock, shared with other readers, which is let go before the record is read:
// a read may meet a save of a workstation that is gone, whose rollback takes the index lock.
// The index may change between two steps: the cursor is then found again at its entry.
bool WorkArea::walkOrder(OrderIndex& o, bool forward, const std::function<bool()>& begin,
                         const std::function<Pick(uint32_t, const std::string&)>& pick) {
    NtxFile& f = o.file();
    uint32_t r = 0;
    std::string key;
    auto step = [&](bool first) {
        IndexLock lock(f, IndexLock::read);
        bool ok;
        if (first) {
            ok = begin();
        } else {
            bool exact = true;
            if (o.cursor.stamp != f.stamp()) {
                exact = f.find(o.cursor, key, r);
                if (!exact) f.seek(o.cursor, key);
            }
            ok = advance(f, o.cursor, exact, forward);
        }
        if (ok) {
            r = f.recno(o.cursor);
            key = f.key(o.cursor);
        }
        lock.release();
        return ok;
    };
    for (bool ok = step(true); ok; ok = step(false)) {
        switch (pick(r, key)) {
            case Pick::take: return true;
            case Pick::stop: return false;
            case Pick::skip: break;
        }
    }
    return false;
}

// The record count an entry's record number `r` is compared with in a walk of an order
// (`count`: 0 at the walk's start): learnt after the index step that gave the number, as a
// record is written before its entries, and again only for a number past it. Learnt without
// a look for left journals of its own: the record's read, which follows, looks after it
// (readRecord) and learns the count afresh when that look rolled a save back. A number past
// it is skipped unread: a dead save's records only ever make the count larger.
uint32_t WorkArea::countFor(uint32_t r, uint32_t& count) {
    if (r > count) count = table_->learnRecordCount();
    return count;
}

// First visible record from the top (forward) or from the bottom; loads it.
bool WorkArea::firstVisible(bool forward) {
    if (OrderIndex* o = controlling()) {
        NtxFile& f = o->file();
        uint32_t count = 0;
        return walkOrder(*o, forward, [&] { return forward ? f.first(o->cursor) : f.last(o->cursor); },
                         [&](uint32_t r, const std::string&) {
                             return r >= 1 && r <= countFor(r, count) && loadRecord(r) && visible() ? Pick::take
                                                                                                    : Pick::skip;
                         });
    }
    uint32_t count = lastRec();
    for (uint32_t r = forward ? 1 : count; r >= 1 && r <= count; forward ? ++r : --r) {
        if (!loadRecord(r)) {
            // Cut off since the count was learnt, with the records after it.
            count = table_->recordCount();
            if (!forward) r = count + 1;
            continue;
        }
        if (visible()) return true;
    }
    return false;
}

// The next (previous) visible record after the current one; loads it. false at the end.
bool WorkArea::stepVisible(bool forward) {
    if (OrderIndex* o = controlling()) {
        uint32_t count = 0;
        return walkOrder(*o, forward, [&] { return advance(o->file(), o->cursor, syncCursor(*o), forward); },
                         [&](uint32_t r, const std::string&) {
                             return r >= 1 && r <= countFor(r, count) && loadRecord(r) && visible() ? Pick::take
                                                                                                    : Pick::skip;
                         });
    }
    uint32_t count = table_->recordCount();
    for (uint32_t r = forward ? recno_ + 1 : recno_ - 1; r >= 1; forward ? ++r : --r) {
        if (r > count && (!forward || r > (count = lastRec()))) break;
        if (!loadRecord(r)) {
            count = table_->recordCount();  // as in firstVisible
            if (!forward) r = count + 1;
            continue;
        }
        if (visible()) return true;
    }
    return false;
}

void WorkArea::topOrBottom(bool top) {
    found_ = false;
    if (firstVisible(top))
        eof_ = bof_ = false;
    else
        goPhantom(true);
}

void WorkArea::goTop() {
    requireTable("DbGoTop");
    moveStart();
    topOrBottom(true);
    moveDone();
}

void WorkArea::goBottom() {
    requireTable("DbGoBottom");
    moveStart();
    topOrBottom(false);
    moveDone();
}

void WorkArea::goTo(uint32_t recno) {
    requireTable("DbGoto");
    moveStart();
    if (recno >= 1 && recno <= lastRec() && loadRecord(recno)) {
        eof_ = bof_ = false;
    } else {
        goPhantom(true);
    }
    moveDone();
}

void WorkArea::skipRaw(long n) {
    if (n > 0) {
        bof_ = false;
        for (long i = 0; i < n && !eof_; ++i)
            if (!stepVisible(true)) goPhantom(false);
        return;
    }
    for (long i = 0; i < -n; ++i) {
        if (eof_) {
            // From the phantom record back onto the last visible one.
            if (firstVisible(false)) {
                eof_ = bof_ = false;
                continue;
            }
            goPhantom(true);
            eof_ = false;
            return;
        }
        if (!stepVisible(false)) {
            // Before the first visible record: stay on it, and say so.
            topOrBottom(true);
            bof_ = true;
            if (eof_) eof_ = false;
            return;
        }
        bof_ = false;
    }
}

void WorkArea::skip(long n) {
    requireTable("DbSkip");
    moveStart();
    if (n == 0) {
        if (!eof_) loadRecord(recno_);  // re-read, flags unchanged, no filter test
    } else {
        skipRaw(n);
    }
    moveDone();
}

bool WorkArea::seek(const Value& key, bool soft, bool last) {
    requireTable("DbSeek");
    OrderIndex* o = controlling();
    if (!o) fail(EG_NOORDER, 1201, "Keine Indexreihenfolge aktiv", table_->path(), 0, "DbSeek");
    moveStart();
    std::string k = o->seekKeyOf(key);
    NtxFile& f = o->file();
    bool match = false;
    uint32_t count = 0;
    const bool positioned = walkOrder(
        *o, !last,
        [&] {
            if (last) return f.seek(o->cursor, k, true) ? f.prev(o->cursor) : f.last(o->cursor);
            return f.seek(o->cursor, k);
        },
        [&](uint32_t r, const std::string& entryKey) {
            if (r < 1 || r > countFor(r, count)) return Pick::skip;
            const bool equal = entryKey.compare(0, k.size(), k) == 0;
            if (!equal && last) return Pick::stop;
            if (!loadRecord(r) || !visible()) return Pick::skip;
            match = equal;
            return Pick::take;
        });
    if (match || (positioned && soft && !last)) {
        eof_ = bof_ = false;
        found_ = match;
    } else {
        goPhantom(false);
    }
    moveDone();
    return found_;
}

double WorkArea::position() {
    if (!table_ || eof_) return table_ && lastRec() ? 100.0 : 0.0;
    if (OrderIndex* o = controlling()) {
        IndexLock lock(o->file(), IndexLock::read);
        syncCursor(*o);
        NtxCursor first;
        if (o->file().first(first) && o->file().recno(first) == recno_) return 0.0;
        return o->file().position(o->cursor) * 100.0;
    }
    uint32_t count = lastRec();
    return count > 1 ? (recno_ - 1) * 100.0 / (count - 1) : 0.0;
}

void WorkArea::goPosition(double percent) {
    requireTable("DbGoPosition");
    moveStart();
    double p = std::clamp(percent, 0.0, 100.0) / 100.0;
    bool loaded = false;
    if (OrderIndex* o = controlling()) {
        const uint32_t count = lastRec();
        uint32_t r = 0;
        {
            IndexLock lock(o->file(), IndexLock::read);
            if (o->file().setPosition(o->cursor, p)) r = o->file().recno(o->cursor);
            lock.release();
        }
        if (r >= 1 && r <= count) loaded = loadRecord(r);
    } else if (uint32_t count = lastRec()) {
        loaded = loadRecord(1 + static_cast<uint32_t>(p * (count - 1) + 0.5));
    }
    if (loaded && visible()) {
        eof_ = bof_ = false;
    } else if (loaded && stepVisible(true)) {
        eof_ = bof_ = false;
    } else {
        topOrBottom(false);
    }
    moveDone();
}

void WorkArea::setFilter(const Value& block, const std::string& text) {
    requireTable("DbSetFilter");
    requireChangesAllowed("DbSetFilter");
    filter_ = block;
    filterText_ = text;
}

void WorkArea::clearFilter() {
    requireChangesAllowed("DbClearFilter");
    filter_ = Value();
    filterText_.clear();
}

namespace {
bool passes(WorkArea& a, const Value& block) {
    if (!block.isBlock()) return true;
    Value v = a.evalBlockHere(block);
    return !v.isLogical() || v.l();
}
}  // namespace

void WorkArea::walkScope(const Scope& scope, const std::function<bool()>& fn) {
    if (scope.record) {
        if (scope.record <= lastRec() && loadRecord(scope.record)) {
            eof_ = bof_ = false;
            if (passes(*this, scope.forBlock)) fn();
        }
        return;
    }
    if (!scope.whileBlock.isBlock() && scope.next == 0 && !scope.rest) topOrBottom(true);
    for (long done = 0; !eof_; ++done) {
        if (scope.next > 0 && done >= scope.next) break;
        if (scope.whileBlock.isBlock() && !passes(*this, scope.whileBlock)) break;
        if (passes(*this, scope.forBlock) && !fn()) return;
        goCold();
        bof_ = false;
        if (!stepVisible(true)) goPhantom(false);
    }
}

bool WorkArea::locate(const Scope& scope) {
    requireTable("__DbLocate");
    moveStart();
    locateFor_ = scope.forBlock;
    walkScope(scope, [&] {
        found_ = true;
        return false;
    });
    moveDone();
    return found_;
}

bool WorkArea::continueLocate() {
    requireTable("__DbContinue");
    moveStart();
    if (!eof_) {
        if (!stepVisible(true)) goPhantom(false);
        Scope rest;
        rest.rest = true;
        rest.forBlock = locateFor_;
        walkScope(rest, [&] {
            found_ = true;
            return false;
        });
    }
    moveDone();
    return found_;
}

void WorkArea::dbEval(const Value& block, const Scope& scope) {
    requireTable("DbEval");
    moveStart();
    walkScope(scope, [&] {
        evalBlockHere(block);
        return true;
    });
    moveDone();
}

}  // namespace zev::rdd
