// Random keys on the real program in tmux for a given time. The program
// (normally the sanitizer build) runs in a throw-away directory with HOME,
// SHELL and the printer command pointed at harmless stand-ins, and as an
// ordinary user where the soak runs as root. Esc is weighted so the program
// keeps coming back to the menu, "6" is never typed, and neither are the
// characters that name other directories or every file ("/", ".", "~",
// "*", "?"). A crash, a sanitizer report or a program that no longer finds
// its way back to the menu fails the soak loudly; an ordinary end (Ctrl-C,
// a run-time error) restarts the program.
//
//   key_soak PROGRAM [--minutes M] [--seed S]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;
using dt::test::kNobody;
using dt::test::TmuxSession;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kMenu = "Please enter your choice 1 through 6:";

struct Weighted {
    int weight;
    std::vector<std::string> keys;
};

// The keys and how often each kind comes.
std::vector<Weighted> keyTable() {
    std::vector<std::string> typed;
    for (char c = 'a'; c <= 'z'; ++c) typed.emplace_back(1, c);
    for (char c : std::string("ADEHLMNRSTXZ0123457899 ,=+!")) typed.emplace_back(1, c);
    return {
        {14, {"Escape"}},
        {11, {"Enter"}},
        {7, {"Space"}},
        {30, typed},
        {10, {"Up", "Down", "Left", "Right"}},
        {3, {"S-Up", "S-Down", "S-Left", "S-Right", "C-Left", "C-Right"}},
        {9, {"BSpace", "DC", "Tab", "Home", "End", "PPage", "NPage", "IC"}},
        {8, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F10"}},
        {4,
         {"M-F3", "M-F4", "M-F5", "M-F6", "M-F7", "M-F8", "M-F9", "M-F10", "M-1", "M-2", "M-3", "M-4", "M-5", "M-6",
          "M-7", "M-8", "M-9", "M-0"}},
        {1, {"C-s"}},
        {1, {"M-p"}},
    };
}

struct Figures {
    long long keys = 0;
    long long bursts = 0;
    int starts = 0;
    int ended_by_ctrl_c = 0;
    int ended_otherwise = 0;
    int menu_returns = 0;
};

void chownTree(const fs::path& p, uid_t uid) {
    if (chown(p.c_str(), uid, uid) != 0) {
    }
    if (fs::is_directory(p))
        for (const auto& e : fs::recursive_directory_iterator(p))
            if (lchown(e.path().c_str(), uid, uid) != 0) {
            }
}

// Any report the sanitizers wrote; empty when there is none.
std::string sanitizerReports(const fs::path& dir) {
    std::string all;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        all += "== " + e.path().string() + "\n" + s.str();
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: key_soak PROGRAM [--minutes M] [--seed S]\n";
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    double minutes = 1;
    unsigned seed = 20260307;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--minutes")
            minutes = std::atof(argv[i + 1]);
        else if (opt == "--seed")
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    if (!dt::test::tmux_available()) {
        std::cerr << "key_soak: tmux is needed\n";
        return 1;
    }

    // The throw-away directory and its stand-ins.
    fs::path scratch;
    try {
        scratch = dt::test::make_temp_dir("soak");  // kept when the soak fails
    } catch (const std::exception& e) {
        std::cerr << "key_soak: " << e.what() << "\n";
        return 1;
    }
    const fs::path work = scratch / "work", home = scratch / "home", bin = scratch / "bin",
                   reports = scratch / "reports";
    for (const auto& d : {work, home, bin, reports}) fs::create_directories(d);
    {
        std::ofstream lp(bin / "lp");
        lp << "#!/bin/sh\ncat >/dev/null\n";
    }
    fs::permissions(bin / "lp", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                    fs::perms::group_read | fs::perms::others_read);
    dt::test::copy_data(work);
    {
        std::ofstream diet(work / "DIET");
        diet << "20          \nlentils and brown rice\nsoak test notes\n";
    }
    const std::string log_base = (reports / "report").string();
    TmuxSession::Options options;
    options.env = {{"HOME", home.string()},
                   {"SHELL", "/bin/true"},
                   {"PATH", bin.string() + ":/usr/bin:/bin"},
                   {"LC_ALL", "C.UTF-8"},
                   {"ASAN_OPTIONS", "log_path=" + log_base + ":detect_leaks=1"},
                   {"UBSAN_OPTIONS", "log_path=" + log_base + ":print_stacktrace=1:halt_on_error=1"}};
    const bool drop = geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0;
    if (drop) {
        options.command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        chownTree(scratch, kNobody);
        fs::permissions(scratch, fs::perms::all);
    }
    options.command.push_back(program);
    options.working_dir = work.string();

    std::mt19937 rng(seed);
    const auto table = keyTable();
    int total_weight = 0;
    for (const auto& w : table) total_weight += w.weight;
    auto randomKey = [&]() -> const std::string& {
        int r = std::uniform_int_distribution<int>(0, total_weight - 1)(rng);
        for (const auto& w : table) {
            if (r < w.weight) return w.keys[std::uniform_int_distribution<std::size_t>(0, w.keys.size() - 1)(rng)];
            r -= w.weight;
        }
        return table.front().keys.front();
    };

    Figures f;
    std::string failure;
    std::optional<TmuxSession> session;
    auto start = [&] {
        session.reset();
        dt::test::copy_data(work);  // a configuration file edited to pieces only ends a start
        if (drop) chownTree(work, kNobody);
        session.emplace(options);
        ++f.starts;
        if (!session->wait_for(kMenu, 60s)) failure = "the program did not reach its menu after a start";
    };
    // Esc (and, for the pages, "e" and the space bar) until the menu shows.
    auto backToMenu = [&] {
        const auto until = Clock::now() + 90s;
        while (Clock::now() < until) {
            session->keys({"Escape"});
            if (session->wait_for(kMenu, 400ms)) {
                // The menu may still be under a correction that waits for the space bar.
                session->keys({"Space"});
                if (session->wait_for(kMenu, 2s)) {
                    ++f.menu_returns;
                    return true;
                }
            }
            if (session->wait_for_exit(0ms)) return true;
            session->keys({"e", "Space", "Escape"});
        }
        return false;
    };

    start();
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60));
    auto next_home = begin + 60s;
    while (failure.empty() && Clock::now() < end) {
        const int n = std::uniform_int_distribution<int>(1, 8)(rng);
        std::vector<std::string> burst;
        for (int i = 0; i < n; ++i) burst.push_back(randomKey());
        // Rarely, Ctrl-C: the program must end in order and start again.
        if (std::uniform_int_distribution<int>(0, 2999)(rng) == 0) burst.push_back("C-c");
        std::vector<std::string> args = {"send-keys", "-t", "dt"};
        args.insert(args.end(), burst.begin(), burst.end());
        session->tmux(args);
        f.keys += static_cast<long long>(burst.size());
        ++f.bursts;
        std::this_thread::sleep_for(30ms);

        if (!sanitizerReports(reports).empty()) {
            failure = "sanitizer report";
            break;
        }
        if (auto status = session->wait_for_exit(0ms)) {
            const std::string screen = session->dump();
            if (*status == 130) {
                ++f.ended_by_ctrl_c;
            } else if (*status == 1 || *status == 0) {
                ++f.ended_otherwise;
                std::cout << "program ended with " << *status << "; its last screen:\n" << screen;
            } else {
                failure = "the program ended with status " + std::to_string(*status) + "\n" + screen;
                break;
            }
            start();
            continue;
        }
        if (Clock::now() >= next_home) {
            if (!backToMenu()) failure = "no way back to the menu within 90 s\n" + session->dump();
            next_home = Clock::now() + 60s;
        }
    }
    const double ran = std::chrono::duration<double>(Clock::now() - begin).count() / 60;
    if (failure.empty() && !backToMenu()) failure = "no way back to the menu at the end\n" + session->dump();
    session.reset();
    // Reports of the last run are written when it ends.
    std::this_thread::sleep_for(500ms);
    const std::string reported = sanitizerReports(reports);
    if (!reported.empty()) failure += "\n" + reported;

    std::printf("random keys: %.1f minutes, %lld keys in %lld bursts (seed %u)\n", ran, f.keys, f.bursts, seed);
    std::printf("program starts: %d; ended by Ctrl-C: %d; ended otherwise: %d; back at the menu: %d times\n", f.starts,
                f.ended_by_ctrl_c, f.ended_otherwise, f.menu_returns);
    if (!failure.empty()) {
        std::printf("SOAK FAILED: %s\nthrow-away directory kept: %s\n", failure.c_str(), scratch.c_str());
        return 1;
    }
    std::printf("no crash, no sanitizer report, no hang\n");
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
