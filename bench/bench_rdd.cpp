// Table engine benchmark: generates the main tables at a large installation's size (50,000
// cases, 1,000,000 invoice lines, 100,000 insurance entries and the small tables) as three
// sets: without deleted records and without index files, the same with every index file in
// place (the normal restart: nothing to pack, every index file comes out as the one in place
// and is kept, so nothing is written), and with about 1 % deleted records. On each it runs
// the start-up maintenance (open exclusive, pack, build every index file from its key
// expression) on a fresh copy and compares its time with its floor, the same work at the
// least but for the keys' computing, sorting and comparing: the same files read (every
// table's records, every index file in place, from the page cache as the run has them), each
// index's key fields copied out of the records, and at once the files the run wrote (new or
// replaced) copied anew in the kernel from what it wrote, then synced and put in place by a
// rename each, the directory synced once. For the sets without index files, whose run writes
// index files (and the packed tables), it is also compared with `cp` of the set's files
// (page cache) and `cp` followed by `sync` of the copies, against which the aim printed is set.
// The sets run interleaved, round by round, each round the floors and the maintenance on a
// fresh copy of one set after the other, so a change of the machine's load meets all of
// them; each figure is printed as best, median and worst of the rounds with the load seen,
// and its ratio to the floor best to best, median to median, worst to worst.
// Then seeks, reading in key order and key extraction on the largest index, each beside its
// floor, the least work possible with keys and records in memory, engine and floor in turn.
//
//   bench_rdd [directory] [scale] [again] [rounds] [set]   scale 1.0 = the sizes above
//        (default); "again" reuses the generated files; 5 rounds by default; a set named
//        (clean, indexed, deleted) is run alone, without the reads after it
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/key_formula.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/order_index.h"
#include "platform/rdd/replacement_batch.h"
#include "platform/rdd/workspace.h"

using namespace zev;
using namespace zev::rdd;
using namespace zev::bench;

namespace {


struct TableSpec {
    std::string name;
    std::vector<DbfField> fields;
    uint32_t rows;
    std::vector<std::pair<std::string, std::string>> indexes;  // file, key
};

std::vector<DbfField> caseFields() {
    std::vector<DbfField> f = {{"AUFTRNR", 'N', 6, 0},   {"NAME", 'C', 30, 0},      {"VORNAME", 'C', 30, 0},
                               {"ANREDE", 'C', 10, 0},   {"GEB_NAME", 'C', 30, 0},  {"STRASSE", 'C', 30, 0},
                               {"PLZ_ORT", 'C', 30, 0},  {"GEB_DATUM", 'D', 8, 0},  {"GEBIN", 'C', 30, 0},
                               {"GESTORBEN", 'D', 8, 0}, {"GESTIN", 'C', 30, 0},    {"TODESURS", 'C', 30, 0},
                               {"STAATSAN", 'C', 20, 0}, {"ANSP_ANR", 'C', 10, 0},  {"ANSP_VNAME", 'C', 30, 0},
                               {"ANSP_NAME", 'C', 30, 0}, {"ANSP_BEZ", 'C', 20, 0}, {"ANSP_STR", 'C', 30, 0},
                               {"ANSP_ORT", 'C', 30, 0}, {"ANSP_TELP", 'C', 20, 0}, {"ANSP_BANKV", 'C', 30, 0},
                               {"ANSP_KTO", 'C', 15, 0}, {"ANSP_BLZ", 'C', 10, 0},  {"ANSP_KTOI", 'C', 30, 0},
                               {"EH_NAME", 'C', 30, 0},  {"EH_VNAME", 'C', 30, 0},  {"EH_GEBN", 'C', 30, 0},
                               {"EH_STR", 'C', 30, 0},   {"EH_ORT", 'C', 30, 0},    {"EH_GEBD", 'D', 8, 0},
                               {"NOTIZ", 'M', 10, 0}};
    for (const char* n : {"RECHBETR0", "RECHBETR1", "RECHBETR2", "RECHBETR3", "RECHBTR0EU", "RECHBTR1EU",
                          "RECHBTR2EU", "RECHBTR3EU", "RECHSUM", "RECHSUMEU", "VERS_SUM", "VERS_SUMEU",
                          "TOTAL", "TOTALEU"})
        f.push_back({n, 'N', 12, 2});
    return f;
}

std::vector<TableSpec> specs(double scale) {
    auto rows = [scale](double n) { return static_cast<uint32_t>(n * scale); };
    return {
        {"best", caseFields(), rows(50000),
         {{"xauftrnr", "str(auftrnr,6,0)"}, {"xname", "Upper( name )"}, {"xanspnam", "Upper( ansp_name )"},
          {"xstrasse", "Upper( strasse )"}}},
        {"vv",
         {{"AUFTRNR", 'N', 6, 0}, {"BB", 'C', 2, 0}, {"VERSKZ", 'C', 5, 0}, {"NAME1", 'C', 30, 0},
          {"NAME2", 'C', 30, 0}, {"STRASSE", 'C', 30, 0}, {"PLZ_ORT", 'C', 30, 0}, {"KENNZAB", 'C', 1, 0},
          {"ERF_DATUM", 'D', 8, 0}, {"BEZ_AM", 'D', 8, 0}, {"ANL1", 'C', 30, 0}, {"ANL2", 'C', 30, 0},
          {"ANL3", 'C', 30, 0}, {"ANL4", 'C', 30, 0}, {"ANL5", 'C', 30, 0}, {"BEZ_BETRAG", 'N', 12, 2},
          {"BEZ_BETREU", 'N', 12, 2}, {"POL_BETRAG", 'N', 12, 2}, {"POL_BETREU", 'N', 12, 2}},
         rows(100000), {{"xvvauf", "str(auftrnr,6,0)"}}},
        {"auftr",
         {{"AUFTRNR", 'N', 6, 0}, {"RN", 'C', 1, 0}, {"KENNZ", 'C', 1, 0}, {"ZEILE", 'C', 2, 0},
          {"ZUGR_Z_ST", 'C', 6, 0}, {"MWST_SCHL", 'C', 1, 0}, {"BEZEICH", 'C', 40, 0}, {"BEZEICH2", 'C', 45, 0},
          {"BETRAG", 'N', 10, 2}, {"BETRAGEU", 'N', 10, 2}},
         rows(1000000), {{"xaufauf", "str(auftrnr,6,0) + kennz + zeile"}}},
        {"art",
         {{"ART_LEI", 'C', 6, 0}, {"BEZ", 'C', 40, 0}, {"BEZ2", 'C', 40, 0}, {"VK_PREIS", 'N', 10, 2},
          {"VK_PREISEU", 'N', 10, 2}, {"AUSG", 'C', 1, 0}, {"MWST_SCHL", 'C', 1, 0}, {"BESTAND", 'N', 8, 0},
          {"MGJAHR", 'N', 8, 0}, {"UMSATZ", 'N', 12, 2}, {"UMSATZEU", 'N', 12, 2}},
         rows(2000), {{"xart_lei", "art_lei"}}},
        {"vers",
         {{"VERSKZ", 'C', 5, 0}, {"NAME1", 'C', 30, 0}, {"NAME2", 'C', 30, 0}, {"STRASSE", 'C', 30, 0},
          {"PLZ_ORT", 'C', 30, 0}, {"TEL", 'C', 20, 0}, {"ANSCHR1", 'C', 30, 0}, {"GRUPPE", 'C', 1, 0},
          {"BANKV", 'C', 30, 0}, {"KTO", 'C', 15, 0}, {"BLZ", 'C', 10, 0}, {"PREISGR", 'C', 2, 0},
          {"ABSCHLAG", 'C', 5, 0}, {"ZAHLBED", 'C', 30, 0}},
         rows(1000), {{"xverskz", "verskz"}}},
        {"lzu", {{"ART_LEI", 'C', 6, 0}, {"MENGE", 'N', 6, 0}}, rows(1000), {{"xlzu", "art_lei"}}},
        {"term", {{"DATUM", 'D', 8, 0}, {"TX", 'C', 60, 0}}, rows(10000), {{"xterm", "dtoc(datum)"}}},
        {"serie",
         {{"ZEILE", 'N', 2, 0}, {"ART", 'C', 6, 0}, {"B1", 'C', 40, 0}, {"B2", 'C', 40, 0},
          {"VK_PR", 'N', 10, 2}, {"VK_PREU", 'N', 10, 2}},
         rows(500), {{"xserie", "str(zeile,2,0)"}}},
    };
}

const char* kNames[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
                        "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf"};

// Fills a table with plausible rows: text fields from names and numbers, numbers and dates
// spread, about 1% of the records marked deleted. Cases have rising order numbers; invoice
// lines and insurance entries arrive case by case as they are entered (the lines of a case
// in turn, kind 1 before kind 2), 2 % of them added later to an earlier case.
void generate(const TableSpec& spec, std::mt19937& rng) {
    std::string path = spec.name + ".dbf";
    DbfStructure s = DbfStructure::make(spec.fields, path);
    DbfFile::create(path, s);
    auto t = DbfFile::open(path, {});
    std::string rec = s.blankRecord();
    uint32_t orders = std::max<uint32_t>(1, static_cast<uint32_t>(50000 * (spec.rows / 1e6 + 0.05)));
    const uint32_t perOrder = std::max<uint32_t>(1, spec.rows / orders);
    uint32_t order = 1, line = 0;
    for (uint32_t r = 1; r <= spec.rows; ++r) {
        rec[0] = rng() % 100 == 0 ? '*' : ' ';
        uint32_t thisOrder = order, thisLine;
        if (order > 1 && rng() % 50 == 0) {
            thisOrder = 1 + static_cast<uint32_t>(rng() % (order - 1));
            thisLine = 1 + static_cast<uint32_t>(rng() % 40);
        } else {
            if (++line > perOrder) {
                ++order;
                line = 1;
            }
            thisOrder = order;
            thisLine = line;
        }
        for (const DbfField& f : s.fields()) {
            char* p = rec.data() + f.offset;
            std::string v;
            switch (f.type) {
            case 'C':
                v = cp850(kNames[rng() % 16]) + " " + std::to_string(rng() % 1000);
                if (f.name == "RN") v = std::to_string(1 + rng() % 2);
                if (f.name == "KENNZ") v = thisLine <= perOrder / 2 ? "1" : "2";
                if (f.name == "ZEILE") {
                    char b[8];
                    std::snprintf(b, sizeof b, "%2u", thisLine % 100);
                    v = b;
                }
                break;
            case 'N': {
                double x = f.name == "AUFTRNR" ? (spec.name == "best" ? r : thisOrder)
                                               : (rng() % 100000) / (f.dec ? 100.0 : 1.0);
                char b[32];
                std::snprintf(b, sizeof b, "%*.*f", f.len, f.dec, f.name == "ZEILE" ? double(r % 99) : x);
                v = b;
                break;
            }
            case 'D': {
                char b[16];
                std::snprintf(b, sizeof b, "%04u%02u%02u", 1950 + static_cast<unsigned>(rng() % 70),
                              1 + static_cast<unsigned>(rng() % 12), 1 + static_cast<unsigned>(rng() % 28));
                v = b;
                break;
            }
            case 'M':
                if (t->memo() && rng() % 5 == 0) v = std::to_string(t->memo()->write("Notiz zum Fall " + std::to_string(r), 0));
                v = std::string(10 - std::min<size_t>(10, v.size()), ' ') + v;
                break;
            }
            v.resize(f.len, ' ');
            std::memcpy(p, v.data(), f.len);
        }
        t->appendRecord(rec.data(), false);
    }
}

// Runs a program with an argument list (no shell) and waits for it.
void runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    ::waitpid(pid, &status, 0);
}

uint64_t fileSize(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Clears every deletion flag of a table file in place.
void undelete(const std::string& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char h[12];
    f.read(reinterpret_cast<char*>(h), 12);
    uint32_t count = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
    uint32_t headLen = h[8] | h[9] << 8, recLen = h[10] | h[11] << 8;
    std::vector<char> rec(recLen);
    for (uint32_t r = 0; r < count; ++r) {
        uint64_t pos = headLen + uint64_t(r) * recLen;
        f.seekg(pos);
        f.read(rec.data(), 1);
        if (rec[0] == '*') {
            f.seekp(pos);
            f.put(' ');
        }
    }
}

struct Timing {
    double open = 0, index = 0, total = 0, cpu = 0;
};

// The start-up maintenance of one working directory: each table opened exclusively in
// area 1, packed and its index files built in one pass, as the program's start does.
Timing maintain(const std::vector<TableSpec>& tables) {
    Timing t;
    auto t0 = Clock::now();
    const double cpu0 = cpuSeconds();
    {
        DirectorySyncBatch batch;  // the directory is synced once, after all tables, as at start
        ReplacementBatch files;    // the new files put in place together, as at start
        for (const auto& spec : tables) {
            auto s = Clock::now();
            workspace().select(1);
            workspace().use(false, spec.name);
            t.open += secondsSince(s);
            s = Clock::now();
            workspace().current().packAndIndex(spec.indexes);
            t.index += secondsSince(s);
        }
        files.finish();
    }
    workspace().closeAll();
    t.total = secondsSince(t0);
    t.cpu = cpuSeconds() - cpu0;
    return t;
}

// The files of a folder (not the engine's own dot files: its cue, its journals) with their
// inode numbers and sizes: a file kept keeps its inode, one written anew has another.
struct FileSeen {
    ino_t ino;
    uint64_t size;
};
std::map<std::string, FileSeen> filesIn(const std::string& folder) {
    std::map<std::string, FileSeen> r;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename();
        struct stat st {};
        if (name[0] != '.' && ::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            r[name] = {st.st_ino, static_cast<uint64_t>(st.st_size)};
    }
    return r;
}

// The places (offset, length) in a record of the fields a key expression names, in order:
// "str(auftrnr,6,0) + kennz + zeile" -> AUFTRNR, KENNZ, ZEILE.
std::vector<std::pair<int, int>> keyFields(const std::vector<DbfField>& fields, const std::string& key) {
    std::vector<std::pair<int, int>> parts;
    for (size_t i = 0; i < key.size();) {
        if (!std::isalpha(static_cast<unsigned char>(key[i])) && key[i] != '_') {
            ++i;
            continue;
        }
        std::string word;
        for (; i < key.size() && (std::isalnum(static_cast<unsigned char>(key[i])) || key[i] == '_'); ++i)
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(key[i])));
        int off = 1;
        for (const DbfField& f : fields) {
            if (f.name == word) parts.emplace_back(off, f.len);
            off += f.len;
        }
    }
    return parts;
}

// Copies the key's fields out of a record to `to`; answers the end of what it wrote.
char* copyKey(const char* record, const std::vector<std::pair<int, int>>& parts, char* to) {
    for (auto [off, len] : parts) {
        std::memcpy(to, record + off, len);
        to += len;
    }
    return to;
}

// The floor of a start-up maintenance: the same files read, each index's key fields copied
// out of the records, the files it wrote copied anew, synced and put in place.
class MaintenanceFloor {
public:
    // `from`: the set's files as the run had them; `out`: the run's folder after it, whose files
    // named in `written` are copied again (into `scratch`, made afresh).
    MaintenanceFloor(const std::vector<TableSpec>& tables, std::string from, std::string out,
                     std::vector<std::string> written, std::string scratch)
        : tables_(tables), from_(std::move(from)), out_(std::move(out)), scratch_(std::move(scratch)),
          written_(std::move(written)) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::remove_all(scratch_, ec);
        fs::create_directories(scratch_, ec);
    }

    // Seconds. The reads and the copies run at once (as the run reads, builds and writes at
    // once), the syncs after both.
    double run() {
        const auto t0 = Clock::now();
        std::vector<int> fds;
        std::thread copies([&] { fds = copyAll(); });
        for (const TableSpec& spec : tables_) {
            readTable(spec);
            for (const auto& [file, key] : spec.indexes) readWhole(from_ + "/" + file + ".ntx");
        }
        copies.join();
        syncAll(fds);
        return secondsSince(t0);
    }

private:
    static constexpr size_t kChunk = 4 << 20;

    // The records in chunks, each live record's keys copied out for every index of the table.
    void readTable(const TableSpec& spec) {
        const int fd = ::open((from_ + "/" + spec.name + ".dbf").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        unsigned char h[12] = {};
        if (::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h)) {
            const uint32_t count = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
            const uint32_t headLen = h[8] | h[9] << 8, recLen = h[10] | h[11] << 8;
            std::vector<std::vector<std::pair<int, int>>> parts;
            std::vector<std::unique_ptr<char[]>> keys;  // not cleared first: every byte used is written
            std::vector<char*> at;
            for (const auto& [file, key] : spec.indexes) {
                parts.push_back(keyFields(spec.fields, key));
                size_t len = 0;
                for (auto [off, l] : parts.back()) len += l;
                keys.emplace_back(new char[size_t(count) * len + 1]);
                at.push_back(keys.back().get());
            }
            const uint32_t perChunk = std::max<uint32_t>(1, static_cast<uint32_t>(kChunk / std::max(1u, recLen)));
            std::vector<char> buf(size_t(perChunk) * recLen);
            for (uint32_t r = 0; r < count; r += perChunk) {
                const uint32_t n = std::min(perChunk, count - r);
                const ssize_t got = ::pread(fd, buf.data(), size_t(n) * recLen, headLen + off_t(r) * recLen);
                for (uint32_t i = 0; got > 0 && i < n; ++i) {
                    const char* rec = buf.data() + size_t(i) * recLen;
                    if (rec[0] == '*') continue;
                    for (size_t k = 0; k < parts.size(); ++k) at[k] = copyKey(rec, parts[k], at[k]);
                }
            }
            for (size_t k = 0; k < keys.size(); ++k)
                if (at[k] != keys[k].get()) sink_ = static_cast<char>(sink_ + at[k][-1]);
        }
        ::close(fd);
    }

    void readWhole(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        std::vector<char> buf(kChunk);
        for (off_t off = 0;;) {
            const ssize_t n = ::pread(fd, buf.data(), buf.size(), off);
            if (n <= 0) break;
            off += n;
        }
        ::close(fd);
    }

    // Each file copied under a temporary name in the kernel (copy_file_range, as the run copies
    // what it keeps of a table; the bytes it wrote from memory are in the page cache now as
    // they were in its memory), each on a thread of its own, its writing to the disk begun at
    // once (as the run begins it).
    std::vector<int> copyAll() {
        std::vector<int> fds(written_.size(), -1);
        std::vector<std::thread> copies;
        for (size_t i = 0; i < written_.size(); ++i)
            copies.emplace_back([this, i, &fds] {
                const int in = ::open((out_ + "/" + written_[i]).c_str(), O_RDONLY | O_CLOEXEC);
                const int fd =
                    ::open((scratch_ + "/." + written_[i]).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                while (in >= 0 && fd >= 0 && ::copy_file_range(in, nullptr, fd, nullptr, kChunk, 0) > 0) {
                }
                if (fd >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
                if (in >= 0) ::close(in);
                fds[i] = fd;
            });
        for (std::thread& t : copies) t.join();
        return fds;
    }

    // The copies synced together (each on a thread of its own), then renamed into place and
    // the directory synced once.
    void syncAll(const std::vector<int>& fds) {
        if (fds.empty()) return;
        std::vector<std::thread> syncs;
        for (int fd : fds) syncs.emplace_back([fd] { ::fdatasync(fd); });
        for (std::thread& t : syncs) t.join();
        for (size_t i = 0; i < fds.size(); ++i) {
            ::close(fds[i]);
            [[maybe_unused]] int r =
                ::rename((scratch_ + "/." + written_[i]).c_str(), (scratch_ + "/" + written_[i]).c_str());
        }
        const int dir = ::open(scratch_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

    const std::vector<TableSpec>& tables_;
    std::string from_, out_, scratch_;
    std::vector<std::string> written_;
    volatile char sink_ = 0;  // what the key copies wrote, kept so that none is left out
};

// One set of files (in `dir`/orig) and what its rounds measured: the maintenance on a fresh
// copy, its floor, and for a set whose run writes index files, cp and cp + sync.
struct DataSet {
    DataSet(std::string d, const char* t, bool withCopies) : dir(std::move(d)), title(t), copies(withCopies) {}
    std::string dir;
    const char* title;
    bool copies;
    std::vector<std::string> files;
    Series cp, cpSync, maint, floor, cpu, open, index;
    LoadSeen load;
    int indexFiles = 0, kept = 0;  // index files in place before the last run, and kept by it
    int written = 0;               // files the last run wrote (new or replaced)
    uint64_t writtenBytes = 0;
};

// Copies the set's files into `to` (made afresh) and answers the seconds, with the sync of
// the copies when `withSync`.
double copySet(const DataSet& set, const std::string& to, bool withSync) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to, ec);
    std::vector<std::string> cp{"cp"}, sync{"sync"};
    for (const auto& f : set.files) {
        cp.push_back(set.dir + "/orig/" + f);
        sync.push_back(to + "/" + f);
    }
    cp.push_back(to + "/");
    runProgram({"sync"});
    auto t0 = Clock::now();
    runProgram(cp);
    if (withSync) runProgram(sync);
    return secondsSince(t0);
}

// One round on a set: cp and cp + sync where they apply, the maintenance on a fresh synced
// copy, then its floor.
bool measureRound(DataSet& set, const std::vector<TableSpec>& tables) {
    set.load.note();
    if (set.copies) {
        set.cp.add(copySet(set, set.dir + "/copy", false));
        set.cpSync.add(copySet(set, set.dir + "/copy", true));
    }
    const std::string run = set.dir + "/run";
    copySet(set, run, true);
    runProgram({"sync"});
    const auto before = filesIn(run);
    const std::string home = std::filesystem::current_path();
    if (::chdir(run.c_str()) != 0) return false;
    const Timing t = maintain(tables);
    if (::chdir(home.c_str()) != 0) return false;
    const auto after = filesIn(run);
    set.indexFiles = set.kept = set.written = 0;
    set.writtenBytes = 0;
    std::vector<std::string> written;
    for (const auto& [name, seen] : after) {
        auto was = before.find(name);
        const bool index = std::filesystem::path(name).extension() == ".ntx";
        if (was == before.end() || was->second.ino != seen.ino) {
            written.push_back(name);
            ++set.written;
            set.writtenBytes += seen.size;
        } else {
            set.kept += index;
        }
        set.indexFiles += index && was != before.end();
    }
    set.maint.add(t.total);
    set.cpu.add(t.cpu);
    set.open.add(t.open);
    set.index.add(t.index);
    MaintenanceFloor floor(tables, set.dir + "/orig", run, written, set.dir + "/floor");
    runProgram({"sync"});
    set.floor.add(floor.run());
    set.load.note();
    return true;
}

void report(const DataSet& r) {
    std::printf("%s (%zu runs, %s)\n", r.title, r.maint.size(), r.load.text().c_str());
    std::printf("  start-up maintenance:               %s\n", r.maint.text("%.3f s").c_str());
    std::printf("    open %s; pack and index builds %s; CPU time %s\n", r.open.text("%.3f").c_str(),
                r.index.text("%.3f").c_str(), r.cpu.text("%.3f").c_str());
    std::printf("    index files in place before a run: %d, kept by it: %d; files it wrote: %d, %.1f MB\n",
                r.indexFiles, r.kept, r.written, r.writtenBytes / 1e6);
    std::printf("  floor: %s\n", r.written ? "the same files read, the keys copied out, what it wrote copied, synced, renamed"
                                            : "the same files read, the keys copied out (it writes nothing)");
    std::printf("                                      %s\n", r.floor.text("%.3f s").c_str());
    std::printf("  ratio to the floor:  %s\n", ratios(r.maint, r.floor).c_str());
    if (!r.copies) return;
    std::printf("  cp of the set's files (page cache): %s\n", r.cp.text("%.3f s").c_str());
    std::printf("  cp and sync of the copies:          %s\n", r.cpSync.text("%.3f s").c_str());
    std::printf("  ratio to cp:         %s\n", ratios(r.maint, r.cp).c_str());
    std::printf("  ratio to cp + sync:  %s (aim <= 1.5 on a quiet machine, <= 2 under load)\n",
                ratios(r.maint, r.cpSync).c_str());
}

// Builds every index file of the tables in the current folder, as createIndex does.
void buildIndexes(const std::vector<TableSpec>& tables) {
    for (const auto& spec : tables) {
        workspace().select(1);
        workspace().use(false, spec.name);
        for (const auto& [file, key] : spec.indexes) workspace().current().createIndex(file, key);
        workspace().closeAll();
    }
}

// The floor of a seek and of reading in key order: the least work possible, with the records
// and their keys in memory. The keys are taken from the record bytes and held sorted with
// their record numbers; a seek is a binary search there and a copy of the record found,
// reading in key order a copy of each record in turn.
class KeyFloor {
public:
    KeyFloor(const std::string& path, const std::vector<std::pair<int, int>>& keyParts) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return;
        unsigned char h[12];
        if (::pread(fd, h, 12, 0) == 12) {
            const uint32_t count = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
            const uint32_t headLen = h[8] | h[9] << 8;
            recLen_ = h[10] | h[11] << 8;
            records_.resize(size_t(count) * recLen_);
            if (::pread(fd, records_.data(), records_.size(), headLen) != static_cast<ssize_t>(records_.size()))
                records_.clear();
        }
        ::close(fd);
        const uint32_t count = recLen_ ? static_cast<uint32_t>(records_.size() / recLen_) : 0;
        for (uint32_t r = 0; r < count; ++r) {
            const char* rec = records_.data() + size_t(r) * recLen_;
            if (rec[0] == '*') continue;
            std::string k;
            for (auto [off, len] : keyParts) k.append(rec + off, len);
            keys_.emplace_back(std::move(k), r);
        }
        std::stable_sort(keys_.begin(), keys_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        rec_.resize(recLen_);
    }
    size_t records() const { return keys_.size(); }

    // Seconds for the seeks; `found` receives how many were found.
    double seek(const std::vector<std::string>& seeks, size_t& found) {
        auto t0 = Clock::now();
        found = 0;
        for (const auto& k : seeks) {
            auto it = std::lower_bound(keys_.begin(), keys_.end(), k,
                                       [](const auto& e, const std::string& key) { return e.first < key; });
            if (it != keys_.end() && it->first == k) {
                std::memcpy(rec_.data(), records_.data() + size_t(it->second) * recLen_, recLen_);
                found += rec_[0] != '*';
            }
        }
        return secondsSince(t0);
    }
    // Seconds for reading every record in key order.
    double inKeyOrder() {
        auto t0 = Clock::now();
        size_t live = 0;
        for (const auto& e : keys_) {
            std::memcpy(rec_.data(), records_.data() + size_t(e.second) * recLen_, recLen_);
            live += rec_[0] != '*';
        }
        const double s = secondsSince(t0);
        return live == keys_.size() ? s : -s;
    }

private:
    std::vector<char> records_;
    uint32_t recLen_ = 0;
    std::vector<std::pair<std::string, uint32_t>> keys_;
    std::vector<char> rec_;
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string dir = argc > 1 ? argv[1] : "bench_rdd_data";
    double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    bool again = argc > 3 && std::string(argv[3]) == "again";
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const std::string only = argc > 5 ? argv[5] : "";  // one set alone, no reads after it (for a profile)
    std::error_code ec;
    if (!again) {
        fs::remove_all(dir, ec);
        fs::create_directories(dir + "/deleted/orig", ec);
        fs::create_directories(dir + "/clean/orig", ec);
        fs::create_directories(dir + "/indexed/orig", ec);
    }
    if (::chdir(dir.c_str()) != 0) return 1;
    installTableEngine();
    macro::registerStandardFunctions();
    settings().exclusive = true;
    std::printf("load average at start: %s\n", loadAverage().c_str());

    std::mt19937 rng(42);
    auto tables = specs(scale);
    auto t0 = Clock::now();
    uint64_t bytes = 0;
    for (const auto& spec : tables) {
        if (!again) {
            if (::chdir("deleted/orig") != 0) return 1;
            generate(spec, rng);
            if (::chdir("../..") != 0) return 1;
            for (const char* ext : {".dbf", ".dbt"})
                if (fs::exists("deleted/orig/" + spec.name + ext)) {
                    fs::copy_file("deleted/orig/" + spec.name + ext, "clean/orig/" + spec.name + ext,
                                  fs::copy_options::overwrite_existing);
                }
            undelete("clean/orig/" + spec.name + ".dbf");
            for (const char* ext : {".dbf", ".dbt"})
                if (fs::exists("clean/orig/" + spec.name + ext))
                    fs::copy_file("clean/orig/" + spec.name + ext, "indexed/orig/" + spec.name + ext,
                                  fs::copy_options::overwrite_existing);
        }
        bytes += fileSize("deleted/orig/" + spec.name + ".dbf") + fileSize("deleted/orig/" + spec.name + ".dbt");
    }
    if (!again) {
        if (::chdir("indexed/orig") != 0) return 1;
        buildIndexes(tables);
        if (::chdir("../..") != 0) return 1;
    }
    std::printf("generated 3 x %.1f MB (and the index files of one set) in %.2f s\n", bytes / 1e6, secondsSince(t0));

    // The three sets interleaved round by round (each round starting with another set), so
    // a change of the machine's load meets all of them.
    std::vector<DataSet> sets = {
        {"clean", "data set without deleted records, no index files in place", true},
        {"indexed", "normal restart: nothing deleted, every index file in place", false},
        {"deleted", "data set with about 1 % deleted records, no index files in place", true},
    };
    if (!only.empty()) std::erase_if(sets, [&only](const DataSet& d) { return d.dir != only; });
    for (DataSet& set : sets) {
        for (const auto& e : fs::directory_iterator(set.dir + "/orig", ec)) set.files.push_back(e.path().filename());
        std::sort(set.files.begin(), set.files.end());
    }
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sets.size(); ++i)
            if (!measureRound(sets[(round + i) % sets.size()], tables)) return 1;
    for (const DataSet& set : sets) report(set);
    if (!only.empty()) return 0;

    // Seeks and reading in key order on the largest index of the maintained set, each beside
    // its floor on the same file and keys, engine and floor in turn round by round.
    if (::chdir("deleted/run") != 0) return 1;
    workspace().select(1);
    workspace().use(false, "auftr");
    WorkArea& a = workspace().current();
    a.orderListAdd("xaufauf");
    std::vector<std::string> keys;
    for (int i = 0; i < 100000; ++i) {
        a.goTo(1 + rng() % a.lastRec());
        keys.push_back(macro::eval("str(auftrnr,6,0) + kennz + zeile").str());
    }
    // The key's fields in the record: AUFTRNR, KENNZ, ZEILE.
    const auto parts = keyFields(tables[2].fields, "str(auftrnr,6,0) + kennz + zeile");
    KeyFloor floor("auftr.dbf", parts);
    Series seekUs, seekFloor, orderUs, orderFloor;  // microseconds per seek or record
    LoadSeen readLoad;
    size_t found = 0, floorFound = 0;
    uint32_t skips = 0;
    for (int i = 0; i < std::max(5, rounds); ++i) {
        readLoad.note();
        t0 = Clock::now();
        found = 0;
        for (const auto& k : keys) found += a.seek(Value(k), false);
        seekUs.add(secondsSince(t0) / keys.size() * 1e6);
        seekFloor.add(floor.seek(keys, floorFound) / keys.size() * 1e6);
        t0 = Clock::now();
        skips = 0;
        for (a.goTop(); !a.eof(); a.skip(1)) ++skips;
        orderUs.add(secondsSince(t0) / std::max(1u, skips) * 1e6);
        orderFloor.add(floor.inKeyOrder() / std::max<size_t>(1, floor.records()) * 1e6);
    }
    readLoad.note();
    workspace().closeAll();
    std::printf("seeks, us per seek (%zu of %zu found; %s): %s (best %.0f per second)\n", found, keys.size(),
                readLoad.text().c_str(), seekUs.text("%.3f").c_str(), 1e6 / seekUs.best());
    std::printf("  floor (keys and records in memory, binary search and a copy of the record found; %zu found): "
                "%s (best %.0f per second)\n  ratio: %s\n",
                floorFound, seekFloor.text("%.3f").c_str(), 1e6 / seekFloor.best(), ratios(seekUs, seekFloor).c_str());
    std::printf("reading in key order, us per record (%u records): %s\n", skips, orderUs.text("%.3f").c_str());
    std::printf("  floor (a copy of each record in memory in key order; %zu records): %s\n  ratio: %s\n",
                floor.records(), orderFloor.text("%.3f").c_str(), ratios(orderUs, orderFloor).c_str());
    // Key extraction and adding as the maintenance does it (the key formula from the record
    // bytes into an index builder), beside a floor that copies the key's fields out of the
    // record bytes into a plain array.
    {
        auto t = DbfFile::open("auftr.dbf", {false, true});
        std::vector<char> all;
        const uint32_t n = t->recordCount(), len = t->structure().recordLen();
        all.resize(size_t(n) * len);
        t->scan(1, n, [&](uint32_t r, const char* rec) { std::memcpy(all.data() + size_t(r - 1) * len, rec, len); });
        OrderIndex::KeySpec spec;
        spec.type = 'C';
        spec.size = 9;
        spec.formula = KeyFormula::compile("str(auftrnr,6,0) + kennz + zeile", t->structure());
        Series engine, byHand;
        size_t same = 0;
        for (int round = 0; round < std::max(5, rounds); ++round) {
            auto t1 = Clock::now();
            NtxBuilder b(spec.size);
            b.reserve(n);
            std::string scratch, key(spec.size, ' ');
            for (uint32_t r = 0; r < n; ++r) {
                spec.writeKey(all.data() + size_t(r) * len, {}, scratch, key.data());
                b.addExact(key.data(), r + 1);
            }
            engine.add(secondsSince(t1) / std::max(1u, n) * 1e9);
            t1 = Clock::now();
            std::vector<char> keys(size_t(n) * spec.size);
            for (uint32_t r = 0; r < n; ++r) copyKey(all.data() + size_t(r) * len, parts, keys.data() + size_t(r) * spec.size);
            byHand.add(secondsSince(t1) / std::max(1u, n) * 1e9);
            same = b.size() == n && !keys.empty() ? n : 0;
        }
        std::printf("key extraction and adding (invoice line key), ns per key (%zu keys): %s\n  floor (the key's "
                    "fields copied from the record bytes): %s\n  ratio: %s\n",
                    same, engine.text("%.1f").c_str(), byHand.text("%.1f").c_str(), ratios(engine, byHand).c_str());
    }
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}
