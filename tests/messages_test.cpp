// Error texts: the shipped message file and the lookup.
#include "platform/files/messages.h"

#include <cctype>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files/errors.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace dt {
namespace {

// The shipped file is read from the source tree's data directory, so these tests judge the file as
// it is kept, not an installed copy.
const std::string kShipped = test::source_dir() + "/data/ORVANE.ERR";

// Every number the program can raise.
const int kRaised[] = {1010, 1030, 1101, 1102, 1103, 1104, 1106, 1109, 1202, 1203, 1209, 1210, 1601, 1701, 1702,
                       1703, 1704, 1705, 1710, 1711, 1712, 7002, 7003, 7004, 7005, 7008, 7031, 7039, 7080};

// Each number must get a real line: the text starts with the number and a blank, has more than
// five characters after them, and does not contain "no message" as the fallback notes below do.
TEST(ShippedMessages, HaveATextForEveryNumberTheProgramRaises) {
    for (int number : kRaised) {
        ErrorText text = error_text(kShipped, number);
        const std::string prefix = std::to_string(number) + " ";
        EXPECT_EQ(text.message.substr(0, prefix.size()), prefix) << number;
        EXPECT_GT(text.message.size(), prefix.size() + 5) << number;
        EXPECT_EQ(text.message.find("no message"), std::string::npos) << text.message;
    }
}

// Only the plain form passes here. A header, comment or indented help line would fail the digit
// check, and the count ties the file to exactly one line per raised number.
TEST(ShippedMessages, AreLinesOfNumberBlankMessageThatFitTheWindows) {
    std::istringstream lines(test::read_bytes(kShipped));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), kMaxErrorMessage) << line;
        // Asserted rather than expected, so a short line ends the test before line[4] is read past
        // its end.
        ASSERT_GE(line.size(), 6u) << line;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[0]))) << line;
        EXPECT_EQ(line[4], ' ') << line;
        EXPECT_NE(line.back(), '\r') << "plain LF line ends";
        // Printable ASCII from 32 to 126 only, which also rules out tabs.
        for (char c : line) EXPECT_TRUE(c >= ' ' && c < 127) << "plain ASCII: " << line;
    }
    EXPECT_EQ(count, static_cast<int>(std::size(kRaised)));
}

// Each test writes its message file into a temporary directory of its own; file() joins a name
// onto it, ORVANE.ERR unless another is given.
class ErrorTextLookup : public ::testing::Test {
protected:
    std::string file(const std::string& name = "ORVANE.ERR") const { return dir_ / name; }
    test::TempDir dir_;
};

TEST_F(ErrorTextLookup, FindsTheLineOfTheNumber) {
    test::write_bytes(file(), "1104 File not open\n7002 File not found\n");
    EXPECT_EQ(error_text(file(), 7002).message, "7002 File not found");
    EXPECT_EQ(error_text(file(), 1104).message, "1104 File not open");
    EXPECT_EQ(error_text(file(), 1104).help, "");
}

TEST_F(ErrorTextLookup, ReadsDosLineEndsAndAFinalCtrlZ) {
    // The blanks before the CR LF are trimmed as well, and the Ctrl-Z after the last line does not
    // count as a line.
    test::write_bytes(file(), "7005 Access denied  \r\n7039 Disk full\r\n\x1A");
    EXPECT_EQ(error_text(file(), 7005).message, "7005 Access denied");
    EXPECT_EQ(error_text(file(), 7039).message, "7039 Disk full");
}

TEST_F(ErrorTextLookup, IndentedLinesAreTheHelpText) {
    test::write_bytes(file(), "7039 Disk full\n  Free some space,\n\tthen save again.\n7080 File exists\n  other\n");
    ErrorText text = error_text(file(), 7039);
    EXPECT_EQ(text.message, "7039 Disk full");
    // Both indents, spaces and a tab, are stripped, and the lines are joined by newlines with none
    // at the end. The help stops at the next numbered line, so "other" belongs to 7080.
    EXPECT_EQ(text.help, "Free some space,\nthen save again.");
}

TEST_F(ErrorTextLookup, SkipsLinesThatAreNoMessages) {
    // The lines skipped are a comment, a blank line, a five-digit number, a number run into a
    // letter, a line of letters and an indented line with no message before it. The leading zeros
    // of 007002 still match 7002.
    test::write_bytes(file(), "# messages\n\n70020 wrong\n7002x wrong\nabc\n 7002 help of nothing\n007002 Not found\n");
    EXPECT_EQ(error_text(file(), 7002).message, "7002 Not found") << "the number is shown as the program has it";
}

TEST_F(ErrorTextLookup, AMissingLineGivesTheNumberAndANote) {
    test::write_bytes(file(), "7002 File not found\n");
    ErrorText text = error_text(file(), 1209);
    EXPECT_EQ(text.message, "1209 (no message for this number in ORVANE.ERR)");
    EXPECT_LE(text.message.size(), kMaxErrorMessage);
}

TEST_F(ErrorTextLookup, AMissingFileGivesTheNumberAndANote) {
    ErrorText text = error_text(file(), 7002);
    EXPECT_EQ(text.message, "7002 (no message: ORVANE.ERR not found)");
    EXPECT_EQ(error_text(dir_ / "nodir/ORVANE.ERR", 1).message, "1 (no message: ORVANE.ERR not found)");
}

TEST_F(ErrorTextLookup, AnUnreadableFileGivesTheNumberAndANote) {
    // A directory at the file's place exists but cannot be read as a file, which gives the
    // unreadable note.
    mkdir(file().c_str(), 0700);
    EXPECT_EQ(error_text(file(), 7005).message, "7005 (no message: ORVANE.ERR unreadable)");
}

TEST_F(ErrorTextLookup, FindsTheFileWhateverTheCaseOfItsName) {
    test::write_bytes(file("orvane.err"), "7003 Path not found\n");
    EXPECT_EQ(error_text(file(), 7003).message, "7003 Path not found");
}

TEST_F(ErrorTextLookup, FindsItInTheCurrentDirectory) {
    test::CurrentDirGuard cwd;
    test::write_bytes(file(), "1203 No such window\n");
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    EXPECT_EQ(error_text("ORVANE.ERR", 1203).message, "1203 No such window");
}

TEST_F(ErrorTextLookup, ALongMessageIsCutToFitTheWindow) {
    // The line is 61 bytes: the number and blank (5), then 50 x's (55 so far), then three two-byte
    // UTF-8 sequences. Keeping 57 bytes keeps one whole pair and drops the rest rather than split
    // a pair.
    test::write_bytes(file(), "1030 " + std::string(50, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9" + "\n");
    std::string message = error_text(file(), 1030).message;
    EXPECT_EQ(message.size(), 57u);
    EXPECT_EQ(message.substr(55), "\xC3\xA9") << "no character is cut in half";
    std::string name(80, 'N');
    // A name of 80 characters makes the not-found note too long, yet the note is cut to fit and
    // keeps its number in front.
    std::string note = error_text(dir_ / name, 7002).message;
    EXPECT_LE(note.size(), kMaxErrorMessage);
    EXPECT_EQ(note.substr(0, 5), "7002 ");
}

}  // namespace
}  // namespace dt
