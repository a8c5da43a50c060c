// Two real programs, each in a terminal of its own (tmux), on one note: the
// second one to open it is told that the first edits it; both type and
// press F10 at the same moment, round after round, on both ways of saving
// (a new file renamed over the note, and in place for a note with a hard
// link). The note always holds one whole text, never a mix nor a NUL byte,
// and the later save always asks before it overwrites the earlier one.
// DIETRAK_SAVE_ROUNDS sets the rounds of each way (default 10).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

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
constexpr const char* kOtherSession = "is open for editing in another session.";
constexpr const char* kAsked = "changed by another program: overwrite? Y/N";
constexpr const char* kSavedInPlace = "Saved in place (the file has other names: hard links). Press a key";

int rounds() {
    const char* n = std::getenv("DIETRAK_SAVE_ROUNDS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 10;
}

// A note big enough that a save takes a while (a couple of MB, fsync'd).
std::string bigNote() {
    std::string text = "20          \n";
    for (int i = 0; text.size() < (2u << 20); ++i) text += "line " + std::to_string(i) + " of a long Pantry note\n";
    return text;
}

class ConcurrentSaves : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        fs::create_directories(work_);
        fs::create_directories(base_ / "home");
        copy_data(work_);
        fs::remove(work_ / "info");  // DIET (and diet-too) alone in the directory's "*." list
    }

    TmuxSession& start(std::optional<TmuxSession>& slot) {
        TmuxSession::Options options;
        options.unset = {"DIETRAK_HOME", "XDG_DATA_HOME"};
        options.env = {{"HOME", (base_ / "home").string()},
                       {"SHELL", "/bin/true"},
                       {"LC_ALL", "C.UTF-8"},
                       {"ASAN_OPTIONS", "detect_leaks=0"}};
        options.command = {program_path()};
        options.working_dir = work_.string();
        slot.emplace(options);
        EXPECT_TRUE(slot->wait_for(kMenu)) << slot->dump();
        slot->type("4");
        EXPECT_TRUE(slot->wait_for(kPicker)) << slot->dump();
        return *slot;
    }

    std::string note() const { return (work_ / "DIET").string(); }

    // A fresh note (with its second name when `linked`).
    void seed(bool linked) {
        fs::remove(work_ / "DIET");
        fs::remove(work_ / "diet-too");
        write_bytes(note(), original_);
        if (linked) fs::create_hard_link(work_ / "DIET", work_ / "diet-too");
    }

    void rounds_of(bool linked);

    TempDir temp_{"saves"};
    fs::path base_ = temp_.path(), work_ = base_ / "work";
    const std::string original_ = bigNote();
    std::optional<TmuxSession> a_, b_;
};

// The text each program saves: what it typed at position 20, the position
// line stamped over the first line.
std::string savedText(const std::string& original, const std::string& typed) {
    std::string edited = original;
    edited.insert(20, typed);
    return withPositionLine(edited, static_cast<int>(20 + typed.size()));
}

void ConcurrentSaves::rounds_of(bool linked) {
    seed(linked);
    TmuxSession& a = start(a_);
    TmuxSession& b = start(b_);
    const std::string typed[2] = {"alpha", "omega, and more"};
    const std::string texts[2] = {savedText(original_, typed[0]), savedText(original_, typed[1])};
    TmuxSession* sessions[2] = {&a, &b};
    int asked[2] = {0, 0};
    const int n = rounds();
    for (int round = 0; round < n; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + (linked ? " (in place)" : " (replacing)"));
        if (round > 0) seed(linked);
        // The first opens it; the second is told, and edits it all the same.
        a.keys({"Enter"});
        ASSERT_TRUE(a.wait_for(kEditor)) << a.dump();
        b.keys({"Enter"});
        ASSERT_TRUE(b.wait_for(kOtherSession)) << b.dump();
        b.type("e");
        ASSERT_TRUE(b.wait_for(kEditor)) << b.dump();
        for (int i = 0; i < 2; ++i) {
            sessions[i]->type(typed[i]);
            ASSERT_TRUE(sessions[i]->wait_for("Changed")) << sessions[i]->dump();
        }

        // F10 in both at once.
        std::thread second([&] { b.keys({"F10"}); });
        a.keys({"F10"});
        second.join();

        // One saves, the other asks.
        int saver = -1, asker = -1;
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while ((saver < 0 || asker < 0) && std::chrono::steady_clock::now() < give_up) {
            for (int i = 0; i < 2; ++i) {
                const std::string screen = sessions[i]->dump();
                if (screen.find(kAsked) != std::string::npos) asker = i;
                if (screen.find(kPicker) != std::string::npos || screen.find(kSavedInPlace) != std::string::npos)
                    saver = i;
            }
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_GE(saver, 0) << a.dump() << b.dump();
        ASSERT_GE(asker, 0) << "both saved without a question\n" << a.dump() << b.dump();
        ASSERT_NE(saver, asker);
        ++asked[asker];
        if (linked) {
            ASSERT_TRUE(sessions[saver]->wait_for(kSavedInPlace)) << sessions[saver]->dump();
            sessions[saver]->type(" ");
        }
        ASSERT_TRUE(sessions[saver]->wait_for(kPicker)) << sessions[saver]->dump();
        std::string now = read_bytes(note());
        EXPECT_EQ(now.find('\0'), std::string::npos) << "a NUL byte";
        EXPECT_TRUE(now == texts[saver]) << "not the first save's whole text: " << now.size() << " bytes";

        // The asker keeps the first text (N) or overwrites it (Y), in turn.
        TmuxSession& later = *sessions[asker];
        const bool overwrite = round % 2 == 1;
        later.type(overwrite ? "y" : "n");
        if (overwrite) {
            if (linked) {
                ASSERT_TRUE(later.wait_for(kSavedInPlace)) << later.dump();
                later.type(" ");
            }
        } else {
            ASSERT_TRUE(later.wait_for("Not saved: the file on disk is as the other program left it")) << later.dump();
            later.keys({"Escape"});
        }
        ASSERT_TRUE(later.wait_for(kPicker)) << later.dump();
        now = read_bytes(note());
        EXPECT_EQ(now.find('\0'), std::string::npos) << "a NUL byte";
        EXPECT_TRUE(now == texts[overwrite ? asker : saver]) << now.size() << " bytes";
        if (linked) {
            EXPECT_TRUE(read_bytes((work_ / "diet-too").string()) == now);
        }
        for (const auto& e : fs::directory_iterator(work_))
            EXPECT_EQ(e.path().filename().string().rfind(".DIET", 0), std::string::npos) << e.path();
    }
    std::printf("%d rounds %s: the first to open asked %d times, the second %d times; never both saved\n", n,
                linked ? "in place" : "replacing", asked[0], asked[1]);
    for (TmuxSession* s : sessions) {
        s->keys({"Escape"});
        ASSERT_TRUE(s->wait_for(kMenu)) << s->dump();
        s->type("6");
        EXPECT_EQ(s->wait_for_exit(), 0);
    }
}

TEST_F(ConcurrentSaves, ReplacingTheNoteTheLaterSaveAlwaysAsks) { rounds_of(false); }

TEST_F(ConcurrentSaves, InPlaceTheLaterSaveAlwaysAsks) { rounds_of(true); }

// A session killed while editing leaves no lock behind: the next program
// opens the note without a question.
TEST_F(ConcurrentSaves, ADeadSessionsLockIsTakenOver) {
    seed(false);
    TmuxSession& a = start(a_);
    a.keys({"Enter"});
    ASSERT_TRUE(a.wait_for(kEditor)) << a.dump();
    TmuxSession& b = start(b_);
    b.keys({"Enter"});
    ASSERT_TRUE(b.wait_for(kOtherSession)) << b.dump();
    b.keys({"Escape"});
    ASSERT_TRUE(b.wait_for(kPicker)) << b.dump();
    const pid_t program = a.program_pid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_TRUE(a.wait_for_exit());
    b.keys({"Enter"});
    ASSERT_TRUE(b.wait_for(kEditor)) << b.dump();
    EXPECT_EQ(b.dump().find(kOtherSession), std::string::npos) << b.dump();
}

}  // namespace
}  // namespace dt::test
