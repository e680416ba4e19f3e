// Every way the program can crash ends it without a core: each crash runs
// in a child of this test that has made the program's call, with no limit
// on core files (as systemd starts a desktop's programs), in an empty
// working folder where a core would land. Once the child lowers the limit
// itself, and once with a preloaded limit that cannot be lowered, which
// stands in for a crash collector that takes cores through a pipe.
#include "case_names.h"
#include "core_dumps.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// The child's side: it says whether it is still dumpable and what core
// limit it has, on the pipe at its standard output, then crashes.

[[gnu::noinline]] unsigned recurse(unsigned depth)
{
    volatile char frame[1024] = {};
    // Unsigned, the depth wraps long after the stack has run out: the
    // compiler cannot prove the recursion endless and leaves it as it is.
    if (depth == 0)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

[[noreturn]] void crash(const std::string& how)
{
    if (how == "null write") {
        // Volatile, both: the pointer, so that it is not known to be null,
        // and the store, which would else be dropped before the _Exit.
        volatile int* volatile target = nullptr;
        *target = 1;
    } else if (how == "endless recursion") {
        std::printf("%u", recurse(1));
    } else if (how == "abort") {
        std::abort();
    } else if (how == "SIGSEGV from outside") {
        for (;;)
            pause();
    }
    std::_Exit(0);
}

[[noreturn]] void runChild(const std::string& how)
{
    disableCoreDumps();
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    const auto shown = [](rlim_t value) {
        return value == RLIM_INFINITY ? std::string("unlimited") : std::to_string(value);
    };
    const std::string report = "dumpable " + std::to_string(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) +
                               ", core limit " + shown(limit.rlim_cur) + " " +
                               shown(limit.rlim_max) + "\n";
    if (write(STDOUT_FILENO, report.data(), report.size()) != ssize_t(report.size()))
        std::_Exit(2);
    crash(how);
}

// The test's side.

struct Outcome {
    int status;
    std::string report;
    std::vector<std::string> leftInFolder;
};

std::string readLine(int descriptor)
{
    std::string line;
    char next;
    while (read(descriptor, &next, 1) == 1 && next != '\n')
        line += next;
    return line;
}

Outcome runCrash(const std::string& how, bool keptLimit)
{
    char folderTemplate[] = "/tmp/crash-test-XXXXXX";
    const std::filesystem::path folder = mkdtemp(folderTemplate);
    int report[2];
    if (pipe(report) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        dup2(report[1], STDOUT_FILENO);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        // An endless recursion ends within a stack of the usual size.
        const rlimit stack{8 << 20, RLIM_INFINITY};
        if (chdir(folder.c_str()) != 0 || setrlimit(RLIMIT_CORE, &unlimited) != 0 ||
            setrlimit(RLIMIT_STACK, &stack) != 0)
            std::_Exit(3);
        if (keptLimit)
            setenv("LD_PRELOAD", KEPT_CORE_LIMIT, 1);
        execl("/proc/self/exe", "crash_test", "--crash", how.c_str(), nullptr);
        std::_Exit(4);
    }
    close(report[1]);
    Outcome outcome{};
    outcome.report = readLine(report[0]);
    if (how == "SIGSEGV from outside" && !outcome.report.empty())
        kill(child, SIGSEGV);
    close(report[0]);
    waitpid(child, &outcome.status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        outcome.leftInFolder.push_back(entry.path().filename());
    std::filesystem::remove_all(folder);
    return outcome;
}

std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return std::string("ended by ") + strsignal(WTERMSIG(status)) +
           (WCOREDUMP(status) ? ", core dumped" : ", no core dumped");
}

struct Crash {
    const char* how;
    int signal;
};

// For the names gtest prints of a failing case.
void PrintTo(const Crash& crash, std::ostream* out)
{
    *out << crash.how;
}

class Crashes : public testing::TestWithParam<std::tuple<Crash, bool>> {};

TEST_P(Crashes, EndByTheirSignalWithoutACore)
{
    const auto [crash, keptLimit] = GetParam();
    if (const char* emulator = std::getenv("EMULATOR_WRITES_CORES"); keptLimit && emulator)
        GTEST_SKIP() << "under " << emulator << ", which writes a crashed program's core itself "
                     << "whatever the program has asked, no limit stands in for a crash collector";
    const Outcome outcome = runCrash(crash.how, keptLimit);
    EXPECT_EQ(outcome.report, keptLimit ? "dumpable 1, core limit unlimited unlimited"
                                        : "dumpable 1, core limit 0 0")
        << crash.how << ": what the process said of itself before the crash (the desktop "
        << "portal refuses every call from a process that is not dumpable)";
    ASSERT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == crash.signal)
        << crash.how << ": " << describe(outcome.status) << ", not by " << strsignal(crash.signal);
    EXPECT_FALSE(WCOREDUMP(outcome.status))
        << crash.how << ": the process dumped core: nothing stopped a crash collector";
    EXPECT_TRUE(outcome.leftInFolder.empty())
        << crash.how
        << ": a core file was written: " << testing::PrintToString(outcome.leftInFolder);
}

std::string crashCaseName(const testing::TestParamInfo<Crashes::ParamType>& info)
{
    return caseName(std::get<0>(info.param).how) +
           (std::get<1>(info.param) ? "_with_a_kept_limit" : "_with_the_limit_lowered");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, Crashes,
                         testing::Combine(testing::Values(Crash{"null write", SIGSEGV},
                                                          Crash{"endless recursion", SIGSEGV},
                                                          Crash{"abort", SIGABRT},
                                                          Crash{"SIGSEGV from outside", SIGSEGV}),
                                          testing::Bool()),
                         crashCaseName);

// Why the crash cases cannot be told here, or nothing: for the real
// program's crash test too (tests/e2e/core_dump_test.py), which asks
// through --reason-to-skip.
std::string whyNoCheck()
{
    std::ifstream patternFile("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(patternFile, pattern);
    if (pattern.starts_with("|"))
        return "this system hands cores to a program (" + pattern.substr(0, pattern.find(' ')) +
               "), where a core would be kept that the test cannot look into";
    if (pattern.starts_with("/"))
        return "this system writes cores outside the working folder (" + pattern +
               "), where the test cannot tell them from others'";
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    if (limit.rlim_max != RLIM_INFINITY)
        return "the hard core limit here is " + std::to_string(limit.rlim_max) +
               ", and a crash must be tried with none";
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--crash") == 0)
        runChild(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--reason-to-skip") == 0) {
        std::printf("%s\n", whyNoCheck().c_str());
        return 0;
    }
    if (const std::string reason = whyNoCheck(); !reason.empty()) {
        std::printf("skipped: %s\n", reason.c_str());
        return 77;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
