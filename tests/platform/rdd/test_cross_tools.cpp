// Files written here read by independent Debian tools (python3-dbfread, the Perl XBase
// module's index_dump), and files written by them (and laid out as other tools do) read here.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/cp850.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rdd/ntx_key.h"
#include "rdd_test_util.h"

namespace zev::rdd {
namespace {

using test::TempDir;
using namespace zev::literals;

// 600 times the cp850 sharp s: a memo over two blocks.
std::string sharpS600() {
    std::string s;
    for (int i = 0; i < 600; ++i) s += "ß"_cp;
    return s;
}

const std::string kHelper = std::string("/usr/bin/python3 ") + ZEV_SOURCE_DIR +
                            "/tests/platform/rdd/dbf_crosscheck.py";

std::string readRec(DbfFile& t, uint32_t recno) {
    std::string r(t.structure().recordLen(), '\0');
    t.readRecord(recno, r.data());
    return r;
}

TEST(CrossTools, DbfreadReadsOurTablesAndMemos) {
    TempDir d;
    std::string path = d.file("ours.dbf");
    auto s = DbfStructure::make({{"NAME", 'C', 12, 0},
                                 {"AMT", 'N', 8, 2},
                                 {"BORN", 'D', 8, 0},
                                 {"OK", 'L', 1, 0},
                                 {"NOTES", 'M', 10, 0}},
                                path);
    DbfFile::create(path, s);
    {
        auto t = DbfFile::open(path, {});
        uint32_t m1 = t->memo()->write("Zeile 1\r\nZeile 2", 0);
        uint32_t m2 = t->memo()->write(sharpS600(), 0);
        auto rec = [&](char flag, std::string name, std::string amt, std::string born, char ok,
                       uint32_t memo) {
            std::string m = memo ? std::to_string(memo) : "";
            name.resize(12, ' ');
            return flag + name + std::string(8 - amt.size(), ' ') + amt + born + ok +
                   std::string(10 - m.size(), ' ') + m;
        };
        std::string r1 = rec(' ', "Müller"_cp, "1234.50", "19450317", 'T', m1);
        std::string r2 = rec('*', "weg", "-2.25", "        ", 'F', 0);
        std::string r3 = rec(' ', "Straße"_cp, "", "20011231", ' ', m2);
        t->appendRecord(r1.data(), false);
        t->appendRecord(r2.data(), false);
        t->appendRecord(r3.data(), false);
    }
    std::string json = test::run(kHelper + " dump '" + path + "'");
    std::string sharpS;
    for (int i = 0; i < 600; ++i) sharpS += "\\u00df";
    EXPECT_EQ(json,
              "{\"deleted\": [{\"AMT\": -2.25, \"BORN\": null, \"NAME\": \"weg\", \"NOTES\": null, "
              "\"OK\": false}], \"fields\": [[\"NAME\", \"C\", 12, 0], [\"AMT\", \"N\", 8, 2], "
              "[\"BORN\", \"D\", 8, 0], [\"OK\", \"L\", 1, 0], [\"NOTES\", \"M\", 10, 0]], "
              "\"records\": [{\"AMT\": 1234.5, \"BORN\": \"1945-03-17\", \"NAME\": \"M\\u00fcller\", "
              "\"NOTES\": \"Zeile 1\\r\\nZeile 2\", \"OK\": true}, {\"AMT\": null, \"BORN\": "
              "\"2001-12-31\", \"NAME\": \"Stra\\u00dfe\", \"NOTES\": \"" +
                  sharpS + "\", \"OK\": null}]}\n");
}

// index_dump prints "key recno" lines in index order.
std::string perlIndexDump(const std::string& path, const char* type) {
    return test::run(std::string("index_dump --type=") + type + " '" + path + "' X 2>&1");
}

TEST(CrossTools, PerlReadsOurCharacterNumericAndDateIndexes) {
    TempDir d;
    // Character keys over a three-level tree.
    {
        NtxBuilder b(6);
        std::ostringstream want;
        std::vector<std::pair<std::string, uint32_t>> keys;
        for (uint32_t r = 1; r <= 5000; ++r) {
            char k[8];
            std::snprintf(k, sizeof k, "N%05u", (r * 7919u) % 5003u);
            b.add(k, r);
            keys.emplace_back(k, r);
        }
        std::sort(keys.begin(), keys.end());
        for (auto& [k, r] : keys) want << k << " " << r << "\n";
        b.write(d.file("c.ntx"), NtxHeader::make(6, 0, "NAME", false));
        EXPECT_EQ(perlIndexDump(d.file("c.ntx"), "char"), want.str());
    }
    // Numeric keys with negatives, and incremental inserts after the build.
    {
        std::vector<double> values = {5, -12.5, 0, 1234.25, -0.5, -999.99, 12.5, 3};
        NtxBuilder b(8);
        auto key = [](double v) {
            char t[16];
            std::snprintf(t, sizeof t, "%8.2f", v);
            return ntxNumericKey(t);
        };
        for (size_t i = 0; i < 4; ++i) b.add(key(values[i]), static_cast<uint32_t>(i + 1));
        b.write(d.file("n.ntx"), NtxHeader::make(8, 2, "AMT", false));
        auto f = NtxFile::open(d.file("n.ntx"), false, false);
        f->lock();
        for (size_t i = 4; i < values.size(); ++i) f->insert(key(values[i]), static_cast<uint32_t>(i + 1));
        f->unlock();
        f.reset();
        EXPECT_EQ(perlIndexDump(d.file("n.ntx"), "num"),
                  "-999.99 6\n-12.5 2\n-0.5 5\n0 3\n3 8\n5 1\n12.5 7\n1234.25 4\n");
    }
    // Date keys, empty date first.
    {
        NtxBuilder b(8);
        b.add("20240229", 1);
        b.add("        ", 2);
        b.add("19991231", 3);
        b.write(d.file("d.ntx"), NtxHeader::make(8, 0, "BORN", false));
        std::string out = test::run("index_dump --type=date '" + d.file("d.ntx") + "' X 2>/dev/null");
        EXPECT_EQ(out, "0 2\n19991231 3\n20240229 1\n");
    }
}

TEST(CrossTools, ReadsFilesLaidOutByOtherWriters) {
    TempDir d;
    std::string want = test::run(kHelper + " foreign '" + d.path() + "'");
    auto t = DbfFile::open(d.file("foreign.dbf"), {});
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recordCount(), 3u);
    std::string r1 = readRec(*t, 1);
    EXPECT_EQ(r1.substr(0, 7), " " + "Müller"_cp);
    auto memoBlock = [&](const std::string& r) { return static_cast<uint32_t>(std::stoul(r.substr(r.size() - 10))); };
    EXPECT_EQ(t->memo()->read(memoBlock(r1)), "Erste Zeile\r\nzweite Zeile");
    EXPECT_EQ(readRec(*t, 2)[0], '*');
    EXPECT_EQ(t->memo()->read(memoBlock(readRec(*t, 2))), "");
    EXPECT_EQ(t->memo()->read(memoBlock(readRec(*t, 3))), sharpS600());
    // The index: rotated offset tables, full leaves.
    auto f = NtxFile::open(d.file("foreign.ntx"), false, false);
    std::ostringstream got;
    NtxCursor c;
    f->lock();
    for (bool ok = f->first(c); ok; ok = f->next(c)) got << f->key(c) << " " << f->recno(c) << "\n";
    ASSERT_TRUE(f->seek(c, "K00500"));
    EXPECT_EQ(f->key(c), "K00501    ") << "K00500 is absent: the next higher key";
    f->insert("K00500    ", 999);  // inserting into a rotated page
    f->unlock();
    EXPECT_EQ(got.str(), want);
    f.reset();
    EXPECT_NE(perlIndexDump(d.file("foreign.ntx"), "char").find("K00500     999"), std::string::npos);
}

TEST(CrossTools, ReadsTablesWrittenByThePerlModule) {
    TempDir d;
    test::run("cd '" + d.path() + "' && perl -MXBase -e '"
              "my $t = XBase->create(name => \"perl.dbf\", field_names => [\"NAME\",\"AMT\",\"NOTES\"],"
              " field_types => [\"C\",\"N\",\"M\"], field_lengths => [12,8,10], field_decimals => [0,2,0],"
              " version => 3) or die;"
              " $t->set_record(0, \"Hallo\", -3.5, \"Memo\\r\\nText\");"
              " $t->set_record(1, \"Zwei\", 7, \"x\" x 700); $t->delete_record(1); $t->close;'");
    auto t = DbfFile::open(d.file("perl.dbf"), {});
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recordCount(), 2u);
    std::string r1 = readRec(*t, 1), r2 = readRec(*t, 2);
    EXPECT_EQ(r1.substr(0, 13), " Hallo       ");
    EXPECT_EQ(r1.substr(13, 8), "   -3.50");
    EXPECT_EQ(t->memo()->read(std::stoul(r1.substr(21))), "Memo\r\nText");
    EXPECT_EQ(r2[0], '*');
    EXPECT_EQ(t->memo()->read(std::stoul(r2.substr(21))), std::string(700, 'x'));
}

}  // namespace
}  // namespace zev::rdd
