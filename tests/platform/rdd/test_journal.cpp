// The rollback journal: a save under a Transaction is all or nothing. A process killed at
// any of its writes leaves the tables as before (after the next start's rollback) or as
// after; a write that fails rolls the save back at once; an index page split outside any
// save never loses entries; a journal of a workstation that still runs is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <csignal>
#include <atomic>
#include <map>
#include <thread>
#include <sstream>
#include <stdexcept>

#include "child_process.h"
#include "engine_fixture.h"
#include "link_hook.h"
#include "made_hook.h"
#include "open_hook.h"
#include "power_cut.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_naming.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/lock_holder.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rdd/replacement_batch.h"
#include "platform/rdd/station_waits.h"
#include "platform/rdd/undone_saves.h"
#include "platform/rt/error.h"
#include "stat_cache_model.h"
#include "stepped_station.h"

namespace zev::rdd {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::EngineTest;
using test::SteppedStation;

constexpr const char* kSaveText = "Rechnung zu Auftrag 1042";

// The record count and every record of a table, byte for byte, read from the file.
std::string recordsOf(const std::string& path) {
    std::string f = test::readFile(path);
    if (f.size() < 12) return "<missing>";
    const size_t headerLen = uint8_t(f[8]) | uint8_t(f[9]) << 8;
    const size_t recLen = uint8_t(f[10]) | uint8_t(f[11]) << 8;
    const size_t n = (f.size() - headerLen) / recLen;
    return f.substr(4, 4) + f.substr(headerLen, n * recLen);
}

struct TableSpec {
    std::string name;
    std::vector<std::string> indexes;
};

const std::vector<TableSpec> kTables = {
    {"art", {"artn", "artname"}},
    {"auftr", {"auftrn", "auftrt"}},
    {"best", {"bestn"}},
};

std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> s;
    for (const auto& t : kTables) s[t.name] = recordsOf(t.name + ".dbf");
    return s;
}

std::vector<std::string> journalsIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (isJournalName(e.path().string())) out.push_back(e.path().string());
    return out;
}

// Counts the engine's file operations of one kind and acts at the k-th.
struct OpCounter {
    explicit OpCounter(FileOp k, bool any = false, long atOp = 0, std::function<int()> a = {})
        : kind(k), anyKind(any), at(atOp), act(std::move(a)) {}
    FileOp kind;
    bool anyKind;
    long at;  // 0 = never act
    std::function<int()> act;
    long seen = 0;
    void install() {
        setFileOpHook([this](const std::string&, FileOp op) {
            if (op == FileOp::step || (!anyKind && op != kind)) return 0;
            if (++seen == at) return act();
            return 0;
        });
    }
};

struct HookReset {
    ~HookReset() { setFileOpHook({}); }
};

// Runs `work` in a child process that ends itself at its k-th write; returns the child's exit code.
int killedAtWrite(long k, const std::function<void()>& work) {
    ChildProcess killed([&](ChildProcess&) {
        OpCounter kill{FileOp::write, false, k, [] {
                           ::_exit(99);
                           return 0;
                       }};
        kill.install();
        work();
        return 0;
    });
    return killed.join();
}

// Ends the process at its first sync of a file other than the journal: a save killed inside
// its commit, its changes written.
void dieAtTheFirstTableSync() {
    setFileOpHook([](const std::string& path, FileOp op) {
        if (op == FileOp::sync && !isJournalName(path)) ::_exit(99);
        return 0;
    });
}

// A workstation that rolls back the journals left in the directory and freezes (SIGSTOP) in
// the rollback's first write, after telling the test it got there: a laptop put to sleep.
int rollingBackAndFrozenInItsFirstWrite(ChildProcess& me) {
    setFileOpHook([&](const std::string&, FileOp op) {
        if (op != FileOp::write) return 0;
        me.signal();
        ::raise(SIGSTOP);
        return 0;
    });
    rollBackLeftJournals(".");
    return 0;
}

class Journal : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Every kill point repeats the save's syncs: in memory they cost nothing.
        ASSERT_EQ(::chdir(shm_.path().c_str()), 0);
        makeTable("art", {{"ARTNR", 'C', 6, 0}, {"NAME", 'C', 30, 0}, {"BESTAND", 'N', 8, 0}});
        ws().use(false, "art");
        for (int i = 0; i < 40; ++i) {
            area().append();
            area().gather({Value("A" + std::to_string(1000 + i)), Value("Artikel " + std::to_string(500 - i * 7)),
                           Value(double(i))});
        }
        area().createIndex("artn", "ARTNR");
        area().createIndex("artname", "NAME");
        area().close();
        makeTable("auftr", {{"AUFTRNR", 'N', 6, 0}, {"ZEILE", 'N', 3, 0}, {"TEXT", 'C', 30, 0},
                            {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}});
        ws().use(false, "auftr");
        for (int i = 0; i < 60; ++i) {
            area().append();
            area().gather({Value(double(1000 + i / 5)), Value(double(i % 5)),
                           Value("Zeile " + std::to_string(100 + i * 3)), Value(i * 1.5),
                           Value(i % 3 ? std::string() : "Notiz " + std::to_string(i))});
        }
        area().createIndex("auftrn", "Str(AUFTRNR,6,0)+Str(ZEILE,3,0)");
        area().createIndex("auftrt", "TEXT");
        area().close();
        makeTable("best", {{"AUFTRNR", 'N', 6, 0}, {"SUMME", 'N', 10, 2}});
        ws().use(false, "best");
        for (int i = 0; i < 12; ++i) {
            area().append();
            area().gather({Value(double(1000 + i)), Value(i * 10.0)});
        }
        area().createIndex("bestn", "AUFTRNR");
        area().close();
        keep();
        before_ = snapshot();
    }
    void filesMadeOrReplacedByARenameAreUndoneWithTheSave();
    // Runs `job(i, told)` for every i below `jobs` in a few processes at once, each on its own
    // copy of the tables beside the fixture's (the interleavings); a job answers false after a
    // failure. `name(i)` names a job where its count is shown.
    void inWorkers(long jobs, const std::function<std::string(long)>& name,
                   const std::function<bool(long, struct Told&)>& job);
    // The files as they are now become what restore() puts back.
    // A table "alt" with one record "alt" beside the others, kept as the state before.
    void makeOldTable() {
        makeTable("alt", {{"X", 'C', 4, 0}});
        ws().use(false, "alt");
        area().append();
        area().fieldPut(1, Value("alt"));
        ws().closeAll();
        keep();
    }
    void keep() {
        std::error_code ec;
        fs::remove_all("../" + stash(), ec);
        fs::create_directory("../" + stash());
        for (const auto& e : fs::directory_iterator("."))
            fs::copy_file(e.path(), "../" + stash() + "/" + e.path().filename().string());
    }
    void TearDown() override {
        setFileOpHook({});
        std::error_code ec;
        fs::remove_all("../" + stash(), ec);
        EngineTest::TearDown();
    }
    std::string stash() const { return fs::path(shm_.path()).filename().string() + "-before"; }

    // Puts the files back as SetUp made them; anything else in the directory goes.
    void restore() {
        ws().closeAll();
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
        for (const auto& e : fs::directory_iterator("../" + stash()))
            fs::copy_file(e.path(), e.path().filename());
    }

    static void openAll(bool shared) {
        for (const auto& t : kTables) {
            ASSERT_TRUE(ws().use(true, t.name, "", shared));
            for (const auto& ix : t.indexes) area().orderListAdd(ix);
        }
    }

    static void put(const std::string& alias, uint32_t recno, const std::vector<Value>& values) {
        ws().selectAlias(alias);
        area().goTo(recno);
        ASSERT_TRUE(area().lockRecord(recno));
        area().gather(values);
    }
    static void add(const std::string& alias, const std::vector<Value>& values) {
        ws().selectAlias(alias);
        ASSERT_TRUE(area().append(false));
        area().gather(values);
    }

    // An invoice save: lines rewritten and appended (index page splits, memos), articles
    // booked (an indexed name changes), the order total set.
    static void invoiceSave(bool shared) {
        openAll(shared);
        Transaction t(kSaveText);
        const std::vector<uint32_t> booked = {3, 17, 29, 40};
        for (uint32_t r : booked) put("art", r, {Value(), Value("Gebucht " + std::to_string(r)), Value(-1.0 * r)});
        put("auftr", 11, {Value(), Value(), Value("Zeile geaendert"), Value(99.5)});
        put("auftr", 13, {Value(), Value(), Value(), Value(), Value(std::string(700, 'x'))});
        put("auftr", 1, {Value(), Value(), Value(), Value(), Value("kurz")});
        for (int i = 0; i < 12; ++i)
            add("auftr", {Value(1042.0), Value(double(i)), Value("Neu " + std::to_string(500 - i * 13)),
                          Value(i * 2.25), Value(i % 4 ? std::string() : "Memo " + std::string(600, 'm'))});
        put("best", 5, {Value(), Value(4711.25)});
        t.commit();
        ws().unlockAll();
    }

    // A table emptied and filled again inside one save, with its indexes.
    static void rewriteSave(bool shared) {
        ws().closeAll();
        ASSERT_TRUE(ws().use(true, "auftr", "", false));
        area().orderListAdd("auftrn");
        area().orderListAdd("auftrt");
        ws().use(true, "best", "", shared);
        area().orderListAdd("bestn");
        Transaction t("Serie");
        ws().selectAlias("auftr");
        area().zap();
        for (int i = 0; i < 40; ++i)
            add("auftr", {Value(2000.0 + i), Value(1.0), Value("Serie " + std::to_string(i * 7 % 40)), Value(1.0),
                          Value(i % 5 ? std::string() : "Text")});
        put("best", 2, {Value(), Value(1.0)});
        t.commit();
    }

    // Every index of every table holds exactly one entry per record with the record's key.
    static void expectIndexesMatchScan() {
        ws().closeAll();
        for (const auto& t : kTables) {
            ASSERT_TRUE(ws().use(true, t.name, "", true, true));
            for (const auto& ix : t.indexes) {
                auto f = NtxFile::open(ix + ".ntx", true, true);
                f->lock();
                std::vector<std::pair<std::string, uint32_t>> got;
                ASSERT_NO_THROW(got = f->entries()) << ix;
                const NtxHeader h = f->header();
                f->unlock();
                std::sort(got.begin(), got.end());
                std::vector<std::pair<std::string, uint32_t>> want;
                auto expr = macro::compile(h.expression);
                for (uint32_t r = 1; r <= area().lastRec(); ++r) {
                    area().goTo(r);
                    Value v = area().evalHere(expr);
                    want.emplace_back(encodeKey(v, v.valType(), h.keySize, h.keyDec), r);
                }
                std::sort(want.begin(), want.end());
                EXPECT_EQ(got, want) << "index " << ix << " against a scan of " << t.name;
            }
            area().close();
        }
    }

    // Every table's record count in its header agrees with its length.
    static void expectHeadersAgreeWithFiles() {
        for (const auto& t : kTables) {
            const std::string f = test::readFile(t.name + ".dbf");
            auto le = [&](size_t at, int bytes) {
                uint32_t v = 0;
                for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(f[at + i])) << (8 * i);
                return v;
            };
            EXPECT_EQ((f.size() - le(8, 2)) / le(10, 2), le(4, 4)) << t.name << ": records in the file and in its header";
        }
    }

    // The marks of invoiceSave in the tables: its booked article, its new lines, its total.
    static std::vector<bool> invoiceMarks() {
        ws().closeAll();
        std::vector<bool> marks;
        ws().use(true, "art", "", true, true);
        area().goTo(3);
        marks.push_back(area().fieldGet(2).str().starts_with("Gebucht"));
        ws().use(true, "auftr", "", true, true);
        int lines = 0;
        for (uint32_t r = 1; r <= area().lastRec(); ++r) {
            area().goTo(r);
            if (area().fieldGet(1).n() == 1042 && area().fieldGet(3).str().starts_with("Neu")) ++lines;
        }
        marks.push_back(lines == 12);
        if (lines != 0 && lines != 12) marks.push_back(false), marks.push_back(true);  // half of them: mixed
        ws().use(true, "best", "", true, true);
        area().goTo(5);
        marks.push_back(area().fieldGet(2).n() == 4711.25);
        ws().closeAll();
        return marks;
    }

    // Another workstation's save of `changes` (made inside its transaction) stopped inside its
    // commit at its first sync of a table, index or memo file, its changes written: it dies
    // (exit code 99) once it has the turn back (signal()).
    static std::unique_ptr<ChildProcess> saveStoppedInItsCommit(const std::function<void()>& changes) {
        auto child = std::make_unique<ChildProcess>([&changes](ChildProcess& me) {
            ws().closeAll();  // the other workstation's, inherited
            openAll(true);
            Transaction t(kSaveText);
            changes();
            setFileOpHook([&me](const std::string& path, FileOp op) {
                if (op != FileOp::sync || isJournalName(path)) return 0;
                me.handOver();
                ::_exit(99);
            });
            t.commit();
            return 0;
        });
        child->wait();
        return child;
    }

    // The other workstation of a two-desk office: it starts, makes a new case and keeps it
    // locked, hands the turn over (the first workstation dies in its save meanwhile), then
    // saves an invoice of its own (lines appended, a total) and adds an article outside a
    // save, hands over again (the first workstation starts again) and ends.
    static int otherWorkstation(ChildProcess& me) {
        rollBackLeftJournals(".");
        openAll(true);
        ws().selectAlias("best");
        if (!area().append(false)) return 10;
        area().gather({Value(2001.0), Value(1.0)});
        area().commit();
        me.handOver();
        {
            Transaction t("Rechnung zu Auftrag 2001");
            for (int i = 0; i < 3; ++i) {
                ws().selectAlias("auftr");
                if (!area().append(false)) return 11;
                area().gather({Value(2001.0), Value(double(i)), Value("B-" + std::to_string(i)), Value(1.0), Value()});
            }
            ws().selectAlias("best");
            area().goTo(7);
            if (!area().lockRecord(7)) return 12;
            area().gather({Value(), Value(777.0)});
            t.commit();
        }
        ws().selectAlias("art");
        if (!area().append(false)) return 13;
        area().gather({Value("B9000"), Value("Bneu")});
        area().unlock();
        me.handOver();
        ws().unlockAll();
        ws().closeAll();
        return 0;
    }

    // What otherWorkstation stored is all there.
    static void expectOtherWorkstationsWork() {
        ws().closeAll();
        auto count = [](const std::string& table, int field, const std::string& prefix) {
            ws().use(true, table, "", true, true);
            int n = 0;
            for (uint32_t r = 1; r <= area().lastRec(); ++r) {
                area().goTo(r);
                if (area().fieldGet(field).str().starts_with(prefix)) ++n;
            }
            area().close();
            return n;
        };
        EXPECT_EQ(count("auftr", 3, "B-"), 3) << "its invoice lines";
        EXPECT_EQ(count("art", 1, "B9000"), 1) << "its article";
        ws().use(true, "best", "", true, true);
        int cases = 0;
        for (uint32_t r = 1; r <= area().lastRec(); ++r) {
            area().goTo(r);
            if (area().fieldGet(1).n() == 2001) ++cases;
        }
        EXPECT_EQ(cases, 1) << "its new case";
        area().goTo(7);
        EXPECT_EQ(area().fieldGet(2).n(), 777.0) << "its total";
        ws().closeAll();
    }

    test::TempDir shm_{"/dev/shm"};
    std::map<std::string, std::string> before_;
};

// Runs `save` in a child ended at its k-th write, for every k, and rolls back after each.
TEST_F(Journal, KilledAtEveryWriteOfASaveRollsBackToBeforeOrAfter) {
    struct Case {
        const char* what;
        bool shared;
        std::function<void()> save;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"invoice save, local", false, [] { invoiceSave(false); }, kSaveText},
        {"invoice save, network", true, [] { invoiceSave(true); }, kSaveText},
        {"table emptied and filled again", false, [] { rewriteSave(false); }, "Serie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        // A full run: its number of writes, which of them wrote the journal (its first one
        // and the last, which marks the save as committed), and the state after.
        ChildProcess full([&](ChildProcess&) {
            long seen = 0, first = 0, last = 0;
            setFileOpHook([&](const std::string& path, FileOp op) {
                if (op != FileOp::write) return 0;
                ++seen;
                if (path.find("/.zevjournal-") != std::string::npos) {
                    if (!first) first = seen;
                    last = seen;
                }
                return 0;
            });
            c.save();
            ws().closeAll();
            test::writeFile("../count-" + std::to_string(::getppid()),
                            std::to_string(seen) + " " + std::to_string(first) + " " + std::to_string(last));
            return 0;
        });
        ASSERT_EQ(full.join(), 0);
        const std::string countFile = "../count-" + std::to_string(::getpid());
        long writes = 0, journalFirst = 0, commitMark = 0;
        std::istringstream(test::readFile(countFile)) >> writes >> journalFirst >> commitMark;
        fs::remove(countFile);
        ASSERT_LT(0, journalFirst);
        ASSERT_LT(journalFirst, commitMark);
        const auto after = snapshot();
        ASSERT_NE(after, before_);
        EXPECT_TRUE(journalsIn(".").empty()) << "a committed save leaves no journal";
        expectIndexesMatchScan();

        int rolledBack = 0;
        for (long k = 1; k <= writes; ++k) {
            SCOPED_TRACE("killed at write " + std::to_string(k) + " of " + std::to_string(writes));
            restore();
            ASSERT_EQ(killedAtWrite(k, [&] { c.save(); }), 99);
            // Killed at write k: the writes before it were made. The journal has its name
            // from its first write on, and the save stands once the commit mark is written.
            const bool journalLeft = !journalsIn(".").empty();
            EXPECT_EQ(journalLeft, k > journalFirst && k <= commitMark);
            const auto undone = rollBackLeftJournals(".");
            EXPECT_TRUE(journalsIn(".").empty());
            const auto now = snapshot();
            if (journalLeft) {
                ++rolledBack;
                EXPECT_EQ(undone, std::vector<std::string>{c.description});
            } else {
                EXPECT_TRUE(undone.empty());
            }
            EXPECT_EQ(now, k > commitMark ? after : before_) << "before or after, never between";
            expectIndexesMatchScan();
            if (HasFailure()) return;
        }
        EXPECT_GT(rolledBack, 0) << "kills inside the save";
    }
}

// A write or sync that fails (EIO, a full disk) at any point of a save: the save is rolled
// back at once, the running program sees the old state (no record, count or page held in
// memory survives), the error reaches the caller and no journal is left.
TEST_F(Journal, FailedWriteAtEveryPointRollsBackAtOnce) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "network" : "local");
        restore();
        long ops = 0;
        {
            HookReset reset;
            OpCounter count{FileOp::write, true};
            count.install();
            invoiceSave(shared);
            ops = count.seen;
        }
        for (long k = 1; k <= ops; ++k) {
            SCOPED_TRACE("failed at operation " + std::to_string(k) + " of " + std::to_string(ops));
            restore();
            {
                HookReset reset;
                OpCounter fail{FileOp::write, true, k, [k] { return k % 2 ? EIO : ENOSPC; }};
                fail.install();
                EXPECT_THROW(invoiceSave(shared), RtError);
            }
            ws().selectAlias("auftr");
            EXPECT_EQ(area().lastRec(), 60u) << "appended lines gone from the running program";
            ASSERT_TRUE(area().seek(Value("  1002  2"), false));
            EXPECT_EQ(area().recNo(), 13u);
            EXPECT_EQ(area().fieldGet(area().fieldPos("NOTIZ")).str(), "Notiz 12");
            ws().selectAlias("art");
            area().goTo(3);
            EXPECT_EQ(area().fieldGet(2).str().substr(0, 11), "Artikel 486");
            ws().closeAll();  // writes whatever the areas still hold
            EXPECT_EQ(snapshot(), before_);
            EXPECT_TRUE(journalsIn(".").empty());
            expectIndexesMatchScan();
            if (HasFailure()) return;
        }
    }
}

// The changes of a save are held until its commit: the journal is synced once, the changed
// files once each, the journal's end once; however many records of a table the save
// changes, in whatever places, it waits for the same syncs.
TEST_F(Journal, ASaveWaitsForTheSameSyncsHoweverManyRecordsItChanges) {
    auto syncsOf = [&](int records) {
        restore();
        openAll(true);
        HookReset reset;
        OpCounter count{FileOp::sync};
        count.install();
        Transaction t(kSaveText);
        for (int i = 0; i < records; ++i)
            put("art", static_cast<uint32_t>(1 + i * 39 / records), {Value(), Value(), Value(double(i))});
        put("best", 5, {Value(), Value(4711.25)});
        t.commit();
        ws().unlockAll();
        return count.seen;
    };
    const long few = syncsOf(2);
    EXPECT_EQ(few, 4) << "journal, art.dbf, best.dbf, end of the journal";
    EXPECT_EQ(syncsOf(20), few);
    ws().closeAll();
    EXPECT_NE(snapshot(), before_);
}

// One field write outside any save (an indexed field of a record, or a new record) whose
// write fails at any of its operations: the record and its index entries stay as they were,
// on disk and in the running program, and the error says so, naming the record that was not
// stored (for a new record its number, not the one the area stood on).
TEST_F(Journal, AFailedFieldWriteLeavesRecordAndIndexesAsTheyWere) {
    struct Case {
        const char* what;
        bool shared;
        std::function<void()> change;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"indexed field, local", false, [] { put("art", 3, {Value("B9999"), Value("Aaa neu")}); }, "Satz 3 nicht"},
        {"indexed field, network", true, [] { put("art", 3, {Value("B9999"), Value("Aaa neu")}); }, "Satz 3 nicht"},
        {"new record, local", false, [] { add("art", {Value("A0000"), Value("Zzz neu")}); }, "Satz 41 nicht"},
        {"new record, network", true, [] { add("art", {Value("A0000"), Value("Zzz neu")}); }, "Satz 41 nicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto change = [&] {
            ws().closeAll();
            ASSERT_TRUE(ws().use(true, "art", "", c.shared));
            area().orderListAdd("artn");
            area().orderListAdd("artname");
            c.change();
            area().unlock();  // writes the record and its index entries
        };
        restore();
        long ops = 0;
        {
            HookReset reset;
            OpCounter count{FileOp::write, true};
            count.install();
            change();
            ops = count.seen;
        }
        ASSERT_GT(ops, 2);
        for (long k = 1; k <= ops; ++k) {
            SCOPED_TRACE("failed at operation " + std::to_string(k) + " of " + std::to_string(ops));
            restore();
            {
                HookReset reset;
                OpCounter fail{FileOp::write, true, k, [] { return EIO; }};
                fail.install();
                try {
                    change();
                    ADD_FAILURE() << "no error";
                } catch (const RtError& e) {
                    EXPECT_NE(e.info().description.find("nicht gespeichert"), std::string::npos) << e.info().description;
                    EXPECT_NE(e.info().description.find(c.named), std::string::npos) << e.info().description;
                }
            }
            area().goTo(3);
            EXPECT_EQ(area().fieldGet(1).str().substr(0, 5), "A1002") << "the program shows the record as stored";
            const uint32_t count = area().lastRec();
            ws().closeAll();
            if (count == 41) {
                // The append stood; the write of its fields failed: a blank record.
                EXPECT_EQ(recordsOf("art.dbf").substr(4 + 40 * 45), " " + std::string(44, ' '));
            } else {
                EXPECT_EQ(count, 40u);
                EXPECT_EQ(snapshot(), before_);
            }
            expectIndexesMatchScan();
            if (HasFailure()) return;
        }
    }
}

// Closing a table puts what was written to it on the disk, local and network: the files the
// write changed and nothing synced yet are synced at the close, with the written bytes in
// them (in network mode a write of an indexed field is a save of its own, synced when made);
// a table closed with nothing written syncs nothing; and a sync that fails at the close is an
// error there, naming the file, the area closed all the same.
TEST_F(Journal, ClosingATableSyncsWhatWasWrittenAndTellsAFailedSync) {
    struct Case {
        const char* what;
        bool shared;
        std::vector<Value> values;
        std::vector<std::string> syncedAtClose;
    };
    const std::vector<Case> cases = {
        {"field not indexed, local", false, {Value(), Value(), Value(77.0)}, {"art.dbf"}},
        {"field not indexed, network", true, {Value(), Value(), Value(77.0)}, {"art.dbf"}},
        {"indexed field, local", false, {Value("B9999")}, {"art.dbf", "artn.ntx"}},
        {"indexed field, network", true, {Value("B9999")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto openArt = [&c] {
            ASSERT_TRUE(ws().use(true, "art", "", c.shared));
            area().orderListAdd("artn");
            area().orderListAdd("artname");
        };
        restore();
        std::vector<std::string> synced;
        bool writtenBeforeSync = true;
        auto noteSyncs = [&](const std::string& path, FileOp op) {
            const std::string name = fs::path(path).filename().string();
            if (op != FileOp::sync || isJournalName(name)) return 0;
            synced.push_back(name);
            if (name == "art.dbf" && recordsOf("art.dbf") == before_["art"]) writtenBeforeSync = false;
            return 0;
        };
        {
            HookReset reset;
            openArt();
            area().goTo(7);
            setFileOpHook(noteSyncs);
            area().close();
            EXPECT_TRUE(synced.empty()) << "nothing written, nothing synced: " << synced.size();
            setFileOpHook({});
            openArt();
            put("art", 3, c.values);
            setFileOpHook(noteSyncs);
            area().close();
        }
        std::sort(synced.begin(), synced.end());
        EXPECT_EQ(synced, c.syncedAtClose);
        EXPECT_TRUE(writtenBeforeSync);

        for (const std::string& failing : c.syncedAtClose) {
            SCOPED_TRACE(failing);
            restore();
            openArt();
            put("art", 3, c.values);
            HookReset reset;
            setFileOpHook([failing](const std::string& path, FileOp op) {
                return op == FileOp::sync && fs::path(path).filename() == failing ? EIO : 0;
            });
            try {
                area().close();
                ADD_FAILURE() << "a failed sync at the close was not told";
            } catch (const RtError& e) {
                EXPECT_EQ(e.info().genCode, EG_WRITE);
                EXPECT_NE(e.info().description.find("Schreibfehler"), std::string::npos) << e.info().description;
                EXPECT_EQ(fs::path(e.info().fileName).filename(), failing);
            }
            EXPECT_FALSE(area().used());
        }
    }
}

// A close that fails (on a network share the close reports the client's failed write-back)
// is told at the close of the table, as a failed sync is, naming the file, for the table, its
// memo and each index; the other files are closed all the same and what was written stays.
TEST_F(Journal, ClosingATableTellsAFailedClose) {
    for (bool shared : {false, true}) {
        for (const char* failing : {"auftr.dbf", "auftr.dbt", "auftrn.ntx", "auftrt.ntx"}) {
            SCOPED_TRACE(std::string(failing) + (shared ? ", network" : ", local"));
            restore();
            ASSERT_TRUE(ws().use(true, "auftr", "", shared));
            area().orderListAdd("auftrn");
            area().orderListAdd("auftrt");
            put("auftr", 3, {Value(), Value(), Value("Geaendert"), Value(), Value("Neue Notiz")});
            const std::string written = recordsOf("auftr.dbf");
            HookReset reset;
            setFileOpHook([failing](const std::string& path, FileOp op) {
                return op == FileOp::close && fs::path(path).filename() == failing ? EIO : 0;
            });
            try {
                area().close();
                ADD_FAILURE() << "a failed close was not told";
            } catch (const RtError& e) {
                EXPECT_EQ(e.info().genCode, EG_WRITE);
                EXPECT_NE(e.info().description.find("Schreibfehler"), std::string::npos) << e.info().description;
                EXPECT_EQ(fs::path(e.info().fileName).filename(), failing);
            }
            EXPECT_FALSE(area().used());
            setFileOpHook({});
            for (const char* f : {"auftr.dbf", "auftr.dbt", "auftrn.ntx", "auftrt.ntx"})
                EXPECT_FALSE(isFileHeld(f)) << f << " left open";
            EXPECT_EQ(recordsOf("auftr.dbf"), written);
            expectIndexesMatchScan();
        }
    }
}

// Files a save makes or replaces by a rename (a copied structure, a temporary table) are
// undone with it: made ones go, replaced ones come back, whether the save fails in the
// running program or is killed at any of its writes; a committed save leaves no second name.
// The same on a file system without hard links (FAT, exFAT, a FUSE share), where the
// journal is renamed into place and a replaced file's old file is kept as a copy.
TEST_F(Journal, FilesMadeOrReplacedByARenameAreUndoneWithTheSave) {
    for (const test::LinkModel model : {test::LinkModel::real, test::LinkModel::noLinks}) {
        SCOPED_TRACE(model == test::LinkModel::real ? "hard links" : "no hard links");
        test::WithLinkModel links(model);
        restore();
        filesMadeOrReplacedByARenameAreUndoneWithTheSave();
        if (HasFailure()) return;
    }
}

void Journal::filesMadeOrReplacedByARenameAreUndoneWithTheSave() {
    makeOldTable();
    const std::string altBefore = test::readFile("alt.dbf");
    auto save = [](bool fails) {
        openAll(false);
        Transaction t(kSaveText);
        ws().selectAlias("best");
        area().copyStructure("neu");
        area().copyStructure("alt");
        ASSERT_TRUE(ws().use(true, "alt", "", false));
        add("alt", {Value(1.0), Value(2.0)});  // into the file that replaced the old one
        put("best", 5, {Value(), Value(4711.25)});
        if (fails) throw std::runtime_error("abgebrochen");
        t.commit();
    };
    auto expectBefore = [&] {
        EXPECT_FALSE(fs::exists("neu.dbf"));
        EXPECT_EQ(test::readFile("alt.dbf"), altBefore);
        EXPECT_EQ(snapshot(), before_);
    };
    auto leftovers = [] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(".")) {
            const std::string n = e.path().filename().string();
            // (the file whose change tells other workstations to look at the journals stays)
            if (n.starts_with(".") && n != ".zevjournals") out.push_back(n);
        }
        return out;
    };

    EXPECT_THROW(save(true), std::runtime_error);
    ws().closeAll();
    expectBefore();
    EXPECT_TRUE(leftovers().empty());

    restore();
    ChildProcess full([&](ChildProcess&) {
        OpCounter count{FileOp::write};
        count.install();
        save(false);
        ws().closeAll();
        return static_cast<int>(count.seen);
    });
    const long writes = full.join();
    EXPECT_TRUE(fs::exists("neu.dbf"));
    EXPECT_NE(test::readFile("alt.dbf"), altBefore);
    EXPECT_TRUE(leftovers().empty());
    for (long k = 1; k <= writes; ++k) {
        SCOPED_TRACE("killed at write " + std::to_string(k) + " of " + std::to_string(writes));
        restore();
        ASSERT_EQ(killedAtWrite(k, [&] { save(false); }), 99);
        std::map<std::string, std::string> journals;
        for (const std::string& j : journalsIn(".")) journals[j] = test::readFile(j);
        rollBackLeftJournals(".");
        removeLeftoverCopies(".");  // the hidden copies the start erases
        const auto once = snapshot();
        const std::string altOnce = test::readFile("alt.dbf");
        // The journal's removal lost (a power cut right after the rollback): the next start
        // rolls it back again, with the same result.
        for (const auto& [path, bytes] : journals) test::writeFile(path, bytes);
        rollBackLeftJournals(".");
        EXPECT_EQ(snapshot(), once);
        EXPECT_EQ(test::readFile("alt.dbf"), altOnce) << "a second rollback of the renamed file";
        if (snapshot() == before_) {
            expectBefore();
        } else {
            EXPECT_TRUE(fs::exists("neu.dbf"));
            EXPECT_NE(test::readFile("alt.dbf"), altBefore);
        }
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        if (HasFailure()) return;
    }
}

// A new file gets its name whole and never over another file, with hard links or without;
// where the file system offers no way at all, that is told, and nothing is changed.
TEST_F(Journal, ANewFileIsNamedWithoutReplacingAnother) {
    const struct Case {
        const char* what;
        test::LinkModel model;
        int answer;  // to a free name
    } cases[] = {
        {"hard links", test::LinkModel::real, 0},
        {"no hard links", test::LinkModel::noLinks, 0},
        {"neither hard links nor a rename that replaces nothing", test::LinkModel::noLinksNorNoReplace, ENOTSUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WithLinkModel links(c.model);
        test::writeFile("new.tmp", "new");
        test::writeFile("there.dbf", "there");
        EXPECT_EQ(nameWithoutReplacing("new.tmp", "there.dbf"), c.answer ? c.answer : EEXIST);
        EXPECT_EQ(test::readFile("there.dbf"), "there");
        EXPECT_EQ(test::readFile("new.tmp"), "new");
        EXPECT_EQ(nameWithoutReplacing("new.tmp", "free.dbf"), c.answer);
        EXPECT_EQ(fs::exists("new.tmp"), c.answer != 0);
        EXPECT_EQ(fs::exists("free.dbf"), c.answer == 0);
        EXPECT_EQ(namesWithoutReplacing("."), c.answer == 0);
        for (const char* f : {"new.tmp", "there.dbf", "free.dbf"}) ::unlink(f);
    }
}

// A save reads back what it changed, also from a table large enough to be read through a
// mapping of its file, when the record is read again out of turn.
TEST_F(Journal, ASaveReadsItsOwnChangesOfALargeTable) {
    makeTable("gross", {{"NAME", 'C', 60, 0}});
    ws().use(false, "gross");
    for (int i = 0; i < 20000; ++i) {
        area().append();
        area().fieldPut(1, Value("Satz " + std::to_string(i + 1)));
    }
    ws().closeAll();
    ASSERT_GT(fs::file_size("gross.dbf"), 1u << 20);
    ASSERT_TRUE(ws().use(true, "gross", "", false));
    Transaction t(kSaveText);
    area().goTo(5);
    area().fieldPut(1, Value("geaendert"));
    area().goTo(15000);
    area().fieldPut(1, Value("auch"));  // the records held in memory move here
    area().goTo(16000);
    EXPECT_EQ(area().fieldGet(1).str().substr(0, 10), "Satz 16000");
    area().goTo(5);
    EXPECT_EQ(area().fieldGet(1).str().substr(0, 9), "geaendert");
    t.commit();
    ws().closeAll();
}

// Nested: the inner save joins the outer one; an inner failure undoes the outer one too.
TEST_F(Journal, InnerSaveJoinsOuterOne) {
    openAll(false);
    try {
        Transaction outer("aussen");
        put("best", 1, {Value(), Value(1.0)});
        {
            Transaction inner("innen");
            put("best", 2, {Value(), Value(2.0)});
            inner.commit();
        }
        {
            Transaction inner("innen");
            put("best", 3, {Value(), Value(3.0)});
            throw std::runtime_error("abgebrochen");
        }
    } catch (const std::runtime_error&) {
    }
    ws().closeAll();
    EXPECT_EQ(snapshot(), before_);
    EXPECT_TRUE(journalsIn(".").empty());
}

// A workstation that still runs keeps its journal locked: another's start leaves it alone;
// once that workstation is gone its save is rolled back.
TEST_F(Journal, JournalOfARunningWorkstationIsLeftAlone) {
    ChildProcess station([&](ChildProcess& me) {
        openAll(true);
        Transaction t(kSaveText);
        put("best", 5, {Value(), Value(4711.25)});
        add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value()});
        // Inside the commit, the changes written: the other station tries its rollback now.
        setFileOpHook([&me](const std::string& path, FileOp op) {
            if (op == FileOp::sync && !isJournalName(path)) {
                me.handOver();
                ::_exit(0);  // killed inside the save
            }
            return 0;
        });
        t.commit();
        return 1;
    });
    station.wait();
    ASSERT_EQ(journalsIn(".").size(), 1u);
    EXPECT_TRUE(rollBackLeftJournals(".").empty());
    EXPECT_EQ(journalsIn(".").size(), 1u) << "the running station's journal stays";
    EXPECT_NE(snapshot(), before_) << "its changes stay too";
    station.signal();
    station.join();
    EXPECT_EQ(rollBackLeftJournals("."), std::vector<std::string>{kSaveText});
    EXPECT_EQ(snapshot(), before_);
    expectIndexesMatchScan();
}

// A workstation that starts erases the temporary files of journals whose makers died before
// naming them. A journal made a moment ago is such a file until its maker holds it: a start
// that meets it then erases it, and the save still gets a journal and is stored.
TEST_F(Journal, AJournalErasedByAStartBeforeItsSaveHeldItCostsTheSaveNothing) {
    openAll(true);
    int starts = 0;
    test::afterTemporaryFileMade(jname::kJournalPrefix, [&] {
        ++starts;
        ChildProcess start([](ChildProcess&) {
            rollBackLeftJournals(".");
            return 0;
        });
        EXPECT_EQ(start.join(), 0);
    });
    {
        Transaction t(kSaveText);
        put("best", 5, {Value(), Value(4711.25)});
        add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value("Memo")});
        EXPECT_NO_THROW(t.commit());
    }
    test::afterTemporaryFileMade({}, {});
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(journalsIn(".").empty());
    ws().closeAll();
    openAll(true);
    ws().selectAlias("best");
    area().goTo(5);
    EXPECT_EQ(area().fieldGet(2).n(), 4711.25) << "the save is stored";
    expectIndexesMatchScan();
}

// Network: the locks a save releases on the files it changed (record, append, index and
// memo locks) stay held until it ends, so no other workstation changes what its rollback
// would put back; a lock on a file it did not change is released as usual.
TEST_F(Journal, LocksOfASaveAreKeptUntilItEnds) {
    ChildProcess station([&](ChildProcess& me) {
        openAll(true);
        Transaction t(kSaveText);
        put("best", 5, {Value(), Value(4711.25)});
        add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value("Memo")});
        ws().selectAlias("art");
        area().lockRecord(2);  // read only
        ws().unlockAll();
        me.handOver();
        t.commit();
        me.handOver();
        return 0;
    });
    station.wait();
    struct Probe {
        const char* file;
        int64_t off;
        bool keptDuringSave;
    };
    const std::vector<Probe> probes = {
        {"best.dbf", lockoff::record(5), true},  {"auftr.dbf", lockoff::kBase, true},
        {"auftr.dbf", lockoff::record(61), true}, {"auftrt.ntx", lockoff::kBase, true},
        {"auftr.dbt", lockoff::kBase, true},      {"art.dbf", lockoff::record(2), false},
        {"artn.ntx", lockoff::kBase, false},
    };
    auto free = [](const Probe& p) {
        FileHandle f = FileHandle::open(p.file, true);
        bool granted = f.tryLock(p.off, 1, true);
        if (granted) f.unlock(p.off, 1);
        return granted;
    };
    for (const Probe& p : probes) EXPECT_EQ(free(p), !p.keptDuringSave) << p.file << " during the save";
    station.handOver();
    for (const Probe& p : probes) EXPECT_TRUE(free(p)) << p.file << " after the save";
    station.signal();
    EXPECT_EQ(station.join(), 0);
}

// A second work area of the same table locks a record the running save keeps (it had it
// locked through the first): the lock is that area's from then on. The save's end, the first
// area's closing do not free it; the area's own unlock does.
TEST_F(Journal, ARecordLockGrantedUnderAKeptLockStaysHeldAfterTheSave) {
    auto lockedElsewhere = [] {
        ChildProcess other([](ChildProcess&) {
            FileHandle f = FileHandle::open("best.dbf", true);
            return f.tryLock(lockoff::record(5), 1, true) ? 0 : 1;
        });
        return other.join() == 1;
    };
    openAll(true);
    ASSERT_TRUE(ws().use(true, "best", "zweit", true));
    const int second = ws().currentArea();
    {
        Transaction t(kSaveText);
        put("best", 5, {Value(), Value(4711.25)});
        area().unlock();
        ws().select(second);
        area().goTo(5);
        ASSERT_TRUE(area().lockRecord(5));
        t.commit();
    }
    EXPECT_TRUE(lockedElsewhere()) << "after the save";
    ws().selectAlias("best");
    area().close();
    EXPECT_TRUE(lockedElsewhere()) << "after the first area closed";
    ws().select(second);
    area().unlock();
    EXPECT_FALSE(lockedElsewhere()) << "after its own unlock";
}

// A torn last entry (the process died while writing the journal) is ignored with all after
// it; a rollback that was itself interrupted runs again from the same journal.
TEST_F(Journal, TornJournalAndRepeatedRollback) {
    ChildProcess killed([&](ChildProcess&) {
        openAll(true);
        Transaction t(kSaveText);
        put("best", 5, {Value(), Value(4711.25)});
        put("best", 8, {Value(), Value(1.0)});
        // Killed in the commit once both records are written.
        setFileOpHook([](const std::string& path, FileOp op) {
            if (op == FileOp::sync && !isJournalName(path)) ::_exit(0);
            return 0;
        });
        t.commit();
        return 1;
    });
    killed.join();
    auto left = journalsIn(".");
    ASSERT_EQ(left.size(), 1u);
    const std::string journal = test::readFile(left[0]);
    const std::string dbf = test::readFile("best.dbf");
    const size_t recLen = 17;
    auto record = [&](const std::string& records, uint32_t r) { return records.substr(4 + (r - 1) * recLen, recLen); };
    ASSERT_NE(record(recordsOf("best.dbf"), 5), record(before_["best"], 5));

    // The last entry (record 8) cut short: record 5 is put back, the torn entry ignored.
    test::writeFile(left[0], journal.substr(0, journal.size() - 3));
    EXPECT_EQ(rollBackLeftJournals("."), std::vector<std::string>{kSaveText});
    EXPECT_EQ(record(recordsOf("best.dbf"), 5), record(before_["best"], 5));
    EXPECT_NE(record(recordsOf("best.dbf"), 8), record(before_["best"], 8));
    // Garbage after the last entry: everything is put back.
    test::writeFile("best.dbf", dbf);
    test::writeFile(left[0], journal + "\x02garbage");
    EXPECT_EQ(rollBackLeftJournals("."), std::vector<std::string>{kSaveText});
    EXPECT_EQ(snapshot(), before_);

    // Interrupted rollback: the first write fails, the journal stays; the next one completes.
    test::writeFile("best.dbf", dbf);
    test::writeFile(left[0], journal);
    {
        HookReset reset;
        OpCounter crash{FileOp::write, false, 2, [] { return EIO; }};
        crash.install();
        EXPECT_THROW(rollBackLeftJournals("."), RtError);
    }
    EXPECT_EQ(journalsIn(".").size(), 1u) << "a failed rollback keeps its journal";
    EXPECT_EQ(rollBackLeftJournals("."), std::vector<std::string>{kSaveText});
    EXPECT_EQ(snapshot(), before_);
}

// Two workstations: one dies at each write of its invoice save while the other goes on
// working (a new case it keeps locked, an invoice save of its own, an article added), and
// starts again either before the other works on or after. The other workstation never works
// on the half-written save (it rolls the journal back at its first lock), the restart is not
// stopped by the other's locks, nothing the other stored is lost, every header agrees with
// its file, every index with its table, and the dead save is all there or not at all.
TEST_F(Journal, AWorkstationDyingInASaveCostsTheOtherNothing) {
    long writes = 0;
    {
        ChildProcess full([&](ChildProcess&) {
            OpCounter count{FileOp::write};
            count.install();
            invoiceSave(true);
            return static_cast<int>(count.seen);
        });
        writes = full.join();
    }
    ASSERT_GT(writes, 10);
    for (bool restartFirst : {false, true}) {
        for (long k = 1; k <= writes; ++k) {
            SCOPED_TRACE(std::string(restartFirst ? "restarted at once" : "restarted after the other worked") +
                         ", killed at write " + std::to_string(k) + " of " + std::to_string(writes));
            restore();
            ChildProcess other([](ChildProcess& me) { return otherWorkstation(me); });
            other.wait();
            ASSERT_EQ(killedAtWrite(k, [] { invoiceSave(true); }), 99);
            // What the clerk at the restarted desk sees: the start ends, without an error (a
            // lock it waited for in vain ends its wait with one), and tells of the dead save
            // at most; the checks below show that nothing is lost.
            auto restart = [&] {
                std::vector<std::string> undone;
                EXPECT_NO_THROW(undone = rollBackLeftJournals("."));
                EXPECT_LE(undone.size(), 1u);
                for (const std::string& u : undone) EXPECT_EQ(u, kSaveText);
            };
            if (restartFirst) restart();
            other.handOver();
            if (!restartFirst) restart();
            other.signal();
            ASSERT_EQ(other.join(), 0);
            EXPECT_TRUE(journalsIn(".").empty());
            expectOtherWorkstationsWork();
            expectHeadersAgreeWithFiles();
            expectIndexesMatchScan();
            const auto marks = invoiceMarks();
            EXPECT_TRUE(std::all_of(marks.begin(), marks.end(), [&](bool m) { return m == marks.front(); }))
                << "the dead save all there or not at all";
            if (HasFailure()) return;
        }
    }
}

// A workstation that dies in its commit after writing record 5 of best (and a memo of
// auftr record 13 in place): the other workstation, started before, never reads what that
// save wrote, whichever way it reads: going to the record by number, skipping onto it in
// natural order, reading the memo of a record it had read before the save; also when the
// dying workstation stored many saves since the other's last read (their announcements fill
// more than one read of the cue). So a value it stores elsewhere is never the dead save's.
TEST_F(Journal, ReadsNeverSeeTheSaveOfAWorkstationThatIsGone) {
    struct Read {
        const char* how;
        std::function<void()> before;  // the other workstation, before the save dies
        std::function<std::string()> read;
        std::string old;
        int savesFirst = 0;  // saves the dying workstation stores before
    };
    auto goingTo5 = [] {
        area().goTo(5);
        return std::to_string(area().fieldGet(2).n());
    };
    const std::vector<Read> reads = {
        {"going to the record", [] { ws().selectAlias("best"); }, goingTo5, std::to_string(40.0)},
        {"going to the record after 100 saves since its last read", [] { ws().selectAlias("best"), area().goTo(4); },
         goingTo5, std::to_string(40.0), 100},
        {"skipping onto it in natural order", [] { ws().selectAlias("best"), area().setOrder(0), area().goTo(4); },
         [] {
             area().skip(1);
             return std::to_string(area().fieldGet(2).n());
         },
         std::to_string(40.0)},
        {"reading a memo", [] { ws().selectAlias("auftr"), area().goTo(13); },
         [] { return area().fieldGet(5).str(); }, "Notiz 12"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.how);
        restore();
        rollBackLeftJournals(".");
        openAll(true);
        r.before();
        ASSERT_EQ(killedAtWrite(0, [&r] {
                      ws().closeAll();  // the other workstation's, inherited
                      openAll(true);
                      for (int i = 0; i < r.savesFirst; ++i) {
                          Transaction stored("Artikel");
                          put("art", 3, {Value(), Value(), Value(double(i))});
                          stored.commit();
                      }
                      Transaction t(kSaveText);
                      put("best", 5, {Value(), Value(4711.25)});
                      put("auftr", 13, {Value(), Value(), Value(), Value(), Value("Neu 12")});
                      dieAtTheFirstTableSync();
                      t.commit();
                  }),
                  99);
        ASSERT_EQ(journalsIn(".").size(), 1u);
        const std::string got = r.read();
        EXPECT_EQ(got, r.old);
        // Stored elsewhere, it is the old value too.
        ws().selectAlias("art");
        area().goTo(1);
        ASSERT_TRUE(area().lockRecord(1));
        area().fieldPut(2, Value(got));
        area().unlock();
        EXPECT_TRUE(journalsIn(".").empty());
        EXPECT_EQ(snapshot()["best"], before_["best"]);
        ws().closeAll();
        expectIndexesMatchScan();
    }
}

// A whole-table read of a shared table that meets a dead workstation's save which appended
// records, counted while that save ran: the save is rolled back under it, and the read ends
// with the records that are still there instead of taking the shorter file for a damaged one.
TEST_F(Journal, AWholeTableReadEndsWhereARollbackCutOffADeadSavesAppends) {
    rollBackLeftJournals(".");
    auto table = DbfFile::open("best.dbf", {true, false});
    ASSERT_TRUE(table);
    auto dying = saveStoppedInItsCommit([] {
        for (int i = 0; i < 3; ++i) add("best", {Value(double(2000 + i)), Value(1.0)});
    });
    const uint32_t counted = table->refreshRecordCount();
    ASSERT_EQ(counted, 15u) << "the running save's appends are counted";
    dying->signal();
    ASSERT_EQ(dying->join(), 99);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    std::vector<double> orders;
    EXPECT_NO_THROW(table->scan(1, counted, [&](uint32_t, const char* rec) {
        orders.push_back(std::stod(std::string(rec + 1, 6)));
    }));
    EXPECT_TRUE(journalsIn(".").empty());
    ASSERT_EQ(orders.size(), 12u);
    EXPECT_EQ(orders.front(), 1000);
    EXPECT_EQ(orders.back(), 1011);
    EXPECT_EQ(table->recordCount(), 12u);
    EXPECT_EQ(snapshot()["best"], before_["best"]);
}

// The cue starts again while another workstation makes its journal: this one meets the
// journal's temporary file in the directory, held, without an announcement it can read.
// That workstation then announces its journal, gives it its name and dies in its commit, and
// the cue starts again before this one read that announcement. The next lock here, at once,
// rolls that save back first: the append this workstation makes after the death stays, and
// no later look cuts it off with the dead save's appends.
TEST_F(Journal, AJournalMadeUnannouncedIsRolledBackBeforeTheNextLockOnceItsWorkstationIsGone) {
    rollBackLeftJournals(".");
    openAll(true);
    ChildProcess dying([](ChildProcess& me) {
        ws().closeAll();  // the other workstation's, inherited
        openAll(true);
        Transaction t(kSaveText);
        for (int i = 0; i < 3; ++i) add("auftr", {Value(2001.0), Value(double(i)), Value("B-" + std::to_string(i))});
        bool made = false;
        setFileOpHook([&](const std::string& path, FileOp op) {
            const bool temp = isJournalTempName(fs::path(path).filename().string());
            if (op == FileOp::write && temp && !made) {
                made = true;
                me.handOver();  // the journal's temporary file made and held, not yet announced
            }
            if (op == FileOp::sync && !temp && !isJournalName(path)) ::_exit(99);
            return 0;
        });
        t.commit();
        return 0;
    });
    dying.wait();
    // The cue started again with what this process cannot read; the next lock, past the
    // bound between two whole looks, looks at the whole directory and meets the held file.
    std::ofstream(".zevjournals", std::ios::binary | std::ios::trunc) << "kein Hinweis\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ws().selectAlias("best");
    area().goTo(1);
    ASSERT_TRUE(area().lockRecord(1));
    area().unlock();
    dying.signal();
    ASSERT_EQ(dying.join(), 99);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    // A third workstation starts the cue again before this one read the announcement.
    std::ofstream(".zevjournals", std::ios::binary | std::ios::trunc) << "wieder kein Hinweis\n";
    add("auftr", {Value(3001.0), Value(1.0), Value("C-1")});
    area().commit();
    area().unlock();
    // Past the bound: a later look finds nothing left to undo.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ws().selectAlias("best");
    area().goTo(1);
    ASSERT_TRUE(area().lockRecord(1));
    area().unlock();
    EXPECT_TRUE(journalsIn(".").empty());
    ws().selectAlias("auftr");
    std::vector<std::string> texts;
    for (area().goTop(); !area().eof(); area().skip(1)) { std::string t = area().fieldGet(3).str(); t.erase(t.find_last_not_of(' ') + 1); texts.push_back(t); }
    ASSERT_EQ(texts.size(), 61u);
    EXPECT_EQ(texts.back(), "C-1");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "B-0"), 0);
}

// A shared table walked after another workstation died in a save that appended records to
// it (a few, many, more than one read of them): the dead save is rolled back before its
// appends are counted or read, whichever way the walk begins: LastRec() at once, DbGoTop()
// and DbSkip() to the end, DbEval, DbSkip() on from a record read before the death; also
// when the count was learnt while that save still ran (it died after), or every record was
// read then but its appends. Every walk ends at the records the rollback left, without an
// error, and LastRec() says so.
TEST_F(Journal, WalksAfterADeadSavesAppendsEndAtTheRecordsItsRollbackLeft) {
    struct Walk {
        const char* how;
        std::function<void()> before;        // before the save begins
        std::function<void()> whileSaving;   // while it runs, stopped at its first table sync
        std::function<uint32_t()> walk;      // after its death: the records walked over
        uint32_t want;
    };
    const auto nothing = [] {};
    auto skipToEnd = [] {
        uint32_t n = 0;
        for (; !area().eof(); area().skip(1)) ++n;
        return n;
    };
    auto fromTop = [skipToEnd] { return area().goTop(), skipToEnd(); };
    const std::vector<Walk> walks = {
        {"LastRec() at once", nothing, nothing, [] { return area().lastRec(); }, 60},
        {"DbGoTop() and DbSkip() to the end", nothing, nothing, fromTop, 60},
        {"DbEval", nothing, nothing,
         [] {
             vars::assign("nSeen", Value(0.0));
             ev("DbEval({|| nSeen := nSeen + 1})");
             return static_cast<uint32_t>(vars::get("nSeen").n());
         },
         60},
        {"DbSkip() on from a record read before", [] { area().goTo(10); }, nothing, skipToEnd, 51},
        {"the count learnt while the save ran", nothing, [] { area().lastRec(); }, fromTop, 60},
        {"DbGoBottom() after the count was learnt while the save ran", nothing, [] { area().lastRec(); },
         [] { return area().goBottom(), area().recNo(); }, 60},
        {"every old record read while the save ran, then DbSkip() on", nothing,
         [] {
             area().lastRec();
             area().goTo(60);
         },
         skipToEnd, 1},
        {"walked to the end while the save ran, then again", nothing, [fromTop] { fromTop(); }, fromTop, 60},
    };
    for (int appended : {3, 60, 700}) {
        for (const Walk& w : walks) {
            SCOPED_TRACE(std::string(w.how) + ", " + std::to_string(appended) + " records appended");
            restore();
            rollBackLeftJournals(".");
            openAll(true);
            ws().selectAlias("auftr");
            area().setOrder(0);
            w.before();
            const uint64_t sizeBefore = test::sizeOnDisk("auftr.dbf");
            auto dying = saveStoppedInItsCommit([appended] {
                for (int i = 0; i < appended; ++i)
                    add("auftr", {Value(3000.0 + i), Value(1.0), Value("Tot " + std::to_string(i)), Value(1.0),
                                  Value(i % 7 ? std::string() : "Notiz")});
            });
            ASSERT_EQ(journalsIn(".").size(), 1u);
            ASSERT_GT(test::sizeOnDisk("auftr.dbf"), sizeBefore) << "the save's appends are on the disk";
            w.whileSaving();
            dying->signal();
            ASSERT_EQ(dying->join(), 99);
            uint32_t walked = 0;
            EXPECT_NO_THROW(walked = w.walk());
            EXPECT_EQ(walked, w.want);
            EXPECT_EQ(area().lastRec(), 60u);
            EXPECT_TRUE(journalsIn(".").empty());
            ws().closeAll();
            EXPECT_TRUE(snapshot()["auftr"] == before_["auftr"]) << "the table as before the save";
            if (HasFailure()) return;
        }
    }
}

// The support tool (the real program) after a workstation died in a save that appended
// records: it undoes that save before it reads or writes. Its dump shows the table as before
// the save; an append from another table adds to the records the rollback left, and they
// stay at the next start; the dead workstation's next start is told of its undone save.
TEST_F(Journal, TheToolUndoesADeadSaveBeforeItReadsOrWrites) {
    const std::string tool = std::string("'") + ZEV_BINARY_DIR + "/zevtool' ";
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    restore();
    const std::vector<std::string> before = lines(test::run(tool + "dump auftr"));
    ASSERT_EQ(before.size(), 61u) << "its fields and 60 records";
    for (int appended : {3, 60, 700}) {
        SCOPED_TRACE(std::to_string(appended) + " records appended");
        auto dieInASave = [&] {
            restore();
            fs::copy_file("auftr.dbf", "kopie.dbf");
            fs::copy_file("auftr.dbt", "kopie.dbt");
            auto dying = saveStoppedInItsCommit([appended] {
                for (int i = 0; i < appended; ++i)
                    add("auftr", {Value(3000.0 + i), Value(1.0), Value("Tot " + std::to_string(i)), Value(1.0),
                                  Value(i % 7 ? std::string() : "Notiz")});
            });
            dying->signal();
            ASSERT_EQ(dying->join(), 99);
            ASSERT_EQ(journalsIn(".").size(), 1u);
        };

        dieInASave();
        const std::string said = test::run(tool + "dump auftr 2>&1 >dump.txt");
        EXPECT_EQ(lines(test::readFile("dump.txt")), before);
        EXPECT_EQ(said, "Die Speicherung \"Rechnung zu Auftrag 1042\" wurde unterbrochen und rückgängig gemacht\n");
        EXPECT_TRUE(journalsIn(".").empty());
        std::vector<std::string> told;
        for (const UndoneSave& u : takeUndoneSaves(".")) told.push_back(u.description);
        EXPECT_EQ(told, std::vector<std::string>{kSaveText}) << "recorded for the dead workstation's next start";

        dieInASave();
        const std::string appendFrom = "eval 'DbUseArea(.T.,,\"auftr\",,.T.), OrdListAdd(\"auftrn\"), "
                                       "OrdListAdd(\"auftrt\"), __DbApp(\"kopie\"), LastRec()'";
        EXPECT_EQ(std::atoi(test::run(tool + appendFrom + " 2>/dev/null").c_str()), 120);
        rollBackLeftJournals(".");  // the next start
        std::vector<std::string> twice = before;
        twice.insert(twice.end(), before.begin() + 1, before.end());
        EXPECT_EQ(lines(test::run(tool + "dump auftr")), twice) << "what the tool appended stays";
        ws().closeAll();
        expectIndexesMatchScan();
        if (HasFailure()) return;
    }
}

// Network share: another client's fresh journal is seen though stat() of the cue answers
// from an attribute cache (what the cue said when this workstation last looked).
TEST_F(Journal, AJournalIsSeenThoughTheCuesAttributesComeFromACache) {
    rollBackLeftJournals(".");
    openAll(true);
    ws().selectAlias("best");
    area().goTo(4);
    test::CachedAttributes cache(".zevjournals");
    struct stat st {};
    ::stat(".zevjournals", &st);  // taken into the cache now
    ASSERT_EQ(killedAtWrite(0, [] {
                  test::cacheAttributesOf({});  // another client: its own cache
                  ws().closeAll();              // the other workstation's, inherited
                  openAll(true);
                  Transaction t(kSaveText);
                  put("best", 5, {Value(), Value(4711.25)});
                  dieAtTheFirstTableSync();
                  t.commit();
              }),
              99);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    ASSERT_TRUE(area().lockRecord(5));
    EXPECT_TRUE(journalsIn(".").empty()) << "rolled back at the lock";
    EXPECT_EQ(snapshot()["best"], before_["best"]);
}

// Network share: a dead save that changed the last records of a table in place is rolled back
// though this workstation's stat() of the table answers from an attribute cache taken before
// another workstation appended those records. Checked against that old size, the save's
// before-images would lie past the table's end and the journal would be taken for a damaged
// one: left alone, while this workstation stores beside it, for a later start to roll back
// with what was stored meanwhile.
TEST_F(Journal, ADeadSavesImagesOfRecordsAppendedSinceThisWorkstationsLastStatAreRolledBack) {
    test::CachedAttributes cache("best.dbf");
    struct stat st {};
    ::stat("best.dbf", &st);  // taken into the cache now
    const auto other = [](const std::function<void()>& work) {
        ChildProcess c([&](ChildProcess&) {
            test::cacheAttributesOf({});  // another client: its own cache
            ws().closeAll();
            openAll(true);
            work();
            return 0;
        });
        return c.join();
    };
    ASSERT_EQ(other([] {
                  Transaction t("Neuer Auftrag");
                  add("best", {Value(3001.0), Value(1.0)});
                  t.commit();
              }),
              0);
    const std::string appended = recordsOf("best.dbf");
    ASSERT_GT(appended.size(), before_["best"].size());
    ASSERT_EQ(killedAtWrite(0, [] {
                  test::cacheAttributesOf({});
                  ws().closeAll();
                  openAll(true);
                  Transaction t(kSaveText);
                  ws().selectAlias("best");
                  put("best", area().lastRec(), {Value(), Value(4711.25)});
                  dieAtTheFirstTableSync();
                  t.commit();
              }),
              99);
    ASSERT_NE(recordsOf("best.dbf"), appended);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    EXPECT_EQ(rollBackLeftJournals("."), std::vector<std::string>{kSaveText});
    EXPECT_TRUE(journalsIn(".").empty());
    EXPECT_EQ(recordsOf("best.dbf"), appended) << "the dead save's change of the appended record undone";
}

// A cue that keeps changing (another process appends to it in a tight loop: announcements
// of saves, or bytes of no known form) makes no lock and no open fail.
TEST_F(Journal, ACueThatKeepsChangingRefusesNoLockAndNoOpen) {
    struct Writer {
        const char* what;
        std::string bytes;
    };
    const Writer writers[] = {
        {"announcements", ".zevjournal-far-1.new.abcdef\t.zevjournal-far-1-1.jnl\n"},
        {"bytes of no known form", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
    };
    rollBackLeftJournals(".");
    for (const Writer& wr : writers) {
        SCOPED_TRACE(wr.what);
        const pid_t writer = ::fork();
        if (writer == 0) {
            const int fd = ::open(".zevjournals", O_WRONLY | O_CREAT | O_APPEND, 0666);
            for (long i = 0;; ++i) {
                [[maybe_unused]] auto n = ::write(fd, wr.bytes.data(), wr.bytes.size());
                if (i % 4096 == 4095) [[maybe_unused]] int r = ::ftruncate(fd, 0);
            }
        }
        ASSERT_GT(writer, 0);
        struct Stop {
            pid_t pid;
            ~Stop() {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        } stop{writer};
        int refused = 0, notOpened = 0;
        for (int i = 0; i < 3000; ++i) {
            if (i % 100 == 0) {
                ws().closeAll();
                if (!ws().use(true, "best", "", true)) ++notOpened;
                continue;
            }
            if (!area().used()) continue;
            const uint32_t r = 1 + i % 12;
            if (area().lockRecord(r)) area().unlockRecord(r);
            else ++refused;
        }
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(notOpened, 0);
        ws().closeAll();
    }
}

// A save that rewrites a record (under its record lock only) and then appends, and whose
// commit fails: its rollback leaves the record another workstation appended meanwhile, and
// the table's header agrees with its length.
TEST_F(Journal, ARollbackKeepsWhatAnotherWorkstationAppendedMeanwhile) {
    ChildProcess other([](ChildProcess& me) {
        rollBackLeftJournals(".");
        me.wait();
        ws().use(true, "best", "", true);
        area().orderListAdd("bestn");
        if (!area().append()) return 1;
        area().gather({Value(2001.0), Value(1.0)});
        area().unlock();
        ws().closeAll();
        me.signal();
        return 0;
    });
    openAll(true);
    Transaction t(kSaveText);
    put("best", 5, {Value(), Value(4711.25)});
    other.handOver();  // the other workstation appends its record
    ASSERT_EQ(other.join(), 0);
    add("best", {Value(1042.0), Value(2.0)});
    {
        HookReset reset;
        OpCounter fail{FileOp::sync, false, 2, [] { return ENOSPC; }};  // the first data file's sync
        fail.install();
        EXPECT_THROW(t.commit(), RtError);
    }
    ws().closeAll();
    expectHeadersAgreeWithFiles();
    ws().use(true, "best", "", true, true);
    ASSERT_EQ(area().lastRec(), 13u);
    area().goTo(13);
    EXPECT_EQ(area().fieldGet(1).n(), 2001.0) << "the other workstation's record";
    area().goTo(5);
    EXPECT_NE(area().fieldGet(2).n(), 4711.25);
    ws().closeAll();
    expectIndexesMatchScan();
}

// A start that meets a journal another workstation is rolling back waits until that
// rollback is done before it reads or maintains anything.
TEST_F(Journal, AStartWaitsForAnotherWorkstationsRollback) {
    // Killed inside the commit, its changes written.
    ASSERT_EQ(killedAtWrite(1, [] {
                  openAll(true);
                  Transaction t(kSaveText);
                  put("best", 5, {Value(), Value(4711.25)});
                  add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value("Memo")});
                  put("art", 3, {Value(), Value("Gebucht")});
                  dieAtTheFirstTableSync();
                  t.commit();
              }),
              99);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    ASSERT_NE(snapshot(), before_);
    ChildProcess slow([](ChildProcess& me) {
        bool told = false;
        setFileOpHook([&](const std::string&, FileOp op) {
            if (op != FileOp::write) return 0;
            if (!told) me.signal(), told = true;  // its rollback writes
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            return 0;
        });
        return rollBackLeftJournals(".").size() == 1 ? 0 : 1;
    });
    slow.wait();
    EXPECT_TRUE(rollBackLeftJournals(".").empty()) << "the other workstation undoes it";
    EXPECT_TRUE(journalsIn(".").empty()) << "returned only once the rollback is done";
    EXPECT_EQ(snapshot(), before_);
    EXPECT_EQ(slow.join(), 0);
    expectIndexesMatchScan();
}

// Answers the waits for another workstation as a test clerk: counts the notices, notes what
// was asked, and answers each question with the next of `answers` (then: wait again).
struct TestClerk : WaitHooks {
    std::vector<bool> answers;
    std::function<void()> onQuestion;
    std::vector<StationWait> asked;
    int rounds = 0, overs = 0;
    bool waiting(const StationWait&, std::chrono::milliseconds) override { return ++rounds > 0; }
    bool waitAgain(const StationWait& w) override {
        asked.push_back(w);
        if (onQuestion) onQuestion();
        return asked.size() <= answers.size() ? answers[asked.size() - 1] : true;
    }
    void waitOver() override { ++overs; }
};
// Kills a stopped workstation after two minutes (far beyond any bound of these tests, even on
// a machine at load 20), so that a wait without end ends; and at the end of the test.
struct Watchdog {
    std::atomic<pid_t> pid;
    std::atomic<bool> stop{false};
    std::thread t;
    explicit Watchdog(pid_t p) : pid(p), t([this] {
        for (int i = 0; i < 12000 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stop) killStation();
    }) {}
    ~Watchdog() {
        stop = true;
        t.join();
        killStation();
    }
    // The workstation has ended and was waited for: its process number is free for others.
    void ended() { pid = 0; }
    void killStation() {
        if (const pid_t p = pid; p > 0) ::kill(p, SIGKILL);
    }
};
struct ClerkInstalled {
    explicit ClerkInstalled(WaitHooks& h) {
        setWaitHooks(&h);
        setStationWaitBound(std::chrono::milliseconds(150));
    }
    ~ClerkInstalled() {
        setWaitHooks(nullptr);
        setStationWaitBound(std::chrono::seconds(5));
    }
};

// A workstation that rolls back a dead one's journal and stalls (a laptop put to sleep while
// it does so): the others wait for it only up to the bound, then the clerk is told which
// workstation they wait for (the stalled one, never the dead one whose journal it is) and may
// wait again or cancel. A cancel writes nothing; waiting on, the save is undone once the
// stalled workstation is gone, and no note of who rolled it back is left.
// The wait holds no lock of this process meanwhile: another thread looks at the journals too.
TEST_F(Journal, AStalledRollbackIsWaitedForOnlyUpToTheBoundAndNamesTheWorkstation) {
    ASSERT_EQ(killedAtWrite(1, [] {
                  openAll(true);
                  Transaction t(kSaveText);
                  put("best", 5, {Value(), Value(4711.25)});
                  add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value("Memo")});
                  dieAtTheFirstTableSync();
                  t.commit();
              }),
              99);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    std::string host;
    long dead = 0;
    ASSERT_TRUE(journalStation(journalsIn(".").front(), host, dead)) << journalsIn(".").front();
    const auto halfDone = snapshot();
    ChildProcess stalled(rollingBackAndFrozenInItsFirstWrite);
    stalled.wait();
    // The old endless wait ends when the stalled workstation is killed.
    Watchdog watchdog(stalled.pid());
    TestClerk clerk;
    clerk.answers = {false};
    bool othersGoOn = false;
    clerk.onQuestion = [&] {
        auto other = std::async(std::launch::async, [] { return journal::leftJournalToCheck(); });
        othersGoOn = other.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    };
    ClerkInstalled installed(clerk);
    try {
        rollBackLeftJournals(".");
        ADD_FAILURE() << "the wait did not end at its bound";
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().subCode, kWaitCancelled);
        EXPECT_NE(e.info().description.find("Arbeitsplatz " + host + " (Prozess " + std::to_string(stalled.pid()) + ")"),
                  std::string::npos)
            << e.info().description;
    }
    ASSERT_EQ(clerk.asked.size(), 1u);
    EXPECT_EQ(clerk.asked[0].host, host);
    EXPECT_EQ(clerk.asked[0].pid, stalled.pid()) << "the dead workstation is " << dead;
    EXPECT_GT(clerk.rounds, 1) << "told while it waits";
    EXPECT_GE(clerk.overs, 1);
    EXPECT_TRUE(othersGoOn) << "the wait holds the journal watch";
    EXPECT_EQ(snapshot(), halfDone) << "nothing written meanwhile";
    EXPECT_EQ(journalsIn(".").size(), 1u);

    // Waiting again: the stalled workstation is switched off meanwhile, the save is undone here.
    // The clerk answers once it is gone (its locks with it), however long its end takes.
    clerk.onQuestion = [&] {
        ::kill(stalled.pid(), SIGKILL);
        stalled.join();
        watchdog.ended();
    };
    EXPECT_EQ(rollBackLeftJournals(".").size(), 1u);
    EXPECT_EQ(clerk.asked.size(), 2u);
    EXPECT_TRUE(journalsIn(".").empty());
    EXPECT_EQ(snapshot(), before_);
    expectIndexesMatchScan();
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find("rollback"), std::string::npos) << e.path();
}

// The support tool that meets a save another workstation is rolling back (stopped inside
// that rollback) waits for it and names that workstation on stderr; it reads the table only
// once the save is undone (here by the tool itself, once that workstation is gone).
TEST_F(Journal, TheToolWaitsForAnotherWorkstationsRollbackAndNamesIt) {
    const std::string tool = std::string("'") + ZEV_BINARY_DIR + "/zevtool' ";
    const std::string before = test::run(tool + "dump auftr");
    auto dying = saveStoppedInItsCommit([] {
        for (int i = 0; i < 5; ++i) add("auftr", {Value(3000.0 + i), Value(1.0), Value("Tot"), Value(1.0), Value()});
    });
    dying->signal();
    ASSERT_EQ(dying->join(), 99);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    std::string host;  // this one's, as the dead workstation's
    long dead = 0;
    ASSERT_TRUE(journalStation(journalsIn(".").front(), host, dead));
    ChildProcess stalled(rollingBackAndFrozenInItsFirstWrite);
    stalled.wait();
    Watchdog watchdog(stalled.pid());
    auto dump = std::async(std::launch::async, [&] { return test::run(tool + "dump auftr 2>said.txt"); });
    std::string said;
    for (int i = 0; i < 3000 && said.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        said = test::readFile("said.txt");
    }
    EXPECT_EQ(said, "zevtool wartet auf Arbeitsplatz " + host + " (Prozess " + std::to_string(stalled.pid()) +
                        ") ...\n");
    EXPECT_EQ(dump.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "it waits";
    ::kill(stalled.pid(), SIGKILL);
    stalled.join();
    watchdog.ended();
    EXPECT_EQ(dump.get(), before);
    EXPECT_TRUE(journalsIn(".").empty());
}

// A workstation stopped while it holds the lock of an index (or memo) file, as during one
// change of it: another workstation's change of the table waits for it as for any
// workstation, the clerk is asked after the bound, and giving up leaves table and indexes as
// they were; waiting on, the change is made once the lock is let go.
TEST_F(Journal, AWorkstationStoppedWhileItHoldsAnIndexOrMemoLockIsWaitedFor) {
    struct Case {
        const char* file;
        const char* named;
        bool inSave;
        std::vector<Value> line;
    };
    const std::vector<Case> cases = {
        {"auftrt.ntx", "Indexdatei auftrt.ntx", false, {Value(1077.0), Value(1.0), Value("Neu"), Value(1.0), Value()}},
        {"auftrt.ntx", "Indexdatei auftrt.ntx", true, {Value(1077.0), Value(1.0), Value("Neu"), Value(1.0), Value()}},
        {"auftr.dbt", "Memodatei auftr.dbt", true, {Value(1077.0), Value(1.0), Value("Neu"), Value(1.0), Value("Memo")}},
    };
    auto change = [](const Case& c) {
        if (!c.inSave) return add("auftr", c.line);
        Transaction t(kSaveText);
        add("auftr", c.line);
        t.commit();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        restore();
        ChildProcess holder([&](ChildProcess& me) {
            FileHandle f = FileHandle::open(c.file, true);
            if (!f.tryLock(lockoff::kBase, 1, true)) return 1;
            me.signal();
            ::raise(SIGSTOP);  // stopped while it holds the lock
            ::_exit(0);        // and once it goes on, it ends at once: the lock goes with it
        });
        holder.wait();
        Watchdog watchdog(holder.pid());
        TestClerk clerk;
        clerk.answers = {false};
        ClerkInstalled installed(clerk);
        openAll(true);
        try {
            change(c);
            ADD_FAILURE() << "the change did not wait";
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().subCode, kWaitCancelled) << e.info().description;
            EXPECT_NE(e.info().description.find(c.named), std::string::npos) << e.info().description;
        }
        ASSERT_EQ(clerk.asked.size(), 1u);
        EXPECT_EQ(clerk.asked[0].kind, StationWait::Kind::file);
        EXPECT_GE(clerk.overs, 1);
        ws().closeAll();
        EXPECT_EQ(snapshot(), before_) << "giving up changed nothing";
        for (const char* f : {"auftrn.ntx", "auftrt.ntx", "auftr.dbt"})
            EXPECT_EQ(test::readFile(f), test::readFile("../" + stash() + "/" + f)) << f << " changed";

        // The clerk answers once the workstation has gone on and ended, its lock with it.
        int holderEnd = -1;
        clerk.onQuestion = [&] {
            ::kill(holder.pid(), SIGCONT);
            holderEnd = holder.join();
            watchdog.ended();
        };
        openAll(true);
        change(c);
        ws().closeAll();
        EXPECT_EQ(clerk.asked.size(), 2u);
        EXPECT_EQ(holderEnd, 0);
        EXPECT_NE(snapshot(), before_);
        expectIndexesMatchScan();
    }
}

// A workstation stopped inside a save holds the locks of the table and index it changed: a
// save that waits for them (to read the index, to append a record) names that workstation
// (its note of the locks its save holds). Once it is gone its note names nobody, and the next
// start removes it.
TEST_F(Journal, AWaitForALockHeldInASaveNamesTheWorkstation) {
    struct Case {
        const char* name;
        std::function<void()> step;  // inside the waiting save
        const char* waitedFor;
    };
    const std::vector<Case> cases = {
        {"a read of the index",
         [] {
             ws().selectAlias("auftr");
             area().setOrder(2);
             area().seek(Value("Zeile"), true);
         },
         "Indexdatei auftrt.ntx"},
        {"an append", [] { add("auftr", {Value(1043.0), Value(1.0), Value("Anders")}); }, "Tabelle auftr.dbf"},
    };
    char hostBuf[256] = {};
    ::gethostname(hostBuf, sizeof hostBuf - 1);
    std::string thisHost(hostBuf);
    for (char& c : thisHost)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restore();
        ChildProcess holder([](ChildProcess& me) {
            openAll(true);
            Transaction t(kSaveText);
            put("auftr", 11, {Value(), Value(), Value("Gehalten")});
            area().flushChanges();
            me.signal();
            ::raise(SIGSTOP);  // stopped inside its save
            return 0;
        });
        holder.wait();
        Watchdog watchdog(holder.pid());
        TestClerk clerk;
        clerk.answers = {false};
        ClerkInstalled installed(clerk);
        const std::string named = "Arbeitsplatz " + thisHost + " (Prozess " + std::to_string(holder.pid()) + ")";
        openAll(true);
        try {
            Transaction t(kSaveText);
            c.step();
            ADD_FAILURE() << "the save did not wait";
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().subCode, kWaitCancelled) << e.info().description;
            EXPECT_NE(e.info().description.find(std::string(c.waitedFor) + " an " + named), std::string::npos)
                << e.info().description;
        }
        ASSERT_EQ(clerk.asked.size(), 1u);
        EXPECT_EQ(clerk.asked[0].kind, StationWait::Kind::file);
        EXPECT_EQ(clerk.asked[0].pid, holder.pid());
        ws().closeAll();
        ::kill(holder.pid(), SIGKILL);
        holder.join();
        watchdog.ended();
        std::string host;
        long pid = 0;
        EXPECT_FALSE(fileLockHolder("auftrt.ntx", host, pid)) << "named by a note nobody holds: " << pid;
        rollBackLeftJournals(".");
        for (const auto& e : fs::directory_iterator("."))
            EXPECT_EQ(e.path().filename().string().find(".zevholds"), std::string::npos) << e.path();
        EXPECT_EQ(snapshot(), before_);
    }
}

// A save names only the index locks it keeps: one it took for a read (a seek) and let go is
// not named, so a workstation waiting for that index never names one that waits itself.
TEST_F(Journal, AnIndexLockLetGoInsideASaveIsNotNamedAsHeld) {
    openAll(true);
    std::string host;
    long pid = 0;
    {
        Transaction t(kSaveText);
        ws().selectAlias("auftr");
        area().setOrder(1);
        ASSERT_TRUE(area().seek(Value("  1002"), false));
        put("best", 5, {Value(), Value(12.5)});
        EXPECT_FALSE(fileLockHolder("auftrn.ntx", host, pid)) << "named after a seek: " << pid;
        put("auftr", 11, {Value(), Value(7.0)});  // a key changes: the lock is kept to the end
        ASSERT_TRUE(fileLockHolder("auftrn.ntx", host, pid));
        EXPECT_EQ(pid, ::getpid());
        t.commit();
    }
    EXPECT_FALSE(fileLockHolder("auftrn.ntx", host, pid));
}

// Two saves of one table: the first changes an index key of a record it did not append and
// then appends; the second appends in between. Each takes the table's append lock before its
// index lock, so neither holds the index while it waits for the append lock the other holds
// (which lasted until a save gave up).
TEST_F(Journal, ASaveThatChangesAKeyAndThenAppendsNeverWaitsForAnAppendingSave) {
    ChildProcess first([](ChildProcess& me) {
        me.wait();  // the other workstation has opened the tables
        openAll(true);
        Transaction t(kSaveText);
        put("auftr", 11, {Value(), Value(7.0)});
        me.handOver();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the other appends now
        ws().selectAlias("auftr");
        if (!area().append(false)) return 7;  // its append lock not granted
        area().gather({Value(1042.0), Value(1.0), Value("Erste")});
        t.commit();
        return 0;
    });
    Watchdog watchdog(first.pid());
    openAll(true);
    first.handOver();
    first.signal();
    {
        Transaction t(kSaveText);
        ws().selectAlias("auftr");
        bool appended = false;
        for (int round = 0; round < 10 && !appended; ++round) appended = area().append(false);  // a save waits on
        ASSERT_TRUE(appended);
        area().gather({Value(1043.0), Value(1.0), Value("Zweite")});
        t.commit();
    }
    EXPECT_EQ(first.join(), 0) << "the first save's append was refused while the second held the append lock";
    watchdog.ended();
    ws().closeAll();
    ws().use(true, "auftr", "", true);
    EXPECT_EQ(area().lastRec(), 62u);  // both new records
    area().goTo(11);
    EXPECT_EQ(area().fieldGet(2).n(), 7.0);
    ws().closeAll();
    expectIndexesMatchScan();
}

// A save undone by another workstation is told to the interrupted one: the workstation whose
// lock rolls it back leaves a record (the save, who undid it, when) named after the dead
// workstation, which that workstation's next start takes once. Its own start, which tells the
// clerk itself, leaves none.
TEST_F(Journal, ASaveUndoneByAnotherWorkstationIsRecordedForTheInterruptedOne) {
    auto dieInASave = [] {
        return killedAtWrite(1, [] {
            openAll(true);
            Transaction t(kSaveText);
            put("best", 5, {Value(), Value(4711.25)});
            add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value("Memo")});
            dieAtTheFirstTableSync();
            t.commit();
        });
    };
    rollBackLeftJournals(".");  // this workstation runs
    ASSERT_EQ(dieInASave(), 99);
    const std::string journal = journalsIn(".").at(0);
    openAll(true);
    ws().selectAlias("best");
    ASSERT_TRUE(area().lockRecord(5));  // rolls the dead save back
    area().goTo(5);
    EXPECT_EQ(area().fieldGet(2).n(), 40.0);
    ws().closeAll();
    EXPECT_TRUE(journalsIn(".").empty());
    EXPECT_TRUE(fs::exists(undoneRecordName(journal))) << undoneRecordName(journal);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::vector<UndoneSave> told = takeUndoneSaves(".");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].description, kSaveText);
    EXPECT_EQ(told[0].undoneByPid, ::getpid());
    EXPECT_LE(std::abs(told[0].when - now), 5);
    EXPECT_TRUE(takeUndoneSaves(".").empty()) << "told once";

    ASSERT_EQ(dieInASave(), 99);
    EXPECT_EQ(rollBackLeftJournals(".").size(), 1u) << "a start on the same machine tells it itself";
    EXPECT_TRUE(takeUndoneSaves(".").empty());
    EXPECT_EQ(snapshot(), before_);
}

// A record lies in a shared directory: anything there may have made it. Records that fail
// their checks are dropped unread; a link is never followed nor erased (only plain files
// are); another machine's records stay.
TEST_F(Journal, UndoneSaveRecordsAreCheckedBeforeTheyAreTold) {
    // Named as the record of a journal of this machine's workstation.
    const std::string mine = undoneRecordName(".zevjournal-" + [] {
        char b[256] = {};
        ::gethostname(b, sizeof b - 1);
        std::string h(b);
        for (char& c : h)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return h.empty() ? std::string("host") : h;
    }() + "-77-1.jnl");
    ASSERT_FALSE(mine.empty());
    auto named = [&](int n) { return mine.substr(0, mine.size() - 5) + std::to_string(n) + ".txt"; };
    struct Case {
        const char* what;
        std::string content;
        bool told;
    };
    const std::vector<Case> cases = {
        {"a sound record", "ZEVUNDONE 1\nRechnung zu Auftrag 1042\nhost_b 4711\n1800000000\n", true},
        {"another head", "ZEVUNDONE 2\nRechnung zu Auftrag 1043\nhost_b 4711\n1800000001\n", false},
        {"a control byte", "ZEVUNDONE 1\nRechnung\x1b[2J\nhost_b 4711\n1800000002\n", false},
        {"a path for a host", "ZEVUNDONE 1\nRechnung\n../x 4711\n1800000003\n", false},
        {"no time", "ZEVUNDONE 1\nRechnung\nhost_b 4711\nbald\n", false},
        {"a line more", "ZEVUNDONE 1\nRechnung\nhost_b 4711\n1800000004\nmehr\n", false},
        {"too long", "ZEVUNDONE 1\n" + std::string(2000, 'x') + "\nhost_b 4711\n1800000005\n", false},
    };
    for (size_t i = 0; i < cases.size(); ++i) test::writeFile(named(int(i) + 10), cases[i].content);
    test::writeFile("secret.txt", "ZEVUNDONE 1\nGeheim\nhost_b 1\n1800000006\n");
    fs::create_symlink("secret.txt", named(30));
    const std::string foreign = ".zevundone-anderer_rechner-5-1.txt";
    test::writeFile(foreign, cases[0].content);
    const std::vector<UndoneSave> told = takeUndoneSaves(".");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].description, "Rechnung zu Auftrag 1042");
    EXPECT_EQ(told[0].undoneByHost, "host_b");
    EXPECT_EQ(told[0].undoneByPid, 4711);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(fs::exists(named(int(i) + 10))) << cases[i].what;
    EXPECT_TRUE(fs::is_symlink(named(30))) << "no plain file: neither read nor erased";
    EXPECT_EQ(test::readFile("secret.txt"), "ZEVUNDONE 1\nGeheim\nhost_b 1\n1800000006\n") << "the link's target is left alone";
    EXPECT_TRUE(fs::exists(foreign)) << "for the other machine's next start";
}

// A workstation that opens a table exclusively (its start-up maintenance) after another
// died in its save rolls the journal back first, under the share lock a writer takes: it
// never reads the half-written save, and no rollback changes the table under its exclusive
// hold afterwards.
TEST_F(Journal, AnExclusiveOpenRollsBackALeftJournalFirst) {
    ChildProcess other([](ChildProcess& me) {
        rollBackLeftJournals(".");  // its start, while the first workstation still runs
        me.handOver();
        if (!ws().use(true, "best", "", false)) return 1;
        area().goTo(5);
        const bool old = area().fieldGet(2).n() == 40.0;
        me.handOver();  // still holding the table exclusively
        ws().closeAll();
        return old ? 0 : 2;
    });
    other.wait();
    ASSERT_EQ(killedAtWrite(1, [] {
                  openAll(true);
                  Transaction t(kSaveText);
                  put("best", 5, {Value(), Value(4711.25)});
                  add("best", {Value(1042.0), Value(1.0)});
                  dieAtTheFirstTableSync();
                  t.commit();
              }),
              99);
    ASSERT_EQ(journalsIn(".").size(), 1u);
    other.handOver();
    EXPECT_TRUE(journalsIn(".").empty()) << "rolled back by the exclusive open";
    EXPECT_EQ(snapshot(), before_);
    other.signal();
    EXPECT_EQ(other.join(), 0) << "the exclusive open read the old record";
    expectHeadersAgreeWithFiles();
    expectIndexesMatchScan();
}

// A rollback that fails (the data file's sync failed, then the rollback's write): the save
// is undecided, not undone. Its journal stays open and locked (no other workstation rolls it
// back under the running program), further writes are refused and say so; once the disk
// writes again, the next write rolls the save back first.
TEST_F(Journal, AFailedRollbackLeavesTheSaveUndecided) {
    openAll(true);
    {
        HookReset reset;
        bool broken = false;
        setFileOpHook([&](const std::string& path, FileOp op) {
            if (isJournalName(path) || path.find("/.zevjournal-") != std::string::npos) return 0;
            if (op == FileOp::sync) broken = true;  // the share went away
            return broken ? EIO : 0;
        });
        Transaction t(kSaveText);
        put("best", 5, {Value(), Value(4711.25)});
        add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value()});
        try {
            t.commit();
            ADD_FAILURE() << "no error";
        } catch (const RtError& e) {
            EXPECT_NE(e.info().description.find("unentschieden"), std::string::npos) << e.info().description;
        }
        EXPECT_TRUE(saveUndecided());
        ASSERT_EQ(journalsIn(".").size(), 1u);
        ChildProcess other([](ChildProcess&) { return rollBackLeftJournals(".").empty() ? 0 : 1; });
        EXPECT_EQ(other.join(), 0) << "the journal stays locked";
        EXPECT_EQ(journalsIn(".").size(), 1u);
        try {
            put("art", 3, {Value(), Value("anders")});
            area().unlock();
            ADD_FAILURE() << "a write while the save is undecided";
        } catch (const RtError& e) {
            EXPECT_NE(e.info().description.find("unentschieden"), std::string::npos) << e.info().description;
        }
    }
    // The disk writes again: the next save rolls the undecided one back first.
    {
        Transaction t("danach");
        put("best", 8, {Value(), Value(8.0)});
        t.commit();
    }
    EXPECT_FALSE(saveUndecided());
    ws().closeAll();
    EXPECT_TRUE(journalsIn(".").empty());
    auto now = snapshot();
    now["best"] = before_["best"];
    EXPECT_EQ(now, before_);
    expectHeadersAgreeWithFiles();
    expectIndexesMatchScan();
}

// Once the disk writes again, the first change of a record outside a save rolls the
// undecided save back before it touches its record: the change applies to the record as
// stored and is stored itself, not dropped by the rollback's fresh read of every area.
TEST_F(Journal, TheChangeThatRollsAnUndecidedSaveBackIsStoredItself) {
    openAll(true);
    HookReset reset;
    enum { writing, broken, again } disk = writing;
    setFileOpHook([&](const std::string& path, FileOp op) {
        if (isJournalName(path) || path.find("/.zevjournal-") != std::string::npos) return 0;
        if (op == FileOp::sync && disk == writing) disk = broken;
        return disk == broken ? EIO : 0;
    });
    struct Change {
        const char* what;
        std::function<void(WorkArea&)> make;
        std::function<bool(const std::string& record)> stored;
    };
    const Change changes[] = {
        {"field write", [](WorkArea& a) { a.fieldPut(a.fieldPos("NAME"), Value("Nachher")); },
         [](const std::string& r) { return r.find("Nachher") != std::string::npos; }},
        {"deletion", [](WorkArea& a) { a.deleteRecord(); }, [](const std::string& r) { return r[0] == '*'; }},
    };
    uint32_t recno = 3;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        disk = writing;
        {
            Transaction t(kSaveText);
            put("best", 5, {Value(), Value(4711.25)});
            EXPECT_THROW(t.commit(), RtError);
        }
        ASSERT_TRUE(saveUndecided());
        disk = again;
        ws().selectAlias("art");
        area().goTo(++recno);
        ASSERT_TRUE(area().lockRecord(recno));
        c.make(area());
        area().unlock();
        EXPECT_FALSE(saveUndecided());
        EXPECT_EQ(recordsOf("best.dbf"), before_["best"]) << "the undecided save is rolled back";
        const std::string file = test::readFile("art.dbf");
        const DbfStructure& st = area().table()->structure();
        EXPECT_TRUE(c.stored(file.substr(st.headerLen() + (recno - 1) * st.recordLen(), st.recordLen())));
    }
    expectHeadersAgreeWithFiles();
    expectIndexesMatchScan();
}

// The power-cut model (power_cut.h) beside the kill model: at the cut (the k-th write or
// directory sync) the files keep what was synced of them and any blocks of what was written
// since, the directory the entries it had at its last sync or any it had since. Then the
// next start runs. Every save kind at every cut point leaves all old or all new, a save
// whose commit mark failed to sync and the start-up maintenance's renames included; a field
// write outside a save leaves the table and its indexes agreeing, the old value or the new.
TEST_F(Journal, APowerCutAtEveryWriteLeavesAllOldOrAllNew) {
    makeOldTable();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool whole;  // a save: all old or all new; else the table and its indexes agree
        bool markSyncFails = false;  // the commit mark's sync fails: the save is rolled back
        std::function<void()> prepare = {};  // the state before, made anew before each run
    };
    // The first sync of the journal after the tables' (the commit mark's) fails, once.
    auto markSyncFails = [] {
        return FileOpHook([tablesSynced = false, failed = false](const std::string& path, FileOp op) mutable {
            if (op != FileOp::sync) return 0;
            if (!isJournalName(path)) tablesSynced = true;
            else if (tablesSynced && !failed) return failed = true, EIO;
            return 0;
        });
    };
    const std::vector<Case> cases = {
        {"invoice save, local", [] { invoiceSave(false); }, true},
        {"invoice save, network, its commit mark's sync failing",
         [] {
             try {
                 invoiceSave(true);
             } catch (const RtError&) {
                 // rolled back; its mark may be on the disk all the same: the save may stand
             }
         },
         true, true},
        {"invoice save, network", [] { invoiceSave(true); }, true},
        {"table emptied and filled again", [] { rewriteSave(false); }, true},
        {"files made and replaced by renames",
         [] {
             openAll(false);
             Transaction t(kSaveText);
             ws().selectAlias("best");
             area().copyStructure("alt");
             put("best", 5, {Value(), Value(4711.25)});
             t.commit();
         },
         true},
        {"start-up maintenance: a table packed and indexed, its files renamed together",
         [] {
             settings().exclusive = true;
             DirectorySyncBatch dirs;
             ReplacementBatch files;
             ASSERT_TRUE(ws().use(true, "auftr", "", false));
             area().packAndIndex({{"auftrn", "Str(AUFTRNR,6,0)+Str(ZEILE,3,0)"}, {"auftrt", "TEXT"}});
             files.finish();
             dirs.finish();
         },
         true, false,
         [] {
             ws().use(true, "auftr", "", false);
             area().goTo(7);
             area().deleteRecord();
             ws().closeAll();
         }},
        {"indexed field outside a save, network",
         [] {
             openAll(true);
             put("art", 3, {Value("B9999"), Value("Aaa neu")});
             area().unlock();
             add("auftr", {Value(1042.0), Value(1.0), Value("Neu"), Value(1.0), Value()});
             area().unlock();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = [&] {
            restore();
            if (c.prepare) c.prepare();
        };
        start();
        const auto before = snapshot();
        // All new: the change made without a fault.
        ASSERT_EQ(ChildProcess([&](ChildProcess&) {
                      c.change();
                      return 0;
                  }).join(),
                  0);
        const auto after = snapshot();
        const std::string altAfter = test::readFile("alt.dbf");
        start();
        ChildProcess full([&](ChildProcess&) {
            int cuts = 0;
            FileOpHook fault = c.markSyncFails ? markSyncFails() : FileOpHook();
            setFileOpHook([&](const std::string& path, FileOp op) {
                cuts += test::PowerCut::cutsAt(op);
                return fault ? fault(path, op) : 0;
            });
            c.change();
            return cuts;
        });
        const long writes = full.join();
        ASSERT_GT(writes, 0);
        for (long k = 1; k <= writes; ++k) {
            for (const test::PowerCut::Pattern& pattern : test::PowerCut::patterns()) {
                SCOPED_TRACE("cut at write or directory sync " + std::to_string(k) + " of " + std::to_string(writes) +
                             ": " + pattern.name);
                start();
                const std::string altBefore = test::readFile("alt.dbf");
                ChildProcess cut([&](ChildProcess&) {
                    test::PowerCut model(k, pattern, c.markSyncFails ? markSyncFails() : FileOpHook());
                    model.install();
                    c.change();
                    return 0;
                });
                ASSERT_EQ(cut.join(), 99);
                ASSERT_NO_THROW(rollBackLeftJournals("."));
                EXPECT_TRUE(journalsIn(".").empty());
                const auto now = snapshot();
                if (c.whole) {
                    const std::string alt = test::readFile("alt.dbf");
                    EXPECT_TRUE((now == before && alt == altBefore) || (now == after && alt == altAfter))
                        << "all old or all new";
                }
                expectHeadersAgreeWithFiles();
                expectIndexesMatchScan();
                if (HasFailure()) return;
            }
        }
    }
}

// An insert whose index update splits pages (a leaf and the root) of a shared index, outside
// any save, killed at each of its writes: after the next start no entry that was in the index is lost, the
// tree is whole, every entry of the old records names a record with its key (the new
// record, written before its index entries, may keep its blank key's entry or none), and
// the table holds as many records as its header counts.
TEST_F(Journal, KilledInsideAPageSplitLosesNoEntry) {
    makeTable("t", {{"NAME", 'C', 10, 0}});
    ws().use(false, "t");
    for (int i = 0; i < 600; ++i) {
        area().append();
        area().fieldPut(1, Value("K" + std::to_string(10000 + i * 10)));
    }
    area().createIndex("tn", "NAME");  // full leaves: the next key in the first one splits
    area().close();
    keep();
    auto entries = [] {
        auto f = NtxFile::open("tn.ntx", true, true);
        f->lock();
        auto e = f->entries();
        f->unlock();
        std::sort(e.begin(), e.end());
        return e;
    };
    const auto before = entries();
    auto insert = [] {
        ws().use(false, "t", "", true);
        area().orderListAdd("tn");
        area().append();
        area().fieldPut(1, Value("K10005"));
        area().unlock();
        ws().closeAll();
    };
    ChildProcess full([&](ChildProcess&) {
        OpCounter count{FileOp::write};
        count.install();
        insert();
        return static_cast<int>(count.seen);
    });
    const long writes = full.join();
    ASSERT_GT(writes, 3);
    for (long k = 1; k <= writes; ++k) {
        SCOPED_TRACE("killed at write " + std::to_string(k) + " of " + std::to_string(writes));
        restore();
        ASSERT_EQ(killedAtWrite(k, insert), 99);
        EXPECT_TRUE(rollBackLeftJournals(".").empty()) << "no save to tell the clerk about";
        std::vector<std::pair<std::string, uint32_t>> now;
        ASSERT_NO_THROW(now = entries());
        std::vector<std::pair<std::string, uint32_t>> lost;
        std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(lost));
        EXPECT_TRUE(lost.empty()) << lost.size() << " entries lost";
        // An append that was undone is cut off the file too, not only out of the count.
        const std::string table = test::readFile("t.dbf");
        auto le = [&](size_t at, int bytes) {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(table[at + i])) << (8 * i);
            return v;
        };
        EXPECT_EQ((table.size() - le(8, 2)) / le(10, 2), le(4, 4)) << "records in the file and in its header";
        ws().use(false, "t", "", true, true);
        for (const auto& [key, recno] : now) {
            if (recno > 600) continue;
            area().goTo(recno);
            EXPECT_EQ(area().fieldGet(1).str(), key) << "record " << recno;
        }
        ws().closeAll();
        if (HasFailure()) return;
    }
}

// ---- a dying save, another workstation's rollback of it, and a third workstation between --

// The fixture's tables, for the workstations of an interleaving.
struct Tables : Journal {
    using Journal::expectHeadersAgreeWithFiles;
    using Journal::expectIndexesMatchScan;
    using Journal::openAll;
};
Workspace& ws() { return workspace(); }
WorkArea& area() { return workspace().current(); }

// The moments of one interleaving, in their order.
enum Moment : int {
    kNever = -1,
    kSaveRuns = 0,       // the dying workstation stopped at a point of its save, alive
    kSaveDead = 1,       // it is gone, nobody has looked at its journal since
    kRollbackRuns = 2,   // another workstation rolls its save back, stopped at a point of that
    kRollbackEnded = 3,  // that rollback ran on until it ended or waited for someone
};
const char* momentName(int m) {
    static const char* names[] = {"while the save runs", "once it is dead", "while its rollback runs",
                                  "after its rollback"};
    return m == kNever ? "never" : names[m];
}

// What the third workstation does, and when: a look (a read elsewhere, which notes the save
// as running), then a read of the dying save's records or an append inside a save of its own
// and that save's commit.
struct Plan {
    int look = kNever;
    bool append = false;
    int act = kSaveRuns;
    int commit = kNever;
    bool toArticles = false;  // the append goes to art, a table the dying save leaves alone
    bool meetsTheRollback() const { return uses(kRollbackRuns); }
    bool uses(int m) const { return look == m || act == m || commit == m; }
    std::string text() const {
        std::string t = std::string("look ") + momentName(look) + ", " +
                        (append ? toArticles ? "append to art " : "append " : "read ") + momentName(act);
        if (append) t += std::string(", commit ") + momentName(commit);
        return t;
    }
};

// Every plan: each step at each moment, in their order.
std::vector<Plan> everyPlan() {
    std::vector<Plan> plans;
    for (int look = kNever; look <= kRollbackEnded; ++look)
        for (int act = std::max(look, 0); act <= kRollbackEnded; ++act) {
            plans.push_back({look, false, act, kNever});
            for (int commit = act; commit <= kRollbackEnded; ++commit) plans.push_back({look, true, act, commit});
        }
    return plans;
}

// What the dying save changes: an order's total in place, a line in place, a new line with a memo.
void theDyingSavesChanges() {
    ws().selectAlias("best");
    area().goTo(5);
    if (!area().lockRecord(5)) throw std::runtime_error("record 5 of best refused");
    area().gather({Value(), Value(4711.25)});
    ws().selectAlias("auftr");
    area().goTo(11);
    if (!area().lockRecord(11)) throw std::runtime_error("record 11 of auftr refused");
    area().gather({Value(), Value(), Value("Zeile geaendert"), Value(99.5)});
    if (!area().append(false)) throw std::runtime_error("append refused");
    area().gather({Value(1042.0), Value(7.0), Value("Neu D"), Value(1.0), Value("Memo D")});
}

// The records the dying save changes, as a clerk's screen reads them: 'o' all as before it,
// 'n' all as it left them, 'x' some of each.
char readOfTheDyingSave() {
    ws().selectAlias("best");
    area().goTo(5);
    const bool total = area().fieldGet(2).n() == 4711.25;
    ws().selectAlias("auftr");
    area().goTo(11);
    const bool line = area().fieldGet(3).str().starts_with("Zeile geaendert");
    return total && line ? 'n' : !total && !line ? 'o' : 'x';
}

// The points of an interleaving: where what the others see may change (a write, a cut, a
// step). A sync changes nothing another workstation sees; it is the point after it.
bool isPoint(FileOp op) { return op == FileOp::write || op == FileOp::truncate || op == FileOp::step; }

// The workstations of an interleaving and how far each has come. Only one of them runs at a
// time: the test lets one go on and waits for what it says next (a point reached, a wait
// begun, an answer), however long a busy machine makes that. A workstation that waits for
// another says so through the engine's wait hooks and stops at every round of its wait until
// the test lets it try again (WaitsTold): so nothing is taken from silence, and each run's
// trace, what the workstations told one after the other, is the interleaving that ran. A run
// in which the third workstation still waits when its next step is due is not the one named
// (a later plan names what it does) and is not run on.
class Interleaving {
public:
    // How a run goes on where its plan leaves it open.
    struct Course {
        bool saveDies = true;       // false: the save goes on from its point k instead, and stands
        bool rollbackDies = false;  // the rollback dies at its point j; a fourth workstation, and
                                    // the third at its steps after that, meet what it left
        long commitStop = 0;        // the third workstation's commit stops at its point m (from 1)
                                    // while the moments after its own pass
    };
    enum class Ran {
        asNamed,
        noSuchPoint,  // the save, the rollback or the commit ended, or waited, before that point
        notAsNamed,   // a step of the third workstation was due while its step before still waited
    };
    // Whether a run that was not as named fell short before the rollback was stopped at its
    // point: then it does so at every point of the rollback.
    bool shortBeforeTheRollback() const { return ran_ != Ran::asNamed && shortAt_ < kRollbackRuns; }

    static constexpr long kLong = SteppedStation::kLong;

    // The dying workstation: its save stops at every point (every write, sync and step of it),
    // and once more after its commit.
    static int dyingStation(SteppedStation& me) {
        ws().closeAll();
        Tables::openAll(true);
        test::WaitsTold told(me);
        Transaction t(kSaveText);
        theDyingSavesChanges();
        stopAtEveryPoint(me);
        t.commit();
        setFileOpHook({});
        me.point();
        return 0;
    }
    // The workstation that meets the dead save at a read and rolls it back, stopping at every
    // point of the rollback (the mark taken, each write, sync and step).
    static int rollingBackStation(SteppedStation& me) {
        ws().closeAll();
        rollBackLeftJournals(".");
        Tables::openAll(true);
        test::WaitsTold told(me);
        me.point();
        stopAtEveryPoint(me);
        // A rollback waits for a lock it needs without a word (and gives up after a bound): in
        // these runs nobody holds one then, so none is waited for in silence.
        try {
            ws().selectAlias("art");
            area().goTo(2);
            area().fieldGet(2);
        } catch (const RtError& e) {
            std::fprintf(stderr, "the rollback gave up: %s\n", e.info().description.c_str());
            return 5;
        }
        setFileOpHook({});
        ws().closeAll();
        return 0;
    }
    // The third workstation: carries out one command at a time and answers it; tells when a
    // command waits for another workstation. 'A' appends to art instead of auftr, 'C' commits
    // stopping at every point of the commit.
    static int commandedStation(SteppedStation& me) {
        ws().closeAll();
        rollBackLeftJournals(".");
        Tables::openAll(true);
        test::WaitsTold told(me);
        std::unique_ptr<Transaction> save;
        me.reply('r');
        for (;;) {
            const char c = me.command();
            char answer = 'k';
            try {
                if (c == 'l') {
                    ws().selectAlias("art");
                    area().goTo(1);
                    area().fieldGet(2);
                } else if (c == 'r') {
                    answer = readOfTheDyingSave();
                } else if (c == 'a' || c == 'A') {
                    save = std::make_unique<Transaction>("Rechnung zu Auftrag 1077");
                    ws().selectAlias(c == 'a' ? "auftr" : "art");
                    if (area().append(false)) {
                        if (c == 'a')
                            area().gather({Value(1077.0), Value(1.0), Value("B-Zeile"), Value(1.0), Value("B-Memo")});
                        else
                            area().gather({Value("B1077"), Value("B-Artikel"), Value(1.0)});
                    } else {
                        save.reset();
                        answer = 'f';
                    }
                } else if (c == 'c' || c == 'C') {
                    if (!save) {
                        answer = 'f';
                    } else {
                        HookReset reset;
                        if (c == 'C') stopAtEveryPoint(me);
                        save->commit();
                        save.reset();
                    }
                } else {
                    break;
                }
            } catch (const RtError&) {
                save.reset();
                answer = 'e';
            }
            ws().unlockAll();
            me.reply(answer);
        }
        ws().closeAll();
        return 0;
    }

    // Runs one interleaving: the dying save stopped at its point k (from 1), the rollback at
    // its point j (from 1; 0: not stopped), the third workstation following `plan`.
    Ran run(long k, long j, const Plan& plan) { return run(k, j, plan, Course{}); }
    Ran run(long k, long j, const Plan& plan, Course course) {
        course_ = course;
        trace_.clear();
        ran_ = Ran::asNamed;
        shortAt_ = kNever;
        ops_.clear();
        if (plan.look != kNever) ops_.push_back({'l', plan.look});
        ops_.push_back({plan.append ? plan.toArticles ? 'A' : 'a' : 'r', plan.act});
        if (plan.append && plan.commit != kNever) ops_.push_back({'c', plan.commit});
        answers_.assign(ops_.size(), 0);
        waited_.assign(ops_.size(), false);
        sent_ = 0;
        Desk b{'b', commandedStation}, c{'c', rollingBackStation};
        std::unique_ptr<Desk> e;
        if (course.rollbackDies) e = std::make_unique<Desk>('e', rollingBackStation);
        if (!started(b, 'r') || !started(c, SteppedStation::kAtPoint) ||
            (e && !started(*e, SteppedStation::kAtPoint)))
            return Ran::noSuchPoint;
        {
            Desk d{'d', dyingStation};
            hear(d);
            for (long i = 1; i < k && d.at == SteppedStation::kAtPoint; ++i) go(d);
            if (!stoppedAtPoint(d) || !moment(b, kSaveRuns)) return ran_;
            if (course.saveDies) {
                d.station.kill();
                d.station.join();
                trace_ += " d+";
            } else {
                while (d.at == SteppedStation::kAtPoint) go(d);
                if (d.at != SteppedStation::kGone) return fail("the save that went on did not end");
                EXPECT_EQ(d.station.join(), 0) << "the save that went on";
            }
        }
        if (!moment(b, kSaveDead)) return ran_;
        go(c);
        if (plan.meetsTheRollback() || course.rollbackDies) {
            for (long i = 1; i < j && c.at == SteppedStation::kAtPoint; ++i) go(c);
            if (!stoppedAtPoint(c) || !moment(b, kRollbackRuns)) return ran_;
        }
        if (course.rollbackDies) {
            c.station.kill();
            c.station.join();
            c.at = SteppedStation::kGone;
            trace_ += " c+";
        } else {
            while (c.at == SteppedStation::kAtPoint) go(c);
        }
        if (!moment(b, kRollbackEnded)) return ran_;
        if (!toTheEnd({&c, e.get(), &b})) return ran_;
        b.station.send('q');
        EXPECT_EQ(b.station.join(), 0) << "the third workstation";
        if (!course.rollbackDies) {
            EXPECT_EQ(c.station.join(), 0) << "the rolling-back workstation";
        }
        if (e) {
            EXPECT_EQ(e->station.join(), 0) << "the workstation that met the rollback left";
        }
        return ran_;
    }
    char answerTo(char op) const {
        for (size_t i = 0; i < ops_.size(); ++i)
            if (ops_[i].first == op) return answers_[i];
        return 0;
    }
    int momentOf(char op) const {
        for (const auto& [o, m] : ops_)
            if (o == op) return m;
        return kNever;
    }
    // Whether the third workstation said it waits while it carried out the step `op`.
    bool waited(char op) const {
        for (size_t i = 0; i < ops_.size(); ++i)
            if (ops_[i].first == op) return waited_[i];
        return false;
    }
    // What the workstations told, in its order: each one's letter and what it said ('p' a
    // point, 'w' a round of a wait, '0' the end, the third's answers), 'd+' or 'c+' a death,
    // '>x' a command sent, '|' the moments between.
    const std::string& trace() const { return trace_; }

private:
    // A workstation of the run and what it said last: kAtPoint, kWaiting, kGone, kIdle (the
    // third, waiting for its next command).
    static constexpr char kIdle = 'i';
    struct Desk {
        Desk(char n, std::function<int(SteppedStation&)> body) : name(n), station(std::move(body)) {}
        char name;
        SteppedStation station;
        char at = SteppedStation::kBusy;
    };
    static void stopAtEveryPoint(SteppedStation& me) {
        setFileOpHook([&me](const std::string&, FileOp op) {
            if (isPoint(op)) me.point();
            return 0;
        });
    }

    Ran fail(const std::string& what) {
        ADD_FAILURE() << what << "; told: " << trace_;
        return ran_ = Ran::noSuchPoint;
    }
    // What the workstation says next; a minute of silence is a failure (it hangs).
    void hear(Desk& x) {
        const char said = x.station.next(kLong);
        if (said == SteppedStation::kBusy) {
            x.at = said;
            fail(std::string("workstation ") + x.name + " said nothing for a minute");
            return;
        }
        trace_ += ' ';
        trace_ += x.name;
        trace_ += said ? said : '0';
        if (x.name == 'b' && said == SteppedStation::kWaiting && sent_ > 0) waited_[sent_ - 1] = true;
        if (x.name != 'b' || said == SteppedStation::kAtPoint || said == SteppedStation::kWaiting ||
            said == SteppedStation::kGone) {
            x.at = said;
            return;
        }
        answers_[sent_ - 1] = said;
        x.at = kIdle;
    }
    bool started(Desk& x, char first) {
        const char said = x.station.next(kLong);
        x.at = said == 'r' ? kIdle : said;
        if (said == first) return true;
        fail(std::string("workstation ") + x.name + " did not start");
        return false;
    }
    // Lets a workstation stopped at a point go on, or one that waits try again.
    void go(Desk& x) {
        x.station.send('g');
        hear(x);
    }
    // Whether the dying or the rolling-back workstation stopped at the point asked for; it
    // waits for another workstation there only where one of the three holds what it needs,
    // which the plans leave to the moments after.
    bool stoppedAtPoint(Desk& x) {
        if (x.at == SteppedStation::kAtPoint) return true;
        if (x.at == SteppedStation::kWaiting && x.name == 'd') fail("the dying save waits for another workstation");
        if (ran_ == Ran::asNamed) ran_ = Ran::noSuchPoint;
        return false;
    }
    // The third workstation's steps of moment m. Still waiting from an earlier one, it tries
    // again first; a step due while the one before it waits (or stops inside its commit) is
    // not taken as named.
    bool moment(Desk& b, int m) {
        shortAt_ = m;
        trace_ += " |";
        if (b.at == SteppedStation::kWaiting) go(b);
        while (ran_ == Ran::asNamed && sent_ < ops_.size() && ops_[sent_].second <= m) {
            if (b.at != kIdle) {
                ran_ = Ran::notAsNamed;
                break;
            }
            send(b);
        }
        return ran_ == Ran::asNamed;
    }
    void send(Desk& b) {
        const char op = ops_[sent_++].first;
        const bool stopped = op == 'c' && course_.commitStop > 0;
        const char command = stopped ? 'C' : op;
        trace_ += " >";
        trace_ += command;
        b.station.send(command);
        hear(b);
        if (!stopped) return;
        for (long i = 1; i < course_.commitStop && b.at == SteppedStation::kAtPoint; ++i) go(b);
        if (b.at != SteppedStation::kAtPoint && ran_ == Ran::asNamed) ran_ = Ran::noSuchPoint;
    }
    // Everyone runs on to the end: a workstation stopped at a point goes on (the rolling-back
    // ones first); when all that are left wait, each tries again once, and when none of them
    // got further, they wait for each other.
    bool toTheEnd(const std::vector<Desk*>& desks) {
        while (ran_ == Ran::asNamed) {
            auto at = std::find_if(desks.begin(), desks.end(),
                                   [](const Desk* x) { return x && x->at == SteppedStation::kAtPoint; });
            if (at != desks.end()) {
                go(**at);
                continue;
            }
            bool waits = false, further = false;
            for (Desk* x : desks) {
                if (!x || x->at != SteppedStation::kWaiting) continue;
                waits = true;
                go(*x);
                further = further || x->at != SteppedStation::kWaiting;
            }
            if (!waits) return true;
            if (!further) fail("the workstations wait for each other");
        }
        return false;
    }

    Course course_;
    std::vector<std::pair<char, int>> ops_;
    std::vector<char> answers_;
    std::vector<bool> waited_;
    size_t sent_ = 0;
    Ran ran_ = Ran::asNamed;
    int shortAt_ = kNever;  // the last moment begun
    std::string trace_;
};

// After one interleaving: a later start meets what is left; every confirmed save of the third
// workstation is there once (its line, or its article), the dying save all old or all new, every read of it made after
// the death as the save ended up, the tables and indexes whole.
// Returns how the dying save ended up ('o' undone, 'n' standing).
char expectSoundAfter(const Interleaving& il) {
    EXPECT_NO_THROW(rollBackLeftJournals("."));
    EXPECT_TRUE(journalsIn(".").empty());
    ws().closeAll();
    ws().use(true, "auftr", "", true, true);
    int mine = 0, dead = 0;
    for (uint32_t r = 1; r <= area().lastRec(); ++r) {
        area().goTo(r);
        const std::string text = area().fieldGet(3).str();
        if (text.starts_with("B-Zeile")) {
            ++mine;
            EXPECT_EQ(area().fieldGet(5).str(), "B-Memo");
        }
        if (text.starts_with("Neu D")) {
            ++dead;
            EXPECT_EQ(area().fieldGet(5).str(), "Memo D");
        }
    }
    ws().use(true, "art", "", true, true);
    int articles = 0;
    for (uint32_t r = 1; r <= area().lastRec(); ++r) {
        area().goTo(r);
        if (area().fieldGet(2).str().starts_with("B-Artikel")) ++articles;
    }
    ws().closeAll();
    const char committed = il.answerTo('c');
    const bool stored = committed == 'k';
    EXPECT_EQ(mine, stored && il.momentOf('a') != kNever ? 1 : 0)
        << "the third workstation's line (its commit answered '" << (committed ? committed : '-') << "')";
    EXPECT_EQ(articles, stored && il.momentOf('A') != kNever ? 1 : 0)
        << "the third workstation's article (its commit answered '" << (committed ? committed : '-') << "')";
    ws().use(true, "best", "", true, true);
    ws().use(true, "auftr", "", true, true);
    const char outcome = readOfTheDyingSave();
    ws().closeAll();
    EXPECT_NE(outcome, 'x') << "the dying save half there";
    EXPECT_EQ(dead, outcome == 'n' ? 1 : 0) << "the dying save's new line";
    if (const char read = il.answerTo('r')) {
        if (il.momentOf('r') >= kSaveDead) EXPECT_EQ(read, outcome) << "a read made after the death";
        else EXPECT_NE(read, '?');
    }
    Tables::expectHeadersAgreeWithFiles();
    Tables::expectIndexesMatchScan();
    return outcome;
}

const char* opName(FileOp op) {
    static const char* names[] = {"write", "truncate", "sync", "sync of the directory", "close", "step"};
    return names[static_cast<int>(op)];
}

// The points of the dying save in their order, each named by what comes next there
// ("write best.dbf"); the last one is after its commit.
std::vector<std::string> pointsOfTheDyingSave() {
    ChildProcess full([](ChildProcess&) {
        ws().closeAll();
        Tables::openAll(true);
        Transaction t(kSaveText);
        theDyingSavesChanges();
        std::string names;
        setFileOpHook([&names](const std::string& path, FileOp op) {
            if (isPoint(op)) names += std::string(opName(op)) + " " + fs::path(path).filename().string() + "\n";
            return 0;
        });
        t.commit();
        setFileOpHook({});
        names += "after the commit\n";
        std::ofstream("points.txt") << names;
        return 0;
    });
    std::vector<std::string> points;
    if (full.join() != 0) return points;
    std::istringstream in(test::readFile("points.txt"));
    for (std::string line; std::getline(in, line);) points.push_back(line);
    fs::remove("points.txt");
    return points;
}

// The path a five-desk run met: the third workstation looks while the save runs (and notes it
// as running), the save's workstation dies (at its first write of a table, or with every
// change written, at its commit mark), another one takes the rollback and stops at its
// first write; the third then appends, or reads, at once: it waits for the rollback, and
// commits once its append is answered. Its line is never cut away by that rollback, its read
// never sees the dead save.
TEST_F(Journal, ASaveMetRunningAndThenRolledBackByAnotherIsWaitedForNotStoredBeside) {
    const std::vector<std::string> points = pointsOfTheDyingSave();
    auto first = [&](const std::string& op) {
        auto at = std::find_if(points.begin(), points.end(), [&](const std::string& p) {
            return p.starts_with(op + " ") && p.ends_with(".dbf") && !isJournalName(p.substr(op.size() + 1));
        });
        return at == points.end() ? 0L : long(at - points.begin()) + 1;
    };
    // The commit mark: the journal's first write after the changes.
    const long firstWrite = first("write");
    ASSERT_GT(firstWrite, 0);
    auto mark = std::find_if(points.begin() + firstWrite, points.end(), [](const std::string& p) {
        return p.starts_with("write ") && isJournalName(p.substr(6));
    });
    ASSERT_NE(mark, points.end());
    const long allWritten = mark - points.begin() + 1;
    struct Case {
        Plan plan;
        long k;
    };
    for (const Case& c : {Case{{kSaveRuns, true, kRollbackRuns, kRollbackEnded}, firstWrite},
                          Case{{kSaveRuns, false, kRollbackRuns}, allWritten}}) {
        SCOPED_TRACE(c.plan.text() + "; the save dead at point " + std::to_string(c.k) + " (" + points[c.k - 1] +
                     "), its rollback stopped at its first write");
        restore();
        Interleaving il;
        ASSERT_EQ(il.run(c.k, 2, c.plan), Interleaving::Ran::asNamed);
        SCOPED_TRACE("told: " + il.trace());
        EXPECT_TRUE(il.waited(c.plan.append ? 'a' : 'r')) << "the third workstation waited for the rollback";
        expectSoundAfter(il);
        if (c.plan.append) EXPECT_EQ(il.answerTo('c'), 'k') << "the third workstation's save is stored";
        else EXPECT_EQ(il.answerTo('r'), 'o') << "it reads what the rollback leaves";
    }
}

// The runs of one job of interleavings and a digest of what their workstations told: on a quiet
// and on a busy machine the same, as the interleavings named are the ones that ran
// (ZEV_INTERLEAVINGS_SHOW shows them; set to "every", what each run told too).
struct Told {
    long runs = 0;
    uint64_t digest = 14695981039346656037ull;
    void add(const Interleaving& il) {
        static const bool every = std::getenv("ZEV_INTERLEAVINGS_SHOW") && std::string(std::getenv("ZEV_INTERLEAVINGS_SHOW")) == "every";
        if (every) std::fprintf(stderr, "told:%s\n", il.trace().c_str());
        ++runs;
        for (const char ch : il.trace()) digest = (digest ^ uint8_t(ch)) * 1099511628211ull;
        digest = (digest ^ uint8_t('\n')) * 1099511628211ull;
    }
};

void Journal::inWorkers(long jobs, const std::function<std::string(long)>& name,
                        const std::function<bool(long, Told&)>& job) {
    const bool show = std::getenv("ZEV_INTERLEAVINGS_SHOW") != nullptr;
    constexpr long kWorkers = 4;
    std::vector<std::unique_ptr<ChildProcess>> workers;
    for (long w = 0; w < kWorkers; ++w)
        workers.push_back(std::make_unique<ChildProcess>([&, w](ChildProcess&) {
            const std::string mine = shm_.path() + "-" + std::to_string(w);
            fs::create_directory(mine);
            if (::chdir(mine.c_str()) != 0) return 4;
            for (long i = w; i < jobs; i += kWorkers) {
                Told told;
                if (!job(i, told) || HasFailure()) return 1;
                if (show)
                    std::fprintf(stderr, "%s: %ld interleavings, told %016llx\n", name(i).c_str(), told.runs,
                                 static_cast<unsigned long long>(told.digest));
            }
            return 0;
        }));
    for (long w = 0; w < kWorkers; ++w) {
        EXPECT_EQ(workers[w]->join(), 0) << "the interleavings of worker " << w << " (its failure above)";
        std::error_code ec;
        fs::remove_all(shm_.path() + "-" + std::to_string(w), ec);
    }
}

// Where the dying save dies for the sequences that do not try each of its points: at its first
// write of a table (nothing of it written yet), and at its commit mark (every change written).
struct DeathPoints {
    long firstWrite = 0, allWritten = 0;
};
DeathPoints deathPointsOf(const std::vector<std::string>& points) {
    DeathPoints d;
    auto at = std::find_if(points.begin(), points.end(), [](const std::string& p) {
        return p.starts_with("write ") && p.ends_with(".dbf") && !isJournalName(p.substr(6));
    });
    if (at == points.end()) return d;
    d.firstWrite = long(at - points.begin()) + 1;
    auto mark = std::find_if(at, points.end(),
                             [](const std::string& p) { return p.starts_with("write ") && isJournalName(p.substr(6)); });
    if (mark != points.end()) d.allWritten = long(mark - points.begin()) + 1;
    return d;
}

// Every interleaving of the three: the save stopped at each of its points (the journal
// announced, named, each table, memo and index write, the commit mark, its removal, after the
// commit) and killed there, or going on; the rollback stopped at each of its points (the mark
// taken, each write and cut); the third workstation looking, reading, appending and
// committing at each moment of those. Nothing a workstation confirmed is lost or stored
// twice, no read made after the death sees the dead save, the tables and indexes whole.
TEST_F(Journal, EveryInterleavingOfADyingSaveItsRollbackAndAThirdWorkstationKeepsWhatWasConfirmed) {
    const std::vector<std::string> points = pointsOfTheDyingSave();
    ASSERT_GT(points.size(), 10u);
    const std::vector<Plan> plans = everyPlan();
    auto name = [&](long i) { return "point " + std::to_string(i + 1) + " (" + points[i] + ")"; };
    inWorkers(long(points.size()), name, [&](long i, Told& told) {
        const long k = i + 1;
        for (const Plan& plan : plans)
            for (long j = plan.meetsTheRollback() ? 1 : 0;; ++j) {
                SCOPED_TRACE(plan.text() + "; the save dead at " + name(i) + ", its rollback stopped at point " +
                             std::to_string(j));
                restore();
                Interleaving il;
                const Interleaving::Ran ran = il.run(k, j, plan);
                SCOPED_TRACE("told: " + il.trace());
                if (HasFailure()) return false;
                if (ran == Interleaving::Ran::noSuchPoint || il.shortBeforeTheRollback()) break;
                if (ran == Interleaving::Ran::asNamed) {
                    told.add(il);
                    expectSoundAfter(il);
                    if (HasFailure()) return false;
                }
                if (j == 0) break;
            }
        // The save stopped there goes on instead and stands: the third workstation's steps
        // while it runs wait for it at most.
        for (const Plan& plan : plans) {
            if (plan.uses(kSaveDead) || plan.uses(kRollbackRuns)) continue;
            SCOPED_TRACE(plan.text() + "; the save stopped at " + name(i) + " and went on");
            restore();
            Interleaving il;
            const Interleaving::Ran ran = il.run(k, 0, plan, {.saveDies = false});
            SCOPED_TRACE("told: " + il.trace());
            if (HasFailure()) return false;
            if (ran != Interleaving::Ran::asNamed) continue;
            told.add(il);
            EXPECT_EQ(expectSoundAfter(il), 'n') << "the save stands";
            if (HasFailure()) return false;
        }
        return true;
    });
}

// A rollback that dies at each of its own points (the mark taken, each write and cut), of a
// save dead before its first table write and of one dead with every change written: a fourth
// workstation that meets the journal at a read after the death, or the third at its steps
// then, finishes it (a rollback runs again to the same end); the third workstation looking,
// reading, appending and committing while the rollback runs (waiting for it, and then for
// whoever finishes it) and after it died. Nothing a workstation confirmed is lost or stored
// twice, no read made after the save's death sees it, the tables and indexes whole.
TEST_F(Journal, EveryInterleavingOfARollbackThatDiesAtEachOfItsPointsIsFinishedByAnother) {
    const std::vector<std::string> points = pointsOfTheDyingSave();
    const DeathPoints death = deathPointsOf(points);
    ASSERT_GT(death.allWritten, 0);
    // The third workstation reads or appends while the rollback runs or after it died, and
    // commits after: it meets what the rollback leaves (a step while the save is dead and
    // nobody rolls it back yet would roll it back itself, an append while it runs waits for
    // it). And once its steps are all taken before: the fourth finishes the rollback alone.
    std::vector<Plan> plans = {{kNever, false, kSaveRuns, kNever}};
    for (const Plan& plan : everyPlan())
        if (!plan.uses(kSaveDead) && plan.act >= kRollbackRuns && plan.commit != kRollbackRuns) plans.push_back(plan);
    const std::vector<long> ks = {death.firstWrite, death.allWritten};
    const long jobs = long(ks.size() * plans.size());
    auto name = [&](long i) {
        const long k = ks[i / plans.size()];
        return plans[i % plans.size()].text() + "; the save dead at point " + std::to_string(k) + " (" + points[k - 1] +
               ")";
    };
    inWorkers(jobs, name, [&](long i, Told& told) {
        const long k = ks[i / plans.size()];
        const Plan& plan = plans[i % plans.size()];
        for (long j = 1;; ++j) {
            SCOPED_TRACE(name(i) + ", its rollback dead at point " + std::to_string(j));
            restore();
            Interleaving il;
            const Interleaving::Ran ran = il.run(k, j, plan, {.rollbackDies = true});
            SCOPED_TRACE("told: " + il.trace());
            if (HasFailure()) return false;
            if (ran == Interleaving::Ran::noSuchPoint || il.shortBeforeTheRollback()) break;
            if (ran != Interleaving::Ran::asNamed) continue;
            told.add(il);
            EXPECT_EQ(expectSoundAfter(il), 'o') << "the save undone";
            if (HasFailure()) return false;
        }
        return true;
    });
}

// The third workstation's own save stopped inside its commit, at each of its points (its
// journal announced and named, each write, its mark, its removal), while the moments after
// its commit pass. Saved to art, which the dying save leaves alone, it is stopped while the
// dying save dies (or goes on and ends) and another workstation rolls that back and reads
// beside it; saved to auftr, which it may change only once the dead save is rolled back, it
// is stopped while the other workstation reads beside it. Then the commit goes on. It stands,
// whole, once; the dying save all old or all new; the tables and indexes whole.
TEST_F(Journal, EveryInterleavingOfTheThirdWorkstationsCommitStoppedAtEachOfItsPointsKeepsItWhole) {
    const std::vector<std::string> points = pointsOfTheDyingSave();
    const DeathPoints death = deathPointsOf(points);
    ASSERT_GT(death.allWritten, 0);
    struct Job {
        Plan plan;
        long k;
        bool dies;
    };
    std::vector<Job> jobs;
    for (Plan plan : everyPlan()) {
        if (!plan.append || plan.commit >= kRollbackEnded) continue;
        jobs.push_back({plan, death.allWritten, true});
        plan.toArticles = true;
        for (const long k : {death.firstWrite, death.allWritten}) {
            jobs.push_back({plan, k, true});
            if (!plan.uses(kSaveDead) && !plan.uses(kRollbackRuns)) jobs.push_back({plan, k, false});
        }
    }
    auto name = [&](long i) {
        const Job& d = jobs[i];
        return d.plan.text() + "; the save " + (d.dies ? "dead" : "stopped") + " at point " + std::to_string(d.k) +
               " (" + points[d.k - 1] + ")" + (d.dies ? "" : " and going on");
    };
    inWorkers(long(jobs.size()), name, [&](long i, Told& told) {
        const Job& d = jobs[i];
        for (long m = 1;; ++m) {
            SCOPED_TRACE(name(i) + ", the third workstation's commit stopped at its point " + std::to_string(m));
            restore();
            Interleaving il;
            const Interleaving::Ran ran = il.run(d.k, d.plan.meetsTheRollback() ? 1 : 0, d.plan,
                                                 {.saveDies = d.dies, .commitStop = m});
            SCOPED_TRACE("told: " + il.trace());
            if (HasFailure()) return false;
            if (ran != Interleaving::Ran::asNamed) break;
            told.add(il);
            EXPECT_EQ(expectSoundAfter(il), d.dies ? 'o' : 'n') << "the dying save";
            EXPECT_EQ(il.answerTo('c'), 'k') << "the third workstation's save is stored";
            if (HasFailure()) return false;
        }
        return true;
    });
}

// A journal this account cannot open (another account's, made under the umask 077; no file
// descriptor left) may stand for a save that died half done. It is never taken for ended: no
// open or lock is granted beside it while it cannot be read (the wait names the file and why,
// and the clerk's cancel leaves with nothing changed); once it can be read it is rolled back
// first, and what is stored after that stays, also when the dead save's workstation starts
// again.
TEST_F(Journal, AJournalThatCannotBeReadIsNeverTakenForEnded) {
    struct Cancel : WaitHooks {
        std::vector<StationWait> seen;
        bool waiting(const StationWait& w, std::chrono::milliseconds) override {
            seen.push_back(w);
            return false;
        }
    };
    auto storeMark = [] {
        ws().closeAll();
        openAll(true);
        Transaction t("Marke");
        add("auftr", {Value(4242.0), Value(1.0), Value("Marke"), Value(1.0), Value(std::string())});
        t.commit();
        ws().unlockAll();
        ws().closeAll();
    };
    auto markStored = [] {
        ws().use(true, "auftr", "", true, true);
        bool found = false;
        for (uint32_t r = 1; r <= area().lastRec() && !found; ++r) {
            area().goTo(r);
            found = area().fieldGet(1).n() == 4242;
        }
        ws().closeAll();
        return found;
    };
    for (int err : {EACCES, EMFILE}) {
        SCOPED_TRACE(std::strerror(err));
        restore();
        EXPECT_TRUE(rollBackLeftJournals(".").empty());  // this desk is running, the other dies in its save
        {
            ChildProcess dying([](ChildProcess&) {
                dieAtTheFirstTableSync();
                invoiceSave(true);
                return 0;
            });
            ASSERT_EQ(dying.join(), 99);
        }
        const std::vector<std::string> left = journalsIn(".");
        ASSERT_EQ(left.size(), 1u);
        const std::string journal = fs::path(left.front()).filename().string();
        {
            Cancel cancel;
            setWaitHooks(&cancel);
            test::WithOpensFailing unreadable(journal, err);
            try {
                storeMark();
                ADD_FAILURE() << "stored beside a journal that cannot be read";
            } catch (const RtError& e) {
                EXPECT_EQ(e.info().subCode, kWaitCancelled) << e.info().description;
            }
            setWaitHooks(nullptr);
            ASSERT_FALSE(cancel.seen.empty()) << "the clerk was not told";
            EXPECT_EQ(cancel.seen.front().kind, StationWait::Kind::unreadable);
            EXPECT_EQ(fs::path(cancel.seen.front().what).filename().string(), journal);
            EXPECT_EQ(cancel.seen.front().err, err);
        }
        ws().closeAll();
        EXPECT_EQ(journalsIn(".").size(), 1u) << "kept until it can be read";
        EXPECT_FALSE(markStored());
        storeMark();  // readable again: the dead save is undone first
        EXPECT_TRUE(journalsIn(".").empty());
        EXPECT_TRUE(rollBackLeftJournals(".").empty());  // the dead save's workstation starts again
        EXPECT_TRUE(markStored()) << "what was stored after the rollback was cut";
        const auto marks = invoiceMarks();
        EXPECT_TRUE(std::none_of(marks.begin(), marks.end(), [](bool m) { return m; })) << "the dead save undone";
        expectHeadersAgreeWithFiles();
        expectIndexesMatchScan();
        if (HasFailure()) return;
    }
    // A save already under way meets such a journal at its next lock: one cancel ends it, and
    // the undo of what it had done asks nothing more.
    restore();
    EXPECT_TRUE(rollBackLeftJournals(".").empty());
    ChildProcess dying([](ChildProcess& me) {
        me.wait();  // until this desk's save is under way
        dieAtTheFirstTableSync();
        invoiceSave(true);
        return 0;
    });
    ws().closeAll();
    openAll(true);
    Cancel cancel;
    {
        Transaction t("Marke");
        put("best", 1, {Value(), Value(1.0)});
        dying.signal();
        ASSERT_EQ(dying.join(), 99);
        ASSERT_EQ(journalsIn(".").size(), 1u);
        setWaitHooks(&cancel);
        test::WithOpensFailing unreadable(fs::path(journalsIn(".").front()).filename().string(), EACCES);
        try {
            add("auftr", {Value(4242.0), Value(1.0), Value("Marke"), Value(1.0), Value(std::string())});
            t.commit();
            ADD_FAILURE() << "stored beside a journal that cannot be read";
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().subCode, kWaitCancelled) << e.info().description;
        }
    }
    setWaitHooks(nullptr);
    EXPECT_EQ(cancel.seen.size(), 1u) << "the clerk was asked again after giving the wait up";
    ws().closeAll();
}

}  // namespace
}  // namespace zev::rdd
