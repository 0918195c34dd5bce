// A working directory with a few table, index and memo files beside a directory "outside" it,
// and journals made by hand in it: for the tests of a journal found at start (untrusted input).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/rdd/dbf_file.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/journal_format.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/ntx_header.h"
#include "rdd_test_util.h"

namespace zev::rdd::test {

inline constexpr const char* kLeftJournal = ".zevjournal-host-1-1.jnl";
inline constexpr const char* kKeptAside = "zevjournal-defekt-host-1-1.jnl";
inline constexpr uint64_t kNonce = 0x1234'5678'9ABC'DEF0ull;

struct JEntry {
    uint8_t kind;
    std::string name;
    uint64_t off;
    std::string bytes;
};

// The journal's bytes, every checksum right.
inline std::string makeJournal(const std::vector<JEntry>& entries, const std::string& description = "Rechnung",
                               uint64_t created = 1) {
    std::string j = jformat::encodeHeader(kNonce, created, description, "host 1");
    for (const JEntry& e : entries) j += jformat::encodeEntry(kNonce, e.kind, e.name, e.off, e.bytes);
    return j;
}

// root/work (made current) with the table t.dbf (30 records of 26 bytes after a header of
// 97), its index t.ntx (a header page and a root page), the memo file u.dbt (one memo), the
// help texts f1.dbf and f1_AK.dbf (plain text under a table's name), notes.txt, a link to a
// file outside and a link loop; root/outside with v.dbf and victim.txt.
class JournalSandbox {
public:
    JournalSandbox() {
        namespace fs = std::filesystem;
        char buf[4096];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        fs::create_directory(root_.file("work"));
        fs::create_directory(root_.file("outside"));
        writeFile(root_.file("outside/v.dbf"), std::string(300, 'v'));
        writeFile(root_.file("outside/victim.txt"), "victim");
        [[maybe_unused]] int rc = ::chdir(root_.file("work").c_str());
        makeTable();
        writeFile("u.dbt", memoFile());
        writeFile("f1.dbf", helpText());
        writeFile("f1_AK.dbf", helpText().substr(20));
        writeFile("notes.txt", "notes");
        fs::create_symlink("../outside/v.dbf", "link.dbf");
        fs::create_symlink("loop.dbf", "loop.dbf");
        before_ = state();
    }
    ~JournalSandbox() { [[maybe_unused]] int rc = ::chdir(old_.c_str()); }

    static std::string pattern(size_t n, char base) {
        std::string s(n, base);
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(base + i % 7);
        return s;
    }
    // A help text: what the program shows on F1, plain text of some kilobytes.
    static std::string helpText() {
        std::string help = "Bedienungshinweise\r\n\r\nF1 zeigt diese Hinweise, Esc schliesst sie.\r\n";
        while (help.size() < 3000) help += "Mit den Pfeiltasten waehlen Sie eine Zeile, Enter uebernimmt sie.\r\n";
        return help;
    }
    // A memo file of one memo, written as far as its text.
    static std::string memoFile() {
        return std::string("\x02\0\0\0", 4) + std::string(508, '\0') + "Erste Notiz\x1A\x1A";
    }
    static constexpr uint64_t kTableHeader = 32 + 2 * 32 + 1, kRecord = 26;
    std::string outside() const { return root_.file("outside"); }
    std::string work() const { return root_.file("work"); }

    // Every entry under root, but the journal, what a rollback keeps aside and the cue: kind and bytes
    // (a link: its target).
    std::map<std::string, std::string> state() const {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> s;
        for (const std::string dir : {"", "work", "outside"}) {
            for (const auto& e : fs::directory_iterator(root_.file(dir))) {
                const std::string name = e.path().filename().string();
                const std::string rel = dir.empty() ? name : dir + "/" + name;
                if (jformatName(name)) continue;
                const fs::file_status st = e.symlink_status();
                if (fs::is_symlink(st)) s[rel] = "link " + fs::read_symlink(e.path()).string();
                else if (fs::is_directory(st)) s[rel] = "dir";
                else s[rel] = readFile(e.path().string());
            }
        }
        return s;
    }
    const std::map<std::string, std::string>& before() const { return before_; }
    // Puts every file back as it was made; anything else under root goes.
    void reset() {
        namespace fs = std::filesystem;
        for (const std::string& dir : {work(), outside()})
            for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        for (const auto& e : fs::directory_iterator(root_.path()))
            if (e.path().filename() != "work" && e.path().filename() != "outside") fs::remove_all(e.path());
        for (const auto& [rel, bytes] : before_) {
            if (bytes == "dir") continue;
            if (bytes.starts_with("link ")) fs::create_symlink(bytes.substr(5), root_.file(rel));
            else writeFile(root_.file(rel), bytes);
        }
    }

private:
    static void makeTable() {
        DbfFile::create("t.dbf", DbfStructure::make({{"NAME", 'C', 20, 0}, {"N", 'N', 5, 0}}, "t.dbf"));
        auto t = DbfFile::open("t.dbf", {false, false});
        NtxBuilder index(5);
        for (uint32_t i = 1; i <= 30; ++i) {
            std::string n = std::to_string(10000 + i);
            std::string record = " Name " + n;
            record.resize(1 + 20, ' ');
            t->appendRecord((record + n).c_str(), false);
            index.add(n, i);
        }
        t->commit();
        index.write("t.ntx", NtxHeader::make(5, 0, "N", false));
    }
    // The journals, those kept aside, and the cue that announces them.
    static bool jformatName(const std::string& name) {
        return name.starts_with(".zevjournal-") || name.starts_with("zevjournal-defekt-") || name == ".zevjournals";
    }
    TempDir root_;
    std::string old_;
    std::map<std::string, std::string> before_;
};

}  // namespace zev::rdd::test
