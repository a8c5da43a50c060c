// Start-up of the real program: from exec to the drawn main menu in a
// pseudo-terminal of 80 x 25, and the peak memory of the process. Then the
// first chart page, from the last Enter to the page on the screen, in a
// terminal that answers the image query as a sixel terminal and in one that
// answers nothing (the query's cost at its worst).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds_to_menu;
    long peak_kib;
};

// Starts dietrak in `dir`, waits for the menu's prompt, leaves with "6".
Run runOnce(const fs::path& dir) {
    winsize size{25, 80, 0, 0};
    int master;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::setenv("TERM", "xterm-256color", 1);
        ::execl(dt::test::program_path().c_str(), dt::test::program_path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    double to_menu = -1;
    char buf[4096];
    while (to_menu < 0) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find("through 6:") != std::string::npos)
            to_menu = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (::write(master, "6", 1) != 1) to_menu = -1;
    // Drain until the program has gone.
    while (true) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        if (::read(master, buf, sizeof buf) <= 0) break;
    }
    int status;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ::close(master);
    return {to_menu, usage.ru_maxrss};
}

void BM_StartUpToMenu(benchmark::State& state) {
    const dt::test::TempDir temp("bench");
    const fs::path dir = temp.path();
    dt::test::copy_data(dir);
    long peak = 0;
    for (auto _ : state) {
        const Run run = runOnce(dir);
        if (run.seconds_to_menu < 0) {
            state.SkipWithError("the menu did not appear");
            break;
        }
        state.SetIterationTime(run.seconds_to_menu);
        peak = std::max(peak, run.peak_kib);
    }
    state.counters["peak_KiB"] = static_cast<double>(peak);
}
BENCHMARK(BM_StartUpToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Reads from `fd` into `seen` until `done` holds; false after 5 s without.
template <class Done>
bool readUntil(int fd, std::string& seen, Done done, bool answer) {
    char buf[65536];
    while (!done(seen)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        const std::size_t before = seen.size();
        seen.append(buf, static_cast<std::size_t>(n));
        if (answer && seen.find("\x1b[c", before > 2 ? before - 2 : 0) != std::string::npos) {
            const std::string da = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
            if (::write(fd, da.data(), da.size()) != static_cast<ssize_t>(da.size())) return false;
        }
    }
    return true;
}

// Seconds from the Enter after the sixth exclusion to the first page shown.
double firstChartPage(const fs::path& dir, bool answer) {
    winsize size{25, 80, 800, 500};
    int master;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::setenv("TERM", "xterm-256color", 1);
        ::unsetenv("TMUX");
        ::unsetenv("STY");
        ::unsetenv("DIETRAK_GRAPHICS");
        ::execl(dt::test::program_path().c_str(), dt::test::program_path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    double took = -1;
    auto has = [](const char* text) {
        return [text](const std::string& s) { return s.find(text) != std::string::npos; };
    };
    const std::string keys = "5tun\rsal\r\r\r\r\r\r\r";  // sal, six exclusions
    if (readUntil(master, seen, has("through 6:"), answer) &&
        ::write(master, keys.data(), keys.size() - 1) == static_cast<ssize_t>(keys.size() - 1) &&
        readUntil(master, seen, has("Grp6"), answer)) {
        // The prompts have settled; the last Enter starts the charts.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char buf[65536];
        for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && ::read(master, buf, sizeof buf) > 0;) {
        }
        seen.clear();
        const auto start = std::chrono::steady_clock::now();
        if (::write(master, "\r", 1) == 1 && readUntil(master, seen, answer ? has("\x1b\\") : has("GRAPHS"), answer))
            took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    ::close(master);
    return took;
}

void BM_FirstChartPage(benchmark::State& state) {
    const bool answer = state.range(0) == 1;
    const dt::test::TempDir temp("bench-chart");
    const fs::path dir = temp.path();
    dt::test::copy_data(dir);
    for (auto _ : state) {
        const double took = firstChartPage(dir, answer);
        if (took < 0) {
            state.SkipWithError("the first page did not appear");
            break;
        }
        state.SetIterationTime(took);
    }
    state.SetLabel(answer ? "sixel terminal" : "silent terminal");
}
BENCHMARK(BM_FirstChartPage)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
