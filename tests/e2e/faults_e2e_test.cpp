// Faults in a real terminal (tmux): saves that fail (a read-only note, a
// full file system on both ways of saving, a directory gone) or are killed
// half way, a file that goes away, the program's own files made pipes,
// ending signals while a changed text is open, and a terminal made too
// small. The program runs in a throw-away directory with HOME, SHELL and
// the printer command pointed at harmless stand-ins.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "pantry/pantry.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMenu = "Please enter your choice 1 through 6:";
constexpr const char* kPicker = "Enter:Pick";
constexpr const char* kEditor = "F10:End & Save";
const std::string kDiet = "20          \nlentils and brown rice\nnotes on the soak\n";

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

class Faults : public ::testing::Test {
public:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        for (const auto& d : {work_, base_ / "home", base_ / "bin"}) fs::create_directories(d);
        write_bytes((base_ / "bin" / "lp").string(), "#!/bin/sh\ncat >/dev/null\n");
        fs::permissions(base_ / "bin" / "lp", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        session_.reset();
        disk_.reset();
    }

    // The program's files and a Pantry file in the working directory.
    void seed(const std::string& diet = kDiet) {
        copy_data(work_);
        write_bytes(file("DIET"), diet);
    }
    std::string file(const std::string& name) const { return (work_ / name).string(); }

    // `as_nobody` runs the program as an ordinary user.
    TmuxSession& start(bool as_nobody = false, int cols = 80, int rows = 25) {
        TmuxSession::Options options;
        options.unset.insert(options.unset.end(), {"DIETRAK_HOME", "XDG_DATA_HOME"});
        options.env = {{"HOME", (base_ / "home").string()},
                       {"SHELL", shell_},
                       {"PATH", (base_ / "bin").string() + ":/usr/bin:/bin"},
                       {"LC_ALL", "C.UTF-8"},
                       {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (as_nobody) options.command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        options.command.push_back(program_path());
        options.working_dir = work_.string();
        options.cols = cols;
        options.rows = rows;
        session_.emplace(options);
        EXPECT_TRUE(session_->wait_for(kMenu)) << session_->dump();
        return *session_;
    }

    // Everything of the test an ordinary user needs, theirs.
    void giveToNobody() {
        for (const auto& p : {base_, work_, base_ / "home"}) ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
        for (const auto& e : fs::directory_iterator(work_)) ASSERT_EQ(::chown(e.path().c_str(), kNobody, kNobody), 0);
    }
    // Where a rescued text goes when the note's directory takes none.
    fs::path notesDir() const { return base_ / "home" / ".local" / "share" / "dietrak"; }

    // The Pantry's first file (DIET) open in the editor.
    void openDiet(TmuxSession& t) {
        t.type("4");
        ASSERT_TRUE(t.wait_for(kPicker)) << t.dump();
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for(kEditor)) << t.dump();
    }

    // Opens DIET and types `typed`, so that the editor holds a change.
    void changeDiet(TmuxSession& t, const char* typed = "xyz") {
        ASSERT_NO_FATAL_FAILURE(openDiet(t));
        t.type(typed);
        ASSERT_TRUE(t.wait_for("Changed")) << t.dump();
    }

    // A small tmpfs on the working directory, seen only by this process and
    // the tmux server it starts; needs root.
    bool smallDisk(const std::string& size) {
        if (::geteuid() != 0) return false;
        disk_.emplace(work_.string(), size);
        return disk_->ok();
    }

    std::string shell_ = "/bin/true";  // the shell of Access DOS
    TempDir temp_{"faults"};           // declared first: goes last
    fs::path base_ = temp_.path(), work_ = base_ / "work";
    std::optional<TmpfsMount> disk_;
    std::optional<TmuxSession> session_;
};

// --- A full file system during the colour page ------------------------------

TEST_F(Faults, FullDiskDuringTheColourPageKeepsTheColourFile) {
    if (!smallDisk("256k")) GTEST_SKIP() << "a small file system needs root and a private mount namespace";
    seed();
    const std::string colours = read_bytes(file("colorcfg.dat"));
    fill_up(file("zz.fill"));
    TmuxSession& t = start();
    t.type("1");
    for (int page = 1; page <= 5; ++page) t.type(" ");
    ASSERT_TRUE(t.wait_for("Change color for the Border")) << t.dump();
    t.keys({"Down", "Enter", "Right", "Enter", "Up", "Enter"});
    ASSERT_TRUE(t.wait_for("7039 Disk full")) << t.dump();
    t.type(" ");
    ASSERT_TRUE(t.wait_for(kMenu)) << t.dump();
    EXPECT_EQ(read_bytes(file("colorcfg.dat")), colours);
    for (const auto& name : list_dir(work_.string())) EXPECT_NE(name.rfind(".colorcfg", 0), 0u) << name;
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
}

// --- Files that go away or may not be written -----------------------------

TEST_F(Faults, FileGoneBetweenTheDirectoryAndTheEditor) {
    seed();
    TmuxSession& t = start();
    t.type("4");
    ASSERT_TRUE(t.wait_for(kPicker)) << t.dump();
    fs::remove(file("DIET"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("7002 File not found")) << t.dump();
    t.type(" ");
    ASSERT_TRUE(t.wait_for(kMenu)) << t.dump();
    EXPECT_FALSE(fs::exists(file("DIET")));
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
}

// --- The program's own files: pipes, and links out of the directory -------

// Leaves the editor with Esc, and the program in order.
void leaveWithEsc(TmuxSession& t) {
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for(kPicker)) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for(kMenu)) << t.dump();
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
}

// What "orvane.log", "pattern" and "food52.cfg" are made into.
struct OwnFilesCase {
    const char* what;
    std::function<void(Faults&)> make;
    int error;            // what the log and Find Patterns are refused with
    const char* message;  // the message of that error
    std::function<void(Faults&)> check = [](Faults&) {};
};

void PrintTo(const OwnFilesCase& c, std::ostream* os) { *os << c.what; }

class ProgramFiles : public Faults, public ::testing::WithParamInterface<OwnFilesCase> {};

TEST_P(ProgramFiles, AreRefusedAtOnceAndTheProgramGoesOn) {
    const OwnFilesCase& c = GetParam();
    seed();
    c.make(*this);
    const std::string error = std::to_string(c.error);
    TmuxSession& t = start();
    t.keys({"M-p"});
    ASSERT_TRUE(t.wait_for("PRINTER LOG")) << t.dump();
    t.keys({"Down", "Enter"});
    ASSERT_TRUE(t.wait_for("orvane.log cannot be written (error " + error + ")")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_until_gone("PRINTER LOG")) << t.dump();
    openDiet(t);
    t.keys({"M-F3"});  // Find Patterns
    ASSERT_TRUE(t.wait_for("Enter the key phrase")) << t.dump();
    for (const char* answer : {"rice", "5", "0"}) {
        t.type(answer);
        t.keys({"Enter"});
    }
    ASSERT_TRUE(t.wait_for(error + " " + c.message)) << t.dump();
    t.type(" ");
    ASSERT_TRUE(t.wait_for("Error " + error + " with pattern")) << t.dump();
    // The settings cannot be kept there; the program leaves all the same.
    leaveWithEsc(t);
    c.check(*this);
}

// Other people's files beside the working directory, two of them
// write-protected.
const std::map<std::string, std::string> kOutside = {
    {"orvane.log", "someone's log\n"}, {"pattern", "someone's excerpts\n"}, {"food52.cfg", "tab_width=3\n"}};

INSTANTIATE_TEST_SUITE_P(Faults, ProgramFiles,
                         ::testing::Values(
                             // Opening a pipe for writing waits for a reader: the echo log used
                             // to hang the program there, deaf even to SIGTERM.
                             OwnFilesCase{"Pipes",
                                          [](Faults& f) {
                                              for (const auto& [name, bytes] : kOutside)
                                                  ASSERT_EQ(::mkfifo(f.file(name).c_str(), 0600), 0);
                                          },
                                          1106, "A directory or device where a file is needed"},
                             // Run as root: the log used to truncate its target, the settings to
                             // replace theirs, Find Patterns to append to a write-protected one.
                             OwnFilesCase{"LinksOutOfTheDirectory",
                                          [](Faults& f) {
                                              for (const auto& [name, bytes] : kOutside) {
                                                  const fs::path outside = f.base_ / ("outside-" + name);
                                                  write_bytes(outside.string(), bytes);
                                                  if (name != "food52.cfg")
                                                      fs::permissions(outside,
                                                                      fs::perms::owner_read | fs::perms::others_read);
                                                  fs::create_symlink(outside, f.work_ / name);
                                              }
                                          },
                                          7005, "Access denied",
                                          [](Faults& f) {
                                              for (const auto& [name, bytes] : kOutside) {
                                                  EXPECT_EQ(read_bytes((f.base_ / ("outside-" + name)).string()), bytes)
                                                      << name;
                                                  EXPECT_TRUE(fs::is_symlink(f.work_ / name)) << name;
                                              }
                                          }}),
                         [](const ::testing::TestParamInfo<OwnFilesCase>& p) { return std::string(p.param.what); });

// --- The save table ---------------------------------------------------------
// Every way a save can fail: the file stays as it was (never a mix), the
// editor comes back with the text, and the user can put things right and
// save again, or leave with Esc.

struct SaveCase {
    const char* what;
    bool as_nobody = false;
    const char* disk = nullptr;  // a small file system of this size (needs root)
    std::string original = kDiet;
    // Before the program starts, in the test's working directory.
    std::function<void(Faults&)> prepare = [](Faults&) {};
    // In the editor, after the user has typed: provokes the fault.
    std::function<void(Faults&)> strike = [](Faults&) {};
    const char* shown;  // what the failed F10 shows
    // When the editor is back with the text: what the user does next, and
    // what must then be on disk.
    std::function<void(Faults&, TmuxSession&)> then;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }

class SaveFails : public Faults, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFails, KeepsTheFileAndTheEdit) {
    const SaveCase& c = GetParam();
    if (c.as_nobody && ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no setpriv to run as an ordinary user";
    if (c.disk && !smallDisk(c.disk)) GTEST_SKIP() << "a small file system needs root and a private mount namespace";
    seed(c.original);
    c.prepare(*this);
    const bool nobody = c.as_nobody && ::geteuid() == 0;
    if (nobody) giveToNobody();
    TmuxSession& t = start(nobody);
    ASSERT_NO_FATAL_FAILURE(changeDiet(t));
    c.strike(*this);
    t.keys({"F10"});
    ASSERT_TRUE(t.wait_for(c.shown)) << t.dump();
    if (t.dump().find("Press the Space Bar or Esc to Continue") != std::string::npos) {
        t.type(" ");  // the error window, then the editor says what happened
        ASSERT_TRUE(t.wait_for("Not saved (F10 tries again, Esc leaves): Error")) << t.dump();
    }
    // The editor again, with the text as typed (its key bar below).
    EXPECT_TRUE(t.wait_for("xyz")) << t.dump();
    EXPECT_TRUE(t.wait_for("Find Patterns")) << t.dump();
    if (fs::exists(work_)) {
        EXPECT_EQ(read_bytes(file("DIET")), c.original);
    }
    c.then(*this, t);
}

// The editor starts at position 20, the eighth column of the second line.
std::string typedText(const std::string& original) {
    std::string edited = original;
    edited.insert(20, "xyz");
    return edited;
}

// A note of exactly 64 KiB: one more character needs a page that a full
// tmpfs does not have.
const std::string kPageSized = "20          \n" + std::string(65536 - 14, 'b') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveFails,
    ::testing::Values(SaveCase{.what = "ReadOnlyNote",
                               .prepare =
                                   [](Faults& f) {
                                       fs::permissions(f.file("DIET"), fs::perms::owner_read | fs::perms::group_read |
                                                                           fs::perms::others_read);
                                   },
                               .shown = "not saved: protected",
                               .then =
                                   [](Faults& f, TmuxSession& s) {
                                       EXPECT_TRUE(s.wait_for("read only  Line")) << s.dump();
                                       leaveWithEsc(s);
                                       EXPECT_EQ(read_bytes(f.file("DIET")), kDiet);
                                   }},
                      SaveCase{.what = "ReadOnlyNoteAsAnOrdinaryUser",
                               .as_nobody = true,
                               .prepare =
                                   [](Faults& f) {
                                       fs::permissions(f.file("DIET"), fs::perms::owner_read | fs::perms::group_read |
                                                                           fs::perms::others_read);
                                   },
                               .shown = "not saved: protected",
                               .then =
                                   [](Faults& f, TmuxSession& s) {
                                       leaveWithEsc(s);
                                       EXPECT_EQ(read_bytes(f.file("DIET")), kDiet);
                                   }},
                      // Made read-only while open: the save itself is refused.
                      SaveCase{.what = "NoteMadeReadOnlyWhileOpen",
                               .strike = [](Faults& f) { fs::permissions(f.file("DIET"), fs::perms::owner_read); },
                               .shown = "7005 Access denied",
                               .then =
                                   [](Faults& f, TmuxSession& s) {
                                       fs::permissions(f.file("DIET"), fs::perms::owner_read | fs::perms::owner_write);
                                       s.keys({"F10"});
                                       ASSERT_TRUE(s.wait_for(kPicker)) << s.dump();
                                       EXPECT_EQ(read_bytes(f.file("DIET")), withPositionLine(typedText(kDiet), 23));
                                       s.keys({"Escape"});
                                   }},
                      // A temporary file renamed over the note; space freed, saved again.
                      SaveCase{.what = "DiskFullReplacing",
                               .disk = "512k",
                               .original = "20          \n" + std::string(60000, 'b') + "\n",
                               .prepare = [](Faults& f) { fill_up(f.file("zz.fill")); },
                               .shown = "7039 Disk full",
                               .then =
                                   [](Faults& f, TmuxSession& s) {
                                       for (const auto& name : list_dir(f.work_.string()))
                                           EXPECT_NE(name.rfind(".DIET", 0), 0u) << name;
                                       fs::remove(f.file("zz.fill"));
                                       s.keys({"F10"});
                                       ASSERT_TRUE(s.wait_for(kPicker)) << s.dump();
                                       const std::string saved = withPositionLine(
                                           typedText("20          \n" + std::string(60000, 'b') + "\n"), 23);
                                       EXPECT_EQ(read_bytes(f.file("DIET")), saved);
                                       s.keys({"Escape"});
                                   }},
                      // A note with a second name is written in place; its space is
                      // reserved first, so a full disk changes neither name.
                      SaveCase{.what = "DiskFullInPlace",
                               .disk = "512k",
                               .original = kPageSized,
                               .prepare =
                                   [](Faults& f) {
                                       fs::create_hard_link(f.file("DIET"), f.file("diet-too"));
                                       fill_up(f.file("zz.fill"));
                                   },
                               .shown = "7039 Disk full",
                               .then =
                                   [](Faults& f, TmuxSession& s) {
                                       EXPECT_EQ(read_bytes(f.file("diet-too")), kPageSized);
                                       fs::remove(f.file("zz.fill"));
                                       s.keys({"F10"});
                                       ASSERT_TRUE(s.wait_for("Saved in place (the file has other names: hard links)"))
                                           << s.dump();
                                       s.type(" ");
                                       ASSERT_TRUE(s.wait_for(kPicker)) << s.dump();
                                       const std::string saved = withPositionLine(typedText(kPageSized), 23);
                                       EXPECT_EQ(read_bytes(f.file("DIET")), saved);
                                       EXPECT_EQ(read_bytes(f.file("diet-too")), saved);
                                       s.keys({"Escape"});
                                   }},
                      // The working directory removed: nothing can be saved there, so
                      // when the program is then told to end, the text goes to the notes
                      // directory.
                      SaveCase{.what = "DirectoryGone",
                               .strike = [](Faults& f) { fs::remove_all(f.work_); },
                               .shown = "7003",
                               .then =
                                   [](Faults& f, TmuxSession& s) {
                                       const pid_t pid = s.program_pid();
                                       ASSERT_GT(pid, 0);
                                       ASSERT_EQ(::kill(pid, SIGTERM), 0);
                                       EXPECT_EQ(s.wait_for_exit(), 128 + SIGTERM);
                                       EXPECT_EQ(read_bytes((f.notesDir() / "DIET.save").string()), typedText(kDiet));
                                       EXPECT_EQ(stat_of(f.notesDir().string()).st_mode & 0777, 0700u);
                                   }}),
    [](const ::testing::TestParamInfo<SaveCase>& p) { return std::string(p.param.what); });

// --- Ending signals while a changed text is open --------------------------

class EndingSignal : public Faults, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, RestoresTheTerminalSavesTheTextAndEndsWith128PlusTheSignal) {
    const int sig = GetParam();
    seed();
    TmuxSession& t = start();
    ASSERT_NO_FATAL_FAILURE(changeDiet(t));
    const pid_t pid = t.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    const auto status = t.wait_for_exit();
    ASSERT_TRUE(status) << t.dump();
    EXPECT_EQ(*status, 128 + sig);
    EXPECT_FALSE(t.alternate_screen());
    // Cooked again: line editing, echo, CR read as a line end.
    const std::string modes = run_output("stty -F " + t.tty() + " -a");
    const auto words = words_of(modes);
    for (const char* mode : {"icanon", "echo", "icrnl", "ixon", "opost"})
        EXPECT_TRUE(words.count(mode)) << mode << " is off:\n" << modes;
    // The editor starts at position 20 (line 2, column 8).
    std::string changed = kDiet;
    changed.insert(20, "xyz");
    EXPECT_EQ(read_bytes(file("DIET.save")), changed);
    EXPECT_EQ(read_bytes(file("DIET")), kDiet);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGHUP, SIGTERM, SIGINT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& p) { return std::string(sigabbrev_np(p.param)); });

// A rescue of a big note under way (its temporary file is there): a second
// Ctrl-C, a SIGTERM and a SIGHUP wait for it, and the note is rescued whole.
TEST_F(Faults, SignalsDuringTheRescueWaitForIt) {
    std::string big = kDiet;
    while (big.size() < (96u << 20)) big += "lentils and brown rice, soaked overnight, then simmered\n";
    seed(big);
    TmuxSession& t = start();
    ASSERT_NO_FATAL_FAILURE(changeDiet(t));
    const pid_t pid = t.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    bool under_way = false;
    for (int i = 0; i < 200000 && !under_way; ++i) {
        for (const auto& name : list_dir(work_.string()))
            if (name.rfind(".DIET.save.", 0) == 0) under_way = true;
    }
    ASSERT_TRUE(under_way) << "the rescue was not seen under way";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::kill(pid, sig);
    const auto status = t.wait_for_exit();
    ASSERT_TRUE(status) << t.dump();
    EXPECT_EQ(*status, 128 + SIGINT);
    std::string changed = big;
    changed.insert(20, "xyz");
    EXPECT_TRUE(read_bytes(file("DIET.save")) == changed) << "the rescue is not whole";
    EXPECT_EQ(stat_of(file("DIET.save")).st_mode & 0777, 0600u);
}

// A SIGTERM while the shell of Access DOS runs (an interactive shell,
// which ignores it): the text is rescued at once, the shell goes on, and
// the program ends when the shell does.
TEST_F(Faults, SigtermDuringAccessDosRescuesAtOnceAndEndsWithTheShell) {
    shell_ = "/bin/bash";
    seed();
    TmuxSession& t = start();
    ASSERT_NO_FATAL_FAILURE(changeDiet(t));
    t.keys({"M-0"});
    ASSERT_TRUE(t.wait_for("Type exit to return to dietrak.")) << t.dump();
    const pid_t pid = t.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    bool rescued = false;
    for (int i = 0; i < 500 && !rescued; ++i) {
        rescued = fs::exists(file("DIET.save"));
        if (!rescued) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(rescued) << "not rescued while the shell runs\n" << t.dump();
    std::string changed = kDiet;
    changed.insert(20, "xyz");
    EXPECT_EQ(read_bytes(file("DIET.save")), changed);
    EXPECT_EQ(::kill(pid, 0), 0) << "the program is still there, waiting for the shell";
    t.type("echo still here\n");
    ASSERT_TRUE(t.wait_for("still here")) << t.dump();
    t.type("exit\n");
    const auto status = t.wait_for_exit();
    ASSERT_TRUE(status) << t.dump();
    EXPECT_EQ(*status, 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(file("DIET.save.1"))) << "rescued once";
    EXPECT_EQ(read_bytes(file("DIET")), kDiet);
}

// --- A kill in the middle of a save ---------------------------------------

// Both ways of saving: a temporary file renamed over the note, and a note
// with a second name written in place (by a helper process that the kill
// does not reach).
class KillDuringASave : public Faults, public ::testing::WithParamInterface<bool> {};

TEST_P(KillDuringASave, LeavesTheOldOrTheNewTextNeverAMix) {
    const bool in_place = GetParam();
    std::string original = "20          \n";
    for (int i = 0; original.size() < (4u << 20); ++i)
        original += "line " + std::to_string(i) + " of a long Pantry file\n";
    std::string edited = original;
    edited.insert(20, "x");
    const std::string saved = withPositionLine(edited, 21);
    // The save has begun once its temporary file is there (or, in place,
    // once the program has its helper), and is done once DIET is another
    // file (the temporary one renamed over it).
    auto temporary = [&] {
        for (const auto& name : list_dir(work_.string()))
            if (name.rfind(".DIET.", 0) == 0) return true;
        return false;
    };
    auto helper = [](pid_t pid) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        return static_cast<bool>(children >> child);
    };
    std::mt19937 rng(7);  // pinned: the same moments on every run
    int old_seen = 0, new_seen = 0, during = 0;
    for (int round = 0; round < 6; ++round) {
        seed(original);
        // What an earlier round left behind.
        for (const auto& name : list_dir(work_.string()))
            if (name.rfind(".DIET.", 0) == 0 || name == "diet-too") fs::remove(work_ / name);
        if (in_place) fs::create_hard_link(file("DIET"), file("diet-too"));
        const ino_t before = stat_of(file("DIET")).st_ino;
        TmuxSession& t = start();
        ASSERT_NO_FATAL_FAILURE(changeDiet(t, "x"));
        const pid_t pid = t.program_pid();
        ASSERT_GT(pid, 0);
        t.keys({"F10"});
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        const auto mtime = stat_of(file("DIET")).st_mtim;
        auto begun = [&] {
            if (!in_place) return temporary() || stat_of(file("DIET")).st_ino != before;
            const auto now = stat_of(file("DIET")).st_mtim;
            return helper(pid) || now.tv_sec != mtime.tv_sec || now.tv_nsec != mtime.tv_nsec;
        };
        while (!begun() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(100us);
        // The helper writes 4 MB in a few milliseconds: the kill comes sooner.
        const int latest = in_place ? 8000 : 30000;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, latest)(rng)));
        const bool unfinished = in_place ? helper(pid) : temporary();
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(t.wait_for_exit()) << t.dump();
        if (unfinished) ++during;
        // A helper that was writing finishes on its own.
        std::string now = read_bytes(file("DIET"));
        for (const auto end = std::chrono::steady_clock::now() + 10s;
             now != original && now != saved && std::chrono::steady_clock::now() < end; now = read_bytes(file("DIET")))
            std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(now == original || now == saved) << "round " << round << ": " << now.size() << " bytes";
        if (in_place) {
            EXPECT_EQ(read_bytes(file("diet-too")), now) << "round " << round;
        }
        (now == original ? old_seen : new_seen) += 1;
        session_.reset();
    }
    std::printf("kills during a save (%s): %d with the save unfinished; old text %d times, new text %d times\n",
                in_place ? "in place" : "replacing", during, old_seen, new_seen);
}

INSTANTIATE_TEST_SUITE_P(Saves, KillDuringASave, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "InPlace" : "Replacing"; });

// --- A terminal made too small and large again ----------------------------

struct ResizeCase {
    const char* what;
    std::function<void(TmuxSession&)> reach;  // from the menu to the screen
    const char* shown;                        // a text of that screen
    std::vector<std::string> leave;           // keys from there back to the menu
};

// Test listings name a case by its screen.
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.what; }

class Resize : public Faults, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(Resize, ShowsTheNoticeWhileSmallAndTheWholeScreenAfter) {
    const ResizeCase& c = GetParam();
    seed();
    TmuxSession& t = start();
    c.reach(t);
    ASSERT_TRUE(t.wait_for(c.shown, 20s)) << t.dump();
    t.resize(60, 20);
    ASSERT_TRUE(t.wait_for("Terminal too small")) << t.dump();
    EXPECT_TRUE(t.wait_for("Width = 60 Height = 20")) << t.dump();
    EXPECT_TRUE(t.wait_for("Needed: Width = 80 Height = 24")) << t.dump();
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_until_gone("Terminal too small")) << t.dump();
    EXPECT_TRUE(t.wait_for(c.shown)) << t.dump();
    // And the program still answers: back to the menu, then leave.
    for (const auto& k : c.leave) t.keys({k});
    ASSERT_TRUE(t.wait_for(kMenu)) << t.dump();
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
}

// Types the answers of a food entry, each ended with Enter.
void answer(TmuxSession& s, std::initializer_list<const char*> answers) {
    for (const char* a : answers) {
        if (*a) s.type(a);
        s.keys({"Enter"});
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Resize,
                         ::testing::Values(ResizeCase{"Menu", [](TmuxSession&) {}, kMenu, {}},
                                           ResizeCase{"DetermineFoodsWalk",
                                                      [](TmuxSession& s) {
                                                          s.type("3");
                                                          s.wait_for("Enter Food 1:");
                                                          answer(s, {"len", "rib", "", "", "", "", "", ""});
                                                      },
                                                      "Third Food Choices",
                                                      {"Escape", "Escape",
                                                       "Escape"}},  // the walk, a new entry, the closing prompt
                                           ResizeCase{"Editor",
                                                      [](TmuxSession& s) {
                                                          s.type("4");
                                                          s.wait_for(kPicker);
                                                          s.keys({"Enter"});
                                                      },
                                                      kEditor,
                                                      {"Escape", "Escape"}},
                                           ResizeCase{"ChartPage",
                                                      [](TmuxSession& s) {
                                                          s.type("5");
                                                          s.wait_for("Enter Food 1:");
                                                          answer(s, {"tun", "sal", "", "", "", "", "", ""});
                                                      },
                                                      "Percent of Combination to Daily Requirement",
                                                      {"e", "Escape", "Escape"}}),
                         [](const ::testing::TestParamInfo<ResizeCase>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace dt::test
