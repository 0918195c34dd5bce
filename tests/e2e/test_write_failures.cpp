// A write that fails while the clerk saves an invoice or the insurance entries of an order,
// at the work copy behind the screen or at a table, with a full disk (ENOSPC) or a disk or
// network error (EIO): the message names what the clerk knows (the invoice or the entries of
// the order, the table) and never the work copy or a record of it, and only a full disk is
// answered with "make room". The screen stays with what was typed; the next F10 stores it.
#include <cerrno>
#include <fstream>
#include <iterator>

#include "insurance_fixture.h"
#include "platform/rdd/journal.h"
#include "platform/xbp/dialogs.h"

namespace zev::e2e {
namespace {

struct WriteFailureCase {
    const char* name;
    bool insurance;    // the insurance entries of 1042, else the invoice of 1043
    const char* file;  // the writes that fail: those of files whose path holds this
    int err;
    const char* title;
    std::vector<std::string> told;  // parts of the message
};

class WriteFailures : public InsuranceTest, public ::testing::WithParamInterface<WriteFailureCase> {
public:
    // Case 1043 (no invoice yet) with one line typed.
    static void typeInvoiceLine(xbp::ScriptedUser& s) {
        s.key(xbp::altKey('S')).type("1043").key(13);
        s.key(xbp::altKey('X'));
        s.check([] { EXPECT_EQ(topTitle(), "Noch keine Rechnung"); });
        s.answer(xbp::XBPMB_RET_NO);
        s.type("1010").key(13).key(27);
    }
    // The paid amount of 1042's first entry, stored in its row of the work copy.
    static void typeInsuranceAmount(xbp::ScriptedUser& s) {
        openInsurance(s);
        typeInto(s, paidField(), "1234,50", 13);
    }
};

TEST_P(WriteFailures, TheMessageSaysWhatFailedInTheClerksWords) {
    const WriteFailureCase& c = GetParam();
    startOn(1042);
    bool failing = false, failed = false;
    rdd::setFileOpHook([&](const std::string& path, rdd::FileOp op) {
        if (!failing || op != rdd::FileOp::write || path.find(c.file) == std::string::npos) return 0;
        failed = true;
        return c.err;
    });
    struct HookOff {
        ~HookOff() { rdd::setFileOpHook({}); }
    } hookOff;
    xbp::ScriptedUser s;
    if (c.insurance) typeInsuranceAmount(s);
    else typeInvoiceLine(s);
    s.check([&] { failing = true; });
    s.key(xbp::xbeK_F10);
    s.check([&] {
        failing = false;  // the clerk mends the disk, then answers
        EXPECT_EQ(topTitle(), c.title) << topText();
        const std::string text = topTextUnwrapped();
        for (const std::string& part : c.told) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        for (const char* never : {"r_1043", "v_1042", "Satz ", "Input/output"})
            EXPECT_EQ(text.find(never), std::string::npos) << never << "\n" << text;
        if (c.err != ENOSPC && c.err != EDQUOT) {
            EXPECT_EQ(text.find("Platz"), std::string::npos) << text;
        }
    });
    s.answer(xbp::XBPMB_RET_OK);
    s.check([&] { EXPECT_EQ(topTitle().find(c.insurance ? "Versicherungsanschreiben" : "Rechnung zu Auftrag"), 0u); });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(failed);
    if (std::string(c.title) == "Schreibfehler") {
        // The error log names the table the work copy stands for and what the clerk did.
        std::ifstream in("fehler.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find(c.insurance ? "/vv.dbf\r\n" : "/auftr.dbf\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find(c.insurance ? "Auftrag 1042" : "Rechnung zu Auftrag 1043"), std::string::npos) << log;
        EXPECT_EQ(log.find(c.insurance ? "v_1042" : "r_1043"), std::string::npos) << log;
    }
    if (c.insurance) {
        EXPECT_DOUBLE_EQ(caseField(1042, "VERS_SUMEU").n(), 1234.50);
        EXPECT_FALSE(workCopyExists());
    } else {
        EXPECT_EQ(orderLines(1043), (std::vector<std::string>{"743: 1 1:Erdbestattungssarg Kiefer natur:890.00"}));
        EXPECT_FALSE(workCopyExists("r_1043.dbf"));
    }
}

const std::string kInvoice = "Schreibfehler bei \"Rechnung zu Auftrag 1043\":";
const std::string kEntries = "Schreibfehler bei \"Versicherungseinträge zu Auftrag 1042\":"_cp;
const std::string kFull = "Der Datenträger ist voll."_cp;
const std::string kMakeRoom = "Bitte schaffen Sie Platz auf dem Datenträger"_cp;
const std::string kFailing = "Der Datenträger oder das Netzwerk meldet einen Fehler."_cp;
const std::string kNotStored = "Das Eingegebene ist nicht gespeichert.";
const char* const kSaveFailed = "Speichern fehlgeschlagen";

INSTANTIATE_TEST_SUITE_P(
    Saves, WriteFailures,
    ::testing::Values(
        WriteFailureCase{"InvoiceCopyFailing", false, "r_1043.", EIO, "Schreibfehler", {kInvoice, kFailing, kNotStored}},
        WriteFailureCase{"InvoiceCopyFull", false, "r_1043.", ENOSPC, "Schreibfehler", {kInvoice, kFull, kMakeRoom}},
        WriteFailureCase{"InvoiceCopyOverQuota", false, "r_1043.", EDQUOT, "Schreibfehler", {kInvoice, kMakeRoom}},
        WriteFailureCase{"InvoiceTableFailing", false, "auftr.dbf", EIO, kSaveFailed,
                         {"\"Rechnung zu Auftrag 1043\"", "Fehler des Datenträgers oder des Netzwerks"_cp, "auftr.dbf"}},
        WriteFailureCase{"InvoiceTableFull", false, "auftr.dbf", ENOSPC, kSaveFailed,
                         {"\"Rechnung zu Auftrag 1043\"", "zu wenig Platz auf dem Datenträger"_cp, "auftr.dbf"}},
        WriteFailureCase{"EntriesCopyFailing", true, "v_1042.", EIO, "Schreibfehler", {kEntries, kFailing, kNotStored}},
        WriteFailureCase{"EntriesCopyFull", true, "v_1042.", ENOSPC, "Schreibfehler", {kEntries, kFull, kMakeRoom}},
        WriteFailureCase{"EntriesTableFailing", true, "vv.dbf", EIO, kSaveFailed,
                         {"\"Versicherungseinträge zu Auftrag 1042\""_cp, "Fehler des Datenträgers oder des Netzwerks"_cp,
                          "vv.dbf"}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zev::e2e
