// The file symbols, safe saves, copy, rename, delete and directory search.
#include "platform/files/files.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/console/echo.h"
#include "platform/files/errors.h"
#include "platform/files/settings.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/raised.h"
#include "support/temp_dir.h"

namespace dt {
namespace {

using test::list_dir;
using test::read_bytes;
using test::stat_of;
using test::TempDir;
using test::write_bytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The number of the run-time error that `f` raises, 0 when it raises none.
// A readable test name from the case's description.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
    // Keeps the letters and digits of the description and turns every other byte into '_', because
    // gtest accepts only such parameter names; "CR LF" becomes "CR_LF".
    std::string name;
    for (char c : std::string(param_info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Sets the access time and the modification time to the same seconds and nanoseconds, through the
// name (flags 0 follow a link). Tests compare st_mtim afterwards to see whether a save or a copy
// kept or carried the date.
void set_mtime(const std::string& path, time_t seconds, long nanos) {
    const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// ---------------------------------------------------------------------------
// Reading lines

struct LinesCase {
    // what names the case in listings; bytes are the file's raw contents, and lines are what
    // successive read_line calls must give.
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

// gtest prints the case's name instead of dumping its bytes, which hold control codes and invalid
// UTF-8.
[[maybe_unused]] void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.what; }

class ReadLine : public ::testing::TestWithParam<LinesCase> {};

// Writes the case's bytes to a file and collects read_line results until a call gives no value.
TEST_P(ReadLine, GivesTheLinesOfTheFile) {
    TempDir dir;
    write_bytes(dir / "f", GetParam().bytes);
    Files files;
    files.open_read(FileSym::headfile, dir / "f");
    std::vector<std::string> got;
    while (auto line = files.read_line(FileSym::headfile)) got.push_back(*line);
    EXPECT_THAT(got, ElementsAreArray(GetParam().lines));
    EXPECT_FALSE(files.read_line(FileSym::headfile)) << "stays at the end";
    files.close_file(FileSym::headfile);
}

// The cases fix the line rules. LF or CR LF end a line, a lone CR is text, and a last line needs
// no end. A Ctrl-Z ends the file only as its very last byte, so "a\r\nb\x1A" gives "a", "b" while
// "a\n\x1A\n" gives "a" and a line holding the Ctrl-Z. Every other byte passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLine,
    ::testing::Values(LinesCase{"empty file", "", {}}, LinesCase{"LF", "a\nb\n", {"a", "b"}},
                      LinesCase{"CR LF", "a\r\nb\r\n", {"a", "b"}}, LinesCase{"no final line end", "a\nb", {"a", "b"}},
                      LinesCase{"empty lines kept", "\n\r\nx\n\n", {"", "", "x", ""}},
                      LinesCase{"final Ctrl-Z after line end", "a\r\n\x1A", {"a"}},
                      LinesCase{"final Ctrl-Z ends last line", "a\r\nb\x1A", {"a", "b"}},
                      LinesCase{"Ctrl-Z only", "\x1A", {}},
                      LinesCase{"Ctrl-Z inside is text",
                                "a\x1A"
                                "b\n",
                                {"a\x1A"
                                 "b"}},
                      LinesCase{"Ctrl-Z not at the end is text", "a\n\x1A\n", {"a", "\x1A"}},
                      LinesCase{"lone CR is text", "a\rb\n", {"a\rb"}},
                      LinesCase{"bytes as they are", "\xff\xfe\x80\n\xc3\xa9\n", {"\xff\xfe\x80", "\xc3\xa9"}}),
    case_name<LinesCase>);

// ---------------------------------------------------------------------------
// Errors

struct ErrorCase {
    const char* what;
    // run does the steps that should raise, given a fresh Files and the directory that the test
    // below prepares.
    std::function<void(Files&, const TempDir&)> run;
    // The expected run-time number; raise_dos_error gives 7000 plus the DOS code that
    // dos_error_code maps, as the last test shows, and the 11xx numbers are the misuse checks each
    // case names.
    int number;
    // The path the error names, in the test's directory; none: not checked.
    const char* path = nullptr;
};

// Prints only the description, since the run lambda has nothing printable.
[[maybe_unused]] void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class FileErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every case starts beside a file, a directory and a named pipe. The case must throw RuntimeError
// or the test fails, and only cases that give a path have it compared.
TEST_P(FileErrors, RaiseTheirNumber) {
    TempDir dir;
    write_bytes(dir / "file", "x\n");
    mkdir((dir / "dir").c_str(), 0700);
    // Nothing ever opens this FIFO for reading, so an open for writing that reached the system
    // would block for good; the pipe cases require the refusal before that.
    mkfifo((dir / "fifo").c_str(), 0600);
    Files files;
    try {
        GetParam().run(files, dir);
        ADD_FAILURE() << GetParam().what << ": no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, GetParam().number) << GetParam().what;
        if (GetParam().path) {
            // The error's path is compared whole. So reading in a missing directory must name
            // "nodir/x", while writing there names the directory part "nodir/" with its slash.
            EXPECT_EQ(e.path, dir / GetParam().path) << GetParam().what;
        }
    }
}

// D is the one symbol that the error, position and protection cases all use.
const auto D = FileSym::datafile;

// By the case names, 1101 is an open of an open symbol, 1102 and 1103 the wrong direction, 1104 a
// closed symbol, and 1106 anything that is not a regular file. System failures arrive in the 7000
// range.
INSTANTIATE_TEST_SUITE_P(
    Files, FileErrors,
    ::testing::Values(
        ErrorCase{"open an open symbol",
                  [](Files& f, const TempDir& d) {
                      f.open_read(D, d / "file");
                      // The symbol is still open for reading, so a second open fails whatever its
                      // mode.
                      f.open_append(D, d / "file");
                  },
                  1101},
        ErrorCase{"read a write symbol",
                  [](Files& f, const TempDir& d) {
                      f.open_write(D, d / "file");
                      // open_write opened the symbol for output only, so reading it is the wrong
                      // direction.
                      f.read_line(D);
                  },
                  1102},
        ErrorCase{"read an append symbol",
                  [](Files& f, const TempDir& d) {
                      f.open_append(D, d / "file");
                      // Appending is output too, so read_line refuses it just as it refuses a
                      // write symbol.
                      f.read_line(D);
                  },
                  1102},
        ErrorCase{"write a read symbol",
                  [](Files& f, const TempDir& d) {
                      f.open_read(D, d / "file");
                      // The opposite direction: a symbol open for reading refuses write.
                      f.write(D, "y");
                  },
                  1103},
        ErrorCase{"write a closed symbol", [](Files& f, const TempDir&) { f.write(D, "y"); }, 1104},
        ErrorCase{"read a closed symbol", [](Files& f, const TempDir&) { f.read_line(D); }, 1104},
        ErrorCase{"position a closed symbol", [](Files& f, const TempDir&) { f.set_file_pos(D, 0, 0); }, 1104},
        ErrorCase{"write after close",
                  [](Files& f, const TempDir& d) {
                      f.open_append(D, d / "file");
                      f.close_file(D);
                      // close_file returns the symbol to the closed state, so this write gets the
                      // same error as one on a symbol never opened.
                      f.write(D, "y");
                  },
                  1104},
        ErrorCase{"read a directory", [](Files& f, const TempDir& d) { f.open_read(D, d / "dir"); }, 1106},
        ErrorCase{"write a directory", [](Files& f, const TempDir& d) { f.open_write(D, d / "dir"); }, 1106},
        ErrorCase{"write a name ending in /", [](Files& f, const TempDir& d) { f.open_write(D, d / "dir/"); }, 1106},
        ErrorCase{"append to a pipe", [](Files& f, const TempDir& d) { f.open_append(D, d / "fifo"); }, 1106},
        ErrorCase{"write to a pipe", [](Files& f, const TempDir& d) { f.open_write(D, d / "fifo"); }, 1106},
        ErrorCase{"modify a device", [](Files& f, const TempDir&) { f.open_modify(D, "/dev/null"); }, 1106},
        ErrorCase{"read a missing file", [](Files& f, const TempDir& d) { f.open_read(D, d / "missing"); }, 7002},
        ErrorCase{"read an empty name", [](Files& f, const TempDir&) { f.open_read(D, ""); }, 7002},
        ErrorCase{"read in a missing directory",
                  [](Files& f, const TempDir& d) { f.open_read(D, d / "nodir/x"); }, 7003, "nodir/x"},
        ErrorCase{"write in a missing directory",
                  [](Files& f, const TempDir& d) { f.open_write(D, d / "nodir/x"); }, 7003, "nodir/"},
        ErrorCase{"append under a file", [](Files& f, const TempDir& d) { f.open_append(D, d / "file/x"); },
                  7003},
        ErrorCase{"write through a link loop",
                  [](Files& f, const TempDir& d) {
                      symlink("b", (d / "a").c_str());
                      symlink("a", (d / "b").c_str());
                      // Two links point at each other, so resolving a never ends; this is ELOOP,
                      // which the table maps to 3, giving 7003.
                      f.open_write(D, d / "a");
                  },
                  7003},
        ErrorCase{"position before the start",
                  [](Files& f, const TempDir& d) {
                      f.open_read(D, d / "file");
                      // Mode 0 counts from the start, so an offset of -1 would lie before byte 0.
                      f.set_file_pos(D, -1, 0);
                  },
                  7031},
        ErrorCase{"position with an unknown mode",
                  [](Files& f, const TempDir& d) {
                      f.open_read(D, d / "file");
                      // Modes 0, 1 and 2 count from the start, from the current position and from
                      // the end, as the Positions cases show; 3 is none of them.
                      f.set_file_pos(D, 0, 3);
                  },
                  7031},
        ErrorCase{"position not a number",
                  [](Files& f, const TempDir& d) {
                      f.open_modify(D, d / "file");
                      // A NaN offset has no whole part to keep, so it is refused rather than cut
                      // off the way 2.9 is cut to 2.
                      f.set_file_pos(D, std::nan(""), 0);
                  },
                  7031},
        ErrorCase{"write at an absurd position",
                  [](Files& f, const TempDir& d) {
                      f.open_modify(D, d / "file");
                      // 1e15 is a whole number, yet set_file_pos already refuses it, before any
                      // write is tried.
                      f.set_file_pos(D, 1e15, 0);
                  },
                  7031},
        ErrorCase{"read_file_text of a missing file",
                  [](Files&, const TempDir& d) { read_file_text(d / "missing"); }, 7002},
        ErrorCase{"read_file_text of a file larger than the memory left",
                  [](Files&, const TempDir& d) {
                      // A sparse file of 1 GB under an address-space limit
                      // that leaves 64 MB: refused before any of it is read.
                      const std::string big = d / "big";
                      const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
                      // Truncating up to 1 << 30 bytes makes a sparse 1 GiB file. It takes almost
                      // no disk, but its size is what read_file_text must plan for.
                      ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
                      ::close(fd);
                      // Narrows the address-space limit on construction and restores the old one
                      // in the destructor, which runs even while the expected error unwinds out of
                      // the lambda.
                      struct Limit {
                          rlimit old{};
                          Limit() {
                              getrlimit(RLIMIT_AS, &old);
                              std::ifstream statm("/proc/self/statm");
                              double pages = 0;
                              // The first field of statm is the process's total size in pages.
                              statm >> pages;
                              rlimit tight = old;
                              // Current size in bytes plus 64 << 20; for example, 50000 pages of
                              // 4096 bytes give 204800000, plus 67108864, leaving 64 MiB for new
                              // allocations.
                              tight.rlim_cur = static_cast<rlim_t>(pages * static_cast<double>(sysconf(_SC_PAGESIZE))) +
                                               (rlim_t{64} << 20);
                              setrlimit(RLIMIT_AS, &tight);
                          }
                          ~Limit() { setrlimit(RLIMIT_AS, &old); }
                      } limit;
                      // A 1 GiB string cannot fit in what is left. The case demands 7008 naming
                      // big, a RuntimeError, so a std::bad_alloc would fail the test instead.
                      read_file_text(big);
                  },
                  7008, "big"},
        ErrorCase{"read_file_text of a directory", [](Files&, const TempDir& d) { read_file_text(d / "dir"); },
                  1106},
        ErrorCase{"copy a missing file", [](Files&, const TempDir& d) { copy_file(d / "missing", d / "to"); },
                  7002, "missing"},
        ErrorCase{"copy a directory", [](Files&, const TempDir& d) { copy_file(d / "dir", d / "to"); }, 1106},
        ErrorCase{"copy onto a directory", [](Files&, const TempDir& d) { copy_file(d / "file", d / "dir"); },
                  1106},
        ErrorCase{"copy into a missing directory",
                  [](Files&, const TempDir& d) { copy_file(d / "file", d / "nodir/x"); }, 7003, "nodir/"},
        ErrorCase{"rename onto an existing file",
                  [](Files&, const TempDir& d) {
                      write_bytes(d / "other", "o");
                      // rename_file never replaces: an existing target is EEXIST's code 80, and
                      // the error names the target, other.
                      rename_file(d / "file", d / "other");
                  },
                  7080, "other"},
        ErrorCase{"rename onto a directory", [](Files&, const TempDir& d) { rename_file(d / "file", d / "dir"); },
                  7080},
        ErrorCase{"rename onto a dangling link",
                  [](Files&, const TempDir& d) {
                      symlink("nowhere", (d / "link").c_str());
                      // A dangling link is still a taken name, just as file_exists counts it
                      // below.
                      rename_file(d / "file", d / "link");
                  },
                  7080},
        ErrorCase{"rename a missing file", [](Files&, const TempDir& d) { rename_file(d / "missing", d / "x"); },
                  7002, "missing"},
        ErrorCase{"rename into a missing directory",
                  [](Files&, const TempDir& d) { rename_file(d / "file", d / "nodir/x"); }, 7003},
        ErrorCase{"delete a directory", [](Files&, const TempDir& d) { delete_file(d / "dir"); }, 1106, "dir"},
        ErrorCase{"find in a missing directory", [](Files&, const TempDir& d) { find_files(d / "nodir/*"); },
                  7003, "nodir/"},
        ErrorCase{"atomic write over a directory",
                  [](Files&, const TempDir& d) { write_file_atomically(d / "dir", "x"); }, 1106}),
    case_name<ErrorCase>);

// Closing or discarding a symbol that was never opened raises nothing, so a caller may close every
// symbol at the end without tracking which ones were opened.
TEST(FileSymbols, ClosingAClosedSymbolIsNoError) {
    Files files;
    EXPECT_NO_THROW(files.close_file(FileSym::pattern));
    EXPECT_NO_THROW(files.discard_file(FileSym::pattern));
    EXPECT_FALSE(files.is_open(FileSym::pattern));
}

// Two symbols open at once, one reading and one writing, do not disturb each other. b gets its
// text only after its symbol closes, as the safe saves below require.
TEST(FileSymbols, EachSymbolIsItsOwnChannel) {
    TempDir dir;
    write_bytes(dir / "a", "from a\n");
    Files files;
    files.open_read(FileSym::colrfile, dir / "a");
    files.open_write(FileSym::datafile, dir / "b");
    files.write(FileSym::datafile, "to b");
    EXPECT_TRUE(files.is_open(FileSym::colrfile));
    EXPECT_FALSE(files.is_open(FileSym::headfile));
    EXPECT_EQ(files.read_line(FileSym::colrfile), "from a");
    files.close_file(FileSym::datafile);
    files.close_file(FileSym::colrfile);
    EXPECT_EQ(read_bytes(dir / "b"), "to b");
}

TEST(FileSymbols, AFailedOpenLeavesTheSymbolClosed) {
    TempDir dir;
    Files files;
    // The open fails with 7002 (ENOENT maps to 2).
    EXPECT_EQ(test::raised_error([&] { files.open_read(FileSym::datafile, dir / "missing"); }), 7002);
    EXPECT_FALSE(files.is_open(FileSym::datafile));
    write_bytes(dir / "there", "x");
    // Had the failed open left the symbol marked open, this retry would be refused as opening an
    // open symbol (1101).
    EXPECT_NO_THROW(files.open_read(FileSym::datafile, dir / "there"));
}

// ---------------------------------------------------------------------------
// Safe saves

TEST(SafeSave, ReplacesTheFileOnlyWhenClosed) {
    // open_write writes into a temporary file beside the target and commits it over the name only
    // at close_file. Until then, every reader sees the old text.
    TempDir dir;
    write_bytes(dir / "notes", "old text\n");
    Files files;
    files.open_write(FileSym::datafile, dir / "notes");
    files.write(FileSym::datafile, "new ");
    files.write(FileSym::datafile, "text\n");
    EXPECT_EQ(read_bytes(dir / "notes"), "old text\n") << "nothing changes before the commit";
    files.close_file(FileSym::datafile);
    EXPECT_EQ(read_bytes(dir / "notes"), "new text\n");
    // wrote_in_place is false on this usual path, unlike the read-only directory and hard-link
    // cases below.
    EXPECT_FALSE(files.wrote_in_place(FileSym::datafile));
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("notes")) << "no temporary file is left";
}

TEST(SafeSave, OpenWriteEmptiesAFileWhenNothingIsWritten) {
    TempDir dir;
    write_bytes(dir / "f", "something");
    Files files;
    files.open_write(FileSym::datafile, dir / "f");
    // Opening for writing stands for new contents. With nothing written, close still commits an
    // empty file over the old one.
    files.close_file(FileSym::datafile);
    EXPECT_EQ(read_bytes(dir / "f"), "");
}

TEST(SafeSave, DiscardKeepsTheOriginalAndRemovesTheTemporaryFile) {
    TempDir dir;
    write_bytes(dir / "notes", "precious\n");
    Files files;
    files.open_write(FileSym::datafile, dir / "notes");
    files.write(FileSym::datafile, "half a sa");
    // discard_file abandons the temporary file and closes the symbol without touching the target,
    // which is the way to give up a half-written save.
    files.discard_file(FileSym::datafile);
    EXPECT_FALSE(files.is_open(FileSym::datafile));
    EXPECT_EQ(read_bytes(dir / "notes"), "precious\n");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("notes"));
}

TEST(SafeSave, DestroyingTheFilesObjectDiscardsToo) {
    TempDir dir;
    write_bytes(dir / "notes", "precious\n");
    {
        // The destructor treats a symbol still open for writing as a discard, never as a commit,
        // so an exception that unwinds past an unfinished save leaves the target as it was.
        Files files;
        files.open_write(FileSym::datafile, dir / "notes");
        files.write(FileSym::datafile, "half");
    }
    EXPECT_EQ(read_bytes(dir / "notes"), "precious\n");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("notes"));
}

TEST(SafeSave, KeepsTheModeOfTheOriginal) {
    TempDir dir;
    write_bytes(dir / "f", "x");
    chmod((dir / "f").c_str(), 0640);
    // The replacement is a new file, so it has to be given the old file's permission bits; 0640
    // must survive instead of becoming the default for new files.
    write_file_atomically(dir / "f", "y");
    EXPECT_EQ(stat_of(dir / "f").st_mode & 07777, 0640u);
}

TEST(SafeSave, GivesANewFileTheUsualMode) {
    TempDir dir;
    test::UmaskGuard mask(027);
    Files files;
    files.open_write(FileSym::datafile, dir / "new");
    files.close_file(FileSym::datafile);
    // With no old file to copy bits from, the new file gets 0666 less the umask: 0666 & ~027 =
    // 0640.
    EXPECT_EQ(stat_of(dir / "new").st_mode & 07777, 0640u);
}

TEST(SafeSave, FollowsASymbolicLinkAndReplacesItsTarget) {
    TempDir dir;
    mkdir((dir / "real").c_str(), 0700);
    write_bytes(dir / "real/notes", "old");
    ASSERT_EQ(symlink("real/notes", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("link", (dir / "link2").c_str()), 0);
    // Renaming over link2 would turn it into a plain file and leave real/notes stale. The chain
    // link2 -> link -> real/notes is followed to its end instead, and nothing is left in real/.
    write_file_atomically(dir / "link2", "new");
    EXPECT_TRUE(S_ISLNK(stat_of(dir / "link").st_mode));
    EXPECT_TRUE(S_ISLNK(stat_of(dir / "link2").st_mode));
    EXPECT_EQ(read_bytes(dir / "real/notes"), "new");
    EXPECT_THAT(list_dir(dir / "real"), ElementsAre("notes"));
}

TEST(SafeSave, ADanglingLinkCreatesItsTarget) {
    TempDir dir;
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    // The link's absolute target does not exist yet. The save creates the file there and does not
    // put a plain file in place of the link.
    write_file_atomically(dir / "link", "made");
    EXPECT_TRUE(S_ISLNK(stat_of(dir / "link").st_mode));
    EXPECT_EQ(read_bytes(dir / "target"), "made");
}

TEST(SafeSave, WorksWithANameInTheCurrentDirectory) {
    TempDir dir;
    test::CurrentDirGuard cwd;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // A bare name has no directory part, so the current directory is where the temporary file
    // goes, and nothing but the file remains there.
    write_file_atomically("plain", "text");
    EXPECT_EQ(read_bytes(dir / "plain"), "text");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("plain"));
}

// A file that root creates belongs to root, so the replacement must be given the old owner, group
// and mode, here nobody's and 0604.
TEST(SafeSave, KeepsTheOwnerWhenRootSavesAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own a file for someone else";
    TempDir dir;
    write_bytes(dir / "theirs", "x");
    ASSERT_EQ(chown((dir / "theirs").c_str(), test::kNobody, test::kNobody), 0);
    chmod((dir / "theirs").c_str(), 0604);
    write_file_atomically(dir / "theirs", "y");
    struct stat st = stat_of(dir / "theirs");
    EXPECT_EQ(st.st_uid, test::kNobody);
    EXPECT_EQ(st.st_gid, test::kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(read_bytes(dir / "theirs"), "y");
}

TEST(SafeSave, ALostDirectoryIsAnErrorAndTheSymbolCloses) {
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0700);
    write_bytes(dir / "sub/notes", "x");
    Files files;
    files.open_write(FileSym::datafile, dir / "sub/notes");
    files.write(FileSym::datafile, "y");
    std::filesystem::remove_all(dir / "sub");
    // The directory vanished between open and close. The commit fails with 7003, yet the symbol is
    // closed, so it can be opened again.
    EXPECT_EQ(test::raised_error([&] { files.close_file(FileSym::datafile); }), 7003);
    EXPECT_FALSE(files.is_open(FileSym::datafile));
}

TEST(SafeSave, AMovedDirectoryTakesTheSaveWithIt) {
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0700);
    write_bytes(dir / "sub/notes", "x");
    Files files;
    files.open_write(FileSym::datafile, dir / "sub/notes");
    files.write(FileSym::datafile, "y");
    ASSERT_EQ(rename((dir / "sub").c_str(), (dir / "moved").c_str()), 0);
    // The directory moved with the temporary file inside it. The commit lands under the new name,
    // and no temporary file is left there.
    files.close_file(FileSym::datafile);
    EXPECT_EQ(read_bytes(dir / "moved/notes"), "y");
    EXPECT_THAT(list_dir(dir / "moved"), ElementsAre("notes"));
}

// A directory that takes no new file and gives up none: read only for an
// ordinary user. Root ignores permission bits, so under root it is left
// 0755 and the check runs in a child that has become nobody.
class ReadOnlyDirectory : public ::testing::Test {
protected:
    // The directory is 0755 so that root's setup, and add() for an ordinary user, can still create
    // files; expect_as_user narrows it afterwards.
    ReadOnlyDirectory() { chmod(dir.path().c_str(), 0755); }

    // A file that everyone may write, so that only the directory is in the way.
    void add(const std::string& name, const std::string& bytes) const {
        write_bytes(dir / name, bytes);
        chmod((dir / name).c_str(), 0666);
    }

    // Closes the directory and runs `check` as an ordinary user; it passes
    // when `check` returns true.
    void expect_as_user(const std::function<bool()>& check) const {
        // The chmod comes only now, after add() has made its files. From here on, neither run may
        // create or remove a name in the directory.
        if (geteuid() != 0) chmod(dir.path().c_str(), 0555);
        // EXPECT_EXIT runs the block in a child process, so dropping root never changes the test
        // process itself. Exit 2 means drop_root failed, and 3 means check returned false.
        EXPECT_EXIT(
            {
                if (!test::drop_root()) _exit(2);
                _exit(check() ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }

    TempDir dir;
};

// The save overwrites the file itself and says so.
TEST_F(ReadOnlyDirectory, ASaveWritesInPlace) {
    add("notes", "old old old\n");
    expect_as_user([&] {
        Files files;
        files.open_write(FileSym::datafile, dir / "notes");
        files.write(FileSym::datafile, "new\n");
        files.close_file(FileSym::datafile);
        // True only when the save overwrote the file itself, because no temporary file could be
        // created beside it.
        return files.wrote_in_place(FileSym::datafile);
    });
    EXPECT_EQ(read_bytes(dir / "notes"), "new\n") << "the old, longer text is cut off";
    // Nothing else appears in the directory: no temporary file could have been made there.
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("notes"));
}

TEST_F(ReadOnlyDirectory, AnInPlaceDiscardLeavesTheFileAlone) {
    add("notes", "precious\n");
    expect_as_user([&] {
        Files files;
        files.open_write(FileSym::datafile, dir / "notes");
        files.write(FileSym::datafile, "junk");
        // Even on the in-place path nothing reaches the file before the commit, so a discard
        // leaves the old text whole.
        files.discard_file(FileSym::datafile);
        return true;
    });
    EXPECT_EQ(read_bytes(dir / "notes"), "precious\n");
}

TEST_F(ReadOnlyDirectory, ANewFileIsAccessDenied) {
    expect_as_user([&] {
        Files files;
        // A new name needs a new directory entry, which this directory refuses with 7005, EACCES's
        // code 5.
        return test::raised_error([&] { files.open_write(FileSym::datafile, dir / "new"); }) == 7005;
    });
}

TEST_F(ReadOnlyDirectory, DeletingAFileIsAccessDenied) {
    add("keep", "x");
    // Unlinking removes a name from the directory, so it is refused the same way, although the
    // file itself is writable by everyone.
    expect_as_user([&] { return test::raised_error([&] { delete_file(dir / "keep"); }) == 7005; });
    EXPECT_TRUE(file_exists(dir / "keep"));
}

// An ordinary user saving a file that someone else owns in a shared
// directory: renaming a new file over it would take it over, so it is
// written in place and keeps its owner.
TEST(SafeSave, WritesInPlaceWhenTheOwnerCouldNotBeKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up a file of another owner";
    TempDir dir;
    // The directory lets anyone create and rename files, so the directory's bits put no bar on
    // replacing the file with a new one.
    chmod(dir.path().c_str(), 0777);
    write_bytes(dir / "shared", "old\n");
    chmod((dir / "shared").c_str(), 0666);
    EXPECT_EXIT(
        {
            if (!test::drop_root()) _exit(2);
            Files files;
            files.open_write(FileSym::datafile, dir / "shared");
            files.write(FileSym::datafile, "new\n");
            files.close_file(FileSym::datafile);
            _exit(files.wrote_in_place(FileSym::datafile) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_bytes(dir / "shared"), "new\n");
    // uid 0 is the root that made the file. A new file created by the dropped child and renamed
    // over it would have belonged to nobody.
    EXPECT_EQ(stat_of(dir / "shared").st_uid, 0u);
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("shared"));
}

TEST(SafeSave, AReadOnlyFileSystemRefusesWithAccessDenied) {
    TempDir dir;
    mkdir((dir / "ro").c_str(), 0700);
    write_bytes(dir / "ro/notes", "kept");
    if (!test::private_mounts()) GTEST_SKIP() << "needs root and a private mount namespace";
    // A bind mount of the directory onto itself, then remounted read-only, makes just this
    // directory read-only inside the private mount namespace.
    ASSERT_EQ(mount((dir / "ro").c_str(), (dir / "ro").c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mount(nullptr, (dir / "ro").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    int number = test::raised_error([&] { write_file_atomically(dir / "ro/notes", "lost"); });
    // Unmounted right after the save and before any check, so the mount never outlives the test's
    // directory; MNT_DETACH works even if it is still busy.
    umount2((dir / "ro").c_str(), MNT_DETACH);
    // EROFS maps to 5, so the read-only mount is 7005 like any refusal of access.
    EXPECT_EQ(number, 7005);
    EXPECT_EQ(read_bytes(dir / "ro/notes"), "kept");
}

// A file its user may not write is write-protected: nothing replaces or
// deletes it, although the directory would allow both.
struct ProtectedCase {
    const char* what;
    std::function<void(const TempDir&)> run;
};

[[maybe_unused]] void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.what; }

class WriteProtected : public ::testing::TestWithParam<ProtectedCase> {};

TEST_P(WriteProtected, IsAccessDeniedAndKeepsTheFile) {
    TempDir dir;
    // The directory is open to all while GAME is 0444, so every refusal must come from the file's
    // own write bits.
    chmod(dir.path().c_str(), 0777);
    write_bytes(dir / "GAME", "keep me");
    write_bytes(dir / "source", "other");
    chmod((dir / "source").c_str(), 0644);
    chmod((dir / "GAME").c_str(), 0444);
    // Under root the file goes to nobody, the user the child becomes, so the refusal cannot come
    // from someone else's ownership.
    if (geteuid() == 0) chown((dir / "GAME").c_str(), test::kNobody, test::kNobody);
    EXPECT_EXIT(
        {
            if (!test::drop_root()) _exit(2);
            int number = test::raised_error([&] { GetParam().run(dir); });
            if (number != 7005) {
                // The wrong number goes to stderr, so a failing run shows what was raised instead.
                std::fprintf(stderr, "error %d", number);
                _exit(3);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << GetParam().what;
    EXPECT_EQ(read_bytes(dir / "GAME"), "keep me");
    // Whatever the case, the copy included, both names stay and no temporary file is left.
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("GAME", "source"));
}

// DOS's read-only attribute held for everyone: no write bit at all stops
// root too, although access() would let root through.
TEST_P(WriteProtected, IsAccessDeniedForRootToo) {
    if (geteuid() != 0) GTEST_SKIP() << "the ordinary user's case is the test above";
    TempDir dir;
    write_bytes(dir / "GAME", "keep me");
    write_bytes(dir / "source", "other");
    chmod((dir / "GAME").c_str(), 0444);
    // This runs as root itself, with no child. 0444 gives no one a write bit, and every case must
    // still be refused.
    EXPECT_EQ(test::raised_error([&] { GetParam().run(dir); }), 7005) << GetParam().what;
    EXPECT_EQ(read_bytes(dir / "GAME"), "keep me");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("GAME", "source"));
}

// Each way of changing a file is tried: the three opens, a whole-file save, a copy onto it and a
// deletion.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteProtected,
    ::testing::Values(ProtectedCase{"open_write",
                                    [](const TempDir& d) {
                                        Files f;
                                        f.open_write(D, d / "GAME");
                                    }},
                      ProtectedCase{"open_modify",
                                    [](const TempDir& d) {
                                        Files f;
                                        f.open_modify(D, d / "GAME");
                                    }},
                      ProtectedCase{"open_append",
                                    [](const TempDir& d) {
                                        Files f;
                                        f.open_append(D, d / "GAME");
                                    }},
                      ProtectedCase{"atomic write",
                                    [](const TempDir& d) { write_file_atomically(d / "GAME", "lost"); }},
                      ProtectedCase{"copy onto it", [](const TempDir& d) { copy_file(d / "source", d / "GAME"); }},
                      ProtectedCase{"delete", [](const TempDir& d) { delete_file(d / "GAME"); }}),
    case_name<ProtectedCase>);

// Every name of a hard-linked file sees the new text: it is written in
// place, and says so.
TEST(SafeSave, AFileWithOtherNamesIsWrittenInPlaceForAllOfThem) {
    // Renaming a new file over notes would leave same holding the old text. So a file with other
    // names is written in place, its inode kept and its length cut to the shorter new text.
    TempDir dir;
    write_bytes(dir / "notes", "old text that is longer\n");
    ASSERT_EQ(link((dir / "notes").c_str(), (dir / "same").c_str()), 0);
    const ino_t inode = stat_of(dir / "notes").st_ino;
    Files files;
    files.open_write(FileSym::datafile, dir / "notes");
    files.write(FileSym::datafile, "new\n");
    files.close_file(FileSym::datafile);
    // last_save gives the method, in_place_linked here, as opposed to replaced for a rename
    // through a new file.
    EXPECT_EQ(files.last_save(FileSym::datafile), SaveMethod::in_place_linked);
    EXPECT_EQ(read_bytes(dir / "notes"), "new\n");
    EXPECT_EQ(read_bytes(dir / "same"), "new\n");
    EXPECT_EQ(stat_of(dir / "notes").st_ino, inode);
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("notes", "same"));
}

// The in-place writer is a helper process; a program started with SIGCHLD
// ignored gets no exit status from it, and must still learn how it went.
TEST(SafeSave, InPlaceWorksWithChildSignalsIgnored) {
    TempDir dir;
    write_bytes(dir / "notes", "old");
    ASSERT_EQ(link((dir / "notes").c_str(), (dir / "same").c_str()), 0);
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    // With SIGCHLD set to SIG_IGN, exited children are reaped at once and waitpid cannot give
    // their status. The save still has to tell success from failure.
    sigaction(SIGCHLD, &ignore, &old);
    // raised_error gives 0 when nothing is raised, so 0 here means the save succeeded.
    const int number = test::raised_error([&] { write_file_atomically(dir / "notes", "new"); });
    // Restored right away, before any check, so the rest of the test binary runs with the old
    // disposition.
    sigaction(SIGCHLD, &old, nullptr);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(read_bytes(dir / "same"), "new");
}

// A save's temporary file carries a name that says what it is; one that a
// killed save of the same file left is removed by the next save of it, one
// still being written (locked) or of another file is kept.
TEST(SafeSave, TheNextSaveRemovesATemporaryFileThatAKilledSaveLeft) {
    TempDir dir;
    write_bytes(dir / "notes", "old");
    // k1ll3d has the six lowercase letters or digits that the regex at the end expects of a real
    // temporary name. "short" has five, so it is not taken for one and stays.
    write_bytes(dir / ".notes.dietrak-tmp-k1ll3d", "left by a kill");
    write_bytes(dir / ".notes.dietrak-tmp-busy00", "being written");
    write_bytes(dir / ".notes.dietrak-tmp-short", "not such a name");
    write_bytes(dir / ".other.dietrak-tmp-k1ll3d", "another file's");
    const int busy = open((dir / ".notes.dietrak-tmp-busy00").c_str(), O_RDONLY);
    // An exclusive flock marks busy00 as still being written, so cleanup must leave it even though
    // its name fits.
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    Files files;
    files.open_write(FileSym::datafile, dir / "notes");
    // Listed between open and commit, to see the save's own temporary file beside the others.
    std::vector<std::string> during = list_dir(dir.path());
    files.write(FileSym::datafile, "new");
    files.close_file(FileSym::datafile);
    close(busy);
    EXPECT_EQ(read_bytes(dir / "notes"), "new");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre(".notes.dietrak-tmp-busy00", ".notes.dietrak-tmp-short",
                                                  ".other.dietrak-tmp-k1ll3d", "notes"));
    // While the save was open, its own temporary file stood beside them.
    ASSERT_EQ(during.size(), 5u);
    // During holds 5 names where the 5 written above plus the save's own would make 6, so k1ll3d
    // was already gone at open_write. Removing the 4 kept names leaves only the new temporary
    // file.
    std::erase_if(during, [](const std::string& n) {
        return n == "notes" || n.ends_with("busy00") || n.ends_with("short") || n.starts_with(".other");
    });
    ASSERT_EQ(during.size(), 1u);
    EXPECT_THAT(during[0], ::testing::MatchesRegex("\\.notes\\.dietrak-tmp-[a-z0-9]{6}"));
}

// ---------------------------------------------------------------------------
// What a save keeps: the note's metadata and its other names

std::string acl_of(const std::string& path) { return test::run_program({"getfacl", "-cpn", path}).out; }

// Sets an ACL with setfacl; false where there is no setfacl or no ACLs.
bool set_acl(const std::string& path, const std::vector<std::string>& args) {
    // Runs setfacl with the given options and the path last. A nonzero status, whatever its cause,
    // reads as no ACL support.
    std::vector<std::string> command{"setfacl"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(path);
    return test::run_program(command).status == 0;
}

// Reads the named extended attribute of the path itself; lgetxattr does not follow a final link.
// The value goes into a 256-byte buffer trimmed to the length returned, and any failure, a missing
// attribute or a longer value alike, gives nullopt.
std::optional<std::string> attribute(const std::string& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t n = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// A 0640 note that another user may also write (an ACL), with a comment in
// a user attribute, saved through a new file: the new file has them all,
// and the group keeps its own bits (r--) under the ACL's mask.
TEST(SafeSave, KeepsTheAclTheExtendedAttributesAndTheModeOfTheNote) {
    TempDir dir;
    const std::string note = dir / "notes";
    write_bytes(note, "old");
    chmod(note.c_str(), 0640);
    // 7 is the length of the value, stored without a trailing NUL, so attribute() reads back
    // exactly those bytes.
    if (setxattr(note.c_str(), "user.comment", "lentils", 7, 0) != 0)
        GTEST_SKIP() << "this file system refuses user attributes: " << std::strerror(errno);
    // The ACL gives one more user rw. getfacl then shows the group's own r-- apart from the mask,
    // which the two assertions pin down.
    if (!set_acl(note, {"-m", "u:65534:rw"})) GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
    const std::string acl = acl_of(note);
    ASSERT_THAT(acl, ::testing::HasSubstr("user:65534:rw-"));
    ASSERT_THAT(acl, ::testing::HasSubstr("group::r--"));
    const struct stat before = stat_of(note);

    // replaced shows the text went through a new file, so the ACL, the attribute and the mode were
    // carried over, not merely kept by writing in place.
    EXPECT_EQ(write_file_atomically(note, "new"), SaveMethod::replaced);
    const struct stat after = stat_of(note);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";
    EXPECT_EQ(read_bytes(note), "new");
    // getfacl -c omits the header and -n prints numeric ids, so the two texts compare byte for
    // byte across the save.
    EXPECT_EQ(acl_of(note), acl);
    EXPECT_EQ(attribute(note, "user.comment"), "lentils");
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("notes"));
}

// A directory's default ACL hands itself to every new file, the save's
// included; a note made before it has no ACL, and keeps having none.
TEST(SafeSave, ANoteWithoutAnAclGetsNoneFromItsDirectory) {
    TempDir dir;
    const std::string note = dir / "notes";
    write_bytes(note, "old");
    chmod(note.c_str(), 0600);
    // The default ACL would be inherited by the save's new temporary file. The note must come out
    // with the ACL it had, which is none.
    if (!set_acl(dir.path(), {"-d", "-m", "u:65534:rwx"})) GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
    const std::string acl = acl_of(note);
    ASSERT_THAT(acl, ::testing::Not(::testing::HasSubstr("65534")));
    write_file_atomically(note, "new");
    EXPECT_EQ(acl_of(note), acl);
    // The mode stays 0600 as well, although the directory's default ACL would have set the new
    // file's bits.
    EXPECT_EQ(stat_of(note).st_mode & 07777, 0600u);
}

// A running program cannot be written (ETXTBSY), but it can be replaced:
// the one case where a file with other names cannot be written in place.
class BusyLinkedFile : public ::testing::Test {
protected:
    // Copies /bin/sleep to notes, gives it a second name and starts it, so the file is both linked
    // and busy.
    void SetUp() override {
        if (access("/bin/sleep", R_OK) != 0) GTEST_SKIP() << "no /bin/sleep to run";
        std::filesystem::copy_file("/bin/sleep", note_);
        chmod(note_.c_str(), 0755);
        ASSERT_EQ(link(note_.c_str(), other_.c_str()), 0);
        program_ = read_bytes(note_);
        runner_ = fork();
        if (runner_ == 0) {
            // The child runs the copy itself; 127 marks an exec that failed.
            execl(note_.c_str(), "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Waits up to 200 × 10 ms = 2 s for the exec to take hold. Until the program runs,
        // save_parts_links does not report that a save would separate the names.
        for (int i = 0; i < 200 && !save_parts_links(note_); ++i) usleep(10000);
        ASSERT_TRUE(save_parts_links(note_)) << "the program never ran";
    }
    void TearDown() override {
        // Kills and reaps the sleeper even when a test fails, so no process outlives the fixture.
        if (runner_ > 0) {
            kill(runner_, SIGKILL);
            waitpid(runner_, nullptr, 0);
        }
    }
    TempDir dir_;
    std::string note_ = dir_ / "notes", other_ = dir_ / "same";
    std::string program_;
    pid_t runner_ = -1;
};

TEST_F(BusyLinkedFile, IsRefusedRatherThanPartedFromItsOtherNames) {
    const std::string_view text = "new";
    // Declared before the try so that the caught error can be checked after it.
    RuntimeError error(0);
    try {
        // By default a save that would separate the two names is refused (7005), its detail
        // mentions hard links, and the program's bytes stay.
        save_note(note_, TextPieces(&text, 1));
        ADD_FAILURE() << "saved";
    } catch (const RuntimeError& e) {
        error = e;
    }
    EXPECT_EQ(error.number, 7005);
    EXPECT_THAT(error.detail, ::testing::HasSubstr("hard links"));
    EXPECT_EQ(read_bytes(note_), program_);
    EXPECT_THAT(list_dir(dir_.path()), ElementsAre("notes", "same"));
}

TEST_F(BusyLinkedFile, IsReplacedUnderItsOwnNameWhenTheNamesMayPart) {
    const std::string_view text = "new";
    // part_links lets the save replace notes with a new file. same keeps the old inode, which is
    // why it still holds the program.
    const SaveResult r = save_note(note_, TextPieces(&text, 1), {.part_links = true, .rescue_dir = {}});
    EXPECT_EQ(r.method, SaveMethod::links_parted);
    EXPECT_EQ(read_bytes(note_), "new");
    EXPECT_EQ(read_bytes(other_), program_);
    EXPECT_FALSE(save_parts_links(note_)) << "it has one name now";
}

// The helper that writes in place is killed at the moment it would report,
// its whole text written: the file holds the new text, and the save says
// so. The kill is exact: the helper is traced to its one write(2).
TEST(SafeSave, AHelperKilledAfterItsWriteIsASave) {
    TempDir dir;
    const std::string note = dir / "notes", other = dir / "same";
    write_bytes(note, "old");
    ASSERT_EQ(link(note.c_str(), other.c_str()), 0);
    // 8 << 20 = 8388608 bytes, compared whole at the end, so a short write would show.
    const std::string text(8 << 20, 'n');
    // saving keeps the killer polling. untraceable records that ptrace was refused, which skips
    // the test instead of failing it.
    std::atomic<bool> saving{true}, untraceable{false};
    std::atomic<int> kills{0};
    // The killer polls for a child of this process it has not met yet; the save's helper is such a
    // child.
    std::thread killer([&] {
        std::set<pid_t> met;
        while (saving) {
            pid_t helper = -1;
            // /proc/self/task/<tid>/children lists the children of each thread, so a helper forked
            // from any thread is seen.
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
                std::ifstream children(task.path() / "children");
                for (pid_t child; children >> child;)
                    if (!met.count(child)) helper = child;
            }
            // No new child yet, so poll again; the loop ends once saving is false.
            if (helper < 0) continue;
            met.insert(helper);
            // PTRACE_SEIZE attaches without stopping the helper. PTRACE_INTERRUPT then stops it,
            // so the loop below can step it call by call, and TRACESYSGOOD marks system-call
            // stops.
            if (ptrace(PTRACE_SEIZE, helper, 0, PTRACE_O_TRACESYSGOOD) != 0 ||
                ptrace(PTRACE_INTERRUPT, helper, 0, 0) != 0) {
                untraceable = true;
                return;
            }
            int status = 0;
            // At each stop, a helper entering write(2) is killed there, before that call runs; the
            // checks then require the file to hold the whole text all the same.
            while (waitpid(helper, &status, __WALL) == helper && WIFSTOPPED(status)) {
                __ptrace_syscall_info info{};
                if (ptrace(PTRACE_GET_SYSCALL_INFO, helper, sizeof info, &info) > 0 &&
                    info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write) {
                    kill(helper, SIGKILL);
                    ++kills;
                    break;
                }
                // Resumes the helper up to its next system-call entry or exit.
                ptrace(PTRACE_SYSCALL, helper, 0, 0);
            }
        }
    });
    SaveResult r;
    const int number =
        test::raised_error([&] { r = save_note(note, TextPieces(std::vector<std::string_view>{text})); });
    // Cleared only after the save returns, so a second helper forked by a retry would also be
    // caught and counted.
    saving = false;
    killer.join();
    // The skip comes after the join, so the thread never outlives the variables it uses.
    if (untraceable) GTEST_SKIP() << "the helper cannot be traced here";
    ASSERT_GE(kills, 1) << "the helper was not caught before it reported";
    EXPECT_EQ(kills, 1) << "a second helper wrote it again";
    // No error reached the caller: a helper that dies after doing its work still counts as a save.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(r.method, SaveMethod::in_place_linked);
    EXPECT_TRUE(read_bytes(other) == text);
}

// Without a helper process (none may be started), the whole new text goes
// to a rescue file first, named in the result; then the file is written.
TEST(SafeSave, InPlaceWithoutAHelperWritesARescueFileFirst) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to an ordinary user with no processes to spare";
    TempDir dir;
    // The directory is open to all, so the dropped child can create the rescue file beside the
    // note.
    chmod(dir.path().c_str(), 0777);
    const std::string note = dir / "notes";
    write_bytes(note, "old text, longer than the new\n");
    ASSERT_EQ(link(note.c_str(), (dir / "same").c_str()), 0);
    // notes now belongs to nobody, so the child may write it in place.
    ASSERT_EQ(chown(note.c_str(), test::kNobody, test::kNobody), 0);
    // In the child, RLIMIT_NPROC set to zero must make fork fail (exit 3 otherwise), so the save
    // has no helper. It must report notes.save as its rescue file.
    EXPECT_EXIT(
        {
            if (!test::drop_root()) _exit(2);
            struct rlimit none {};
            if (setrlimit(RLIMIT_NPROC, &none) != 0 || fork() >= 0) _exit(3);
            const std::string_view text = "new\n";
            const SaveResult r = save_note(note, TextPieces(&text, 1));
            _exit(r.method == SaveMethod::in_place_linked && r.rescue == note + ".save" ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_bytes(note), "new\n");
    EXPECT_EQ(read_bytes(dir / "same"), "new\n");
    // The rescue copy remains after a successful save, holding the same new text.
    EXPECT_EQ(read_bytes(note + ".save"), "new\n");
}

// Without descriptors for the helper's pipe there is none for a rescue
// file either: the save is refused, says why, and changes nothing.
TEST(SafeSave, InPlaceWithoutDescriptorsIsRefusedAndSaysWhy) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers need a pipe of their own to check a virtual call";
#endif
    TempDir dir;
    const std::string note = dir / "notes";
    write_bytes(note, "old\n");
    ASSERT_EQ(link(note.c_str(), (dir / "same").c_str()), 0);
    // The save is prepared first. Then the descriptor limit drops to 32 and dup takes every free
    // one, so close_file can open neither a pipe nor a rescue file.
    EXPECT_EXIT(
        {
            Files files;
            files.open_write(FileSym::datafile, note);
            files.write(FileSym::datafile, "new\n");
            struct rlimit few {};
            few.rlim_cur = few.rlim_max = 32;
            if (setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(2);
            while (dup(0) >= 0) {
            }
            try {
                files.close_file(FileSym::datafile);
            } catch (const RuntimeError& e) {
                const bool says_why = e.detail.find("no helper process") != std::string::npos &&
                                      e.detail.find("no rescue file") != std::string::npos;
                // 7004 is 7000 plus 4, EMFILE's code in the table, and the detail must name both
                // ways that were tried.
                _exit(e.number == 7004 && says_why ? 0 : 4);
            }
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // Checked in the parent after the child exits: the note is unchanged and neither a rescue file
    // nor a temporary file remains.
    EXPECT_EQ(read_bytes(note), "old\n");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("notes", "same"));
}

TEST(SaveRescue, GoesBesideTheFileUnderTheFirstFreeNameElseToTheNotesDirectory) {
    TempDir dir;
    const std::string note = dir / "notes", notes_dir = dir / "home/notes";
    const std::string_view text = "kept";
    write_bytes(note + ".save", "taken");
    // notes.save is taken, so the first free name, notes.save.1, is used; the note itself need not
    // exist.
    EXPECT_EQ(write_rescue(note, TextPieces(&text, 1), notes_dir), note + ".save.1");
    EXPECT_EQ(read_bytes(note + ".save.1"), "kept");
    EXPECT_EQ(read_bytes(note + ".save"), "taken");
    EXPECT_FALSE(std::filesystem::exists(note));
    // The note's directory is missing, so the rescue goes to notes_dir as notes.save, and that
    // directory, which did not exist before, is created.
    EXPECT_EQ(write_rescue(dir / "gone/notes", TextPieces(&text, 1), notes_dir), notes_dir + "/notes.save");
    EXPECT_EQ(read_bytes(notes_dir + "/notes.save"), "kept");
    test::EnvGuard no_tmp("TMPDIR", dir / "gone");
    // With no notes directory given and TMPDIR pointing nowhere, every place fails, and the empty
    // name reports that no rescue was written.
    EXPECT_EQ(write_rescue(dir / "gone/notes", TextPieces(&text, 1), ""), "");
}

TEST(LinkTarget, NamesWhereALinkLeads) {
    TempDir dir;
    write_bytes(dir / "real", "x");
    symlink((dir / "real").c_str(), (dir / "link").c_str());
    symlink("link", (dir / "link2").c_str());
    symlink((dir / "nothing").c_str(), (dir / "dangling").c_str());
    symlink("loop", (dir / "loop").c_str());
    // A name that is not a link gives the empty string, as does a missing name below.
    EXPECT_EQ(link_target(dir / "real"), "");
    EXPECT_EQ(link_target(dir / "link"), dir / "real");
    // link2 is relative and leads through link. The result is the end of the chain as an absolute
    // name.
    EXPECT_EQ(link_target(dir / "link2"), dir / "real");
    EXPECT_EQ(link_target(dir / "dangling"), dir / "nothing");
    // A link to itself gives its own name instead of looping.
    EXPECT_EQ(link_target(dir / "loop"), dir / "loop");
    EXPECT_EQ(link_target(dir / "missing"), "");
    EXPECT_EQ(file_stamp(dir / "link")->link, dir / "real");
    // A stamp made through a link records where it leads, so it differs from the stamp made at the
    // target, although both describe one file.
    EXPECT_NE(file_stamp(dir / "link"), file_stamp(dir / "real")) << "the same file, reached another way";
}

TEST(FileStamps, TellWhetherAFileChangedSinceItWasRead) {
    TempDir dir;
    write_bytes(dir / "notes", "one");
    FileStamp read;
    // read_file_text fills in the stamp of exactly what it read, so a later file_stamp can be
    // compared with it.
    EXPECT_EQ(read_file_text(dir / "notes", &read), "one");
    EXPECT_EQ(file_stamp(dir / "notes"), read);
    set_mtime(dir / "notes", 1000000000, 0);
    EXPECT_NE(file_stamp(dir / "notes"), read) << "a new modification time";
    read = *file_stamp(dir / "notes");
    write_bytes(dir / "notes", "two!");
    // The time is set back to the same second, so that only the size differs.
    set_mtime(dir / "notes", 1000000000, 0);
    EXPECT_NE(file_stamp(dir / "notes"), read) << "a new size";
    read = *file_stamp(dir / "notes");
    write_bytes(dir / "new", "two!");
    set_mtime(dir / "new", 1000000000, 0);
    // Same size, same time, but a different file now holds the name.
    ASSERT_EQ(rename((dir / "new").c_str(), (dir / "notes").c_str()), 0);
    EXPECT_NE(file_stamp(dir / "notes"), read) << "another file under the name";
    remove((dir / "notes").c_str());
    EXPECT_FALSE(file_stamp(dir / "notes"));
}

// 0444 bars only changes; opening for reading and reading the whole file both work.
TEST(WriteProtectedFile, CanStillBeRead) {
    TempDir dir;
    write_bytes(dir / "GAME", "line\n");
    chmod((dir / "GAME").c_str(), 0444);
    Files files;
    files.open_read(D, dir / "GAME");
    EXPECT_EQ(files.read_line(D), "line");
    files.close_file(D);
    EXPECT_EQ(read_file_text(dir / "GAME"), "line\n");
}

class FullDisk : public ::testing::Test {
protected:
    // Mounts a 256 KiB tmpfs, writes notes and fills the rest, so the 200000-byte text cannot fit
    // anywhere.
    void SetUp() override {
        mkdir((dir_ / "disk").c_str(), 0700);
        mount_.emplace(dir_ / "disk", "256k");
        if (!mount_->ok()) GTEST_SKIP() << "needs root to mount a small tmpfs in a private namespace";
        write_bytes(disk("notes"), original_);
        test::fill_up(disk("filler"));
    }
    std::string disk(const std::string& name) const { return dir_ / ("disk/" + name); }
    void expect_untouched() {
        EXPECT_EQ(read_bytes(disk("notes")), original_);
        EXPECT_THAT(list_dir(dir_ / "disk"), ElementsAre("filler", "notes")) << "no temporary file is left";
    }

    TempDir dir_;
    std::optional<test::TmpfsMount> mount_;
    const std::string original_ = "the only copy of my notes\n";
    const std::string big_ = std::string(200000, 'n');
};

TEST_F(FullDisk, ASaveFailsAndKeepsTheOriginal) {
    Files files;
    files.open_write(FileSym::datafile, disk("notes"));
    files.write(FileSym::datafile, big_);
    // ENOSPC maps to 39, so the full disk is 7039. The symbol is closed and no temporary file is
    // left.
    EXPECT_EQ(test::raised_error([&] { files.close_file(FileSym::datafile); }), 7039);
    EXPECT_FALSE(files.is_open(FileSym::datafile));
    expect_untouched();
}

TEST_F(FullDisk, AModifiedFileKeepsItsOriginal) {
    Files files;
    files.open_modify(FileSym::datafile, disk("notes"));
    // Mode 2 with offset 0 moves to the end, so the write would grow the file past what the disk
    // holds.
    files.set_file_pos(FileSym::datafile, 0, 2);
    files.write(FileSym::datafile, big_);
    EXPECT_EQ(test::raised_error([&] { files.close_file(FileSym::datafile); }), 7039);
    expect_untouched();
}

TEST_F(FullDisk, AnAtomicWriteFails) {
    EXPECT_EQ(test::raised_error([&] { write_file_atomically(disk("notes"), big_); }), 7039);
    expect_untouched();
}

TEST_F(FullDisk, ACopyFailsAndKeepsTheTarget) {
    write_bytes(dir_ / "source", big_);
    EXPECT_EQ(test::raised_error([&] { copy_file(dir_ / "source", disk("notes")); }), 7039);
    expect_untouched();
}

TEST_F(FullDisk, AppendingReportsTheFullDiskAndAddsNothing) {
    Files files;
    files.open_append(FileSym::pattern, disk("notes"));
    // With append, the full disk is reported by write itself, not at close, and the file keeps its
    // old bytes and nothing more.
    EXPECT_EQ(test::raised_error([&] { files.write(FileSym::pattern, big_); }), 7039);
    files.close_file(FileSym::pattern);
    EXPECT_EQ(read_bytes(disk("notes")), original_) << "no part of the failed write stays";
}

// A file with a second name is written in place; its space is reserved
// before a byte changes, so a full disk leaves both names as they were.
TEST_F(FullDisk, InPlaceReservesTheSpaceFirst) {
    ASSERT_EQ(link(disk("notes").c_str(), disk("alias").c_str()), 0);
    Files files;
    files.open_write(FileSym::datafile, disk("notes"));
    files.write(FileSym::datafile, big_);
    EXPECT_EQ(test::raised_error([&] { files.close_file(FileSym::datafile); }), 7039);
    EXPECT_EQ(read_bytes(disk("notes")), original_);
    // The old size shows that the failed reservation did not grow the file either.
    EXPECT_EQ(stat_of(disk("notes")).st_size, static_cast<off_t>(original_.size()));
    EXPECT_THAT(list_dir(dir_ / "disk"), ElementsAre("alias", "filler", "notes"));
}

// ---------------------------------------------------------------------------
// The program's own files

// Each of the program's own files, written the way the program writes it.
struct OwnWriter {
    const char* what;
    const char* name;
    // Writes the program's own file the way the program does, by its bare name in the current
    // directory.
    std::function<void()> write;  // in the current directory
};

// What the name stands for.
struct OwnTrouble {
    const char* what;
    // Puts something in the way at the name before the writer runs.
    std::function<void(const TempDir&, const std::string& name)> make;
    int number;  // 0: written, through a link inside the directory
    bool needs_root = false;
};

void PrintTo(const OwnWriter& w, std::ostream* os) { *os << w.what; }
void PrintTo(const OwnTrouble& t, std::ostream* os) { *os << t.what; }

const std::string kOutside = "/outside";  // beside the working directory

class OwnFiles : public ::testing::TestWithParam<std::tuple<OwnWriter, OwnTrouble>> {};

// Each of the 4 writers meets each of the 8 troubles, 32 cases, in a fresh work directory with
// sub/real inside it and /outside beside it.
TEST_P(OwnFiles, AreRegularFilesInTheirDirectoryAndNeverWriteProtectedOnes) {
    const auto& [writer, trouble] = GetParam();
    // Giving a file to another user needs chown, which only root may do.
    if (trouble.needs_root && geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    TempDir top;
    const std::string dir = top / "work";
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/sub").c_str(), 0700);
    write_bytes(top.path() + kOutside, "not the program's");
    write_bytes(dir + "/sub/real", "inside");
    test::CurrentDirGuard cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    trouble.make(top, writer.name);
    EXPECT_EQ(test::raised_error(writer.write), trouble.number) << writer.what << " / " << trouble.what;
    // In every case the file outside the work directory is never touched.
    EXPECT_EQ(read_bytes(top.path() + kOutside), "not the program's");
    // stat_of does not follow links, as the S_ISLNK check below relies on. So only a name that is
    // itself a regular file, made with "kept" by the trouble, is compared.
    if (S_ISREG(stat_of(writer.name).st_mode)) {
        EXPECT_EQ(read_bytes(writer.name), "kept");
    }
    // A link that stays inside the work directory is followed and written through, and the name
    // remains a link.
    if (trouble.number == 0) {
        EXPECT_NE(read_bytes(dir + "/sub/real"), "inside");
        EXPECT_TRUE(S_ISLNK(stat_of(writer.name).st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OwnFiles,
                         ::testing::Combine(::testing::Values(OwnWriter{"ColourFile", "colorcfg.dat",
                                                                        [] {
                                                                            Files f;
                                                                            f.open_write(FileSym::colrfile,
                                                                                         "colorcfg.dat");
                                                                            f.write(FileSym::colrfile, "7\n7\n112\n");
                                                                            f.close_file(FileSym::colrfile);
                                                                        }},
                                                              OwnWriter{"Pattern", "pattern",
                                                                        [] {
                                                                            Files f;
                                                                            f.open_append(FileSym::pattern, "pattern");
                                                                            f.write(FileSym::pattern, "excerpt\n");
                                                                            f.close_file(FileSym::pattern);
                                                                        }},
                                                              OwnWriter{
                                                                  "Settings", "food52.cfg",
                                                                  [] { save_settings("food52.cfg", Settings{}); }},
                                                              OwnWriter{"EchoLog", "orvane.log",
                                                                        [] {
                                                                            EchoLog log;
                                                                            log.set_log(true);
                                                                            log.write("echoed\n");
                                                                        }}),
                                            ::testing::Values(OwnTrouble{"Pipe",
                                                                         [](const TempDir&, const std::string& n) {
                                                                             mkfifo(n.c_str(), 0600);
                                                                         },
                                                                         1106},
                                                              OwnTrouble{"Directory",
                                                                         [](const TempDir&, const std::string& n) {
                                                                             mkdir(n.c_str(), 0700);
                                                                         },
                                                                         1106},
                                                              OwnTrouble{"LinkOutOfTheDirectory",
                                                                         [](const TempDir& d, const std::string& n) {
                                                                             symlink((d.path() + kOutside).c_str(),
                                                                                     n.c_str());
                                                                         },
                                                                         7005},
                                                              OwnTrouble{"RelativeLinkOut",
                                                                         [](const TempDir&, const std::string& n) {
                                                                             // sub/../.. starts inside the work directory but
                                                                             // climbs out of it, so the link is judged by where
                                                                             // it ends, not by how its text begins.
                                                                             symlink(("sub/../.." + kOutside).c_str(),
                                                                                     n.c_str());
                                                                         },
                                                                         7005},
                                                              OwnTrouble{"WriteProtected",
                                                                         [](const TempDir&, const std::string& n) {
                                                                             write_bytes(n, "kept");
                                                                             chmod(n.c_str(), 0444);
                                                                         },
                                                                         7005},
                                                              OwnTrouble{"LinkInsideTheDirectory",
                                                                         [](const TempDir&, const std::string& n) {
                                                                             symlink("sub/real", n.c_str());
                                                                         },
                                                                         0},
                                                              // Planted by another user, open to all: never written.
                                                              OwnTrouble{"AnotherUsersFile",
                                                                         [](const TempDir&, const std::string& n) {
                                                                             write_bytes(n, "kept");
                                                                             chmod(n.c_str(), 0666);
                                                                             (void)chown(n.c_str(), 65534, 65534);
                                                                         },
                                                                         7005, true},
                                                              OwnTrouble{"LinkToAnotherUsersFile",
                                                                         [](const TempDir& d, const std::string& n) {
                                                                             // The link itself stays inside the directory, but
                                                                             // the file it reaches belongs to another user, so
                                                                             // the write is refused all the same.
                                                                             const std::string real =
                                                                                 d.path() + "/work/sub/real";
                                                                             write_bytes(real, "kept");
                                                                             chmod(real.c_str(), 0666);
                                                                             (void)chown(real.c_str(), 65534, 65534);
                                                                             symlink("sub/real", n.c_str());
                                                                         },
                                                                         7005, true})),
                         [](const ::testing::TestParamInfo<std::tuple<OwnWriter, OwnTrouble>>& p) {
                             // Joins the writer and the trouble, giving names such as
                             // ColourFile_Pipe.
                             return std::string(std::get<0>(p.param).what) + "_" + std::get<1>(p.param).what;
                         });

// ---------------------------------------------------------------------------
// Modify and append

TEST(Modify, OpenAndCloseLeavesTheFileAsItWas) {
    // open_modify reads and writes the same file. With nothing written, close does not touch it,
    // so even the 5 nanoseconds of its time survive.
    TempDir dir;
    write_bytes(dir / "f", "20          \r\nsome text\r\n");
    set_mtime(dir / "f", 1000000000, 5);
    Files files;
    files.open_modify(FileSym::datafile, dir / "f");
    // read_line drops the CR LF but keeps the trailing spaces.
    EXPECT_EQ(files.read_line(FileSym::datafile), "20          ");
    files.close_file(FileSym::datafile);
    EXPECT_EQ(read_bytes(dir / "f"), "20          \r\nsome text\r\n");
    EXPECT_EQ(stat_of(dir / "f").st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(stat_of(dir / "f").st_mtim.tv_nsec, 5);
}

TEST(Modify, CreatesAMissingFile) {
    TempDir dir;
    Files files;
    files.open_modify(FileSym::datafile, dir / "new");
    // open_modify creates the missing file, and reading the new empty file gives no line.
    EXPECT_FALSE(files.read_line(FileSym::datafile));
    files.close_file(FileSym::datafile);
    EXPECT_TRUE(file_exists(dir / "new"));
    EXPECT_EQ(read_bytes(dir / "new"), "");
}

// The first line, "20" padded to 12 characters, is overwritten in place by 7 characters. Bytes 0
// to 6 become "345    ", and the 5 spaces after them stay, giving "345" plus 9 spaces.
TEST(Modify, WritesOverThePositionLineInPlace) {
    TempDir dir;
    const std::string first = "20" + std::string(10, ' ');
    write_bytes(dir / "diet", first + "\nmonday: lentils\n");
    Files files;
    files.open_modify(FileSym::datafile, dir / "diet");
    files.set_file_pos(FileSym::datafile, 0, 0);
    files.write(FileSym::datafile, "345    ");
    files.close_file(FileSym::datafile);
    EXPECT_EQ(read_bytes(dir / "diet"), "345" + std::string(9, ' ') + "\nmonday: lentils\n");
    // Writing in place leaves no temporary file.
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("diet"));
}

struct PositionCase {
    const char* what;
    std::function<void(Files&)> steps;
    std::string result;
};

[[maybe_unused]] void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.what; }

class Positions : public ::testing::TestWithParam<PositionCase> {};

// Each case opens "abcdef\n" (7 bytes) for modification, runs its steps, closes, and compares the
// whole file.
TEST_P(Positions, MoveWhereTheNextWriteGoes) {
    TempDir dir;
    write_bytes(dir / "f", "abcdef\n");
    Files files;
    files.open_modify(FileSym::datafile, dir / "f");
    GetParam().steps(files);
    files.close_file(FileSym::datafile);
    EXPECT_EQ(read_bytes(dir / "f"), GetParam().result) << GetParam().what;
}

// "back from the end": -3 from the 7-byte end is byte 4, so "XY" covers "ef". "past the end": 2
// beyond byte 7 puts Z at byte 9, with zero bytes at 7 and 8, 10 bytes in all.
INSTANTIATE_TEST_SUITE_P(Files, Positions,
                         ::testing::Values(PositionCase{"from the start",
                                                        [](Files& f) {
                                                            f.set_file_pos(D, 2, 0);
                                                            f.write(D, "XY");
                                                        },
                                                        "abXYef\n"},
                                           PositionCase{"a fraction is cut off",
                                                        [](Files& f) {
                                                            // 2.9 is cut to 2, not rounded to 3.
                                                            f.set_file_pos(D, 2.9, 0);
                                                            f.write(D, "X");
                                                        },
                                                        "abXdef\n"},
                                           PositionCase{"from the current position",
                                                        [](Files& f) {
                                                            f.set_file_pos(D, 1, 0);
                                                            // Mode 1 adds to the position the first call set: 1
                                                            // + 2 = 3, the 'd'.
                                                            f.set_file_pos(D, 2, 1);
                                                            f.write(D, "X");
                                                        },
                                                        "abcXef\n"},
                                           PositionCase{"back from the end",
                                                        [](Files& f) {
                                                            f.set_file_pos(D, -3, 2);
                                                            f.write(D, "XY");
                                                        },
                                                        "abcdXY\n"},
                                           PositionCase{"at the end extends",
                                                        [](Files& f) {
                                                            f.set_file_pos(D, 0, 2);
                                                            f.write(D, "more");
                                                        },
                                                        "abcdef\nmore"},
                                           PositionCase{"past the end fills with zero bytes",
                                                        [](Files& f) {
                                                            f.set_file_pos(D, 2, 2);
                                                            f.write(D, "Z");
                                                        },
                                                        std::string("abcdef\n\0\0Z", 10)},
                                           PositionCase{"after reading a line",
                                                        [](Files& f) {
                                                            // After the first line the position is 7, the end,
                                                            // so the write extends the file.
                                                            f.read_line(D);
                                                            f.write(D, "next");
                                                        },
                                                        "abcdef\nnext"},
                                           PositionCase{"writing moves the position for reading",
                                                        [](Files& f) {
                                                            f.write(D, "AB");
                                                            // Reading and writing share one position, so after
                                                            // two bytes are written read_line starts at byte 2.
                                                            EXPECT_EQ(f.read_line(D), "cdef");
                                                        },
                                                        "ABcdef\n"}),
                         test::caseName<PositionCase>);

TEST(Append, CreatesTheFileAndAddsAtTheEnd) {
    TempDir dir;
    Files files;
    for (const char* run : {"first\n", "second\n"}) {
        // The symbol can be opened again on the second run because close_file ended the first.
        files.open_append(FileSym::pattern, dir / "pattern");
        files.set_file_pos(FileSym::pattern, 0, 0);  // appending ignores the position
        files.write(FileSym::pattern, run);
        files.close_file(FileSym::pattern);
    }
    EXPECT_EQ(read_bytes(dir / "pattern"), "first\nsecond\n");
}

// ---------------------------------------------------------------------------
// Whole files

TEST(CopyFile, CopiesTheBytesTheModeAndTheDate) {
    TempDir dir;
    std::string bytes;
    // i*7 taken as a char runs through every byte value, since 7 is odd, and 300000 bytes pass the
    // 64 KiB mark many times.
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7);
    write_bytes(dir / "from", bytes);
    chmod((dir / "from").c_str(), 0750);
    // The copy must carry the nanoseconds too, not just the seconds.
    set_mtime(dir / "from", 700000000, 123456789);
    write_bytes(dir / "to", "to be replaced");
    copy_file(dir / "from", dir / "to");
    EXPECT_EQ(read_bytes(dir / "to"), bytes);
    struct stat st = stat_of(dir / "to");
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_mtim.tv_sec, 700000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    // The existing "to" is replaced, with no temporary file left.
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("from", "to"));
}

TEST(CopyFile, CopiesAnEmptyFile) {
    TempDir dir;
    write_bytes(dir / "from", "");
    copy_file(dir / "from", dir / "to");
    EXPECT_TRUE(file_exists(dir / "to"));
    EXPECT_EQ(read_bytes(dir / "to"), "");
}

// keep_replaced puts what the target held before the copy into target.bak, over an older backup.
TEST(CopyFile, KeepReplacedKeepsTheReplacedTextAsBak) {
    TempDir dir;
    write_bytes(dir / "from", "new text\n");
    write_bytes(dir / "to", "old text\n");
    write_bytes(dir / "to.bak", "an older backup\n");
    copy_file(dir / "from", dir / "to", CopyMode::keep_replaced);
    EXPECT_EQ(read_bytes(dir / "to"), "new text\n");
    EXPECT_EQ(read_bytes(dir / "to.bak"), "old text\n");

    // Copied again: the target holds the source's bytes, so the backup of
    // the text really replaced stays.
    copy_file(dir / "from", dir / "to", CopyMode::keep_replaced);
    EXPECT_EQ(read_bytes(dir / "to.bak"), "old text\n");

    // Nothing to keep where nothing is replaced.
    copy_file(dir / "from", dir / "fresh", CopyMode::keep_replaced);
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("fresh", "from", "to", "to.bak"));
}

TEST(CopyFile, KeepReplacedNeverWritesThroughALinkNamedBak) {
    TempDir dir;
    write_bytes(dir / "from", "new\n");
    write_bytes(dir / "to", "old\n");
    write_bytes(dir / "private", "private\n");
    std::filesystem::create_symlink(dir / "private", dir / "to.bak");
    // to.bak is a link to another file, and writing the backup through it would overwrite private.
    // The whole copy is refused as a taken name, 7080.
    EXPECT_EQ(test::raised_error([&] { copy_file(dir / "from", dir / "to", CopyMode::keep_replaced); }), 7080);
    EXPECT_EQ(read_bytes(dir / "to"), "old\n") << "what cannot be kept is not replaced";
    EXPECT_EQ(read_bytes(dir / "private"), "private\n");
}

// The backup cannot be written (0444). Since the old text could not be kept, "to" is not replaced
// either, and the error is 7005.
TEST(CopyFile, KeepReplacedRefusesWholeWhenTheBakCannotBeWritten) {
    TempDir dir;
    write_bytes(dir / "from", "new\n");
    write_bytes(dir / "to", "old\n");
    write_bytes(dir / "to.bak", "protected\n");
    chmod((dir / "to.bak").c_str(), 0444);
    EXPECT_EQ(test::raised_error([&] { copy_file(dir / "from", dir / "to", CopyMode::keep_replaced); }), 7005);
    EXPECT_EQ(read_bytes(dir / "to"), "old\n");
    EXPECT_EQ(read_bytes(dir / "to.bak"), "protected\n");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("from", "to", "to.bak")) << "no temporary file is left";
}

// No-replace leaves whatever stands at the target as it is: a file, a
// dangling link (never followed to create its target), a directory.
TEST(CopyFile, NoReplaceOnlyEverCreates) {
    TempDir dir;
    write_bytes(dir / "from", "shipped\n");
    write_bytes(dir / "file", "mine\n");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
    std::filesystem::create_directory(dir / "dir");
    for (const char* name : {"file", "link", "dir"}) {
        SCOPED_TRACE(name);
        // Each kind of existing name is refused as taken, 7080.
        EXPECT_EQ(test::raised_error([&] { copy_file(dir / "from", dir / name, CopyMode::no_replace); }), 7080);
    }
    EXPECT_EQ(read_bytes(dir / "file"), "mine\n");
    // The dangling link was not followed: elsewhere was never created.
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    copy_file(dir / "from", dir / "new", CopyMode::no_replace);
    EXPECT_EQ(read_bytes(dir / "new"), "shipped\n");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("dir", "file", "from", "link", "new"));
}

struct SelfCopyCase {
    const char* what;
    std::function<std::string(const TempDir&)> target;
};

// Test listings and failures name a case, never its bytes.
[[maybe_unused]] void PrintTo(const SelfCopyCase& c, std::ostream* os) { *os << c.what; }

class CopyOntoItself : public ::testing::TestWithParam<SelfCopyCase> {};

// Each target below is another spelling of the source itself. Copying then does nothing, so the
// source keeps its bytes and its time.
TEST_P(CopyOntoItself, DoesNothing) {
    TempDir dir;
    write_bytes(dir / "notes", "keep me\n");
    set_mtime(dir / "notes", 900000000, 0);
    std::string target = GetParam().target(dir);
    EXPECT_NO_THROW(copy_file(dir / "notes", target));
    EXPECT_EQ(read_bytes(dir / "notes"), "keep me\n");
    EXPECT_EQ(stat_of(dir / "notes").st_mtim.tv_sec, 900000000);
}

INSTANTIATE_TEST_SUITE_P(Files, CopyOntoItself,
                         ::testing::Values(SelfCopyCase{"same name", [](const TempDir& d) { return d / "notes"; }},
                                           SelfCopyCase{"dot slash", [](const TempDir& d) { return d / "./notes"; }},
                                           SelfCopyCase{"double slash",
                                                        [](const TempDir& d) { return d.path() + "//notes"; }},
                                           SelfCopyCase{"symbolic link",
                                                        [](const TempDir& d) {
                                                            symlink("notes", (d / "link").c_str());
                                                            return d / "link";
                                                        }},
                                           SelfCopyCase{"hard link",
                                                        [](const TempDir& d) {
                                                            // A hard link is another name for the same inode, so
                                                            // comparing names alone would miss it.
                                                            link((d / "notes").c_str(), (d / "hard").c_str());
                                                            return d / "hard";
                                                        }}),
                         case_name<SelfCopyCase>);

TEST(RenameFile, MovesTheFile) {
    TempDir dir;
    write_bytes(dir / "orvane.log", "log");
    rename_file(dir / "orvane.log", dir / "combo02");
    EXPECT_FALSE(file_exists(dir / "orvane.log"));
    EXPECT_EQ(read_bytes(dir / "combo02"), "log");
}

// Unlike copy_file, which replaces "to" above, rename_file refuses any existing target.
TEST(RenameFile, NeverReplacesAnExistingFile) {
    TempDir dir;
    write_bytes(dir / "orvane.log", "log");
    write_bytes(dir / "combo02", "combo");
    EXPECT_EQ(test::raised_error([&] { rename_file(dir / "orvane.log", dir / "combo02"); }), 7080);
    EXPECT_EQ(read_bytes(dir / "orvane.log"), "log");
    EXPECT_EQ(read_bytes(dir / "combo02"), "combo");
}

// A missing file, a missing directory or an empty name all count as already deleted.
TEST(DeleteFile, RemovesAFileAndIgnoresAMissingOne) {
    TempDir dir;
    write_bytes(dir / "x.bak", "x");
    delete_file(dir / "x.bak");
    EXPECT_FALSE(file_exists(dir / "x.bak"));
    EXPECT_NO_THROW(delete_file(dir / "x.bak"));
    EXPECT_NO_THROW(delete_file(dir / "nodir/x"));
    EXPECT_NO_THROW(delete_file(""));
}

TEST(DeleteFile, RemovesALinkAndNotWhatItPointsTo) {
    TempDir dir;
    write_bytes(dir / "target", "x");
    symlink("target", (dir / "link").c_str());
    // The link itself is removed; its target stays.
    delete_file(dir / "link");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("target"));
}

struct ExistsCase {
    const char* name;
    bool exists;
};

// An empty name prints as "(empty)", so the case still has a visible label.
[[maybe_unused]] void PrintTo(const ExistsCase& c, std::ostream* os) { *os << (*c.name ? c.name : "(empty)"); }

class FileExists : public ::testing::TestWithParam<ExistsCase> {};

TEST_P(FileExists, TellsWhetherTheNameIsTaken) {
    TempDir dir;
    write_bytes(dir / "file", "x");
    mkdir((dir / "dir").c_str(), 0700);
    symlink("nowhere", (dir / "dangling").c_str());
    // An empty name stays empty instead of becoming the directory itself.
    std::string name = *GetParam().name ? dir / GetParam().name : "";
    EXPECT_EQ(file_exists(name), GetParam().exists) << GetParam().name;
}

// A dangling link counts as taken; a name under a plain file does not.
INSTANTIATE_TEST_SUITE_P(Files, FileExists,
                         ::testing::Values(ExistsCase{"file", true}, ExistsCase{"dir", true},
                                           ExistsCase{"dangling", true}, ExistsCase{"missing", false},
                                           ExistsCase{"file/x", false}, ExistsCase{"", false}));

TEST(ReadFileText, GivesTheWholeFileAsItIs) {
    TempDir dir;
    // 8 + 8 + 1 = 17 bytes, with a CR LF, a NUL and a final Ctrl-Z. read_file_text changes and
    // stops at none of them.
    const std::string bytes("line 1\r\nline\0 2\n\x1A", 17);
    write_bytes(dir / "f", bytes);
    EXPECT_EQ(read_file_text(dir / "f"), bytes);
}

// ---------------------------------------------------------------------------
// Directory search

struct FindCase {
    std::string mask;
    std::vector<std::string> names;
};

[[maybe_unused]] void PrintTo(const FindCase& c, std::ostream* os) { *os << c.mask; }

class FindFiles : public ::testing::TestWithParam<FindCase> {};

// The directory holds regular files, subdirectories, a pipe and links of every sort. Results are
// bare names, sorted by byte value, so capitals come first.
TEST_P(FindFiles, ListsTheMatchingFilesSorted) {
    TempDir dir;
    for (const char* name :
         {"NOTES", "diet", "notes.txt", "a.bak", "B.BAK", "c.bak.old", ".hidden", "pattern", "x.y.z"})
        write_bytes(dir / name, "x");
    mkdir((dir / "sub").c_str(), 0700);
    mkdir((dir / "dir.bak").c_str(), 0700);
    mkfifo((dir / "fifo").c_str(), 0600);
    symlink("sub", (dir / "dirlink").c_str());
    symlink("diet", (dir / "filelink").c_str());
    symlink("nowhere", (dir / "dangling.bak").c_str());
    symlink("nowhere", (dir / "dangling").c_str());
    EXPECT_THAT(find_files(dir / GetParam().mask), ElementsAreArray(GetParam().names)) << GetParam().mask;
}

// Directories and links to them never appear, while the pipe and dangling links do. "*." takes
// names without a dot, "*.bak" matches B.BAK too, whatever the case, and an empty mask lists like
// "*".
INSTANTIATE_TEST_SUITE_P(
    Files, FindFiles,
    ::testing::Values(FindCase{"*.", {"NOTES", "diet", "filelink", "pattern"}},
                      FindCase{"*.bak", {"B.BAK", "a.bak", "dangling.bak"}},
                      FindCase{"*.BAK", {"B.BAK", "a.bak", "dangling.bak"}},
                      FindCase{"*",
                               {".hidden", "B.BAK", "NOTES", "a.bak", "c.bak.old", "dangling", "dangling.bak", "diet",
                                "fifo", "filelink", "notes.txt", "pattern", "x.y.z"}},
                      FindCase{"",
                               {".hidden", "B.BAK", "NOTES", "a.bak", "c.bak.old", "dangling", "dangling.bak", "diet",
                                "fifo", "filelink", "notes.txt", "pattern", "x.y.z"}},
                      FindCase{"pattern.", {"pattern"}}, FindCase{"PATTERN.", {"pattern"}},
                      FindCase{"notes", {"NOTES"}}, FindCase{"n?tes.*", {"notes.txt"}},
                      FindCase{"*.*", {".hidden", "B.BAK", "a.bak", "c.bak.old", "dangling.bak", "notes.txt", "x.y.z"}},
                      FindCase{"*.z", {"x.y.z"}}, FindCase{"nothing*", {}}));

// A mask with no directory part searches the current directory.
TEST(FindFilesIn, TheCurrentDirectoryWhenThePatternHasNoDirectory) {
    TempDir dir;
    test::CurrentDirGuard cwd;
    write_bytes(dir / "RECIPE1", "x");
    write_bytes(dir / "old.bak", "x");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_THAT(find_files("*."), ElementsAre("RECIPE1"));
    EXPECT_THAT(find_files("*.bak"), ElementsAre("old.bak"));
}

struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
};

[[maybe_unused]] void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.mask << " " << c.name; }

class MatchesMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchesMask, FollowsTheDosRules) {
    EXPECT_EQ(matches_mask(GetParam().mask, GetParam().name), GetParam().matches)
        << GetParam().mask << " on " << GetParam().name;
}

// '*' matches any run, even an empty one (a*b*c, **), and '?' needs exactly one character. A
// trailing '.' allows no extension, and case is ignored, so r*1. matches RECIPE1 but not
// RECIPE1.TXT.
INSTANTIATE_TEST_SUITE_P(Files, MatchesMask,
                         ::testing::Values(MaskCase{"*.", "NOTES", true}, MaskCase{"*.", "notes.txt", false},
                                           MaskCase{"*.", ".profile", false}, MaskCase{"*.", "", true},
                                           MaskCase{"*.bak", "X.BAK", true}, MaskCase{"*.bak", "x.bak.txt", false},
                                           MaskCase{"*.bak", "xbak", false}, MaskCase{"a*b*c", "aXXbYYc", true},
                                           MaskCase{"a*b*c", "aXXbYY", false}, MaskCase{"?", "", false},
                                           MaskCase{"??", "ab", true}, MaskCase{"r*1.", "RECIPE1", true},
                                           MaskCase{"r*1.", "RECIPE1.TXT", false}, MaskCase{"**", "x", true}));

// ---------------------------------------------------------------------------
// DOS error codes

TEST(DosErrors, MapErrnoToTheDosCode) {
    // Several unrelated errno values, even 0, share code 31.
    const std::pair<int, int> table[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4}, {ENFILE, 4},  {EACCES, 5}, {EPERM, 5},
        {EROFS, 5},  {ENOSPC, 39}, {EDQUOT, 39},      {EEXIST, 80}, {EIO, 31},   {EINVAL, 31}, {EXDEV, 31}, {0, 31}};
    for (auto [errno_value, code] : table) {
        EXPECT_EQ(dos_error_code(errno_value), code) << "errno " << errno_value;
        // raise_dos_error raises 7000 plus the mapped code, so ENOENT gives 7002.
        EXPECT_EQ(test::raised_error([&] { raise_dos_error(errno_value); }), 7000 + code);
    }
}

}  // namespace
}  // namespace dt
