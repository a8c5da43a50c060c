// Start-up of the real program: from exec to the drawn main menu in a
// pseudo-terminal of 80 x 25, and the peak memory of the process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
        ::execl(DIETRAK_BINARY, DIETRAK_BINARY, static_cast<char*>(nullptr));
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
    const fs::path dir = fs::temp_directory_path() / ("dietrak-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(fs::path(DIETRAK_SOURCE_DIR) / "data"))
        fs::copy_file(entry.path(), dir / entry.path().filename(), fs::copy_options::overwrite_existing);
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
    fs::remove_all(dir);
}
BENCHMARK(BM_StartUpToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
