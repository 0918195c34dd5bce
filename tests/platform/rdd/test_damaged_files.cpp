// Damaged and crafted files: field descriptors, memo block pointers and index pages that a
// damaged disk or a hostile file could hold. Each ends in a clear error naming the file (and
// the field), never in a read or write outside a buffer, a grown file or a hidden subtree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "child_process.h"
#include "engine_fixture.h"
#include "platform/base/cp850.h"
#include "platform/rdd/dbf_structure.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

using test::EngineTest;
using namespace zev::literals;

// Field layout of the sample table: NAME C10 at 1, BORN D8 at 11, AMT N8.2 at 19, OK L1 at 27,
// NOTES M10 at 28; record length 38.
constexpr size_t kDesc = 32;
enum Field { kName, kBorn, kAmt, kOk, kNotes };

std::string patched(std::string bytes, size_t off, std::initializer_list<uint8_t> with) {
    for (uint8_t b : with) bytes.at(off++) = static_cast<char>(b);
    return bytes;
}

uint32_t u32(const std::string& b, size_t off) { return getU32(reinterpret_cast<const uint8_t*>(b.data() + off)); }
uint16_t u16(const std::string& b, size_t off) { return getU16(reinterpret_cast<const uint8_t*>(b.data() + off)); }
void setU32(std::string& b, size_t off, uint32_t v) { putU32(reinterpret_cast<uint8_t*>(b.data() + off), v); }

class DamagedFiles : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        makeTable("t",
                  {{"NAME", 'C', 10, 0}, {"BORN", 'D', 8, 0}, {"AMT", 'N', 8, 2}, {"OK", 'L', 1, 0}, {"NOTES", 'M', 10, 0}},
                  {{Value("Meier"), Value::date(2450000), Value(1.5), Value(true), Value("Notiz")}});
    }
    std::string file(const std::string& name) { return dir().file(name); }
    // Runs fn and returns the error it raised; fails the test when none was raised.
    static ErrorInfo errorOf(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const RtError& e) {
            return e.info();
        }
        ADD_FAILURE() << "no error raised";
        return {};
    }
};

// Descriptor byte offset of a field's length (16) or decimals (17).
size_t lenAt(Field f) { return 32 + kDesc * f + 16; }
size_t decAt(Field f) { return 32 + kDesc * f + 17; }

TEST_F(DamagedFiles, DescriptorsThatDoNotFitTheirTypeAreRefused) {
    // Each damage keeps the record length consistent, so only the field check can notice it.
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage;
        const char* field;
    };
    const std::vector<Case> cases = {
        {"date shorter than 8", [](const std::string& b) { return patched(patched(b, lenAt(kBorn), {4}), lenAt(kName), {14}); }, "BORN"},
        {"date longer than 8", [](const std::string& b) { return patched(patched(b, lenAt(kBorn), {12}), lenAt(kName), {6}); }, "BORN"},
        {"memo shorter than 10", [](const std::string& b) { return patched(patched(b, lenAt(kNotes), {2}), lenAt(kName), {18}); }, "NOTES"},
        {"logical of 3 bytes", [](const std::string& b) { return patched(patched(b, lenAt(kOk), {3}), lenAt(kName), {8}); }, "OK"},
        {"number with more decimals than digits", [](const std::string& b) { return patched(b, decAt(kAmt), {9}); }, "AMT"},
        {"number of 40 digits", [](const std::string& b) {
             std::string w = patched(patched(b, lenAt(kAmt), {40}), 10, {38 + 32});
             return w.insert(u16(w, 8) + 38, 32, ' ');
         }, "AMT"},
        {"unknown type", [](const std::string& b) { return patched(b, 32 + kDesc * kOk + 11, {'X'}); }, "OK"},
    };
    const std::string good = test::readFile(file("t.dbf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(file("t.dbf"), c.damage(good));
        ErrorInfo e = errorOf([&] { ws().use(false, "t"); });
        EXPECT_EQ(e.genCode, EG_CORRUPTION);
        EXPECT_NE(e.description.find(c.field), std::string::npos) << e.description;
        EXPECT_NE(e.fileName.find("t.dbf"), std::string::npos);
        EXPECT_FALSE(area().used());
    }
    test::writeFile(file("t.dbf"), good);
    ASSERT_TRUE(ws().use(false, "t"));
    EXPECT_EQ(ev("BORN").d(), 2450000);
}

TEST_F(DamagedFiles, MemoPointersBeyondTheFileAreRefusedAndNeverWrap) {
    const std::string goodDbt = test::readFile(file("t.dbt"));
    const std::string goodDbf = test::readFile(file("t.dbf"));
    const size_t memoField = u16(goodDbf, 8) + 28;  // record 1, NOTES
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"next free block near 2^32", [&] {
             std::string b = goodDbt;
             setU32(b, 0, 0xFFFFFFF0u);
             test::writeFile(file("t.dbt"), b);
         }},
        {"next free block far beyond the end", [&] {
             std::string b = goodDbt;
             setU32(b, 0, 5000000u);
             test::writeFile(file("t.dbt"), b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(file("t.dbt"), goodDbt);
        test::writeFile(file("t.dbf"), goodDbf);
        c.damage();
        const std::string before = test::readFile(file("t.dbt"));
        ASSERT_TRUE(ws().use(false, "t"));
        ErrorInfo e = errorOf([&] { ev("FIELD->NOTES := Replicate('x', 2000)"); });
        EXPECT_EQ(e.genCode, EG_CORRUPTION) << e.description;
        EXPECT_NE(e.fileName.find("t.dbt"), std::string::npos);
        area().close();
        EXPECT_EQ(test::readFile(file("t.dbt")), before) << "memo file changed";
        EXPECT_EQ(test::readFile(file("t.dbf")).substr(memoField, 10), goodDbf.substr(memoField, 10));
    }
    // A block number in the record that lies far beyond the memo file (or does not fit in
    // 32 bits) is no place to write: the new text is appended at the file's end.
    for (const char* block : {"4000000000", "9999999999"}) {
        SCOPED_TRACE(block);
        test::writeFile(file("t.dbt"), goodDbt);
        std::string dbf = goodDbf;
        dbf.replace(memoField, 10, block);
        test::writeFile(file("t.dbf"), dbf);
        ASSERT_TRUE(ws().use(false, "t"));
        EXPECT_EQ(ev("NOTES").str(), "");
        ev("FIELD->NOTES := 'neu'");
        area().close();
        EXPECT_LE(test::readFile(file("t.dbt")).size(), goodDbt.size() + 1024);
        ASSERT_TRUE(ws().use(false, "t"));
        EXPECT_EQ(ev("NOTES").str(), "neu");
        area().close();
    }
}

// An index over 200 names: a root page above several leaves.
class DamagedIndex : public DamagedFiles {
protected:
    void SetUp() override {
        DamagedFiles::SetUp();
        ASSERT_TRUE(ws().use(false, "t"));
        for (int i = 0; i < 199; ++i) {
            area().append();
            ev("FIELD->NAME := 'N' + StrZero(" + std::to_string(i) + ", 4)");
        }
        area().createIndex("tn", "NAME");
        area().close();
        good_ = test::readFile(file("tn.ntx"));
        root_ = u32(good_, 4);
        ASSERT_GT(u16(good_, root_), 1) << "root must be a branch page with several children";
    }
    // Byte offset of the child pointer of entry i of the page at `page`.
    size_t childAt(const std::string& b, uint32_t page, int i) const { return page + u16(b, page + 2 + 2 * i); }
    // Walks the whole index; returns the number of records visited.
    int walk() {
        ws().use(false, "t");
        area().orderListAdd("tn");
        int n = 0;
        for (area().goTop(); !area().eof() && n < 10000; area().skip(1)) ++n;
        return n;
    }
    std::string good_;
    uint32_t root_ = 0;
};

TEST_F(DamagedIndex, CrossLinkedAndZeroChildPointersAreReported) {
    ASSERT_EQ(walk(), 200);
    area().close();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"two pointers to one child", [&](std::string& b) { setU32(b, childAt(b, root_, 1), u32(b, childAt(b, root_, 0))); }},
        {"zero pointer inside a branch page", [&](std::string& b) { setU32(b, childAt(b, root_, 1), 0); }},
        {"pointer back to the root", [&](std::string& b) {
             uint32_t leaf = u32(b, childAt(b, root_, 0));
             setU32(b, childAt(b, leaf, 0), root_);
         }},
        {"pointer beyond the file", [&](std::string& b) { setU32(b, childAt(b, root_, 1), 1024u * 4096u); }},
        {"pointer into the header page", [&](std::string& b) { setU32(b, childAt(b, root_, 1), 512u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = good_;
        c.damage(b);
        test::writeFile(file("tn.ntx"), b);
        ErrorInfo e = errorOf([&] { walk(); });
        EXPECT_NE(e.description.find("Indexdatei beschädigt"_cp), std::string::npos) << e.description;
        EXPECT_NE(e.fileName.find("tn.ntx"), std::string::npos);
        ws().closeAll();
    }
}

// A key that closes, opens, selects or moves work areas, changes a setting or the print
// target would pull the table away under the engine reading it: refused like the changes.
const char* const kAreaChangingKeys[] = {
    "IIF(DbCloseArea()==NIL,'ABCDEFGHIJKL','x')",
    "IIF(DbCloseAll()==NIL,NAME,NAME)",
    "IIF(DbUseArea(.F.,,'t')==NIL,NAME,NAME)",
    "IIF(DbUseArea(.T.,,'t','T2',.T.)==NIL,NAME,NAME)",
    "IIF(DbSelectArea(0)==NIL,NAME,NAME)",
    "IIF(DbSkip()==NIL,NAME,NAME)",
    "IIF(DbGoTop()==NIL,NAME,NAME)",
    "IIF(DbClearIndex()==NIL,NAME,NAME)",
    "IIF(DbUnlock()==NIL,NAME,NAME)",
    "IIF(Set(24,'t.dbf')==NIL,NAME,NAME)",
    "IIF(Set(4,'yyyy')==NIL,NAME,NAME)",
};

TEST_F(DamagedIndex, StoredKeyExpressionCannotChangeTables) {
    std::vector<std::string> keys = {"IIF(DbZap()==NIL,NAME,NAME)", "IIF(FErase('keep.txt')==0,NAME,NAME)",
                                     "IIF((FIELD->NAME:='X')=='X',NAME,NAME)"};
    keys.insert(keys.end(), std::begin(kAreaChangingKeys), std::end(kAreaChangingKeys));
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        std::string b = good_;
        std::string k(key);
        k.resize(255, '\0');
        b.replace(22, 255, k);
        test::writeFile(file("tn.ntx"), b);
        test::writeFile(file("keep.txt"), "x");
        ASSERT_TRUE(ws().use(false, "t"));
        EXPECT_THROW(area().orderListAdd("tn"), RtError);
        ASSERT_EQ(ev("Select()").n(), 1);
        ASSERT_TRUE(area().used());
        area().orderListClear();
        area().goTop();
        EXPECT_EQ(area().lastRec(), 200u);
        EXPECT_EQ(ev("NAME").str(), "Meier     ");
        EXPECT_TRUE(test::fileExists(file("keep.txt")));
        area().close();
    }
}

// The same keys given to DbCreateIndex: an error, the table open as before, no index file.
TEST_F(DamagedFiles, IndexCreationRefusesKeysThatChangeAreas) {
    for (const char* key : kAreaChangingKeys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(ws().use(false, "t"));
        area().goTo(1);
        std::string call = "DbCreateIndex('k', \"" + std::string(key) + "\")";
        EXPECT_THROW(ev(call), RtError);
        ASSERT_EQ(ev("Select()").n(), 1);
        ASSERT_TRUE(area().used());
        EXPECT_EQ(area().recNo(), 1u);
        EXPECT_EQ(area().lastRec(), 1u);
        EXPECT_EQ(ev("NAME").str(), "Meier     ");
        EXPECT_FALSE(test::fileExists(file("k.ntx")));
        ws().closeAll();
    }
    EXPECT_FALSE(ws().area(2).used());
}

}  // namespace
}  // namespace zev::rdd

namespace zev::rdd {
namespace {

// Table functions create tables, memos, indexes and copies by bare name in the working
// directory, whatever directory the name carries.
TEST_F(DamagedFiles, CreatedFilesStayInTheWorkingDirectory) {
    ASSERT_EQ(::mkdir("work", 0777), 0);
    ASSERT_EQ(::chdir("work"), 0);
    const std::string outside = dir().path();
    makeTable("quelle", {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}}, {{Value("Meier"), Value("Notiz")}});
    ASSERT_TRUE(ws().use(false, "quelle"));
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"DbCreate('../neu1', {{'A', 'C', 5, 0}})", "neu1.dbf"},
        {"DbCreate('" + outside + "/neu2', {{'A', 'M', 10, 0}})", "neu2.dbf"},
        {"DbCopyTo('../kopie1')", "kopie1.dbf"},
        {"__DbCopy('" + outside + "/kopie2')", "kopie2.dbt"},
        {"DbCopyStruct('..\\\\leer1')", "leer1.dbf"},
        {"__DbCopyStruct('" + outside + "/leer2')", "leer2.dbf"},
        {"DbCreateIndex('../index1', 'NAME')", "index1.ntx"},
        {"OrdCreate('" + outside + "/index2', , 'NAME')", "index2.ntx"},
    };
    for (const auto& [call, file] : calls) {
        SCOPED_TRACE(call);
        ev(call);
        EXPECT_TRUE(test::fileExists(file)) << "created in the working directory";
        EXPECT_FALSE(test::fileExists(outside + "/" + file)) << "nothing outside";
    }
    EXPECT_EQ(ev("Select()").n(), 1);
    ws().closeAll();
    ASSERT_TRUE(ws().use(false, "kopie2"));
    EXPECT_EQ(ev("NOTES").str(), "Notiz");
}

// Tables, indexes and sources of an append are opened in the working directory too: a name
// with a directory means the file of that name here, never one elsewhere.
// A table large enough to be read through a file mapping, shortened by another program while
// this one holds it exclusively: reading past the new end is the engine's error naming the
// table, not the end of the process.
TEST_F(DamagedFiles, TableShortenedUnderItsMappingIsAnError) {
    makeTable("gross", {{"TEXT", 'C', 199, 0}});
    {
        std::string bytes = test::readFile(file("gross.dbf"));
        bytes.pop_back();  // the end-of-file mark
        for (int i = 0; i < 8000; ++i) bytes += ' ' + std::string(199, static_cast<char>('A' + i % 26));
        test::writeFile(file("gross.dbf"), bytes);
    }
    test::ChildProcess reader([&](test::ChildProcess&) {
        if (!ws().use(false, "gross", "", false)) return 1;
        area().goTo(7000);
        if (area().fieldGet(1).str()[0] != 'A' + 6999 % 26) return 2;
        if (::truncate("gross.dbf", 200000) != 0) return 3;
        const ErrorInfo e = errorOf([&] {
            area().goTo(7500);
            area().fieldGet(1);
        });
        return e.genCode == EG_CORRUPTION && e.fileName.ends_with("gross.dbf") ? 0 : 4;
    });
    EXPECT_EQ(reader.join(), 0) << "-1: ended by a signal";
}

TEST_F(DamagedFiles, OpenedFilesStayInTheWorkingDirectory) {
    const std::string outside = dir().path();
    ASSERT_TRUE(ws().use(false, "t"));
    area().createIndex("tn", "NAME");
    ws().closeAll();
    ASSERT_EQ(::mkdir("work", 0777), 0);
    ASSERT_EQ(::chdir("work"), 0);
    makeTable("hier", {{"NAME", 'C', 10, 0}}, {});
    for (const std::string& call : std::vector<std::string>{"DbUseArea(.T.,, '" + outside + "/t',, .F.)",
                                                            "DbUseArea(.T.,, '../t')", "DbUseArea(.T.,, '..\\t')"}) {
        SCOPED_TRACE(call);
        const ErrorInfo e = errorOf([&] { ev(call); });
        // The file exists there: the clerk is told where it lies, not that it is missing.
        EXPECT_EQ(e.description, "Datei liegt außerhalb des Arbeitsverzeichnisses"_cp);
        EXPECT_FALSE(ws().area(1).used());
    }
    // A name with nothing left once its directories are cut off is no name at all.
    for (const std::string& call : std::vector<std::string>{"DbUseArea(.T.,, '..')", "DbUseArea(.T.,, 'work/')"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(errorOf([&] { ev(call); }).description, "Kein gültiger Dateiname"_cp);
    }
    ASSERT_TRUE(ws().use(false, "hier"));
    for (const std::string& call : std::vector<std::string>{"DbSetIndex('" + outside + "/tn')", "OrdListAdd('../tn')",
                                                            "DbAppendFrom('../t')", "__DbApp('" + outside + "/t')"}) {
        SCOPED_TRACE(call);
        const ErrorInfo e = errorOf([&] { ev(call); });
        EXPECT_NE(e.description.find("nicht gefunden"), std::string::npos) << e.description;
    }
    EXPECT_EQ(area().orderCount(), 0);
    EXPECT_EQ(area().lastRec(), 0u);
    ws().closeAll();
    EXPECT_NE(ev("DbUseArea(.T.,, '../hier'), Select()").n(), 0) << "the table of that name here";
    EXPECT_EQ(ev("Alias()").str(), "HIER");
}

}  // namespace
}  // namespace zev::rdd
