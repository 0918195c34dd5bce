// The invoice save and the batch posting killed at every write of the table engine: after
// the start's rollback auftr, art and best hold what they held before or what the save
// leaves, never a mix, their indexes agree with the tables, and the undone save is named.
#include <cmath>

#include "../start/crash_harness.h"
#include "invoicing/batch_entry.h"
#include "invoicing/invoice_editor.h"
#include "invoicing_fixture.h"

namespace zev::invoicing::testing {
namespace {

struct StoredLine {
    const char* rn;
    const char* kennz;
    const char* article;
    const char* text;
    double eur;
};

class SaveCrash : public InvoicingTest {
protected:
    void SetUp() override {
        InvoicingTest::SetUp();
        vars::assign("bezeichZ1", Value("bezeich"));
        vars::assign("cDatver", Value(""));
        vars::assign("cLon", Value("L"));
        char buf[PATH_MAX];
        dir_ = ::getcwd(buf, sizeof buf) ? buf : ".";
        test::buildMainIndexes();
        test::openMainTablesAsStarted();
        addCase(77, 100.00);
        addCase(78, 0);
    }
    // A case with its main invoice total.
    static void addCase(int order, double total) {
        rdd::WorkArea& best = rdd::workspace().area(1);
        best.append();
        best.fieldPut(best.fieldPos("AUFTRNR"), Value(order));
        best.fieldPut(best.fieldPos("RECHBTR0EU"), Value(total));
        best.fieldPut(best.fieldPos("RECHSUMEU"), Value(total));
        best.commit();
    }
    // Lines of an order in auftr (line numbers 1, 2, ...).
    static void storeLines(int order, const std::vector<StoredLine>& lines) {
        rdd::WorkArea& a = rdd::workspace().area(3);
        int n = 0;
        for (const StoredLine& l : lines) put(a, order, l, ++n);
        a.commit();
    }
    static void put(rdd::WorkArea& a, int order, const StoredLine& l, int n) {
        a.append();
        a.fieldPut(a.fieldPos("AUFTRNR"), Value(order));
        a.fieldPut(a.fieldPos("RN"), Value(l.rn));
        a.fieldPut(a.fieldPos("KENNZ"), Value(l.kennz));
        a.fieldPut(a.fieldPos("ZEILE"), Value(std::string(n < 10 ? " " : "") + std::to_string(n)));
        a.fieldPut(a.fieldPos("ZUGR_Z_ST"), Value(l.article));
        a.fieldPut(a.fieldPos("BEZEICH"), Value(l.text));
        a.fieldPut(a.fieldPos("BETRAGEU"), Value(l.eur));
        a.fieldPut(a.fieldPos("BETRAG"), Value(std::round(l.eur * 195.583) / 100));
    }
    std::string dir_;
};

TEST_F(SaveCrash, InvoiceSaveIsWholeOrUndone) {
    storeLines(77, {{" ", "1", "1010", "Sarg", 890.00},
                    {" ", "1", "1210", "Decke und Kissen", 145.00},
                    {" ", "2", "2410", "Steinmetz", 280.00},
                    {"1", "1", "1110", "Urne", 120.00}});
    // The editor's work copy: the first line kept, the second changed, a new line for
    // invoice 1, the Steinmetz and the urn removed, and an untouched empty line.
    rdd::WorkArea& copy = workCopy(13, {}, "r_77");
    put(copy, 77, {" ", "1", "1010", "Sarg", 890.00}, 1);
    put(copy, 77, {" ", "1", "1210", "Decke und Kissen", 160.00}, 2);
    put(copy, 77, {"1", "1", "1130", "Seeurne", 95.00}, 3);
    put(copy, 0, {" ", " ", "", "", 0}, 4);
    // What the opening loaded.
    LoadedLines loaded;
    rdd::WorkArea& stored = rdd::workspace().area(3);
    for (stored.seek(Value("    77"), false); !stored.eof() && num(stored, "AUFTRNR") == 77; stored.skip(1)) {
        loaded.records.push_back(stored.recNo());
        loaded.bookings.push_back({text(stored, "ZUGR_Z_ST"), num(stored, "BETRAG"), num(stored, "BETRAGEU")});
    }
    std::sort(loaded.records.begin(), loaded.records.end());
    ASSERT_EQ(loaded.records.size(), 4u);
    rdd::workspace().closeAll();

    test::SaveUnderTest s;
    s.prepare = [&] {
        test::openMainTablesAsStarted();
        rdd::workspace().area(1).seek(Value("    77"), false);
        open(13, "r_77");
    };
    s.save = [&] {
        if (!saveInvoice("    77", "r_77", loaded, Value(), Value())) throw std::runtime_error("not saved");
    };
    const test::CrashOutcome out =
        test::crashAtEveryWrite(dir_, s, {"auftr", "art", "best"}, "Rechnung zu Auftrag 77");
    EXPECT_GT(out.before, 0);

    // The save as it stands: three lines numbered 1 to 3 in the records of the order, the
    // surplus record deleted, the totals of both invoices in the case.
    rdd::WorkArea& lines = open(3, "auftr", "xaufauf");
    std::vector<std::string> written;
    for (lines.seek(Value("    77"), false); !lines.eof() && num(lines, "AUFTRNR") == 77; lines.skip(1))
        written.push_back(text(lines, "ZEILE") + " " + std::to_string(lines.recNo() - loaded.records.front()));
    EXPECT_EQ(written, (std::vector<std::string>{" 1 0", " 2 1", " 3 2"}));
    rdd::WorkArea& best = open(1, "best", "xauftrnr");
    best.seek(Value("    77"), false);
    EXPECT_DOUBLE_EQ(num(best, "RECHBTR0EU"), 1050.00);
    EXPECT_DOUBLE_EQ(num(best, "RECHBTR1EU"), 95.00);
}

TEST_F(SaveCrash, BatchPostingIsWholeOrUndone) {
    storeLines(77, {{" ", "1", "1010", "Sarg", 890.00}});
    workCopy(14, {{" ", "1", 20.00, "Blumen"}, {" ", "1", 30.00, "Kerzen"}}, "auf5test");
    rdd::WorkArea& batch = rdd::workspace().area(14);
    batch.append();
    batch.fieldPut(batch.fieldPos("AUFTRNR"), Value(78));
    batch.fieldPut(batch.fieldPos("BEZEICH"), Value("Trauerkarten"));
    batch.fieldPut(batch.fieldPos("BETRAGEU"), Value(45.00));
    rdd::workspace().closeAll();

    test::SaveUnderTest s;
    s.prepare = [] {
        test::openMainTablesAsStarted();
        open(14, "auf5test");
    };
    s.save = [] {
        if (!postBatch(Value())) throw std::runtime_error("not posted");
    };
    const test::CrashOutcome out =
        test::crashAtEveryWrite(dir_, s, {"auftr", "best"}, "Buchung zu Auftrag 77, 78");
    EXPECT_GT(out.before, 0);
}

}  // namespace
}  // namespace zev::invoicing::testing
