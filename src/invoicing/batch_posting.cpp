// The posting of the batch entry: every line of an existing order is appended to auftr behind
// the order's lines and its amount added to one invoice total of the order. Lines that cannot
// be posted are reported together at the end.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "invoicing/batch_entry.h"
#include "invoicing/common.h"
#include "invoicing/invoice_editor.h"
#include "invoicing/line_rewrite.h"
#include "invoicing/running_sums.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "start/all_or_nothing.h"
#include "start/modal_fen.h"
#include "start/table_routines.h"

namespace zev::invoicing {

namespace {

struct NotPosted {
    double order;
    std::string text;
    double amount;
    const char* reason;
};

// While a line is posted the order's invoice work copy is held, as the invoice editor holds
// it, so that the order's invoices are not edited meanwhile; the copies are taken before the
// posting's transaction (the question about an order being edited is never asked while the
// posting holds locks other workstations wait for) and held until the posting is stored or
// undone, so no other workstation edits an order against lines it has not stored yet.
class OrderLocks {
public:
    // True when the order is held (already, or now); false when the user gives up on an
    // order being edited (Esc).
    bool take(double order, const Value& owner) {
        if (held_.count(order)) return true;
        if (given_up_.count(order)) return false;
        const std::string file = varText("cDatver") + invoiceCopyName(order) + ".dbf";
        HeldFile h;
        if (!start::takeWorkCopy([&] { return h.create(file); }, file, kInvoiceBusyText, owner)) {
            given_up_.insert(order);
            return false;
        }
        held_.emplace(order, std::move(h));
        return true;
    }
    // The posting is stored or undone: the copies go.
    void releaseAll() { held_.clear(); }

private:
    std::map<double, HeldFile> held_;
    std::set<double> given_up_;  // asked once per posting
};

// An order holds at most this many invoice lines, numbered 1 to 99 across its invoices.
constexpr int kMostLines = 99;
const char* const kOrderFull = "(Auftrag hat schon 99 Zeilen)";

// The order's lines in auftr: their count, and the sum of the amounts of invoice rn ("" for
// every invoice).
std::pair<int, double> orderLines(const std::string& key, double order, const std::string& rn) {
    rdd::WorkArea& lines = area(kLines);
    int count = 0;
    double sum = 0;
    seekOrderNumber(lines, Value(key));
    for (; !lines.eof() && fieldNum(lines, "auftrnr") == order; lines.skip(1)) {
        ++count;
        if (!rn.empty() && fieldText(lines, "rn") == rn) sum += lineAmount(lines);
    }
    return {count, round2(sum)};
}

void appendLine(const std::vector<Value>& values) {
    AreaBack back{selectArea(kLines)};
    Satzappend();
    area(kLines).gather(values);
    area(kLines).unlock();
}

// Posts the current batch line into its order; answers the invoice whose total took it.
void postLine(rdd::WorkArea& batch, const std::string& key, double order, const Value& owner) {
    rdd::WorkArea& best = area(kCases);
    const double amount = lineAmount(batch);
    int nt = 2;
    if (!isVariant("KAVELX.EXE")) {
        nt = 0;
        for (int i = 3; i >= 1 && nt == 0; --i)
            if (cents(fieldNum(best, varText(("r_b_" + std::to_string(i)).c_str()))) != 0) nt = i;
    }
    const std::string rn = std::to_string(nt);
    const auto [count, sum] = orderLines(key, order, rn);
    // The lines were counted before the posting under the order's work copy: a line beyond
    // the last number undoes the posting rather than store a number twice.
    if (count >= kMostLines)
        throwError(EG_LIMIT, 0, "Auftrag " + alltrim(key) + " hat schon 99 Rechnungszeilen", "Buchung");
    setField(batch, "rn", Value(rn));
    setField(batch, "zeile", Value(lineNumberText(static_cast<uint32_t>(count + 1))));
    std::vector<Value> values;
    for (int n = 1; n <= batch.fieldCount(); ++n) values.push_back(batch.fieldGet(n));
    appendLine(values);
    const double total = isVariant("KAVELX.EXE")
                             ? round2(sum + amount)
                             : round2(fieldNum(best, varText(("r_b_" + std::to_string(nt)).c_str())) + amount);
    Rechbetr(nt, Value(total), owner);
}

std::string reportLine(const NotPosted& n) {
    const std::string order = n.order == 0 ? std::string("ohne Nr.") : alltrim(strNum(n.order, 6, 0));
    return order + " " + alltrim(n.text) + " " + alltrim(strNum(n.amount, 10, 2)) + " " + n.reason;
}

// "Buchung zu Auftrag 1001, 1042": the orders the batch lines `recs` post into.
std::string postingName(rdd::WorkArea& batch, const std::vector<uint32_t>& recs) {
    std::vector<double> orders;
    for (const uint32_t rec : recs) {
        batch.goTo(rec);
        const double order = fieldNum(batch, "auftrnr");
        if (std::find(orders.begin(), orders.end(), order) == orders.end()) orders.push_back(order);
    }
    std::string name = "Buchung";
    for (size_t i = 0; i < orders.size() && i < 8; ++i)
        name += (i ? ", " : " zu Auftrag ") + ltrim(strNum(orders[i], 6, 0));
    return orders.size() > 8 ? name + ", ..." : name;
}

}  // namespace

// Lines without order, lines whose order is missing or being edited and lines beyond an
// order's 99th are not posted: they stay in the copy, and the clerk is told which; the posted
// lines leave it. Answers true when the copy holds nothing more to post.
bool postBatch(const Value& oDlg1) {
    rdd::WorkArea& batch = area(kBatchCopy);
    rdd::WorkArea& best = area(kCases);
    const std::string descField = varText("bezeichZ1");
    auto carriesSomething = [&] { return !rtrim(fieldText(batch, descField)).empty() || cents(lineAmount(batch)) != 0; };
    if (varText("cLon") == "N")
        ModalFen(Value("K E I N Benutzer darf jetzt ; während der Eingliederung ; Rechnungen  bearbeiten! ;  Weiter?"_cp),
                 Value("A C H T U N G !"), oDlg1);
    selectArea(kBatchCopy);
    for (batch.goTop(); !batch.eof(); batch.skip(1))
        if (fieldNum(batch, "auftrnr") == 0 && !carriesSomething()) Satzdelete();
    batch.pack();
    const uint32_t caseRecord = best.recNo();
    // Before the transaction: which lines go where, and the orders held.
    std::vector<NotPosted> notPosted;
    std::vector<uint32_t> toPost, dropped;
    OrderLocks locks;
    // The lines each order will hold, counted once its work copy is held (no invoice of it is
    // edited meanwhile), with the lines of this posting taken so far.
    std::map<double, int> lines;
    auto roomFor = [&](double order) {
        auto it = lines.find(order);
        if (it == lines.end()) it = lines.emplace(order, orderLines(strNum(order, 6, 0), order, "").first).first;
        if (it->second >= kMostLines) return false;
        ++it->second;
        return true;
    };
    for (batch.goTop(); !batch.eof(); batch.skip(1)) {
        const double order = fieldNum(batch, "auftrnr");
        const char* reason = nullptr;
        if (order == 0 || !seekOrderNumber(best, Value(strNum(order, 6, 0)))) reason = "(Auftrag fehlt)";
        else if (!locks.take(order, oDlg1)) reason = "(Rechnung in Bearbeitung)";
        else if (!roomFor(order)) reason = kOrderFull;
        if (!reason) toPost.push_back(batch.recNo());
        else if (carriesSomething()) notPosted.push_back({order, fieldText(batch, descField), lineAmount(batch), reason});
        else dropped.push_back(batch.recNo());  // nothing typed to keep
    }
    const bool posted = toPost.empty() || start::saveAllOrNothing(postingName(batch, toPost), [&] {
        for (const uint32_t rec : toPost) {
            batch.goTo(rec);
            const double order = fieldNum(batch, "auftrnr");
            const std::string key = strNum(order, 6, 0);
            if (!seekOrderNumber(best, Value(key))) throwError(EG_NOTABLE, 0, "Auftrag " + alltrim(key) + " fehlt", "Buchung");
            postLine(batch, key, order, oDlg1);
            selectArea(kBatchCopy);
        }
    }, oDlg1);
    locks.releaseAll();
    best.goTo(caseRecord);
    selectArea(kBatchCopy);
    if (!posted) return false;
    // The posted lines leave the copy; the others stay for the clerk.
    selectArea(kBatchCopy);
    for (const std::vector<uint32_t>* recs : {&toPost, &dropped})
        for (const uint32_t rec : *recs) {
            batch.goTo(rec);
            Satzdelete();
        }
    batch.pack();
    if (notPosted.empty()) return true;
    std::string text = "Nicht gebuchte Zeilen: ; ";
    for (size_t i = 0; i < notPosted.size(); ++i) text += (i ? " ; " : "") + reportLine(notPosted[i]);
    text += " ; Sie bleiben in der Stapel-Eingabe.";
    ModalFen(Value(text), Value("A C H T U N G !"), oDlg1, Value(560), Value(140 + 20 * static_cast<int>(notPosted.size())));
    selectArea(kBatchCopy);
    return false;
}

}  // namespace zev::invoicing
