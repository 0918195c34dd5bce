// Two workstations on one directory, in network mode (the tables shared), each a process of
// its own as two desks are; what a clerk at one of them waits for while the other works:
//
//   saves   both desks saving invoices back to back (bench_tables.h: ten lines rewritten, two
//           appended, the order's total, under a journal; the desks save different orders),
//           beside one desk saving alone. A save's wait is its time beyond the median save of
//           a desk alone; its worst is printed beside the other desk's save time, which a fair
//           turn never makes it wait much longer than, and so is the most saves the other desk
//           finished while one save of a desk waited; and its wait beyond the time the other
//           desk's saves that ended within it ran inside it (a fair and prompt turn: a few ms),
//           and its time after the other desk's save it waited for ended, beside a save alone
//           (what is more is the time the waiting save took to be granted the lock).
//   browses both desks browsing 1,000 rows in index order at once, beside one desk alone, and
//           beside the floor: both at once, each on a copy of its own (the same work with
//           nothing shared, so what the machine costs two processes running at once).
//   locks   the floor of what two browsing desks cost each other: the lock calls a row of a browse
//           makes (the table's open lock taken again, the index's read lock taken and let go),
//           1,000 times, by one desk alone and by both at once on the same files and on copies.
//   beside  one desk saving while the other browses: the save's wait beside a save alone (a
//           reader holds the index lock a row at a time, so a save waits for no more than a
//           row), and the browse beside a browse alone.
//   local   a 1,000-row browse in network mode beside the same in local mode (the tables
//           exclusive), in one process started as a workstation, taken in turn.
//
// Every round takes each in turn. Prints best, median and worst, and "figure <name> <median>"
// lines as bench_network does. Only the engine's calls that every version has are used, so the
// program builds at older commits as well. The tables (bench_tables.h) are made in the
// directory when it holds none (default: a new one under /tmp, removed at the end).
//
//   bench_desks [directory] [rounds] [saves]
//   defaults: a new directory, 5 rounds, 20 saves of each desk a round
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_tables.h"
#include "bench_util.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/workspace.h"

extern char** environ;

using namespace zev;
using namespace zev::bench;

namespace {

constexpr int kBrowseRows = 1000;
constexpr int kBrowsesPerRound = 5;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void sleepUntilNs(long long ns) {
    std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(ns)));
}

volatile double sink;  // what a browse read, kept so that no read is left out

// The lock calls of a browse's rows on the files of the directory, through descriptors of
// their own: what the system charges for the bookkeeping of locks that both desks take.
class RowLocks {
public:
    RowLocks() : table_(::open("lines.dbf", O_RDWR | O_CLOEXEC)), index_(::open("linesn.ntx", O_RDWR | O_CLOEXEC)) {
        if (table_ < 0 || index_ < 0) throw std::runtime_error("the tables do not open");
        set(table_, F_RDLCK, rdd::lockoff::kOpen);
    }
    ~RowLocks() {
        ::close(table_);
        ::close(index_);
    }
    void rows(int n) {
        for (int i = 0; i < n; ++i) {
            set(table_, F_RDLCK, rdd::lockoff::kOpen);
            set(index_, F_RDLCK, rdd::lockoff::kBase);
            set(index_, F_UNLCK, rdd::lockoff::kBase);
        }
    }

private:
    static void set(int fd, short type, int64_t off) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = off;
        fl.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) throw std::runtime_error("a lock refused");
    }
    int table_, index_;
};

uint32_t browseStart(std::mt19937& rng) { return 1 + rng() % (kLines / 10 - kBrowseRows / 10); }

// One job of a desk: its start and end on the machine's steady clock (the same for every
// process), in nanoseconds.
struct Span {
    long long from, to;
    double ms() const { return (to - from) / 1e6; }
};

// The desk: a workstation's start on the directory, its tables opened shared, then commands
// on standard input, one line each, answered on standard output:
//   save <count> <start>    <count> saves back to back from the moment <start> (ns)
//   browse <count> <start>  <count> browses of 1,000 rows back to back
//   locks <count> <start>   <count> times the lock calls of 1,000 rows of a browse
// answered "<from> <to> ..." for every job, or "error <text>".
int desk(const std::string& dir, int number) {
    if (enterBenchDirectory(dir, "bench_desks").empty()) return 1;
    rdd::rollBackLeftJournals(".");
    openOrderTables(true);
    RowLocks rowLocks;
    std::mt19937 rng(100 + number);
    std::string line;
    char buf[256];
    while (std::fgets(buf, sizeof buf, stdin)) {
        std::istringstream in(buf);
        std::string what;
        int count = 0;
        long long start = 0;
        in >> what >> count >> start;
        if (what == "quit") break;
        std::ostringstream out;
        try {
            sleepUntilNs(start);
            for (int i = 0; i < count; ++i) {
                const long long from = nowNs();
                if (what == "save") {
                    // The desks save different orders, so that no record lock keeps one out:
                    // what they share are the tables' append locks and the index pages.
                    const uint32_t order = 2 * (rng() % (kLines / 20 - 1)) + 1 + static_cast<uint32_t>(number);
                    saveInvoice(order, rng);
                } else if (what == "locks") {
                    rowLocks.rows(kBrowseRows);
                } else {
                    sink = browseLines(browseStart(rng), kBrowseRows);
                }
                out << from << ' ' << nowNs() << ' ';
            }
        } catch (const std::exception& e) {
            out.str("");
            out << "error " << e.what();
        }
        std::printf("%s\n", out.str().c_str());
        std::fflush(stdout);
    }
    rdd::workspace().closeAll();
    return 0;
}

// A desk process seen from the program that runs the measurement.
class Desk {
public:
    Desk(const std::string& self, const std::string& dir, int number) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        const std::string n = std::to_string(number);
        const char* argv[] = {self.c_str(), "desk", dir.c_str(), n.c_str(), nullptr};
        if (posix_spawn(&pid_, self.c_str(), &fa, nullptr, const_cast<char**>(argv), environ) != 0)
            throw std::runtime_error("the desk does not start");
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~Desk() {
        std::fprintf(to_, "quit\n");
        std::fclose(to_);
        std::fclose(from_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    void order(const char* what, int count, long long start) {
        std::fprintf(to_, "%s %d %lld\n", what, count, start);
        std::fflush(to_);
    }
    std::vector<Span> answer() {
        std::string text;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, from_)) {
            text += buf;
            if (!text.empty() && text.back() == '\n') break;
        }
        if (text.rfind("error", 0) == 0 || text.empty())
            throw std::runtime_error("desk: " + (text.empty() ? std::string("ended") : text));
        std::istringstream in(text);
        std::vector<Span> spans;
        Span s{};
        while (in >> s.from >> s.to) spans.push_back(s);
        return spans;
    }

private:
    pid_t pid_ = 0;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// The moment both desks start: soon enough to matter little, late enough for both to be told.
long long startSoon() { return nowNs() + 50'000'000; }

void addAll(Series& s, const std::vector<Span>& spans) {
    for (const Span& x : spans) s.add(x.ms());
}

// Each desk in turn alone, so that either pays for its own first reads; added to `s`.
void eachAlone(Desk& a, Desk& b, const char* what, int count, Series& s) {
    for (Desk* d : {&a, &b}) {
        d->order(what, count, startSoon());
        addAll(s, d->answer());
    }
}

// Both desks from one moment: `a` does `whatA`, `b` does `whatB`; their jobs.
std::pair<std::vector<Span>, std::vector<Span>> atOnce(Desk& a, const char* whatA, int countA, Desk& b,
                                                       const char* whatB, int countB) {
    const long long at = startSoon();
    a.order(whatA, countA, at);
    b.order(whatB, countB, at);
    std::vector<Span> first = a.answer();
    return {std::move(first), b.answer()};
}

void addBoth(Series& s, const std::pair<std::vector<Span>, std::vector<Span>>& both) {
    addAll(s, both.first);
    addAll(s, both.second);
}

// For each job of `mine`, how many jobs of `other` ended inside it; answers the most.
int mostInside(const std::vector<Span>& mine, const std::vector<Span>& other) {
    int most = 0;
    for (const Span& m : mine) {
        int n = 0;
        for (const Span& o : other) n += o.to > m.from && o.to < m.to;
        most = std::max(most, n);
    }
    return most;
}

// For each job of `mine`, its wait (its time beyond `alone`) less the time the jobs of `other`
// that ended within it ran inside it: what it waited beyond the other desk's work. Added to `s`.
void addWaitBeyond(Series& s, const std::vector<Span>& mine, const std::vector<Span>& other, double alone) {
    for (const Span& m : mine) {
        double inside = 0;
        for (const Span& o : other)
            if (o.to > m.from && o.to < m.to) inside += (o.to - std::max(o.from, m.from)) / 1e6;
        s.add(std::max(0.0, m.ms() - alone - inside));
    }
}

// For each job of `mine` within which a job of `other` ended: its time after the last of those
// ended (its own work once the other desk let the lock go, and the time it took to be granted
// it). Added to `s`.
void addAfterOther(Series& s, const std::vector<Span>& mine, const std::vector<Span>& other) {
    for (const Span& m : mine) {
        long long last = 0;
        for (const Span& o : other)
            if (o.to > m.from && o.to < m.to) last = std::max(last, o.to);
        if (last) s.add((m.to - last) / 1e6);
    }
}

void print(const char* what, const Series& s) { std::printf("  %-58s %s\n", what, s.text("%.2f").c_str()); }

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc == 4 && std::string(argv[1]) == "desk") return desk(argv[2], std::atoi(argv[3]));
    ::signal(SIGPIPE, SIG_IGN);  // a desk that ended is told by its answer, not by our end
    const bool own = argc <= 1 || !*argv[1];
    const std::string dir = enterBenchDirectory(own ? std::string() : argv[1], "bench_desks");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int saves = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    if (dir.empty()) return 1;
    if (!fs::exists("lines.dbf")) makeOrderTables();
    rdd::rollBackLeftJournals(".");  // a workstation's start, as the desks make it
    const std::string self = fs::canonical("/proc/self/exe");
    const std::string where = fs::absolute(dir);
    // The floor's copy of the tables, for the second desk of a pair that shares nothing.
    const std::string apart = where + "/apart";
    fs::create_directories(apart);
    for (const auto& e : fs::directory_iterator(where))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            fs::copy_file(e.path(), apart + "/" + e.path().filename().string(), fs::copy_options::overwrite_existing);

    Series saveAlone, saveBoth, waitBoth, waitBeyond, afterOther, browseAlone, browseBoth, browseApart, browseLocal,
        browseNet, saveBeside, browseBeside, locksAlone, locksBoth, locksApart;
    std::vector<std::pair<std::vector<Span>, std::vector<Span>>> bothRuns;
    int mostOverOne = 0;
    LoadSeen load;
    std::mt19937 rng(5);
    try {
        for (int r = 0; r < rounds; ++r) {
            load.note();
            {
                Desk a(self, where, 0), b(self, where, 1);
                eachAlone(a, b, "save", saves / 2, saveAlone);
                const auto [sa, sb] = atOnce(a, "save", saves, b, "save", saves);
                addAll(saveBoth, sa);
                addAll(saveBoth, sb);
                mostOverOne = std::max({mostOverOne, mostInside(sa, sb), mostInside(sb, sa)});
                bothRuns.emplace_back(sa, sb);
                eachAlone(a, b, "browse", kBrowsesPerRound, browseAlone);
                addBoth(browseBoth, atOnce(a, "browse", kBrowsesPerRound, b, "browse", kBrowsesPerRound));
                eachAlone(a, b, "locks", kBrowsesPerRound, locksAlone);
                addBoth(locksBoth, atOnce(a, "locks", kBrowsesPerRound, b, "locks", kBrowsesPerRound));
                const auto [saving, browsing] = atOnce(a, "save", saves, b, "browse", kBrowsesPerRound);
                addAll(saveBeside, saving);
                addAll(browseBeside, browsing);
            }
            {
                // The floor: the second desk on its own copy of the tables.
                Desk a(self, where, 0), c(self, apart, 1);
                addBoth(browseApart, atOnce(a, "browse", kBrowsesPerRound, c, "browse", kBrowsesPerRound));
                addBoth(locksApart, atOnce(a, "locks", kBrowsesPerRound, c, "locks", kBrowsesPerRound));
            }
            // Without the desks, the tables taken exclusively and shared in turn by this process.
            for (int i = 0; i < kBrowsesPerRound; ++i)
                for (bool shared : {false, true}) {
                    openOrderTables(shared);
                    const uint32_t from = browseStart(rng);
                    const auto t0 = Clock::now();
                    sink = browseLines(from, kBrowseRows);
                    (shared ? browseNet : browseLocal).add(ms(t0, Clock::now()));
                    rdd::workspace().closeAll();
                }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    load.note();
    const double alone = saveAlone.median();
    for (double x : saveBoth.v) waitBoth.add(std::max(0.0, x - alone));
    for (const auto& [sa, sb] : bothRuns) {
        addWaitBeyond(waitBeyond, sa, sb, alone);
        addWaitBeyond(waitBeyond, sb, sa, alone);
        addAfterOther(afterOther, sa, sb);
        addAfterOther(afterOther, sb, sa);
    }
    std::printf("two workstations, each its own process, the tables shared; %d rounds, %s\n", rounds,
                load.text().c_str());
    std::printf("saves (10 lines rewritten, 2 appended, the order's total; under a journal), ms:\n");
    print("a desk saving alone", saveAlone);
    print("both desks saving back to back", saveBoth);
    print("a save's wait (its time beyond a save alone's median)", waitBoth);
    print("a save's wait beyond the other desk's saves that ran inside it", waitBeyond);
    print("a save's time after the other desk's save it waited for ended", afterOther);
    std::printf("  (beside a save alone: the time a waiting save takes to be granted the lock)\n");
    std::printf("  worst wait %.2f ms beside the other desk's save (median) %.2f ms; most saves of the other\n"
                "  desk ended within one save: %d\n",
                waitBoth.worst(), saveBoth.median(), mostOverOne);
    std::printf("browses of %d rows in index order, ms:\n", kBrowseRows);
    print("a desk browsing alone", browseAlone);
    print("both desks browsing at once", browseBoth);
    std::printf("  both to alone: %s\n", ratios(browseBoth, browseAlone).c_str());
    print("both at once, each on its own copy (the floor)", browseApart);
    std::printf("  both to the floor: %s\n", ratios(browseBoth, browseApart).c_str());
    std::printf("the lock calls of %d rows of a browse (3 a row), ms:\n", kBrowseRows);
    print("a desk alone", locksAlone);
    print("both desks at once, the same files", locksBoth);
    print("both desks at once, each on its own copy", locksApart);
    std::printf("  same files to alone: %s; to copies: %s\n", ratios(locksBoth, locksAlone).c_str(),
                ratios(locksBoth, locksApart).c_str());
    std::printf("one desk saving while the other browses, ms:\n");
    print("a save beside a browse", saveBeside);
    std::printf("  its worst wait (beyond a save alone's median) %.2f ms\n", std::max(0.0, saveBeside.worst() - alone));
    print("a browse beside saves", browseBeside);
    std::printf("  to a browse alone: %s\n", ratios(browseBeside, browseAlone).c_str());
    print("one process, local mode (tables exclusive)", browseLocal);
    print("one process, network mode (tables shared)", browseNet);
    std::printf("  network to local: %s\n", ratios(browseNet, browseLocal).c_str());
    std::printf("figure save_alone_ms %.3f\nfigure save_both_ms %.3f\nfigure save_worst_wait_ms %.3f\n", alone,
                saveBoth.median(), waitBoth.worst());
    std::printf("figure save_worst_wait_beyond_other_ms %.3f\nfigure save_most_other_saves_within_one %d\n",
                waitBeyond.worst(), mostOverOne);
    std::printf("figure save_after_other_ms %.3f\n", afterOther.median());
    std::printf("figure browse_alone_ms %.3f\nfigure browse_both_ms %.3f\nfigure browse_apart_ms %.3f\n",
                browseAlone.median(), browseBoth.median(), browseApart.median());
    std::printf("figure row_locks_alone_ms %.3f\nfigure row_locks_both_ms %.3f\nfigure row_locks_apart_ms %.3f\n",
                locksAlone.median(), locksBoth.median(), locksApart.median());
    std::printf("figure save_beside_browse_worst_ms %.3f\nfigure browse_beside_saves_ms %.3f\n", saveBeside.worst(),
                browseBeside.median());
    std::printf("figure browse_local_ms %.3f\nfigure browse_net_ms %.3f\n", browseLocal.median(), browseNet.median());
    if (own) fs::remove_all(dir);
    return 0;
}
