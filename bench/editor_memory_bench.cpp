// The editor on big files beside vim (`vim -u NONE -N`, when there is one):
// the peak memory of a process that opens the file and the time it takes,
// each file in a process of its own (fork, exec, wait4 and its ru_maxrss),
// on a 50 MB text, 10 million empty lines, a 2 MB single line and a 5 MB
// code page 437 file; then a keystroke with its redraw in the middle of the
// 50 MB text, and its save beside `cp` of the same file.
//
// Run with no arguments it prints the table. The files are made in a
// temporary directory (on tmpfs where there is one) and removed after.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "big_note.h"
#include "pantry/pantry.h"
#include "platform/console/clock.h"
#include "platform/console/runtime.h"
#include "platform/editor/editor.h"
#include "platform/files/files.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/scripted_terminal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// --- The files ---------------------------------------------------------------

// Written in pieces so that this process stays small: its size is part of
// what a forked child starts with.
void write_file(const fs::path& path, std::size_t bytes, const auto& next_piece) {
    std::ofstream out(path, std::ios::binary);
    std::string buf;
    std::size_t n = 0, written = 0;
    while (written < bytes) {
        buf += next_piece(n++);
        if (buf.size() >= (1u << 20) || written + buf.size() >= bytes) {
            if (written + buf.size() > bytes) buf.resize(bytes - written);
            out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
            written += buf.size();
            buf.clear();
        }
    }
}

// Lines of 20 to 75 characters, a few accented letters.
std::string text_line(std::size_t n) {
    static const std::string words[] = {"lentils ", "brown rice ", "crème ", "2 cups ", "salt ", "olive oil ", "tofu "};
    const std::size_t length = 20 + n % 56;
    std::string line;
    while (line.size() < length) line += words[(n + line.size()) % 7];
    return line + "\n";
}

// Notes written under DOS: box-drawing and accented letters as single
// bytes, CR LF line ends.
std::string cp437_line(std::size_t n) {
    static const std::string words[] = {"\xC9\xCD\xCD\xBB ", "caf\x82 ",      "\xE1 ",
                                        "na\xA1ve ",         "\xB0\xB1\xB2 ", "rice "};
    const std::size_t length = 20 + n % 50;
    std::string line;
    while (line.size() < length) line += words[(n + line.size()) % 6];
    return line + "\r\n";
}

struct Sample {
    const char* name;
    fs::path path;
};

std::vector<Sample> make_files(const fs::path& dir) {
    std::vector<Sample> files = {{"50 MB text", dir / "text50"},
                                 {"10 M empty lines", dir / "empty10m"},
                                 {"2 MB single line", dir / "line2m"},
                                 {"5 MB code page 437", dir / "cp437"}};
    write_file(files[0].path, 50u << 20, text_line);
    write_file(files[1].path, 10'000'000, [](std::size_t) { return std::string(1 << 16, '\n'); });
    write_file(files[2].path, 2u << 20, [](std::size_t n) {
        std::string words = text_line(n);
        words.back() = ' ';
        return n == 0 ? std::string("20   ") : words;
    });
    { std::ofstream(files[2].path, std::ios::app) << "\n"; }
    write_file(files[3].path, 5u << 20, cp437_line);
    return files;
}

// --- The editor in a child ---------------------------------------------------

struct Screen {
    dt::ScriptedTerminal term;
    dt::FakeClock clock;
    dt::Runtime rt{term, clock};
    Screen() { rt.open_window(13, 0x1F, 0x1E, "THE PANTRY", 0, 0, 24, 80); }
};

// What the Pantry does to open a file: read it, hand it to the editor,
// draw the first screen.
int child_open(const char* path) {
    const auto t = Clock::now();
    Screen s;
    const dt::EditRequest req = big_note_request(dt::read_file_text(path), 0);
    dt::EditSession session(s.rt, req);
    session.draw();
    s.rt.refresh();
    std::printf("%.3f\n", ms_since(t));
    return 0;
}

// A keystroke in the middle with its redraw, typing and taking back in
// turn; then the changed text saved by the facility (temporary file,
// fsync, rename) and as the Pantry saves it (with its position line,
// through a file symbol).
int child_edit(const char* path, const char* save_to) {
    Screen s;
    std::string bytes = dt::read_file_text(path);
    const int middle = static_cast<int>(bytes.size() / 2);
    const dt::EditRequest req = big_note_request(std::move(bytes), middle);
    dt::EditSession session(s.rt, req);
    session.draw();
    s.rt.refresh();  // the first screen, sent whole, is no keystroke's work
    constexpr int kKeys = 2000;
    std::vector<double> us;
    for (int i = 0; i < kKeys; ++i) {
        const auto t = Clock::now();
        session.handle(i % 2 == 0 ? dt::Key{'x'} : dt::key::kBackspace);
        s.rt.refresh();
        us.push_back(ms_since(t) * 1000);
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) sum += u;
    session.handle('x');
    auto t = Clock::now();
    dt::write_file_atomically(save_to, session.pieces());
    const double save = ms_since(t);
    t = Clock::now();
    dt::saveEditedFile(s.rt, session.pieces(), std::string(save_to) + "-pantry", 0, middle);
    const double pantry = ms_since(t);
    std::printf("%.1f %.1f %.1f %.1f %.3f %.3f\n", sum / kKeys, us[kKeys / 2], us[kKeys * 99 / 100], us.back(), save,
                pantry);
    return 0;
}

// --- Measuring ---------------------------------------------------------------

struct Measured {
    double wall_ms = 0;
    long peak_kib = 0;
    std::string out;  // what the child printed
    bool ok = false;
};

// Runs `argv` with its output read through a pipe, or through a
// pseudo-terminal of 80 x 25 with `tty`.
Measured run(const std::vector<std::string>& argv, bool tty) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Measured m;
    int fd = -1;
    const auto start = Clock::now();
    pid_t pid;
    if (tty) {
        winsize size{25, 80, 0, 0};
        pid = ::forkpty(&fd, nullptr, nullptr, &size);
    } else {
        int p[2];
        if (::pipe(p) != 0) return m;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(p[1], 1);
            ::close(p[0]);
            ::close(p[1]);
        } else {
            ::close(p[1]);
            fd = p[0];
        }
    }
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (pid < 0) return m;
    char buf[65536];
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 100) > 0) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            if (!tty) m.out.append(buf, static_cast<std::size_t>(n));
        }
        if (ms_since(start) > 120'000) ::kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    m.wall_ms = ms_since(start);
    ::close(fd);
    m.peak_kib = usage.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

std::optional<std::string> find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t stop = dirs.find(':', start);
        if (stop == std::string::npos) stop = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, stop - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = stop + 1;
    }
    return std::nullopt;
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--open") return child_open(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--edit") return child_edit(argv[2], argv[3]);

    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    std::string templ = (base / "dietrak-editor-bench.XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) return 1;
    const fs::path dir = templ;
    const auto vim = find_program("vim");
    const auto cp = find_program("cp");

    std::printf("Peak memory (MiB, ru_maxrss of the process) and time to open (ms, the whole process)\n");
    if (!vim) std::printf("(vim not found: its columns are left empty)\n");
    std::printf("%-20s %9s %9s %9s %7s %9s %9s %9s\n", "file", "size MiB", "vim MiB", "dietrak", "ratio", "vim ms",
                "dietrak", "(open)");
    const std::vector<Sample> files = make_files(dir);
    for (const Sample& f : files) {
        const double size = static_cast<double>(fs::file_size(f.path)) / (1 << 20);
        const Measured ours = run({self, "--open", f.path.string()}, false);
        std::optional<Measured> theirs;
        if (vim) theirs = run({*vim, "-u", "NONE", "-N", "-c", "qa!", f.path.string()}, true);
        // vim's swap file, left when it was killed
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".swp") fs::remove(e.path());
        std::printf(
            "%-20s %9.1f %9s %9.1f %7s %9s %9.0f %9s\n", f.name, size,
            theirs ? std::to_string(static_cast<int>(mib(theirs->peak_kib) + 0.5)).c_str() : "-", mib(ours.peak_kib),
            theirs ? (std::to_string(mib(ours.peak_kib) / mib(theirs->peak_kib)).substr(0, 4) + "x").c_str() : "-",
            theirs ? std::to_string(static_cast<int>(theirs->wall_ms + 0.5)).c_str() : "-", ours.wall_ms,
            ours.ok ? (ours.out.substr(0, ours.out.find('\n'))).c_str() : "failed");
    }

    // The keystroke and the save, here and on the disk of the temporary
    // directory, where the save's fsync is real.
    std::vector<fs::path> save_dirs = {dir};
    std::string disk = (fs::temp_directory_path() / "dietrak-editor-bench.XXXXXX").string();
    if (base != fs::temp_directory_path() && ::mkdtemp(disk.data()) != nullptr) save_dirs.push_back(disk);
    for (const fs::path& where : save_dirs) {
        const fs::path source = where / "text50-source";
        if (where != dir) fs::copy_file(files[0].path, source);
        const fs::path from = where == dir ? files[0].path : source;
        const Measured edit = run({self, "--edit", from.string(), (where / "saved").string()}, false);
        double average = 0, median = 0, p99 = 0, worst = 0, save = 0, pantry = 0;
        if (!edit.ok || std::sscanf(edit.out.c_str(), "%lf %lf %lf %lf %lf %lf", &average, &median, &p99, &worst, &save,
                                    &pantry) != 6) {
            std::printf("editing the 50 MB text failed\n");
            continue;
        }
        if (where == dir)
            std::printf(
                "\nKeystroke with its redraw in the middle of the 50 MB text (2,000 keys, us): "
                "average %.1f, median %.1f, 99th percentile %.1f, worst %.1f\n",
                average, median, p99, worst);
        double copy = 0, synced = 0;
        if (cp) copy = run({*cp, from.string(), (where / "copied").string()}, false).wall_ms;
        // cp followed by an fsync of the copy, as the save does.
        if (const auto sync = find_program("sync"); cp && sync)
            synced = copy + run({*sync, (where / "copied").string()}, false).wall_ms;
        std::printf(
            "Save of the 50 MB text in %s (ms): facility %.1f, Pantry %.1f; cp %.1f (ratio %.2f), "
            "cp + sync %.1f (ratio %.2f)\n",
            where.c_str(), save, pantry, copy, copy > 0 ? save / copy : 0.0, synced, synced > 0 ? save / synced : 0.0);
        if (where != dir) fs::remove_all(where);
    }
    fs::remove_all(dir);
    return 0;
}
