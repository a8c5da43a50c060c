/*
 * Starts a private Xvfb server and terminal windows on it, drives them with xdotool, and reads
 * their pixels back by capturing with xwd and decoding the XWD image into 0xRRGGBB values.
 * Screenshots can be written out as PNG using zlib. Each XTerminal keeps only its display's name,
 * so the XDisplay must outlive it. The terminal runs a shell script that writes the shell's pid,
 * the stty modes before and after the command, and the exit status into a control directory; later
 * calls read those files. Processes are started in sessions of their own, so stop() can kill each
 * one as a group.
 */
#include "support/x11.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The last lines of a log, for a failure message.
std::string tail(const std::string& path) {
    // This keeps the last 600 bytes and marks the cut with "...".
    const std::string s = read_bytes(path);
    return s.size() > 600 ? "..." + s.substr(s.size() - 600) : s;
}

// Starts `argv` in a session of its own with its output to `log`; with
// `fd_in_child` >= 0, `fd` becomes that descriptor in the child.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& log, int fd = -1, int fd_in_child = -1) {
    // The parent gets the child's pid here, and a failed fork returns -1; only the child runs the
    // rest.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // A new session makes the child lead its own process group, so kill(-pid) reaches it and its
    // descendants.
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The passed descriptor is duplicated before 0 to 2 are redirected and the rest closed, so it
    // survives as fd_in_child (3 for Xvfb).
    if (fd >= 0) dup2(fd, fd_in_child);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Every other inherited descriptor below 1024, including the originals of null and out, is
    // closed, so the child keeps only 0 to 2 and fd_in_child.
    for (int i = 3; i < 1024; ++i)
        if (i != fd_in_child) close(i);
    // These are removed so that the program does not believe it runs inside the tester's tmux or
    // screen session.
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
    unsetenv("STY");
    // The colours are the test's to choose, not the shell's it runs in.
    unsetenv("NO_COLOR");
    unsetenv("COLORTERM");
    unsetenv("DIETRAK_PALETTE");
    // The given variables are set after the unsets, so a test can still set, e.g., NO_COLOR
    // explicitly.
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH and returns only on failure; the message then goes to the log, and 127
    // is the shell's code for a command that cannot be run.
    execvp(args[0], args.data());
    dprintf(2, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
}

bool installed(const char* program) {
    // "command -v" exits non-zero when the program is not found on PATH.
    return run_program({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

void require(const char* program, const char* package) {
    if (!installed(program))
        throw std::runtime_error(std::string(program) + " is not installed (Debian package " + package +
                                 "; make test installs the packages of deps-test.txt)");
}

// Reads a big-endian 32-bit value; e.g. the bytes 00 00 01 00 give 256.
std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(s[at + k]);
    return v;
}

// Counts the trailing zero bits, e.g. 0xFF00 gives 8; a mask of 0 gives 0.
int shift_of(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// An XWD file of a 24- or 32-bit TrueColor window.
Screenshot read_xwd(const std::string& data) {
    // 100 bytes cover every header field read below, the last of which ends at offset 80.
    if (data.size() < 100) throw std::runtime_error("xwd wrote no image");
    const std::uint32_t header_size = be32(data, 0);
    const int depth = static_cast<int>(be32(data, 12));
    const int width = static_cast<int>(be32(data, 16));
    const int height = static_cast<int>(be32(data, 20));
    const std::uint32_t byte_order = be32(data, 28);
    const std::uint32_t bits_per_pixel = be32(data, 44);
    const std::uint32_t bytes_per_line = be32(data, 48);
    const std::uint32_t masks[3] = {be32(data, 56), be32(data, 60), be32(data, 64)};
    const std::uint32_t colours = be32(data, 76);
    // Only 32 bits per pixel at a depth of at least 24 is decoded, and the pixmap format field at
    // offset 8 must be 2.
    if (be32(data, 8) != 2 || bits_per_pixel != 32 || depth < 24)
        throw std::runtime_error("an XWD image not of 32 bits a pixel");
    // Pixel data follows the header and the colour map, whose entries are 12 bytes each.
    const std::size_t start = header_size + colours * 12;
    if (data.size() < start + static_cast<std::size_t>(height) * bytes_per_line)
        throw std::runtime_error("a short XWD file");
    Screenshot s{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                start + static_cast<std::size_t>(y) * bytes_per_line + static_cast<std::size_t>(x) * 4;
            std::uint32_t p = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const auto b = static_cast<unsigned char>(data[at + k]);
                // Byte order 0 puts the first byte lowest: the bytes 11 22 33 44 give 0x44332211,
                // and otherwise 0x11223344.
                p |= byte_order == 0 ? static_cast<std::uint32_t>(b) << (8 * k)
                                     : static_cast<std::uint32_t>(b) << (24 - 8 * k);
            }
            std::uint32_t rgb = 0;
            // Each mask, in red, green, blue order, is shifted down to its lowest set bit, cut to
            // 8 bits and appended; e.g. mask 0xFF0000 on 0x00AB1234 gives 0xAB as the red byte.
            for (const std::uint32_t mask : masks) rgb = rgb << 8 | ((p & mask) >> shift_of(mask) & 0xFF);
            s.pixels[static_cast<std::size_t>(y * width + x)] = rgb;
        }
    return s;
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    // A PNG chunk is a 4-byte big-endian length, the type, the data and a CRC-32 over type and
    // data only, which is why start is taken after the length.
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((data.size() >> shift) & 0xFF);
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((crc >> shift) & 0xFF);
}

}  // namespace

bool near_colour(std::uint32_t a, std::uint32_t b, int tolerance) {
    // Red, green and blue are compared separately, and the top byte is ignored; with a tolerance
    // of 3, 0x102030 is near 0x132030 but not near 0x142030.
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

void Screenshot::save_png(const std::string& path) const {
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Each PNG scanline begins with a filter-type byte, where 0 means none, followed by 3
        // bytes per pixel.
        rows += '\0';
        for (int x = 0; x < width; ++x)
            for (int shift : {16, 8, 0}) rows += static_cast<char>((at(x, y) >> shift) & 0xFF);
    }
    // compressBound gives the largest possible output, so compress2 finishes in one call at level
    // 6 and stores the real length in size for the resize.
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf size = static_cast<uLongf>(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), 6);
    packed.resize(size);
    std::string header;
    for (const int v : {width, height})
        for (int shift : {24, 16, 8, 0}) header += static_cast<char>((v >> shift) & 0xFF);
    // After width and height: bit depth 8, colour type 2 (RGB), and compression, filter and
    // interlace methods 0.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", "");
    std::ofstream(path, std::ios::binary) << png;
}

XDisplay::XDisplay(int width, int height) {
    require("Xvfb", "xvfb");
    const std::string log =
        (fs::temp_directory_path() / ("dietrak-xvfb-" + std::to_string(getpid()) + ".log")).string();
    int pipefd[2];
    if (pipe(pipefd) != 0) throw std::runtime_error("pipe");
    // With -displayfd Xvfb writes the display number it picked, followed by a newline, to this
    // descriptor; the pipe's write end becomes descriptor 3 in the child.
    constexpr int kChildFd = 3;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ =
        spawn({"Xvfb", "-displayfd", std::to_string(kChildFd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
              {}, log, pipefd[1], kChildFd);
    // The parent closes its write end so that, if Xvfb exits, read returns 0 and the loop stops
    // without waiting out the 20 seconds.
    close(pipefd[1]);
    std::string number;
    const auto give_up = Clock::now() + 20s;
    // Reads one byte at a time until a newline, and each poll waits only for the time left; e.g.
    // "99\n" gives the name ":99".
    while (number.empty() || number.back() != '\n') {
        pollfd p{pipefd[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char c;
        if (read(pipefd[0], &c, 1) != 1) break;
        number += c;
    }
    close(pipefd[0]);
    // A timeout, end of file or read error all leave no newline; Xvfb is then killed and reaped
    // here, because the destructor does not run after this throw.
    if (number.empty() || number.back() != '\n') {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("Xvfb did not start: " + tail(log));
    }
    number.pop_back();
    name_ = ":" + number;
    std::error_code ec;
    // The log is removed only on success; after a failure it stays where it was.
    fs::remove(log, ec);
}

XDisplay::~XDisplay() {
    if (pid_ <= 0) return;
    // SIGTERM followed by waitpid means the server has exited before the destructor returns.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

XTerminal::XTerminal(const XDisplay& display, Options o) : display_(display.name()) {
    require("xdotool", "xdotool");
    require("xwd", "x11-apps");
    control_ = make_temp_dir("x11");
    // start may throw after it has spawned a terminal or written files; stop() undoes both,
    // because no destructor runs.
    try {
        start(o);
    } catch (...) {
        stop();
        throw;
    }
}

void XTerminal::start(const Options& o) {
    // The command records its process, the terminal's modes around it and
    // its status; the window then stays. A caught SIGINT is reset for the
    // command, so Ctrl-C reaches it as from an ordinary shell.
    const std::string cmd = env_command_line(o.command, o.env);
    const std::string c = control_ + "/";
    // "echo $$" records the shell's pid for stop() and command_pid(); the stty modes are saved
    // before and after the command, and the status is written via a .tmp file and mv so it is
    // never read half-written.
    const std::string script = "trap : INT; cd " + shell_quote(o.working_dir.empty() ? control_ : o.working_dir) +
                               "; echo $$ > " + shell_quote(c + "pid") + "; stty -g > " + shell_quote(c + "before") +
                               "; " + cmd + "; echo $? > " + shell_quote(c + "status.tmp") + "; stty -g > " +
                               shell_quote(c + "after") + "; mv " + shell_quote(c + "status.tmp") + " " +
                               shell_quote(c + "status") + "; exec sleep 600";
    // "+0+0" puts the xterm window at the display's top-left corner.
    const std::string geometry = std::to_string(o.cols) + "x" + std::to_string(o.rows) + "+0+0";
    std::vector<std::string> argv;
    // DISPLAY points the terminal at the private Xvfb, and LC_ALL fixes a UTF-8 locale.
    std::vector<std::pair<std::string, std::string>> env = {{"DISPLAY", display_}, {"LC_ALL", "C.UTF-8"}};
    std::string window_class;
    switch (o.kind) {
    case Kind::xterm:
    case Kind::xterm_vt340:
        require("xterm", "xterm");
        argv = {"xterm",     "-b",    "0", "-fa", "DejaVu Sans Mono", "-fs", std::to_string(o.font_size),
                "-geometry", geometry};
        // "-ti vt340" is inserted right after the program name, which sets the terminal
        // identification xterm reports.
        if (o.kind == Kind::xterm_vt340) argv.insert(argv.begin() + 1, {"-ti", "vt340"});
        window_class = "XTerm";
        break;
    case Kind::kitty:
        require("kitty", "kitty");
        argv = {"kitty",
                "--config",
                "NONE",
                "-o",
                "font_family=DejaVu Sans Mono",
                "-o",
                "font_size=" + std::to_string(o.font_size),
                "-o",
                "initial_window_width=" + std::to_string(o.cols) + "c",
                "-o",
                "initial_window_height=" + std::to_string(o.rows) + "c",
                "-o",
                "remember_window_size=no",
                "-o",
                "placement_strategy=top-left",
                "-o",
                "window_padding_width=0",
                "-o",
                "cursor_blink_interval=0",
                "-o",
                "update_check_interval=0"};
        // Mesa's LIBGL_ALWAYS_SOFTWARE makes kitty render with software OpenGL.
        env.emplace_back("LIBGL_ALWAYS_SOFTWARE", "1");
        window_class = "kitty";
        break;
    }
    // Both terminals run whatever follows -e, here sh -c with the script.
    argv.insert(argv.end(), {"-e", "sh", "-c", script});
    pid_ = spawn(argv, env, control_ + "/terminal.log");

    const auto give_up = Clock::now() + 30s;
    // Polls every 100 ms for a visible window of the terminal's class; it throws after 30 s or
    // once the terminal has exited, which waitpid with WNOHANG also reaps.
    while (window_.empty()) {
        const RunResult r =
            run_program({"xdotool", "search", "--onlyvisible", "--class", window_class}, {{"DISPLAY", display_}});
        // The first whitespace-separated id is taken, and empty output leaves window_ empty.
        std::istringstream(r.out) >> window_;
        if (!window_.empty()) break;
        if (Clock::now() >= give_up || waitpid(pid_, nullptr, WNOHANG) == pid_)
            throw std::runtime_error("the " + argv[0] + " window did not appear: " + tail(control_ + "/terminal.log"));
        std::this_thread::sleep_for(100ms);
    }
    xdotool({"windowmove", window_, "0", "0"});
    xdotool({"windowfocus", window_});
}

XTerminal::~XTerminal() { stop(); }

// The command's session and the terminal's, each a process group of its
// own, never ours.
void XTerminal::stop() {
    // An empty or missing pid file gives 0; the check for a value above 1 keeps kill from
    // receiving 0 or -1, which would signal our own group or every process.
    if (const int shell = std::atoi(read_bytes(control_ + "/pid").c_str()); shell > 1) kill(-shell, SIGKILL);
    // pid_ leads its own group through spawn's setsid, so kill(-pid_) ends the terminal and its
    // children before it is reaped.
    if (pid_ > 1) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    std::error_code ec;
    // control_ is cleared so that a second call, such as the destructor after the catch in the
    // constructor, removes nothing and kills nothing.
    if (!control_.empty()) fs::remove_all(control_, ec);
    control_.clear();
}

void XTerminal::xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    // DISPLAY sends xdotool to the private server; its exit status is not checked.
    run_program(args, {{"DISPLAY", display_}});
}

void XTerminal::type(std::string_view text) {
    // Keystrokes go to the focused window, so focus is set again before each input.
    xdotool({"windowfocus", window_});
    // "--delay 20" puts 20 ms between keystrokes.
    xdotool({"type", "--delay", "20", std::string(text)});
}

void XTerminal::key(std::string_view keysym) {
    xdotool({"windowfocus", window_});
    xdotool({"key", std::string(keysym)});
}

void XTerminal::resize(int width, int height) {
    // Width and height are in pixels, not cells.
    xdotool({"windowsize", window_, std::to_string(width), std::to_string(height)});
}

Screenshot XTerminal::shot() {
    const std::string file = control_ + "/shot.xwd";
    // "-nobdrs" leaves out the window border, so pixel (0, 0) of the image is the window's
    // content.
    const RunResult r =
        run_program({"xwd", "-silent", "-nobdrs", "-id", window_, "-out", file}, {{"DISPLAY", display_}});
    if (r.status != 0) throw std::runtime_error("xwd failed");
    return read_xwd(read_bytes(file));
}

std::optional<Screenshot> XTerminal::wait_for(const std::function<bool(const Screenshot&)>& ready,
                                              std::chrono::milliseconds timeout) {
    const auto give_up = Clock::now() + timeout;
    for (;;) {
        // Each try takes a full screenshot, 100 ms apart; at least one is taken even with a zero
        // timeout.
        Screenshot s = shot();
        if (ready(s)) return s;
        if (Clock::now() >= give_up) return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}

Screenshot XTerminal::wait_until_still(std::chrono::milliseconds timeout) {
    const auto give_up = Clock::now() + timeout;
    Screenshot last = shot();
    for (;;) {
        std::this_thread::sleep_for(300ms);
        Screenshot now = shot();
        // Shots are taken 300 ms apart; at the deadline the latest shot is returned anyway, so the
        // caller cannot tell a timeout from a still screen.
        if (now == last || Clock::now() >= give_up) return now;
        last = std::move(now);
    }
}

std::optional<int> XTerminal::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto give_up = Clock::now() + timeout;
    for (;;) {
        // This is the status file written by the script in start(), which appears only after the
        // mv.
        std::ifstream in(control_ + "/status");
        int status;
        if (in >> status) return status;
        if (Clock::now() >= give_up) return std::nullopt;
        std::this_thread::sleep_for(50ms);
    }
}

std::optional<pid_t> XTerminal::command_pid() {
    // The pid file is empty until the script has run "echo $$"; the command is the shell's first
    // listed child.
    const std::string shell = read_bytes(control_ + "/pid");
    if (shell.empty()) return std::nullopt;
    const int sh = std::atoi(shell.c_str());
    std::istringstream children(
        read_bytes("/proc/" + std::to_string(sh) + "/task/" + std::to_string(sh) + "/children"));
    pid_t child;
    if (children >> child) return child;
    return std::nullopt;
}

// Both files hold the one-line output of "stty -g", ready for string comparison, and read as empty
// until the script writes them.
std::string XTerminal::modes_before() { return read_bytes(control_ + "/before"); }
std::string XTerminal::modes_after() { return read_bytes(control_ + "/after"); }

}  // namespace dt::test
