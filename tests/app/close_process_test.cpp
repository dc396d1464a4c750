// Closing the executable (SIGINT, as Ctrl+C or `timeout -s INT` sends it) at any instant of its
// life: start-up, the first frames, the running game. Every run must end by itself, cleanly, with
// exit code 0 and one game-end line. Runs headless (no display named), so frames are drawn
// through EGL when the machine has it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kCloseBannerEnd = "***************************************\n *     Kelvrin";
constexpr auto kCloseRunDeadline = std::chrono::seconds(60);

struct ClosedRun {
    int exitCode = -1;
    int signal = 0;
    bool hung = false;
    std::string out;
};

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The environment without a display, so the runtime picks its headless window.
std::vector<std::string> HeadlessEnvironment()
{
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SDL_VIDEODRIVER=", 0) == 0)
            continue;
        out.push_back(entry);
    }
    return out;
}

// Starts the demo, waits for its banner (the process is in the runtime's entry by then), lets
// `delayMicros` pass and sends SIGINT; then reads everything until the process ends. A process
// still there after the deadline is a hang: it is killed and reported.
ClosedRun RunAndCloseAfter(int64_t delayMicros)
{
    const std::string program = std::filesystem::absolute("../app/marrow-keep").string();
    const std::string demo = std::filesystem::absolute("../demo/data.win").string();
    std::vector<std::string> arguments{program, "-game", demo, "-normalprocesspriority"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = HeadlessEnvironment();
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    ClosedRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return run;
    }

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + kCloseRunDeadline;
    bool signalled = false;
    auto closeAt = std::chrono::steady_clock::time_point::max();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            run.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        if (!signalled && now >= closeAt) {
            kill(pid, SIGINT);
            signalled = true;
        }
        auto until = deadline;
        if (!signalled && closeAt < until) until = closeAt;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(std::max<int64_t>(wait, 1)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char block[4096];
        const ssize_t n = read(fds[0], block, sizeof block);
        if (n <= 0) break;
        run.out.append(block, size_t(n));
        if (closeAt == std::chrono::steady_clock::time_point::max() &&
            run.out.find(kCloseBannerEnd) != std::string::npos)
            closeAt = std::chrono::steady_clock::now() + std::chrono::microseconds(delayMicros);
    }
    close(fds[0]);
    if (!signalled && !run.hung) kill(pid, SIGINT); // ended before its close: nothing to do
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

std::string CloseFailure(const ClosedRun& run, int64_t delayMicros)
{
    return "close after " + std::to_string(delayMicros) + " us: exit " + std::to_string(run.exitCode) + ", signal " +
           std::to_string(run.signal) + (run.hung ? ", HUNG" : "") + "\n" + run.out;
}

// A close at the first instant (the banner just printed, the first step not begun) is taken at
// the next step boundary: the output so far is kept and shut-down runs.
TEST(MarrowKeepClose, ACloseDuringStartUpEndsTheRunAtTheNextStep)
{
    const ClosedRun run = RunAndCloseAfter(0);
    EXPECT_FALSE(run.hung) << CloseFailure(run, 0);
    EXPECT_EQ(run.signal, 0) << CloseFailure(run, 0);
    EXPECT_EQ(run.exitCode, 0) << CloseFailure(run, 0);
    EXPECT_EQ(CountOf(run.out, "###game_end###254\n"), 1u) << CloseFailure(run, 0);
    EXPECT_NE(run.out.find("Script_Free called"), std::string::npos) << CloseFailure(run, 0); // shut-down ran
}

// Closes at random instants across start-up and the first frames, eight processes at a time.
TEST(MarrowKeepClose, TwoHundredClosesAtRandomInstantsAllEndCleanly)
{
    constexpr int kCloses = 200;
    constexpr int kAtOnce = 8;
    std::atomic<int> next{0};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    std::vector<std::thread> workers;
    for (int w = 0; w < kAtOnce; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 random(uint32_t(1234 + w));
            std::uniform_int_distribution<int64_t> delay(0, 1500000);
            while (next.fetch_add(1) < kCloses) {
                const int64_t micros = delay(random);
                const ClosedRun run = RunAndCloseAfter(micros);
                const bool clean =
                    !run.hung && run.signal == 0 && run.exitCode == 0 && CountOf(run.out, "###game_end###254\n") == 1;
                if (!clean) {
                    std::lock_guard<std::mutex> hold(failuresLock);
                    failures.push_back(CloseFailure(run, micros));
                }
            }
        });
    }
    for (std::thread& t : workers) t.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kCloses << " closes failed; the first:\n"
                                  << failures.front();
}

} // namespace
