// Two workstations on one directory, in network mode (the tables shared), each a process of
// its own as two desks are; what a clerk at one of them waits for while the other works:
//
//   saves   both desks saving invoices back to back (bench_tables.h: ten lines rewritten, two
//           appended, the order's total, under a journal; the desks save different orders),
//           beside one desk saving alone. A save's wait is taken where it happens: each wait
//           for a lock runs from the attempt the system refused to the moment the lock was
//           granted (bench_calls.h, LockWaits), so a save's own work, its syncs included, is
//           no wait. Each wait is printed beside its floor, the rest of the other desk's hold
//           of that lock when it began (no turn can spare it that), and the time from the
//           other desk's letting go to the grant (the turn's delay); the longest beside the
//           other desk's save it fell in; a save's time less its waits beside a save alone
//           (the same work); and the most saves of the other desk that ended within one wait
//           (a fair turn: one).
//   browses both desks browsing 1,000 rows in index order at once, beside one desk alone, and
//           beside the floor: both at once, each on a copy of its own (the same work with
//           nothing shared, so what the machine costs two processes running at once).
//   locks   the floor of what two browsing desks cost each other: the lock calls a row of a browse
//           makes (the table's open lock taken again, the index's read lock taken and let go),
//           1,000 times, by one desk alone and by both at once on the same files and on copies.
//   beside  one desk saving while the other browses: the save's waits and the browse's, as
//           above (a reader holds the index lock a row at a time, a save until it ends), and
//           each one's time less its waits beside a save or a browse alone.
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
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_calls.h"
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
// How far out of order the clock readings of a refusal and another desk's letting go may be.
constexpr long long kClockSlack = 1'000'000;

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
// process) in nanoseconds, and the locks it waited for and held.
struct Span {
    long long from, to;
    std::vector<LockSpan> waits, holds;
    double ms() const { return (to - from) / 1e6; }
    double waitedMs() const { return coveredNs(waits) / 1e6; }
};

void writeLocks(std::ostream& out, const std::vector<LockSpan>& v) {
    out << v.size() << ' ';
    for (const LockSpan& l : v) out << l.dev << ' ' << l.ino << ' ' << l.start << ' ' << l.len << ' ' << l.from << ' ' << l.to << ' ';
}

bool readLocks(std::istream& in, std::vector<LockSpan>& v) {
    size_t n = 0;
    if (!(in >> n)) return false;
    v.resize(n);
    for (LockSpan& l : v) in >> l.dev >> l.ino >> l.start >> l.len >> l.from >> l.to;
    return bool(in);
}

// The desk: a workstation's start on the directory, its tables opened shared, then commands
// on standard input, one line each, answered on standard output:
//   save <count> <start>    <count> saves back to back from the moment <start> (ns)
//   browse <count> <start>  <count> browses of 1,000 rows back to back
//   locks <count> <start>   <count> times the lock calls of 1,000 rows of a browse
// answered for every job "<from> <to>", its waits and its holds (each "<n>" and n times
// "<dev> <ino> <start> <len> <from> <to>"), or "error <text>".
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
                // The lock calls of rows are timed bare; the other jobs note their locks.
                std::optional<LockWaits> waits;
                if (what != "locks") waits.emplace();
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
                const long long to = nowNs();
                out << from << ' ' << to << ' ';
                writeLocks(out, waits ? waits->waits() : std::vector<LockSpan>());
                writeLocks(out, waits ? waits->holds() : std::vector<LockSpan>());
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
        while (in >> s.from >> s.to && readLocks(in, s.waits) && readLocks(in, s.holds)) spans.push_back(s);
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

// The waits of one desk's jobs for locks while the other desk worked, each beside the other
// desk's hold of that lock in progress when it began.
struct WaitFigures {
    Series waited;      // a job's waits summed (time within any of them), for jobs that waited
    Series work;        // a job's time less its waits
    Series waits;       // each wait for a lock, from the refused attempt to the grant
    Series left;        // the rest of the other desk's hold of that lock when the wait began
    Series grantAfter;  // the grant less the other desk's letting go of that hold
    size_t jobs = 0, unmatched = 0;
    int mostWithin = 0;  // most jobs of the other desk that ended within one wait
    // The longest wait; the rest of the other desk's hold when it began; the other's job then.
    double worst = 0, worstLeft = 0, worstOther = 0;

    void add(const std::vector<Span>& mine, const std::vector<Span>& other) {
        for (const Span& m : mine) {
            ++jobs;
            work.add(m.ms() - m.waitedMs());
            if (!m.waits.empty()) waited.add(m.waitedMs());
            for (const LockSpan& w : m.waits) addWait(w, other);
        }
    }

private:
    void addWait(const LockSpan& w, const std::vector<Span>& other) {
        const double ms = (w.to - w.from) / 1e6;
        waits.add(ms);
        int within = 0;
        const Span* job = nullptr;
        for (const Span& o : other) {
            within += o.to > w.from && o.to <= w.to;
            if (o.from <= w.from && w.from < o.to) job = &o;
        }
        mostWithin = std::max(mostWithin, within);
        const LockSpan* held = holdWaitedFor(w, other);
        const double rest = held ? std::max(0.0, (held->to - w.from) / 1e6) : 0;
        if (held) {
            left.add(rest);
            grantAfter.add((w.to - held->to) / 1e6);
        } else {
            ++unmatched;
        }
        if (ms >= worst) {
            worst = ms;
            worstLeft = rest;
            worstOther = job ? job->ms() : 0;
        }
    }

    // Of the other desk's holds of the lock begun before the grant, the first let go after the
    // wait began; else one let go just before (the clock is read after a refusal and before a
    // letting go, so the two may seem a moment out of order).
    static const LockSpan* holdWaitedFor(const LockSpan& w, const std::vector<Span>& other) {
        const LockSpan *after = nullptr, *before = nullptr;
        for (const Span& o : other)
            for (const LockSpan& h : o.holds) {
                if (!h.sameLockAs(w) || h.from >= w.to) continue;
                if (h.to > w.from && (!after || h.to < after->to)) after = &h;
                if (h.to <= w.from && h.to > w.from - kClockSlack && (!before || h.to > before->to)) before = &h;
            }
        return after ? after : before;
    }
};

void print(const char* what, const Series& s) { std::printf("  %-66s %s\n", what, s.text("%.2f").c_str()); }

// The waits of `jobs` (saves or browses) for the other desk's locks, each beside its floor.
void printWaits(const char* jobs, const char* other, const WaitFigures& f) {
    char t[128];
    std::snprintf(t, sizeof t, "  its waits for locks, summed (%zu of %zu %s waited)", f.waited.size(), f.jobs, jobs);
    print(t, f.waited);
    print("  a wait for one lock, from the refused attempt to the grant", f.waits);
    print("    its floor: the rest of the other desk's hold of it when it began", f.left);
    print("    the grant less the other desk's letting go (the turn's delay)", f.grantAfter);
    if (f.unmatched) std::printf("    %zu waits met no hold of the other desk\n", f.unmatched);
    std::printf("    the longest wait %.2f ms: the other desk held that lock %.2f ms more when it began, within\n"
                "    its %s of %.2f ms; at most %d of the other desk's %ss ended within one wait\n",
                f.worst, f.worstLeft, other, f.worstOther, f.mostWithin, other);
}

void printWaitFigures(const char* name, const WaitFigures& f) {
    std::printf("figure %s_wait_ms %.3f\nfigure %s_wait_floor_ms %.3f\nfigure %s_wait_turn_delay_ms %.3f\n", name,
                f.waits.median(), name, f.left.median(), name, f.grantAfter.median());
    std::printf("figure %s_wait_longest_ms %.3f\nfigure %s_wait_longest_floor_ms %.3f\n", name, f.worst, name,
                f.worstLeft);
    std::printf("figure %s_most_other_jobs_within_one_wait %d\n", name, f.mostWithin);
}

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

    Series saveAlone, saveBoth, browseAlone, browseBoth, browseApart, browseLocal, browseNet, saveBeside, browseBeside,
        locksAlone, locksBoth, locksApart;
    WaitFigures saveWaits, saveBesideWaits, browseBesideWaits;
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
                saveWaits.add(sa, sb);
                saveWaits.add(sb, sa);
                eachAlone(a, b, "browse", kBrowsesPerRound, browseAlone);
                addBoth(browseBoth, atOnce(a, "browse", kBrowsesPerRound, b, "browse", kBrowsesPerRound));
                eachAlone(a, b, "locks", kBrowsesPerRound, locksAlone);
                addBoth(locksBoth, atOnce(a, "locks", kBrowsesPerRound, b, "locks", kBrowsesPerRound));
                const auto [saving, browsing] = atOnce(a, "save", saves, b, "browse", kBrowsesPerRound);
                addAll(saveBeside, saving);
                addAll(browseBeside, browsing);
                saveBesideWaits.add(saving, browsing);
                browseBesideWaits.add(browsing, saving);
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
    std::printf("two workstations, each its own process, the tables shared; %d rounds, %s\n", rounds,
                load.text().c_str());
    std::printf("saves (10 lines rewritten, 2 appended, the order's total; under a journal), ms:\n");
    print("a save, one desk saving alone", saveAlone);
    print("a save while both desks save back to back (its work and its waits)", saveBoth);
    print("  its time less its waits for locks (its own work)", saveWaits.work);
    std::printf("    to a save alone: %s\n", ratios(saveWaits.work, saveAlone).c_str());
    printWaits("saves", "save", saveWaits);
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
    print("  its time less its waits for locks (its own work)", saveBesideWaits.work);
    std::printf("    to a save alone: %s\n", ratios(saveBesideWaits.work, saveAlone).c_str());
    printWaits("saves", "browse", saveBesideWaits);
    print("a browse beside saves", browseBeside);
    print("  its time less its waits for locks (its own work)", browseBesideWaits.work);
    std::printf("    to a browse alone: %s\n", ratios(browseBesideWaits.work, browseAlone).c_str());
    printWaits("browses", "save", browseBesideWaits);
    print("one process, local mode (tables exclusive)", browseLocal);
    print("one process, network mode (tables shared)", browseNet);
    std::printf("  network to local: %s\n", ratios(browseNet, browseLocal).c_str());
    std::printf("figure save_alone_ms %.3f\nfigure save_both_ms %.3f\nfigure save_both_work_ms %.3f\n",
                saveAlone.median(), saveBoth.median(), saveWaits.work.median());
    printWaitFigures("save", saveWaits);
    std::printf("figure browse_alone_ms %.3f\nfigure browse_both_ms %.3f\nfigure browse_apart_ms %.3f\n",
                browseAlone.median(), browseBoth.median(), browseApart.median());
    std::printf("figure row_locks_alone_ms %.3f\nfigure row_locks_both_ms %.3f\nfigure row_locks_apart_ms %.3f\n",
                locksAlone.median(), locksBoth.median(), locksApart.median());
    std::printf("figure save_beside_browse_ms %.3f\nfigure save_beside_browse_work_ms %.3f\n", saveBeside.median(),
                saveBesideWaits.work.median());
    printWaitFigures("save_beside_browse", saveBesideWaits);
    std::printf("figure browse_beside_saves_ms %.3f\nfigure browse_beside_saves_work_ms %.3f\n", browseBeside.median(),
                browseBesideWaits.work.median());
    printWaitFigures("browse_beside_saves", browseBesideWaits);
    std::printf("figure browse_local_ms %.3f\nfigure browse_net_ms %.3f\n", browseLocal.median(), browseNet.median());
    if (own) fs::remove_all(dir);
    return 0;
}
