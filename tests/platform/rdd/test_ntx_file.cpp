// NTX layer: geometry, one-pass build, insert/delete against an ordered oracle, seek and
// walking, numeric key encoding, damaged files, changes seen by a second open.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rdd/ntx_key.h"
#include "platform/rt/error.h"
#include "rdd_test_util.h"

namespace zev::rdd {
namespace {

using test::TempDir;
using Entries = std::vector<std::pair<std::string, uint32_t>>;

std::string key4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", v);
    return b;
}

// Builds an index over the keys (record i+1 has keys[i]) and opens it.
std::unique_ptr<NtxFile> buildIndex(const std::string& path, const std::vector<std::string>& keys,
                                    uint16_t keySize, bool shared = false) {
    NtxBuilder b(keySize);
    for (size_t i = 0; i < keys.size(); ++i) b.add(keys[i], static_cast<uint32_t>(i + 1));
    b.write(path, NtxHeader::make(keySize, 0, "code", false));
    return NtxFile::open(path, shared, false);
}

Entries sortedOracle(const std::vector<std::string>& keys) {
    Entries e;
    for (size_t i = 0; i < keys.size(); ++i) e.emplace_back(keys[i], static_cast<uint32_t>(i + 1));
    std::stable_sort(e.begin(), e.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return e;
}

Entries walk(NtxFile& f, bool backwards) {
    Entries out;
    NtxCursor c;
    f.lock();
    for (bool ok = backwards ? f.last(c) : f.first(c); ok; ok = backwards ? f.prev(c) : f.next(c))
        out.emplace_back(std::string(f.key(c)), f.recno(c));
    f.unlock();
    if (backwards) std::reverse(out.begin(), out.end());
    return out;
}

TEST(NtxHeader, PageGeometryFollowsTheClassicFormula) {
    const std::map<int, int> expected = {{1, 90}, {6, 62}, {8, 54}, {10, 50}, {12, 44}, {20, 32},
                                         {30, 24}, {40, 18}, {50, 16}, {64, 12}, {100, 8}, {250, 2}};
    for (auto [key, items] : expected) EXPECT_EQ(ntxMaxItems(static_cast<uint16_t>(key)), items) << key;
}

TEST(NtxBuilder, EmptyIndexIsHeaderPlusOneEmptyLeaf) {
    TempDir d;
    std::string path = d.file("e.ntx");
    NtxBuilder b(10);
    b.write(path, NtxHeader::make(10, 0, "name", false));
    std::string bytes = test::readFile(path);
    ASSERT_EQ(bytes.size(), 2048u);
    const unsigned char head[] = {0x06, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x12, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x32, 0x00, 0x19, 0x00};
    EXPECT_EQ(bytes.substr(0, 22), std::string(reinterpret_cast<const char*>(head), 22));
    EXPECT_EQ(bytes.substr(22, 5), std::string("NAME\0", 5));
    EXPECT_EQ(bytes[1024], 0);
    auto f = NtxFile::open(path, false, false);
    NtxCursor c;
    f->lock();
    EXPECT_FALSE(f->first(c));
    EXPECT_FALSE(f->seek(c, "A"));
    f->unlock();
}

class NtxBuildSizes : public testing::TestWithParam<int> {};

TEST_P(NtxBuildSizes, TreeHoldsEveryKeyInOrder) {
    TempDir d;
    std::mt19937 rng(GetParam());
    std::vector<std::string> keys;
    for (int i = 0; i < GetParam(); ++i) keys.push_back(key4(static_cast<int>(rng() % 3000)));
    auto f = buildIndex(d.file("b.ntx"), keys, 4);
    Entries want = sortedOracle(keys);
    f->lock();
    EXPECT_EQ(f->entries(), want) << "pages, depth and order";
    f->unlock();
    EXPECT_EQ(walk(*f, false), want);
    EXPECT_EQ(walk(*f, true), want);
    EXPECT_EQ(test::readFile(d.file("b.ntx")).size() % 1024, 0u);
}

// 0, one leaf, exactly full leaf, two levels, three levels.
INSTANTIATE_TEST_SUITE_P(Sizes, NtxBuildSizes, testing::Values(0, 1, 62, 63, 3000, 250000));

// The index files of one table share their sort memory: a build after a larger or a smaller
// one, with short and long keys, still holds exactly its own keys in order.
TEST(NtxBuilder, BuildsSharingSortMemoryHoldOnlyTheirOwnKeys) {
    TempDir d;
    NtxSortSpace space;
    const std::vector<std::pair<int, uint16_t>> builds = {{250000, 4}, {40, 4}, {210000, 24}};
    for (size_t n = 0; n < builds.size(); ++n) {
        auto [count, size] = builds[n];
        std::mt19937 rng(static_cast<unsigned>(n));
        std::vector<std::string> keys;
        for (int i = 0; i < count; ++i) {
            std::string k = key4(static_cast<int>(rng() % 5000));
            keys.push_back(size > 4 ? std::string(20, 'x') + k : k);
        }
        NtxBuilder b(size);
        for (size_t i = 0; i < keys.size(); ++i) b.add(keys[i], static_cast<uint32_t>(i + 1));
        const std::string path = d.file("s" + std::to_string(n) + ".ntx");
        FileHandle f = b.writeTemp(path, NtxHeader::make(size, 0, "code", false), &space);
        f.renameTo(path);
        auto ix = NtxFile::open(path, false, false);
        EXPECT_EQ(walk(*ix, false), sortedOracle(keys)) << "build " << n;
    }
}

// A table that grows in key order gives its keys mostly sorted already, some added out of
// turn; whatever the shape, the tree holds every key in order, equal keys by record number.
TEST(NtxBuilder, KeysMostlyInOrderComeOutInOrder) {
    TempDir d;
    struct Shape {
        const char* what;
        std::function<int(int i, int n, std::mt19937& rng)> key;
    };
    const std::vector<Shape> shapes = {
        {"in order", [](int i, int, std::mt19937&) { return i; }},
        {"runs of equal keys", [](int i, int, std::mt19937&) { return i / 7; }},
        {"2 % added late", [](int i, int, std::mt19937& r) { return r() % 50 == 0 ? int(r() % (i + 1)) : i; }},
        {"every 17th out of turn (just under the limit)",
         [](int i, int, std::mt19937& r) { return i % 17 == 16 ? int(r() % (i + 1)) : i; }},
        {"every 15th out of turn (over the limit)",
         [](int i, int, std::mt19937& r) { return i % 15 == 14 ? int(r() % (i + 1)) : i; }},
        {"the largest first", [](int i, int n, std::mt19937&) { return i == 0 ? n : i; }},
        {"descending", [](int i, int n, std::mt19937&) { return n - i; }},
        {"random", [](int, int n, std::mt19937& r) { return int(r() % n); }},
    };
    for (int n : {3000, 250000}) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(std::string(s.what) + ", " + std::to_string(n) + " keys");
            std::mt19937 rng(7);
            std::vector<std::string> keys;
            for (int i = 0; i < n; ++i) {
                char b[16];
                std::snprintf(b, sizeof b, "%08d", s.key(i, n, rng));
                keys.push_back(b);
            }
            auto f = buildIndex(d.file("m.ntx"), keys, 8);
            f->lock();
            EXPECT_EQ(f->entries(), sortedOracle(keys));
            f->unlock();
        }
    }
}

TEST(NtxFile, SeekFindsFirstEqualPrefixOrNextHigher) {
    TempDir d;
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) keys.push_back("K" + key4(i / 4 * 2));  // pairs of dups, even only
    auto f = buildIndex(d.file("s.ntx"), keys, 5);
    NtxCursor c;
    f->lock();
    ASSERT_TRUE(f->seek(c, "K0200"));
    EXPECT_EQ(f->key(c), "K0200");
    EXPECT_EQ(f->recno(c), 401u) << "the first of the equal keys";
    ASSERT_TRUE(f->seek(c, "K0201")) << "soft position: the next higher key";
    EXPECT_EQ(f->key(c), "K0202");
    ASSERT_TRUE(f->seek(c, "K03"));
    EXPECT_EQ(f->key(c), "K0300") << "a shorter key is a prefix";
    EXPECT_EQ(f->recno(c), 601u);
    ASSERT_TRUE(f->seek(c, "K0200", true));
    EXPECT_EQ(f->key(c), "K0202") << "after the equal keys";
    EXPECT_FALSE(f->seek(c, "K9")) << "nothing higher";
    ASSERT_TRUE(f->seek(c, ""));
    EXPECT_EQ(f->recno(c), 1u);
    ASSERT_TRUE(f->find(c, "K0200", 404));
    EXPECT_TRUE(f->next(c));
    EXPECT_EQ(f->key(c), "K0202");
    EXPECT_FALSE(f->find(c, "K0200", 405));
    f->unlock();
}

TEST(NtxFile, InsertsAndDeletesKeepTheTreeSound) {
    TempDir d;
    std::string path = d.file("r.ntx");
    std::vector<std::string> initial;
    for (int i = 0; i < 400; ++i) initial.push_back(key4(i % 97));
    auto f = buildIndex(path, initial, 4);
    std::multimap<std::string, uint32_t> oracle;
    for (size_t i = 0; i < initial.size(); ++i) oracle.emplace(initial[i], static_cast<uint32_t>(i + 1));
    std::mt19937 rng(7);
    uint32_t nextRec = static_cast<uint32_t>(initial.size() + 1);
    auto check = [&] {
        std::multiset<std::pair<std::string, uint32_t>> want(oracle.begin(), oracle.end()), got;
        f->lock();
        for (auto& e : f->entries()) got.insert(e);
        f->unlock();
        ASSERT_EQ(got, want);
    };
    for (int round = 0; round < 6; ++round) {
        f->lock();
        for (int op = 0; op < 3000; ++op) {
            bool grow = round % 2 == 0 ? rng() % 4 != 0 : rng() % 4 == 0;
            if (grow || oracle.empty()) {
                std::string k = key4(static_cast<int>(rng() % 500));
                f->insert(k, nextRec);
                oracle.emplace(k, nextRec++);
            } else {
                auto it = oracle.begin();
                std::advance(it, rng() % oracle.size());
                ASSERT_TRUE(f->remove(it->first, it->second)) << it->first << " " << it->second;
                oracle.erase(it);
            }
        }
        f->unlock();
        check();
    }
    // Delete everything: the tree shrinks back to one empty leaf.
    f->lock();
    for (auto& [k, r] : oracle) ASSERT_TRUE(f->remove(k, r));
    f->unlock();
    oracle.clear();
    check();
    f.reset();
    auto again = NtxFile::open(path, false, false);
    again->lock();
    EXPECT_TRUE(again->entries().empty());
    again->insert("0001", 1);
    again->unlock();
}

TEST(NtxFile, ChangesOfAnotherOpenAreSeenAfterLocking) {
    TempDir d;
    std::string path = d.file("sh.ntx");
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) keys.push_back(key4(i));
    auto a = buildIndex(path, keys, 4, true);
    auto b = NtxFile::open(path, true, false);
    NtxCursor c;
    b->lock();
    ASSERT_TRUE(b->seek(c, "0150"));
    b->unlock();
    uint64_t stamp = b->stamp();
    a->lock();
    for (int i = 0; i < 500; ++i) a->insert("0150", static_cast<uint32_t>(1000 + i));  // splits
    a->remove("0150", 151);
    a->unlock();
    b->lock();
    EXPECT_NE(b->stamp(), stamp) << "cached pages dropped";
    ASSERT_TRUE(b->seek(c, "0150"));
    EXPECT_EQ(b->recno(c), 1000u);
    EXPECT_EQ(b->entries().size(), 799u);
    b->unlock();
}

TEST(NtxFile, UniqueIndexKeepsTheFirstRecordOfAKey) {
    TempDir d;
    std::string path = d.file("u.ntx");
    NtxBuilder b(4);
    for (uint32_t r = 1; r <= 6; ++r) b.add(key4(static_cast<int>(r % 3)), r);
    b.write(path, NtxHeader::make(4, 0, "code", true));
    auto f = NtxFile::open(path, false, false);
    f->lock();
    f->insert("0001", 99);
    f->insert("0007", 98);
    EXPECT_EQ(f->entries(), (Entries{{"0000", 3}, {"0001", 1}, {"0002", 2}, {"0007", 98}}));
    f->unlock();
}

TEST(NtxFile, RelativePositionRoundTrips) {
    TempDir d;
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i) keys.push_back(key4(i));
    auto f = buildIndex(d.file("p.ntx"), keys, 4);
    NtxCursor c;
    f->lock();
    double last = -1;
    for (double p : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
        ASSERT_TRUE(f->setPosition(c, p));
        int at = std::stoi(std::string(f->key(c)));
        EXPECT_NEAR(at / 5000.0, p, 0.02) << p;
        EXPECT_NEAR(f->position(c), p, 0.02);
        EXPECT_GT(f->position(c), last);
        last = f->position(c);
    }
    f->unlock();
}

TEST(NtxKey, NumericKeysSortByValue) {
    EXPECT_EQ(ntxNumericKey("   12.50"), "00012.50");
    EXPECT_EQ(ntxNumericKey("  -12.50"), ",,,+*.',");
    EXPECT_EQ(ntxNumericKey("     0"), "000000");
    std::vector<double> values = {-999.99, -12.5, -12.25, -1, -0.01, 0, 0.01, 1, 12.25, 12.5, 999.99};
    std::vector<std::string> keys;
    for (double v : values) {
        char b[16];
        std::snprintf(b, sizeof b, "%8.2f", v);
        keys.push_back(ntxNumericKey(b));
        EXPECT_EQ(std::stod(ntxNumericText(keys.back())), v);
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// Damaged index files: a clear error naming the file.
TEST(NtxFile, DamagedFilesAreRefused) {
    TempDir d;
    std::string path = d.file("x.ntx");
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back(key4(i));
    buildIndex(path, keys, 4);
    const std::string good = test::readFile(path);
    uint32_t root = static_cast<uint8_t>(good[4]) | static_cast<uint8_t>(good[5]) << 8 |
                    static_cast<uint8_t>(good[6]) << 16;
    auto expectRefused = [&](const char* what, std::function<void(std::string&)> mutate) {
        std::string bad = good;
        mutate(bad);
        test::writeFile(path, bad);
        try {
            auto f = NtxFile::open(path, false, false);
            f->lock();
            f->entries();
            NtxCursor c;
            f->seek(c, "1500");
            f->unlock();
            ADD_FAILURE() << what << ": damage not noticed";
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().fileName, path) << what;
            EXPECT_EQ(e.info().genCode, EG_CORRUPTION) << what;
        }
    };
    expectRefused("truncated", [](std::string& b) { b.resize(1000); });
    expectRefused("signature", [](std::string& b) { b[0] = 9; });
    expectRefused("key size", [](std::string& b) { b[14] = 0; });
    expectRefused("root outside", [](std::string& b) { b[6] = 0x7F; });
    expectRefused("count above max", [&](std::string& b) { b[root] = 100; });
    expectRefused("child loops to root", [&](std::string& b) {
        uint16_t first = static_cast<uint8_t>(b[root + 2]) | static_cast<uint8_t>(b[root + 3]) << 8;
        b[root + first] = char(root & 0xFF);
        b[root + first + 1] = char((root >> 8) & 0xFF);
        b[root + first + 2] = char((root >> 16) & 0xFF);
    });
    expectRefused("child beyond file", [&](std::string& b) {
        uint16_t first = static_cast<uint8_t>(b[root + 2]) | static_cast<uint8_t>(b[root + 3]) << 8;
        b[root + first + 3] = 0x40;
    });
}

}  // namespace
}  // namespace zev::rdd
