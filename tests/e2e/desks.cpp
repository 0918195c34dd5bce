// Five workstations on one working directory in network mode, one of them dying now and then.
// Each desk is the whole program (e2e_program) and does at random, weights in brackets, what
// a clerk does all day: an invoice line of its own article on a shared case [4] (Alt+X,
// Ctrl+Ins or Down to the end, the article, Return, Esc, F10), a batch posting of its own
// article [3], a search
// and open of a case [3], a Geburtsname edit of a case of its own [2], a new case with a name
// [1]. Every 40-70 s (a fifth of that in a short run) one desk is killed, 70 % inside a save
// (at write 1-12 counted from its journal's first write), otherwise by SIGKILL 0-120 ms after
// a save key, and started again.
//
// The harness keeps its own account of every save and checks at the end that every confirmed
// save is stored once, every save of a killed desk all old or all new (and told at a start
// when undone), no invoice line number twice in a case, every invoice total equal to its
// lines, every index of the shared tables equal to one built afresh, and nothing left behind
// (no journal, no work copy).
//
// Run by hand for long runs, in the share model (tests/netshare) as ctest runs it:
//   ZEV_DESKS_SECONDS  how long the desks work (default 75)
//   ZEV_DESKS_SEED     the seed of every random choice (default 1)
//   ZEV_DESKS_LOG      the run's log, kept (default /tmp/zev_desks_<seed>_<pid>.log, kept when
//                      the run fails)
//   ZEV_DESKS_KILLS=0  no desk is killed
//   ZEV_DESKS_SAVE_LOCK_WAIT  how long a save waits for a lock held elsewhere (default 60 s)
//   ZEV_DESKS_PACE     the pauses between a desk's actions (0.5-3 s) times this (default 1)
//   ZEV_DESKS_KILL_SCALE  the gaps between kills times this (default 1, 0.2 in runs under 300 s)
//   ZEV_DESKS_SHARE    a network-share model (a library for LD_PRELOAD) the desks run under
//                      instead of the one the run itself was started with, e.g. a model written
//                      apart from tests/netshare; its settings come from the environment, and
//                      NETFS_DIR is set to the working directory. Only that one is preloaded.
//   ZEV_DESKS_DOWN=1   an invoice line goes where Down to the end leads, not into a new line
//                      (Ctrl+Ins): on an invoice longer than the editor's empty lines that is its
//                      last line, which the article then replaces, as the editor does for a clerk
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "platform/rdd/ntx_file.h"
#include "platform/xbp/dialogs.h"
#include "start/main_tables.h"
#include "station.h"

namespace zev::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDesks = 5;
// The cases every desk adds invoice lines to and posts to.
// Twenty, so that ten minutes of work stay within an order's 99 lines.
const std::vector<int> kSharedCases = {1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020,
                                       1021, 1024, 1025, 1028, 1031, 1034, 1037, 1039, 1040, 1041};
// Each desk's own articles, one for invoice lines and one for postings: their descriptions
// tell in auftr whose line it is.
const char* const kInvoiceArticles[kDesks] = {"1210", "1220", "1320", "1520", "2340"};
const char* const kPostingArticles[kDesks] = {"1310", "1420", "1430", "1510", "2330"};
// The cases whose Geburtsname only desk d edits, and its new case numbers.
int ownCase(int desk, int i) { return 1001 + desk * 2 + i; }
int newCaseNumber(int desk, int n) { return 3000 + desk * 500 + n; }

const int kAltS = xbp::altKey('S'), kAltX = xbp::altKey('X');

double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

std::string keyLine(std::initializer_list<int> ks) {
    std::string line = "key";
    for (int k : ks) line += " " + std::to_string(k);
    return line;
}

// Down as often as an invoice can have lines, and more.
std::string downToTheEnd() {
    std::string line = "key";
    for (int i = 0; i < 110; ++i) line += " " + std::to_string(xbp::xbeK_DOWN);
    return line;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The descriptions a start told of as undone: "Die Speicherung "X" wurde unterbrochen" and
// the list form " - X (Arbeitsplatz ...".
std::vector<std::string> toldSaves(const std::string& text) {
    std::vector<std::string> out;
    const std::string one = "Die Speicherung \"";
    if (size_t a = text.find(one); a != std::string::npos) {
        const size_t from = a + one.size(), to = text.find('"', from);
        if (to != std::string::npos) out.push_back(text.substr(from, to - from));
        return out;
    }
    for (size_t a = text.find(" - "); a != std::string::npos; a = text.find(" - ", a + 3)) {
        const size_t from = a + 3, to = text.find(" (", from);
        if (to != std::string::npos) out.push_back(text.substr(from, to - from));
    }
    return out;
}

// What the harness knows of every save; guarded by `m`.
struct Account {
    std::mutex m;
    // (order, article) -> invoice lines or postings confirmed, and made by a desk killed in them
    std::map<std::pair<int, std::string>, int> confirmed, killed;
    std::map<std::string, int> killedSaves;  // save description -> saves of killed desks
    // (order, description) -> lines whose article an invoice line replaced (Down to the end)
    std::map<std::pair<int, std::string>, int> replacedConfirmed, replacedKilled;
    std::multiset<std::string> told;
    struct Edit {
        std::string value;
        bool killed;
    };
    std::map<int, std::vector<Edit>> births;  // own case -> Geburtsname edits in order
    struct NewCase {
        bool killed = false;
        std::vector<Edit> names;
    };
    std::map<int, NewCase> newCases;
    int actions = 0, saves = 0, kills = 0, killsInside = 0, diedInside = 0, notSaved = 0, busy = 0;
};

// The order of a kill: inside the next save (at a write of it) or after its save key.
struct KillOrder {
    bool inside = true;
    int write = 1;
    int delayMs = 0;
};

class DesksTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        setSetting("LOC_OR_NET", Value("N"));
        // The desks' save lock wait (seconds): long, so that a save is given up only where
        // the run asks for it.
        saveLockWait_ = envNumber("ZEV_DESKS_SAVE_LOCK_WAIT", 60);
        ::setenv("ZEV_SAVE_LOCK_WAIT", std::to_string(saveLockWait_).c_str(), 1);
        if (const char* model = std::getenv("ZEV_DESKS_SHARE"); model && *model) {
            ::setenv("LD_PRELOAD", model, 1);
            ::setenv("NETFS_DIR", dir().c_str(), 1);
            ::unsetenv("ZEV_NETSHARE");
        }
        seconds_ = envNumber("ZEV_DESKS_SECONDS", 75);
        down_ = envNumber("ZEV_DESKS_DOWN", 0) != 0;
        seed_ = static_cast<unsigned>(envNumber("ZEV_DESKS_SEED", 1));
        pace_ = envNumber("ZEV_DESKS_PACE", 1);
        const char* log = std::getenv("ZEV_DESKS_LOG");
        logPath_ = log && *log ? log : "/tmp/zev_desks_" + std::to_string(seed_) + "_" + std::to_string(::getpid()) + ".log";
        log_.open(logPath_);
        start_ = Clock::now();
        const char* preloaded = std::getenv("LD_PRELOAD");
        note(-1, "seed " + std::to_string(seed_) + ", " + std::to_string(seconds_) + " s, directory " + dir() +
                     ", share model " + (preloaded && *preloaded ? preloaded : "none"));
    }
    void TearDown() override {
        ::unsetenv("ZEV_SAVE_LOCK_WAIT");
        log_.close();
        const char* asked = std::getenv("ZEV_DESKS_LOG");
        if (::testing::Test::HasFailure() || (asked && *asked)) std::fprintf(stderr, "log of the run: %s\n", logPath_.c_str());
        else std::filesystem::remove(logPath_);
        E2eTest::TearDown();
    }

    void note(int desk, const std::string& line) {
        std::lock_guard<std::mutex> g(logMutex_);
        const double t = std::chrono::duration<double>(Clock::now() - start_).count();
        char head[48];
        std::snprintf(head, sizeof head, "%9.3f %s ", t, desk < 0 ? "run " : ("desk" + std::to_string(desk)).c_str());
        log_ << head << line << "\n";
        log_.flush();
    }

    struct Desk {
        int id = 0;
        std::unique_ptr<Station> p;
        std::mt19937 rng;
        int newCases = 0, births = 0;
        std::mutex m;
        std::optional<KillOrder> kill;  // given by the killer, taken at the next save
    };

    // ---- one desk ------------------------------------------------------------------------
    std::string ask(Desk& d, const std::string& command) {
        const std::string answer = d.p->ask(command);
        note(d.id, command.substr(0, 60) + " -> " + answer.substr(0, 160));
        return answer;
    }
    static bool inCaseWindow(const std::string& top) { return top.rfind("ok Vuvaderungs-Verwaltungs", 0) == 0; }

    // Starts desk d and answers what its start shows (undone saves told) until the case
    // window waits.
    void startDesk(Desk& d) {
        d.p = std::make_unique<Station>(ZEV_E2E_PROGRAM);
        const std::string ready = d.p->read();
        note(d.id, "started (process " + std::to_string(d.p->pid()) + "): " + ready);
        ASSERT_EQ(ready, "ready");
        backToCase(d);
    }

    // Brings desk d back to its case window from whatever it shows; false when it has ended.
    // A save may wait for a record another desk's save holds, up to the record wait's bound:
    // the desk is given that long and more.
    bool backToCase(Desk& d) {
        const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>((saveLockWait_ + 30) * 1000));
        for (int round = 0; round < 12 || Clock::now() < until; ++round) {
            const std::string top = ask(d, "top");
            if (top == "<eof>") return false;
            if (inCaseWindow(top)) return true;
            if (has(top, "Unterbrochene Speicherung")) {
                std::lock_guard<std::mutex> g(account_.m);
                for (const std::string& s : toldSaves(top)) account_.told.insert(s);
                ask(d, "answer 1");
            } else if (has(top, "Wiederholen: weiter warten")) {
                ask(d, "answer " + std::to_string(xbp::XBPMB_RET_RETRY));  // a clerk waits on
            } else if (has(top, "Weitermachen?")) {
                ask(d, "answer 6");  // a record another desk holds at the start
            } else if (has(top, "beenden.|") || has(top, "Speichern fehlgeschlagen") || has(top, "Bestätigen"_cp)) {
                ask(d, has(top, "beenden.|") ? "answer 7" : "answer 1");
            } else {
                ask(d, keyLine({27}));
            }
        }
        ADD_FAILURE() << "desk " << d.id << " does not come back to its case window";
        return false;
    }

    bool goTo(Desk& d, int order) {
        ask(d, keyLine({kAltS}));
        ask(d, "type " + std::to_string(order));
        ask(d, keyLine({13}));
        return ask(d, "case") == "ok " + std::to_string(order);
    }

    // The kill given to desk d, taken for this save.
    std::optional<KillOrder> takeKill(Desk& d) {
        std::lock_guard<std::mutex> g(d.m);
        return std::exchange(d.kill, std::nullopt);
    }

    // Sends the save key of a save; with a kill order the desk dies in it or right after it.
    // Answers what the save's answer was: "ok", or "killed" when the desk was killed.
    std::string saveKey(Desk& d, const std::string& keys, const std::optional<KillOrder>& kill) {
        if (!kill) return ask(d, keys);
        d.p->mayEnd();
        if (kill->inside) ask(d, "dieat " + std::to_string(kill->write));
        note(d.id, "kill " + std::string(kill->inside ? "inside the save at write " + std::to_string(kill->write)
                                                      : "by SIGKILL " + std::to_string(kill->delayMs) + " ms after the key") +
                       ": " + keys);
        if (kill->inside) {
            const std::string answer = d.p->ask(keys);
            note(d.id, answer == "<eof>" ? "died inside the save" : "the save ended before that write: " + answer);
            if (answer == "<eof>") {
                std::lock_guard<std::mutex> g(account_.m);
                ++account_.diedInside;
            }
        } else {
            d.p->send(keys);
            std::this_thread::sleep_for(std::chrono::milliseconds(kill->delayMs));
        }
        ::kill(d.p->pid(), SIGKILL);
        d.p.reset();
        {
            std::lock_guard<std::mutex> g(account_.m);
            ++account_.kills;
            if (kill->inside) ++account_.killsInside;
        }
        return "killed";
    }

    void countKilled(const std::string& description) {
        std::lock_guard<std::mutex> g(account_.m);
        ++account_.killedSaves[description];
    }

    // An invoice line of the desk's article at the end of a shared case's invoice.
    void invoiceLine(Desk& d) {
        const int order = kSharedCases[d.rng() % kSharedCases.size()];
        const std::string article = kInvoiceArticles[d.id];
        if (!goTo(d, order)) return;
        ask(d, keyLine({kAltX}));
        if (!has(ask(d, "top"), "Rechnung zu Auftrag   " + std::to_string(order))) {
            std::lock_guard<std::mutex> g(account_.m);
            ++account_.busy;
            return;
        }
        // A new line (Ctrl+Ins), or where Down to the end leads: Down at the last line of a
        // long invoice stays on that line, and the article typed there replaces its own.
        std::string replaced;
        if (down_) {
            ask(d, downToTheEnd());
            const std::string row = ask(d, "row");
            replaced = row.size() > 3 ? row.substr(3) : std::string();
            if (!replaced.empty()) note(d.id, "replaces \"" + replaced + "\"");
        } else {
            ask(d, keyLine({xbp::xbeK_CTRL_INS}));
        }
        ask(d, "type " + article);
        ask(d, keyLine({13, 27}));
        const auto kill = takeKill(d);
        const std::string how = saveKey(d, keyLine({xbp::xbeK_F10}), kill);
        if (how == "killed") {
            std::lock_guard<std::mutex> g(account_.m);
            ++account_.killed[{order, article}];
            ++account_.killedSaves["Rechnung zu Auftrag " + std::to_string(order)];
            if (!replaced.empty()) ++account_.replacedKilled[{order, replaced}];
            return;
        }
        const bool stored = inCaseWindow(ask(d, "top"));
        settle(d, {order, article}, stored);
        if (stored && !replaced.empty()) {
            std::lock_guard<std::mutex> g(account_.m);
            ++account_.replacedConfirmed[{order, replaced}];
        }
    }

    // A batch posting of the desk's article to a shared case.
    void posting(Desk& d) {
        const int order = kSharedCases[d.rng() % kSharedCases.size()];
        const std::string article = kPostingArticles[d.id];
        ask(d, "press Stapel-Eingabe");
        if (!has(ask(d, "top"), "Stapel-Eingabe von Rechnungspositionen")) return;
        ask(d, "type " + std::to_string(order));
        ask(d, keyLine({9}));
        ask(d, "type " + article);
        ask(d, keyLine({13, 27, xbp::xbeK_F10}));
        if (!has(ask(d, "top"), "K E I N Benutzer")) return;
        const auto kill = takeKill(d);
        const std::string how = saveKey(d, keyLine({13}), kill);
        if (how == "killed") {
            std::lock_guard<std::mutex> g(account_.m);
            ++account_.killed[{order, article}];
            ++account_.killedSaves["Buchung zu Auftrag " + std::to_string(order)];
            return;
        }
        const std::string top = ask(d, "top");
        if (has(top, "Rechnung wird schon bearbeitet")) {
            ask(d, keyLine({27}));  // not posted: the report, then the batch entry left without keeping it
            std::lock_guard<std::mutex> g(account_.m);
            ++account_.busy;
            return;
        }
        settle(d, {order, article}, inCaseWindow(top));
    }

    void settle(Desk& d, std::pair<int, std::string> line, bool stored) {
        std::lock_guard<std::mutex> g(account_.m);
        if (stored) {
            ++account_.confirmed[line];
            ++account_.saves;
        } else {
            ++account_.notSaved;
            note(d.id, "not saved");
        }
    }

    // A field edit of the case shown: the value typed and Tab; true when it is stored.
    std::string editField(Desk& d, const std::string& field, const std::string& value,
                          std::vector<Account::Edit>& edits) {
        ask(d, "click " + field);
        ask(d, keyLine({xbp::xbeK_HOME, 25}));
        ask(d, "type " + value);
        const auto kill = takeKill(d);
        {
            std::lock_guard<std::mutex> g(account_.m);
            edits.push_back({value, kill.has_value()});
        }
        const std::string how = saveKey(d, keyLine({9}), kill);
        if (how == "killed") return how;
        const bool stored = ask(d, "field " + field) == "ok " + value;
        std::lock_guard<std::mutex> g(account_.m);
        if (stored) ++account_.saves;
        else edits.pop_back(), ++account_.notSaved;
        return stored ? "stored" : "not stored";
    }

    std::vector<Account::Edit>& editsOf(std::map<int, std::vector<Account::Edit>>& m, int order) {
        std::lock_guard<std::mutex> g(account_.m);
        return m[order];
    }

    void birthName(Desk& d) {
        const int order = ownCase(d.id, static_cast<int>(d.rng() % 2));
        if (!goTo(d, order)) return;
        editField(d, "GEB_NAME", "G" + std::to_string(d.id) + "x" + std::to_string(++d.births), editsOf(account_.births, order));
    }

    void newCase(Desk& d) {
        const int order = newCaseNumber(d.id, ++d.newCases);
        ask(d, "press Neu / Kopie");
        if (!has(ask(d, "top"), "Neue Auftrag-Nr.")) return;
        ask(d, "type " + std::to_string(order));
        const auto kill = takeKill(d);
        {
            std::lock_guard<std::mutex> g(account_.m);
            account_.newCases[order].killed = kill.has_value();
        }
        const std::string how = saveKey(d, keyLine({13}), kill);
        if (how == "killed") {
            countKilled("Neuer Auftrag " + std::to_string(order));
            return;
        }
        if (ask(d, "case") != "ok " + std::to_string(order)) {
            std::lock_guard<std::mutex> g(account_.m);
            account_.newCases.erase(order);
            ++account_.notSaved;
            return;
        }
        {
            std::lock_guard<std::mutex> g(account_.m);
            ++account_.saves;
        }
        std::vector<Account::Edit>* names;
        {
            std::lock_guard<std::mutex> g(account_.m);
            names = &account_.newCases[order].names;
        }
        editField(d, "NAME", "Neu" + std::to_string(order), *names);
    }

    void search(Desk& d) { goTo(d, kSharedCases[d.rng() % kSharedCases.size()]); }

    // The desk's day: actions at random until the time is up; a killed desk starts again.
    void work(Desk& d, Clock::time_point until) {
        startDesk(d);
        while (Clock::now() < until && !::testing::Test::HasFatalFailure()) {
            const int pick = static_cast<int>(d.rng() % 13);
            {
                std::lock_guard<std::mutex> g(account_.m);
                ++account_.actions;
            }
            if (pick < 4) invoiceLine(d);
            else if (pick < 7) posting(d);
            else if (pick < 10) search(d);
            else if (pick < 12) birthName(d);
            else newCase(d);
            if (!d.p) {
                startDesk(d);  // killed: a new start, which may tell of undone saves
                continue;
            }
            if (!backToCase(d)) {
                ADD_FAILURE() << "desk " << d.id << " has ended by itself";
                return;
            }
            // a clerk's pace between two actions
            const unsigned pause = 500 + d.rng() % 2500;
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(pause * pace_)));
        }
        d.p->mayEnd();
        ask(d, "quit");
        d.p.reset();
    }

    // Every 40-70 s (a fifth of that in a short run) a desk is given a kill order.
    void killer(std::vector<std::unique_ptr<Desk>>& desks, Clock::time_point until, std::mt19937& rng) {
        if (envNumber("ZEV_DESKS_KILLS", 1) == 0) return;
        const double scale = envNumber("ZEV_DESKS_KILL_SCALE", seconds_ >= 300 ? 1.0 : 0.2);
        for (;;) {
            const double gap = scale * (40 + static_cast<double>(rng() % 30001) / 1000.0);
            const auto at = Clock::now() + std::chrono::milliseconds(static_cast<int>(gap * 1000));
            if (at >= until) return;
            while (Clock::now() < at) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Desk& d = *desks[rng() % desks.size()];
            KillOrder k;
            k.inside = rng() % 10 < 7;
            k.write = 1 + static_cast<int>(rng() % 12);
            k.delayMs = static_cast<int>(rng() % 121);
            std::lock_guard<std::mutex> g(d.m);
            d.kill = k;
            note(d.id, "to be killed at its next save");
        }
    }

    // ---- the checks at the end -----------------------------------------------------------
    // Counts of auftr lines per (order, description).
    std::map<std::pair<int, std::string>, int> lineCounts() {
        std::map<std::pair<int, std::string>, int> n;
        settings().deleted = true;
        withTable("auftr", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                ++n[{static_cast<int>(a.fieldGet(a.fieldPos("AUFTRNR")).n()), trimmed(a.fieldGet(a.fieldPos("BEZEICH")))}];
        });
        return n;
    }
    std::string description(const std::string& article) {
        std::string out;
        withTable("art", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (trimmed(a.fieldGet(1)) == article) out = trimmed(a.fieldGet(a.fieldPos("BEZ")));
        });
        return out;
    }

    void checkLines(const std::map<std::pair<int, std::string>, int>& before) {
        const auto after = lineCounts();
        // Per (order, description): lines confirmed and of killed saves, and lines whose
        // article a confirmed or killed save replaced.
        using Key = std::pair<int, std::string>;
        std::map<Key, int> confirmedBy, killedBy;
        std::map<Key, bool> posting;
        std::set<Key> keys;
        for (auto [m, by] : {std::pair{&account_.confirmed, &confirmedBy}, std::pair{&account_.killed, &killedBy}})
            for (const auto& [k, n] : *m) {
                const Key key{k.first, description(k.second)};
                (*by)[key] += n;
                keys.insert(key);
                posting[key] = std::find(std::begin(kPostingArticles), std::end(kPostingArticles), k.second) !=
                               std::end(kPostingArticles);
            }
        for (const auto* m : {&account_.replacedConfirmed, &account_.replacedKilled})
            for (const auto& [k, n] : *m) keys.insert(k);
        std::map<std::string, int> applied;  // killed saves stored, at least, per save
        for (const Key& key : keys) {
            const auto count = [&](const std::map<Key, int>& m) {
                auto it = m.find(key);
                return it == m.end() ? 0 : it->second;
            };
            const auto& [order, desc] = key;
            const int added = count(after) - count(before), confirmed = count(confirmedBy), killed = count(killedBy),
                      gone = count(account_.replacedConfirmed), mayBeGone = count(account_.replacedKilled);
            EXPECT_GE(added, confirmed - gone - mayBeGone) << "order " << order << ", " << desc << ": a confirmed save is missing";
            EXPECT_LE(added, confirmed + killed - gone) << "order " << order << ", " << desc << ": stored more often than saved";
            note(-1, "order " + std::to_string(order) + " " + desc + ": added " + std::to_string(added) + ", confirmed " +
                         std::to_string(confirmed) + ", killed " + std::to_string(killed) + ", replaced " +
                         std::to_string(gone) + " (+" + std::to_string(mayBeGone) + " by killed saves)");
            if (confirmed + killed > 0)
                applied[(posting[key] ? "Buchung zu Auftrag " : "Rechnung zu Auftrag ") + std::to_string(order)] +=
                    std::max(0, added - confirmed + gone);
        }
        for (const auto& [order, nc] : account_.newCases)
            if (nc.killed && countWhere("best", "AUFTRNR", order) == 1) ++applied["Neuer Auftrag " + std::to_string(order)];
        // A killed save that was undone is told (unless it died before its journal had its
        // name: then nothing had changed), and no other.
        for (const auto& [desc, killed] : account_.killedSaves) {
            const int undone = killed - applied[desc], told = static_cast<int>(account_.told.count(desc));
            EXPECT_LE(told, undone) << desc << ": told as undone, but stored";
            note(-1, desc + ": killed " + std::to_string(killed) + ", stored " + std::to_string(applied[desc]) +
                         ", told " + std::to_string(told));
        }
        for (const std::string& desc : account_.told)
            EXPECT_TRUE(account_.killedSaves.count(desc)) << desc << " told, but no desk was killed in it";
    }

    // Each field ends as the last confirmed edit or a later edit of a killed desk.
    void checkEdits(int order, const std::string& field, const std::vector<Account::Edit>& edits,
                    const std::string& old) {
        std::set<std::string> allowed;
        bool confirmed = false;
        for (size_t i = edits.size(); i-- > 0 && !confirmed;) {
            allowed.insert(edits[i].value);
            confirmed = !edits[i].killed;
        }
        if (!confirmed) allowed.insert(old);
        const std::string now = trimmed(caseField(order, field));
        EXPECT_TRUE(allowed.count(now)) << "order " << order << " " << field << " is \"" << now << "\"";
    }

    void checkCases(const std::map<int, std::string>& birthsBefore) {
        for (const auto& [order, edits] : account_.births) checkEdits(order, "GEB_NAME", edits, birthsBefore.at(order));
        for (const auto& [order, nc] : account_.newCases) {
            const int n = countWhere("best", "AUFTRNR", order);
            if (nc.killed) EXPECT_LE(n, 1) << "new case " << order;
            else EXPECT_EQ(n, 1) << "new case " << order;
            if (n == 1 && !nc.names.empty()) checkEdits(order, "NAME", nc.names, "");
        }
    }

    // No line number twice in an order, and every invoice total (the main one and the later
    // ones) that of its lines.
    void checkInvoices() {
        std::map<int, std::map<std::string, int>> numbers;
        std::map<int, std::map<int, double>> sums;  // order -> invoice (0 main, 1-3 later ones) -> sum
        settings().deleted = true;
        withTable("auftr", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1)) {
                const int order = static_cast<int>(a.fieldGet(a.fieldPos("AUFTRNR")).n());
                const std::string rn = a.fieldGet(a.fieldPos("RN")).str();
                ++numbers[order][rn + a.fieldGet(a.fieldPos("ZEILE")).str()];
                sums[order][static_cast<int>(val(rn))] += a.fieldGet(a.fieldPos("BETRAGEU")).n();
            }
        });
        for (const auto& [order, ns] : numbers)
            for (const auto& [number, n] : ns) EXPECT_EQ(n, 1) << "order " << order << " line " << number;
        withTable("best", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1)) {
                const int order = static_cast<int>(a.fieldGet(a.fieldPos("AUFTRNR")).n());
                for (int rn = 0; rn <= 3; ++rn) {
                    const std::string total = "RECHBTR" + std::to_string(rn) + "EU";
                    EXPECT_NEAR(a.fieldGet(a.fieldPos(total)).n(), sums[order][rn], 0.005) << total << " of " << order;
                }
            }
        });
    }

    // Every index of the shared tables holds what a build from the table holds.
    void checkIndexes() {
        for (const start::MainTable& t : start::mainTables()) {
            if (!std::filesystem::exists(t.name + ".dbf")) continue;
            for (const auto& ix : t.indexes) {
                if (!std::filesystem::exists(ix.file + ".ntx")) continue;
                auto entries = rdd::NtxFile::open(ix.file + ".ntx", false, true)->entries();
                withTable(t.name, [&](rdd::WorkArea& a) { a.createIndex("chk_" + ix.file, ix.key); });
                auto fresh = rdd::NtxFile::open("chk_" + ix.file + ".ntx", false, true)->entries();
                std::filesystem::remove("chk_" + ix.file + ".ntx");
                std::sort(entries.begin(), entries.end());
                std::sort(fresh.begin(), fresh.end());
                EXPECT_EQ(entries.size(), fresh.size()) << ix.file << ".ntx";
                EXPECT_TRUE(entries == fresh) << ix.file << ".ntx differs from a build";
                note(-1, ix.file + ".ntx: " + std::to_string(entries.size()) + " entries, a build " +
                             std::to_string(fresh.size()));
            }
        }
    }

    void checkNothingLeft() {
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            const std::string n = e.path().filename().string();
            const bool left = n.starts_with(".zevjournal-") || n.starts_with(".zevundone-") || n.starts_with("R_") ||
                              n.starts_with("r_") || n.starts_with("Auf5") || n.starts_with("auf5") ||
                              (n.size() > 8 && n[0] == '.' && n[n.size() - 7] == '.' && !n.starts_with(".zevjournals"));
            EXPECT_FALSE(left) << n << " is left behind";
        }
    }

    double seconds_ = 75;
    double pace_ = 1;  // the clerks' pauses times this
    bool down_ = false;  // invoice lines where Down to the end leads
    double saveLockWait_ = 60;  // seconds a save waits for a record another desk holds
    unsigned seed_ = 1;
    std::string logPath_;
    std::ofstream log_;
    std::mutex logMutex_;
    Clock::time_point start_;
    Account account_;
};

TEST_F(DesksTest, FiveDesksOneDyingNowAndThenStoreEverySaveOnce) {
    // The indexes are made by a first start, before anything is counted.
    {
        Desk first;
        first.id = 0;
        startDesk(first);
        first.p->mayEnd();
        ask(first, "quit");
    }
    const auto linesBefore = lineCounts();
    std::map<int, std::string> birthsBefore;
    for (int d = 0; d < kDesks; ++d)
        for (int i = 0; i < 2; ++i) birthsBefore[ownCase(d, i)] = trimmed(caseField(ownCase(d, i), "GEB_NAME"));

    std::vector<std::unique_ptr<Desk>> desks;
    for (int d = 0; d < kDesks; ++d) {
        desks.push_back(std::make_unique<Desk>());
        desks.back()->id = d;
        desks.back()->rng.seed(seed_ * 101 + static_cast<unsigned>(d));
    }
    const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds_ * 1000));
    std::mt19937 killRng(seed_);
    std::vector<std::thread> threads;
    for (auto& d : desks) threads.emplace_back([&, dp = d.get()] { work(*dp, until); });
    std::thread k([&] { killer(desks, until, killRng); });
    for (auto& t : threads) t.join();
    k.join();
    // The indexes as the desks left them: a start re-indexes the tables no desk has open.
    checkIndexes();
    // A last start takes over what the dead left (journals, undone records, work copies).
    {
        Desk last;
        last.id = kDesks;
        startDesk(last);
        last.p->mayEnd();
        ask(last, "quit");
    }
    note(-1, "actions " + std::to_string(account_.actions) + ", saves confirmed " + std::to_string(account_.saves) +
                 ", kills " + std::to_string(account_.kills) + " (" + std::to_string(account_.killsInside) +
                 " inside a save, " + std::to_string(account_.diedInside) + " died there), not saved " +
                 std::to_string(account_.notSaved) + ", busy " + std::to_string(account_.busy) + ", told " +
                 std::to_string(account_.told.size()));
    checkLines(linesBefore);
    checkCases(birthsBefore);
    checkInvoices();
    checkNothingLeft();
    note(-1, ::testing::Test::HasFailure() ? "FAILED" : "exact");
}

}  // namespace
}  // namespace zev::e2e
