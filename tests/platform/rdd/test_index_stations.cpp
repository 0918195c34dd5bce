// A shared index between workstations: a station that dies in the middle of an update
// leaves an index the others can still walk, and a station notices every change of another
// one, also when the 16-bit update counter has come round to the same value.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include "child_process.h"
#include "engine_fixture.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

using test::ChildProcess;
using test::EngineTest;

uint64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

std::vector<std::pair<std::string, uint32_t>> entriesOf(const std::string& file) {
    auto f = NtxFile::open(file, true, true);
    f->lock();
    auto e = f->entries();
    f->unlock();
    return e;
}

std::string key(const std::string& k) { return k + std::string(10 - k.size(), ' '); }

// The index file cannot grow (a full disk) while another station appends records whose keys
// split a page: the pages already in the file must never point at pages that were not
// written, and every entry must still name a record that exists with that key.
TEST_F(EngineTest, IndexStaysWalkableWhenAStationFailsMidUpdate) {
    makeTable("t", {{"NAME", 'C', 10, 0}});
    ws().use(false, "t");
    for (int i = 0; i < 120; ++i) {
        area().append();
        area().fieldPut(1, Value("K" + std::to_string(1000 + i * 10)));
    }
    area().createIndex("tn", "NAME");
    area().close();
    const uint64_t limit = std::max(sizeOf("t.dbf") + 64 * 11, sizeOf("tn.ntx"));
    ChildProcess station([&](ChildProcess&) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        workspace().use(false, "t", "", true);
        workspace().current().orderListAdd("tn");
        try {
            for (int i = 0; i < 60; ++i) {
                workspace().current().append();
                workspace().current().fieldPut(1, Value("K1005" + std::to_string(i)));
                workspace().current().unlock();
            }
        } catch (const RtError&) {
            return 0;  // the index could not grow
        }
        return 1;
    });
    ASSERT_EQ(station.join(), 0) << "the index write must have failed";

    std::vector<std::pair<std::string, uint32_t>> entries;
    ASSERT_NO_THROW(entries = entriesOf("tn.ntx"));
    ws().use(false, "t", "", true);
    for (const auto& [k, recno] : entries) {
        ASSERT_LE(recno, area().lastRec());
        area().goTo(recno);
        EXPECT_EQ(area().fieldGet(1).str(), k) << "record " << recno;
    }
    EXPECT_GE(entries.size(), 120u);
}

// Another station writes the index exactly 65,536 times (its counter comes round to the
// value this station saw) and leaves two new keys; this station's next insert must not
// write its stale pages back over them.
TEST_F(EngineTest, ChangesAreSeenWhenTheUpdateCounterWrapsRound) {
    makeTable("t", {{"NAME", 'C', 10, 0}});
    ws().use(false, "t");
    for (const char* k : {"B", "D", "F"}) {
        area().append();
        area().fieldPut(1, Value(k));
    }
    area().createIndex("tn", "NAME");
    area().close();

    auto mine = NtxFile::open("tn.ntx", true, false);
    mine->lock();
    ASSERT_EQ(mine->entries().size(), 3u);  // pages now cached
    mine->unlock();
    const uint16_t counter = mine->header().version;

    ChildProcess other([](ChildProcess&) {
        auto f = NtxFile::open("tn.ntx", true, false);
        auto write = [&](auto&& change) {
            f->lock();
            change();
            f->unlock();
        };
        write([&] { f->insert(key("A"), 10); });
        write([&] { f->insert(key("C"), 11); });
        for (int i = 0; i < (65536 - 2) / 2; ++i) {
            write([&] { f->insert(key("X"), 12); });
            write([&] { f->remove(key("X"), 12); });
        }
        return f->header().version;
    });
    EXPECT_EQ(other.join(), counter & 0xFF) << "the counter came round";

    mine->lock();
    mine->insert(key("E"), 13);
    mine->unlock();
    mine.reset();

    std::vector<std::string> keys;
    for (const auto& [k, recno] : entriesOf("tn.ntx")) keys.push_back(k.substr(0, 1));
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}

}  // namespace
}  // namespace zev::rdd
