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

#include "platform/rdd/journal.h"
#include "platform/rdd/journal_format.h"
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
inline std::string makeJournal(const std::vector<JEntry>& entries, const std::string& description = "Rechnung") {
    std::string j = jformat::encodeHeader(kNonce, 1, description, "host 1");
    for (const JEntry& e : entries) j += jformat::encodeEntry(kNonce, e.kind, e.name, e.off, e.bytes);
    return j;
}

// root/work (made current) with t.dbf, t.ntx, u.dbt, notes.txt, a link to a file outside and a
// link loop; root/outside with v.dbf and victim.txt.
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
        writeFile("t.dbf", pattern(1000, 'a'));
        writeFile("t.ntx", pattern(2048, 'n'));
        writeFile("u.dbt", pattern(512, 'm'));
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
    // The journals, those kept aside, and the cue that announces them.
    static bool jformatName(const std::string& name) {
        return name.starts_with(".zevjournal-") || name.starts_with("zevjournal-defekt-") || name == ".zevjournals";
    }
    TempDir root_;
    std::string old_;
    std::map<std::string, std::string> before_;
};

}  // namespace zev::rdd::test
