#include "cases/new_order.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "cases/navigation.h"
#include "cases/order_answer.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "start/all_or_nothing.h"
#include "start/modal_dialog.h"
#include "start/modal_fen.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;

namespace cases {

constexpr int64_t kNewNumberOffset = rdd::lockoff::kNewNumber;
constexpr int kNewNumberWaitMs = 500;

struct NewNumberLock::Impl {
    rdd::FileHandle file;
    bool held = false;
};

NewNumberLock::NewNumberLock() : impl_(std::make_unique<Impl>()) {}

NewNumberLock::NewNumberLock(const std::string& tablePath) : NewNumberLock() {
    impl_->file = rdd::FileHandle::open(tablePath, true);
    while (!tryLock(5000)) {
    }
}

std::unique_ptr<NewNumberLock> NewNumberLock::withNotice(const std::string& tablePath, const Value& oDlg1) {
    std::unique_ptr<NewNumberLock> lock(new NewNumberLock());
    lock->impl_->file = rdd::FileHandle::open(tablePath, true);
    // Another workstation holds it only for the moments of its check and append: a short
    // wait passes those silently, a longer hold is shown.
    while (!lock->tryLock(kNewNumberWaitMs))
        if (ModalFen(Value(), Value(), oDlg1) == "ESC") return nullptr;
    return lock;
}

bool NewNumberLock::tryLock(int waitMs) {
    impl_->held = impl_->file.lock(kNewNumberOffset, 1, true, waitMs);
    return impl_->held;
}

NewNumberLock::~NewNumberLock() {
    if (impl_->held) impl_->file.unlock(kNewNumberOffset, 1);
}

namespace {

constexpr int kCases = 1, kInsurance = 2, kInvoices = 3;

rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

std::string key(double n) { return strN(n, 6, 0); }

double orderOf(rdd::WorkArea& a) {
    Value v = a.fieldGet(a.fieldPos("AUFTRNR"));
    return v.isNum() ? v.n() : 0;
}

void setOrder(rdd::WorkArea& a, double n) { a.fieldPut(a.fieldPos("AUFTRNR"), Value::num(n, 6, 0)); }

std::vector<Value> readRecord(rdd::WorkArea& a) {
    std::vector<Value> v;
    for (int i = 1; i <= a.fieldCount(); ++i) v.push_back(a.fieldGet(i));
    return v;
}

// Whether a case numbered n exists; the case on screen does not move (the windows bound to
// work area 1 are not told).
bool caseExists(double n) {
    rdd::WorkArea& best = area(kCases);
    const uint32_t rec = best.recNo();
    best.notifier().suspend();
    const bool found = seekOrderNumber(best, Value(key(n)));
    best.goTo(rec);
    best.notifier().resume();
    return found;
}

// The asking: answers the accepted answer, with the new-number lock held when it creates a
// case; nullopt when the prompt was left empty.
struct Accepted {
    OrderAnswer answer;
    std::unique_ptr<NewNumberLock> lock;
};

std::optional<Accepted> ask(const Value& oDlg1, int nXsize, int nYsize) {
    std::string entry = "      ";
    std::string title = newOrderTitle();
    for (;;) {
        const std::string answer = Modaldialog(entry, Value(title), oDlg1, nXsize, nYsize);
        if (answer.empty()) return std::nullopt;
        Accepted a{readOrderAnswer(answer), nullptr};
        if (a.answer.action != OrderAction::None) {
            a.lock = NewNumberLock::withNotice(area(kCases).table()->path(), oDlg1);
            if (!a.lock) return std::nullopt;  // given up at the lock notice
        }
        const bool exists = a.answer.number < 1000000 && a.answer.number > 0 && caseExists(a.answer.number);
        switch (judgeOrderAnswer(a.answer, exists)) {
            case PromptVerdict::Accept: return a;
            case PromptVerdict::TooLong: title = tooLongTitle(); break;
            case PromptVerdict::Taken: title = takenTitle(); break;
            case PromptVerdict::NoNumber: title = newOrderTitle(); break;
        }
        entry = "      ";
    }
}

void appendCase() {
    rdd::workspace().select(kCases);
    Satzappend();
}

void fillNewCase(double n) {
    appendCase();
    rdd::WorkArea& best = area(kCases);
    setOrder(best, n);
    best.fieldPut(best.fieldPos("TODESURS"), Value("natürlicher Tod"_cp));
    best.fieldPut(best.fieldPos("STAATSAN"), Value("deutsch"));
    best.commit();
}

bool kavelx() { return macro::appName().starts_with("KAVELX.EXE"); }

void zeroAmounts(rdd::WorkArea& best) {
    for (const char* var : {"r_b_0", "r_b_0h", "r_b_1", "r_b_1h", "r_b_2", "r_b_2h", "r_b_3", "r_b_3h",
                            "r_s", "r_sh", "v_m", "v_mh", "t_l", "t_lh"}) {
        Value name = vars::get(var);
        if (int pos = name.isChar() ? best.fieldPos(name.str()) : 0; pos > 0) best.fieldPut(pos, Value(0.0));
    }
}

void copyCase(double from, double to) {
    rdd::WorkArea& best = area(kCases);
    seekOrderNumber(best, Value(key(from)));
    std::vector<Value> fields = readRecord(best);
    appendCase();
    best.gather(fields);
    setOrder(best, to);
    if (!kavelx()) zeroAmounts(best);
    best.commit();
    seekOrderNumber(best, Value(key(from)));
}

std::string timeNumber() { return std::to_string(static_cast<long>(secondsSinceMidnight() / 10)); }

// The rows of order `from` in work area n copied under order `to`, through a temporary table
// of the same structure in work area `work`.
void copyRows(int n, int work, const std::string& temp, double from, double to) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(n);
    rdd::WorkArea& rows = ws.current();
    rows.copyStructure(temp);
    ws.select(work);
    DBaufmachen(temp, "", "E");
    rdd::WorkArea& copy = ws.current();
    ws.select(n);
    seekOrderNumber(rows, Value(key(from)));
    while (!rows.eof() && orderOf(rows) == from) {
        std::vector<Value> fields = readRecord(rows);
        copy.append();
        copy.gather(fields);
        setOrder(copy, to);
        rows.skip(1);
    }
    copy.close();
    rows.appendFrom(temp);
    rows.commit();
}

void eraseTable(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(name + ".dbf", ec);
}

}  // namespace

// The record is appended and filled in one save: a case is never found blank.
bool newCase(double n, const Value& aData1, const Value& owner) {
    rdd::WorkArea& best = area(kCases);
    const uint32_t before = best.recNo();
    const bool made = start::saveAllOrNothing(start::saveOfOrder("Neuer Auftrag", n), [&] { fillNewCase(n); }, owner);
    rdd::workspace().select(kCases);
    if (!made) best.goTo(before);
    else if (aData1.isArray() && aData1.size() > 0) aData1.arr()->items[0] = Value::num(n, 6, 0);
    return made;
}

// The case, its entries and its lines are copied together or not at all; the temporary
// tables go after either way.
bool copyOrder(double from, double to, const Value& owner) {
    const std::string t = timeNumber();
    const std::string vvTemp = "ver2" + t, auftrTemp = "auf3" + t;
    const std::string what = start::saveOfOrder(start::saveOfOrder("Kopie von Auftrag", from) + " als Auftrag", to);
    const bool copied = start::saveAllOrNothing(what, [&] {
        copyCase(from, to);
        copyRows(kInsurance, 12, vvTemp, from, to);
        copyRows(kInvoices, 13, auftrTemp, from, to);
    }, owner);
    for (int work : {12, 13}) area(work).close();
    rdd::workspace().select(kCases);
    seekOrderNumber(area(kCases), Value(key(copied ? to : from)));
    eraseTable(vvTemp);
    eraseTable(auftrTemp);
    return copied;
}

namespace {

// A case that was deleted while on screen is left for the next one (the previous at the end).
void leaveDeletedCase() {
    rdd::WorkArea& best = area(kCases);
    if (!best.used() || best.eof() || !best.deleted()) return;
    best.skip(1);
    if (best.eof()) best.goBottom();
}

}  // namespace

}  // namespace cases

Value Neu(const Value& oDlg1, const Value& aData1, int nXsize, int nYsize) {
    rdd::workspace().select(cases::kCases);
    rdd::WorkArea& best = cases::area(cases::kCases);
    best.setOrder(1);
    if (!best.eof() && cases::orderOf(best) == 0) Satzdelete();
    const double oldNumber = cases::orderOf(best);
    std::optional<cases::Accepted> accepted = cases::ask(oDlg1, nXsize, nYsize);
    cases::renewCaseBuffer();
    const cases::OrderAction action = accepted ? accepted->answer.action : cases::OrderAction::None;
    if (action == cases::OrderAction::NewCase) cases::newCase(accepted->answer.number, aData1, oDlg1);
    else if (action == cases::OrderAction::Copy) cases::copyOrder(oldNumber, accepted->answer.number, oDlg1);
    else cases::leaveDeletedCase();
    rdd::workspace().select(cases::kCases);
    return aData1;
}

}  // namespace zev
