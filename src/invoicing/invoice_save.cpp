// The end of the invoice editor: the work copy is written back into auftr (or dropped), the
// article bookings and the invoice totals of the case follow, the work copy is erased.
#include <algorithm>
#include <map>
#include <vector>

#include "invoicing/common.h"
#include "invoicing/invoice_editor.h"
#include "invoicing/line_rewrite.h"
#include "invoicing/running_sums.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "start/all_or_nothing.h"
#include "start/table_routines.h"
#include "start/write_failure.h"

namespace zev::invoicing {

using namespace zev::xbp;

std::string saveRefusalText(double order) {
    if (sumsOverLimit())
        return "Die Beträge der Summen ; sind über 99.999 EUR! ; Korrigieren Sie die ; falschen Preise! ; Weiter?"_cp;
    rdd::WorkArea& copy = area(kInvoiceCopy);
    const uint32_t rec = copy.recNo();
    const std::string descField = varText("bezeichZ1");
    std::string text;
    int written = 0;
    for (copy.goTop(); !copy.eof() && text.empty(); copy.skip(1)) {
        const bool described = !rtrim(fieldText(copy, descField)).empty();
        const bool kept = described || fieldNum(copy, "auftrnr") == order;
        const std::string kind = fieldText(copy, "kennz");
        const std::string row = std::to_string(copy.recNo());
        if (kept) ++written;
        if (cents(lineAmount(copy)) == 0) continue;
        if (!kept)
            text = "Zeile " + row + " hat einen Betrag, ; aber keine Bezeichnung! ; Bitte Bezeichnung eingeben ; oder Betrag löschen."_cp;
        else if (kind != "1" && kind != "2")
            text = "Zeile " + row + " hat einen Betrag, ; aber keine Art (EL/FL)! ; Art-Nr. 1 oder 2 eingeben ; oder Betrag löschen."_cp;
    }
    copy.goTo(rec);
    if (text.empty() && written > 99)
        text = "Ein Auftrag kann höchstens ; 99 Rechnungszeilen haben! ; Bitte Zeilen zusammenfassen."_cp;
    return text;
}

namespace {

// The article bookings of a save, summed per article: lines taken off (-1) and written (+1).
class ArticleBookings {
public:
    void add(const std::string& number, double amountDm, double amountEur, int sign) {
        Booking& b = byNumber_[number];
        b.count += sign;
        b.dm = round2(b.dm + sign * amountDm);
        b.eur = round2(b.eur + sign * amountEur);
    }
    // Books what changed, in the order of the articles' records: two saves that book the same
    // articles take their locks in the same order, so neither holds one the other waits for
    // while it waits itself. An article whose lines stayed as they were is not written.
    void book(const Value& owner) {
        AreaBack back{selectArea(kArticles)};
        rdd::WorkArea& art = area(kArticles);
        std::vector<std::pair<uint32_t, const Booking*>> records;
        for (const auto& [number, b] : byNumber_)
            if ((b.count != 0 || cents(b.dm) != 0 || cents(b.eur) != 0) && art.seek(Value(number), false))
                records.emplace_back(art.recNo(), &b);
        std::sort(records.begin(), records.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [recno, b] : records) {
            art.goTo(recno);
            Satzsp(owner);
            setField(art, "bestand", Value(fieldNum(art, "bestand") - b->count));
            setField(art, "mgjahr", Value(fieldNum(art, "mgjahr") + b->count));
            setField(art, "umsatz", Value(round2(fieldNum(art, "umsatz") + b->dm)));
            setField(art, "umsatzeu", Value(round2(fieldNum(art, "umsatzeu") + b->eur)));
            art.unlock();
        }
    }

private:
    struct Booking {
        int count = 0;
        double dm = 0, eur = 0;
    };
    std::map<std::string, Booking> byNumber_;
};

// The work copy made ready for writing, before anything is stored: every described line
// carries the order number, the untouched empty lines are gone, and the copy is in writing
// order (invoice, kind, line). A row past the 99th shows no number; it is written after the
// numbered rows of its invoice and kind, in its place among the rows (equal keys keep their
// record order).
void prepareCopy(double order, const std::string& copyName) {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    const std::string descField = varText("bezeichZ1");
    selectArea(kInvoiceCopy);
    for (copy.goTop(); !copy.eof(); copy.skip(1)) {
        if (!rtrim(fieldText(copy, descField)).empty()) setField(copy, "auftrnr", Value(order));
        if (copy.recNo() > kLastLineNumber && rtrim(fieldText(copy, "zeile")).empty())
            setField(copy, "zeile", Value(lineNumberText(kLastLineNumber)));
    }
    for (copy.goTop(); !copy.eof(); copy.skip(1))
        if (fieldNum(copy, "auftrnr") != order && rtrim(fieldText(copy, descField)).empty()) Satzdelete();
    copy.pack();
    copy.createIndex(copyName + ".ntx", "Str(auftrnr,6,0)+rn+kennz+zeile");
    copy.setOrder(1);
}

// The lines loaded at opening come off their articles and the written lines are booked on
// theirs, so a save leaves art as the stored lines say, and leaving without saving books
// nothing at all.
void storeLines(double order, const LoadedLines& loaded, const Value& owner, const Value& editor) {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    rdd::WorkArea& lines = area(kLines);
    ArticleBookings bookings;
    for (const LoadedLines::Booking& b : loaded.bookings) bookings.add(b.article, b.dm, b.eur, -1);
    const std::vector<uint32_t>& a3 = loaded.records;
    size_t nZeile = 0;
    for (int nt = 0; nt <= 3; ++nt) {
        vars::assign("nt", Value(nt));
        double nGS = 0;
        selectArea(kInvoiceCopy);
        for (copy.goTop(); !copy.eof(); copy.skip(1)) {
            if (textValue(fieldText(copy, "rn")) != nt) continue;
            ++nZeile;
            std::vector<Value> values;
            for (int n = 1; n <= copy.fieldCount(); ++n) values.push_back(copy.fieldGet(n));
            selectArea(kLines);
            bool reuse = false;
            if (nZeile <= a3.size()) {
                lines.goTo(a3[nZeile - 1]);
                reuse = !lines.eof() && fieldNum(lines, "auftrnr") == order;
            }
            if (reuse) Satzsp(owner);
            else Satzappend();
            lines.gather(values);
            setField(lines, "zeile", Value(lineNumberText(static_cast<uint32_t>(nZeile))));
            lines.unlock();
            nGS = round2(nGS + lineAmount(lines));
            bookings.add(fieldText(lines, "zugr_z_st"), fieldNum(lines, "betrag"), fieldNum(lines, "betrageu"), 1);
            selectArea(kInvoiceCopy);
        }
        vars::assign("nGS", Value(nGS));
        Rechbetr(nt, Value(nGS), editor);
    }
    vars::assign("nZeile", Value(static_cast<double>(nZeile)));
    selectArea(kLines);
    // Every surplus old record of the order goes, wherever the table stands.
    while (nZeile < a3.size()) {
        ++nZeile;
        lines.goTo(a3[nZeile - 1]);
        if (!lines.eof() && fieldNum(lines, "auftrnr") == order) {
            Satzdelete();
            lines.unlock();
        }
    }
    bookings.book(owner);
}

}  // namespace

bool saveInvoice(const std::string& cAuf, const std::string& copyName, const LoadedLines& loaded, const Value& owner,
                 const Value& editor) {
    const double order = textValue(cAuf);
    try {
        prepareCopy(order, copyName);
    } catch (const RtError& e) {
        if (!start::toldWriteFailure(e, invoiceOfOrder(order), copyName, kLinesTable, owner)) throw;
        return false;
    }
    return start::saveAllOrNothing(
        invoiceOfOrder(order),
        [&] { storeLines(order, loaded, owner, editor); },
        owner);
}

// The work copy is erased only when its lines are stored (or dropped); a failed save keeps
// it for the editor. The editor stays on screen until the save is committed: the window the
// clerk goes back to shows the save done only once it is, and a failed save leaves the clerk
// in the editor with what was typed.
//
// A copy whose name no longer leads to it (erased and taken by another workstation) stores
// nothing: the clerk is told the invoice is edited elsewhere, and the editor closes without
// erasing what is now that workstation's.
bool InvoiceEditor::finish() {
    selectArea(kInvoiceCopy);
    const std::string base = varText("cDatver") + cAuf3temp_;
    const bool ours = lFlucht_ || start::copyStillHeld(area(kInvoiceCopy), kInvoiceBusyText, oDlg1_);
    if (ours && !lFlucht_ && !saveInvoice(cAuf_, base, loaded_, oDlg1_, obj(grid_.dialog()))) return false;
    grid_.close();
    if (oFocus_ && !oFocus_->isDestroyed()) SetAppFocus(oFocus_);
    area(kInvoiceCopy).close();
    area(kSeries).close();
    if (ours) {
        Functions::call("FErase", {Value(base + ".ntx")});
        Functions::call("FErase", {Value(base + ".dbf")});
    }
    selectArea(nOldArea_);
    area(kCases).notifier().reset();
    return true;
}

// After a failed save: the kept lines in their grid order, numbered by their rows as when the
// editor opened (the save took out the empty lines between them), filled up with empty lines,
// shown in the editor again.
void InvoiceEditor::reopen() {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    selectArea(kInvoiceCopy);
    copy.orderListClear();
    for (copy.goTop(); !copy.eof(); copy.skip(1))
        if (const std::string row = lineNumberText(copy.recNo()); fieldText(copy, "zeile") != row)
            setField(copy, "zeile", Value(row));
    fillUp();
    recomputeSums(kInvoiceCopy);
    copy.goTop();
    showAllSums();
    grid_.browse()->goTop();
    grid_.refresh();
    SetAppFocus(grid_.browse());
}

}  // namespace zev::invoicing
