// The leak check sees arrays: under AddressSanitizer a leaked array and what it holds are
// reported; only arrays that hold themselves, inside the scope that allows them, are not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ProbeRun {
    int exitCode = -1;
    std::string output;                // standard output and error, in one
    std::vector<uintptr_t> planted;    // the arrays' addresses
    std::vector<std::pair<uintptr_t, uintptr_t>> leaked;  // objects reported: start, end
};

// Runs the probe with the leak check on and its reports on standard error (whatever the run
// of the suite sends to files), each leaked object's address listed.
ProbeRun runProbe(const std::string& kind) {
    const std::string command = "ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:log_path=stderr "
                                "LSAN_OPTIONS=report_objects=1:exitcode=23 '" ZEV_LEAK_PROBE "' " +
                                kind + " 2>&1";
    ProbeRun run;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return run;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, out)) run.output += buf;
    const int status = ::pclose(out);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::regex plantedLine(R"(planted (0x[0-9a-f]+))"), objectLine(R"((0x[0-9a-f]+) \((\d+) bytes\))");
    for (std::sregex_iterator i(run.output.begin(), run.output.end(), plantedLine), e; i != e; ++i)
        run.planted.push_back(std::stoull((*i)[1], nullptr, 16));
    for (std::sregex_iterator i(run.output.begin(), run.output.end(), objectLine), e; i != e; ++i) {
        const uintptr_t start = std::stoull((*i)[1], nullptr, 16);
        run.leaked.emplace_back(start, start + std::stoull((*i)[2]));
    }
    return run;
}

bool reported(const ProbeRun& run, uintptr_t array) {
    for (const auto& [start, end] : run.leaked)
        if (array >= start && array < end) return true;
    return false;
}

TEST(LeakCheck, ReportsLeakedArraysAndExemptsOnlyCyclesInTheScope) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check runs in the AddressSanitizer build (make asan)";
#endif
    const struct Case {
        const char* kind;
        bool reported;
    } cases[] = {
        {"plain", true},
        {"plain-in-scope", true},  // the scope exempts arrays on a cycle, nothing else
        {"cycle", true},
        {"cycle-in-scope", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ProbeRun run = runProbe(c.kind);
        ASSERT_FALSE(run.planted.empty()) << run.output;
        EXPECT_EQ(run.exitCode, c.reported ? 23 : 0) << run.output;
        for (uintptr_t array : run.planted) EXPECT_EQ(reported(run, array), c.reported) << run.output;
    }
}

}  // namespace
