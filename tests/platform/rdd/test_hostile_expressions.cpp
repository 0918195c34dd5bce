// Hostile expressions at random: a fixed-seed generator builds expressions from every
// function of the registry (the table, device and standard functions) with extreme
// arguments (huge and negative counts, 2^32, infinities, long texts, self-containing arrays,
// blocks calling themselves, macros, deep nesting), also as index keys of an open table and
// as print targets. Each runs in a child process next to a small table; every case must end
// in a value or a run-time error, and the child's exit after it (which closes the table) must
// be clean. A crash (signal, sanitizer report), a hang, or an index key that changed the
// table fails the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "../../support/self_containing_arrays.h"
#include "engine_fixture.h"
#include "platform/dev/devices.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"

namespace zev::rdd {
namespace {

using test::EngineTest;

constexpr uint32_t kSeed = 20261215;
constexpr int kEndedWithValue = 10;
constexpr int kEndedWithError = 11;
constexpr int kTableDamaged = 12;
constexpr unsigned kCaseSeconds = 30;
constexpr uint32_t kRecords = 30;
const char* const kFiles[] = {"t.dbf", "t.dbt", "tn.ntx"};

constexpr int kCases = 1000;  // ZEV_HOSTILE_CASES sets another number for a longer run

// Functions that wait by design (a pause the caller asks for) are left out: a long pause is
// no hang.
bool waits(const std::string& name) {
    std::string u = name;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u == "SLEEP" || u == "INKEY" || u == "TONE";
}

class Generator {
public:
    Generator(uint32_t seed, std::vector<std::string> functions) : rng_(seed), functions_(std::move(functions)) {}

    struct Case {
        std::string text;
        bool key = false;  // given to DbCreateIndex: must leave the table as it is
    };

    Case next() {
        if (pick(10) == 0) return {"DbCreateIndex('k', " + quoted(expr(3)) + ")", true};
        return {expression()};
    }

private:
    std::string expression() {
        switch (pick(9)) {
        case 1: return "Set(" + pick({"24", "18", "4", "20", "23"}) + ", " + text() + ")";
        case 2: return "(1)->(" + expr(4) + ")";
        case 3: return nested(1 + pick(3000));
        default: return expr(4);
        }
    }

    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    std::string pick(std::initializer_list<const char*> xs) { return *(xs.begin() + pick(static_cast<int>(xs.size()))); }

    static std::string quoted(const std::string& s) {
        std::string out = "\"";
        for (char c : s) out += c == '"' ? '\'' : c;
        return out + "\"";
    }

    std::string number() {
        return pick({"0", "1", "-1", "2", "7", "255", "256", "65536", "2^31", "2^32", "-2^32", "2^53", "2^63",
                     "2^1024", "-2^1024", "1e308", "-1e308", "1e-320", "0.5", "-0.5", "10^9", "10^12", "2^26",
                     "2^24", "(0/0)", "LastRec()", "RecNo()", "Len(s)", "n"});
    }

    std::string text() {
        return pick({"''", "' '", "'a'", "'abc def ghi'", "Replicate('x', 2^20)", "Chr(0)", "Chr(255)",
                     "Chr(13)+Chr(10)", "Chr(141)+Chr(10)", "'&s'", "'{||'", "'f.dbf'", "'F.NTX'", "'LPT1'",
                     "'/dev/stdout'", "'/dev/fd/3'", "'../t'", "'/etc/passwd'", "'..'", "s", "'NAME'",
                     "'DbZap()'", "'&(s)'", "Space(2^16)", "'t'", "'1e5'", "'%s%n'"});
    }

    std::string atom() {
        switch (pick(8)) {
        case 0: case 1: return number();
        case 2: case 3: return text();
        case 4: return pick({"Date()", "SToD('99991231')", "CToD('')", "SToD('00010101')", "Date()+2^31"});
        case 5: return pick({".T.", ".F.", "NIL", "{}", "a", "b", "{a, a}", "{{}}", "Array(3, 3)"});
        case 6: return pick({"NAME", "BETRAG", "DATUM", "NOTIZ", "FIELD->NAME", "t->NAME", "(1)->BETRAG", "M->n"});
        default: return pick({"a", "s", "n", "b", "x", "cLoop"});
        }
    }

    std::string call(int depth) {
        std::string f = functions_[static_cast<size_t>(pick(static_cast<int>(functions_.size())))];
        std::string out = f + "(";
        const int args = pick(5);
        for (int i = 0; i < args; ++i) {
            if (i) out += ", ";
            if (pick(8) == 0) continue;  // an omitted argument
            out += expr(depth - 1);
        }
        return out + ")";
    }

    std::string expr(int depth) {
        if (depth <= 0) return atom();
        switch (pick(14)) {
        case 0: case 1: case 2: case 3: case 4: return call(depth);
        case 5: return expr(depth - 1) + " " + pick({"+", "-", "*", "/", "%", "^", "$", "=", "==", "<", ">=", "!=", ".AND.", ".OR."}) +
                       " " + expr(depth - 1);
        case 6: return "{" + expr(depth - 1) + ", " + expr(depth - 1) + "}";
        case 7: return "Eval({|p, q| " + expr(depth - 1) + "}, " + expr(depth - 1) + ")";
        case 8: return "&(" + quoted(expr(depth - 1)) + ")";
        case 9: return pick({"a", "s", "n", "x"}) + std::string(" := ") + expr(depth - 1);
        case 10: return "(" + expr(depth - 1) + ", " + expr(depth - 1) + ")";
        case 11:
            if (pick(3) == 0) return "IIF(" + expr(depth - 1) + ", " + expr(depth - 1) + ", " + expr(depth - 1) + ")";
            return pick({"s := s + s", "AAdd(a, a)", "AClone(a)", "Eval(b, 1)", "a[1][1][1]", "n++",
                         "s := StrTran(s, 'x', s)", "AEval(Array(64), {|| s := s + s})", "&cLoop"});
        case 12: return "-" + expr(depth - 1);
        default: return atom();
        }
    }

    // Deep nesting of one kind: parentheses, signs, chained terms, calls, arrays.
    std::string nested(int n) {
        switch (pick(5)) {
        case 0: return std::string(n, '(') + "1" + std::string(n, ')');
        case 1: return std::string(n, '-') + "1";
        case 2: {
            std::string s = "1";
            for (int i = 0; i < n; ++i) s += "+1";
            return s;
        }
        case 3: {
            std::string s;
            for (int i = 0; i < n; ++i) s += "Len(";
            return s + "'x'" + std::string(n, ')');
        }
        default: return std::string(n, '{') + std::string(n, '}');
        }
    }

    std::mt19937 rng_;
    std::vector<std::string> functions_;
};

class HostileExpressions : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dev::registerDevFunctions();
        dev::Devices::instance().reset();
        dev::Devices::instance().setWorkDir(".");
        makeTable("t", {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 9, 2}, {"DATUM", 'D', 8, 0}, {"NOTIZ", 'M', 10, 0}});
        ws().use(false, "t");
        for (uint32_t i = 0; i < kRecords; ++i) {
            area().append();
            area().gather({Value("N" + std::to_string(1000 + i)), Value(i * 1.5), Value::date(2450000 + i),
                           Value(std::string(20 + i, 'm'))});
        }
        area().createIndex("tn", "NAME");
        area().close();
        for (const char* f : kFiles) pristine_.push_back(test::readFile(f));
    }
    void TearDown() override {
        dev::Devices::instance().reset();
        EngineTest::TearDown();
    }

    // One case in this (child) process: the table open as the program has it, variables
    // that hostile expressions like (a self-containing array, a long text, a block calling
    // itself, a macro naming itself).
    // Every case starts from the same table, whatever the one before did.
    void restore() {
        for (size_t i = 0; i < pristine_.size(); ++i) test::writeFile(kFiles[i], pristine_[i]);
    }
    std::vector<std::string> pristine_;

    static int runCase(const std::string& expr, bool key) {
        try {
            ws().use(false, "t", "", false);
            area().orderListAdd("tn");
        } catch (const RtError&) {
            return kTableDamaged;
        }
        int code = kEndedWithValue;
        {
            // The arrays that hold themselves when the case ends are no leak; anything else
            // the case leaves unfreed is reported at the child's exit.
            zev::test::SelfContainingArraysAllowed cycles;
            try {
                ev("a := {1, {2}}, AAdd(a, a), AAdd(a[2], a), s := Replicate('ab', 1000), n := 3, x := NIL");
                ev("b := {|k| Eval(b, k + 1)}, cLoop := '&cLoop'");
            } catch (const RtError&) {
                return kTableDamaged;
            }
            try {
                ev(expr);
            } catch (const RtError&) {
                code = kEndedWithError;
            }
        }
        if (!key) return code;
        // A key may read the table, never change it.
        try {
            ws().closeAll();
            dev::Devices::instance().reset();
            ws().use(false, "t", "", false);
            if (area().lastRec() != kRecords || ev("NAME").str() != "N1000     ") return kTableDamaged;
        } catch (const RtError&) {
            return kTableDamaged;
        }
        return code;
    }
};

TEST_F(HostileExpressions, EndInAValueOrAnError) {
    std::vector<std::string> functions = Functions::names();
    functions.erase(std::remove_if(functions.begin(), functions.end(), waits), functions.end());
    ASSERT_GT(functions.size(), 150u);
    Generator gen(kSeed, functions);
    const int cases = test::caseCount("ZEV_HOSTILE_CASES", kCases);
    int values = 0, errors = 0;
    std::vector<std::string> failures;
    const auto started = std::chrono::steady_clock::now();
    for (int c = 0; c < cases; ++c) {
        const Generator::Case next = gen.next();
        const std::string& expr = next.text;
        restore();
        std::fflush(nullptr);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(kCaseSeconds);  // a hang ends by SIGALRM
            // Ended as the program ends, through exit() with the table open and its locks
            // held: the tables close at exit before what they report to.
            std::exit(runCase(expr, next.key));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        const std::string shown = expr.size() > 300 ? expr.substr(0, 300) + "..." : expr;
        if (code == kEndedWithValue) ++values;
        else if (code == kEndedWithError) ++errors;
        else if (code == kTableDamaged) failures.push_back("case " + std::to_string(c) + " changed the table: " + shown);
        else if (code == -SIGALRM) failures.push_back("case " + std::to_string(c) + " hangs: " + shown);
        else failures.push_back("case " + std::to_string(c) + " ended with " + std::to_string(code) + ": " + shown);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d hostile expressions in %.1f s: %d values, %d errors, %zu crashes, hangs or damaged tables\n",
                cases, seconds, values, errors, failures.size());
    for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " cases failed";
}

// A process that ends with a table open and a record locked, its value printed into a pipe
// (so held in the output buffer until exit): the exit closes the table while the registry of
// held locks is still there, and the value arrives. Under the sanitizer build a table closed
// after that registry is a report and an exit code that is not 0.
TEST_F(HostileExpressions, ExitWithATableOpenClosesItBeforeTheLockRegistry) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(kCaseSeconds);
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::setvbuf(stdout, nullptr, _IOFBF, 4096);
        try {
            const Value v = ev("DbUseArea(.T.,, 't',, .T.), DbSkip(3), DbRLock(RecNo()), RecNo()");
            std::printf("%d", static_cast<int>(v.n()));
        } catch (const RtError&) {
            std::_Exit(kEndedWithError);
        }
        std::exit(0);
    }
    ::close(out[1]);
    std::string printed;
    char buf[64];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(printed, "4");
    ws().use(false, "t", "", false);
    EXPECT_EQ(area().lastRec(), kRecords) << "the table is whole after that exit";
}

}  // namespace
}  // namespace zev::rdd
