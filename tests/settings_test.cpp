// The facility's settings file.
#include "platform/files/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files/errors.h"
#include "support/temp_dir.h"

namespace dt {
namespace {

// Each test gets a fresh temporary directory; path() names the settings file inside it, which a
// test may create or leave absent.
class SettingsFile : public ::testing::Test {
protected:
    std::string path() const { return dir_ / "food52.cfg"; }
    test::TempDir dir_;
};

TEST_F(SettingsFile, AMissingFileGivesTheDefaults) {
    EXPECT_EQ(load_settings(path()), Settings{});
    // A missing parent directory also gives the defaults rather than an error.
    EXPECT_EQ(load_settings(dir_ / "nodir/food52.cfg"), Settings{});
}

TEST_F(SettingsFile, ADirectoryInItsPlaceGivesTheDefaults) {
    // A directory standing at the file's path cannot be read as a file, yet loading still falls
    // back to the defaults.
    mkdir(path().c_str(), 0700);
    EXPECT_EQ(load_settings(path()), Settings{});
}

TEST_F(SettingsFile, WhatIsSavedIsReadBack) {
    // The fields are insert mode, tab width and last search. The values cover blanks around '=',
    // backslashes, line breaks, and bytes that are not UTF-8, and each must come back unchanged.
    const Settings table[] = {
        {},
        {false, 4, "salt"},
        {true, 1, " blanks around = and \\ backslash "},
        {false, 16, "line\nbreak\r\\n"},
        {true, 8, "caf\xC3\xA9 \xFF bytes"},
    };
    for (const Settings& s : table) {
        save_settings(path(), s);
        EXPECT_EQ(load_settings(path()), s) << s.last_search;
    }
}

TEST_F(SettingsFile, ABadLineIsIgnoredAndTheRestIsRead) {
    // Every line except last_search is invalid and is skipped, so the defaults stay. A tab width
    // of 99 is not taken, and the CRLF ends do not stay in the value "pepper".
    test::write_bytes(path(),
                      "garbage without equals\r\n"
                      "tab_width=99\r\n"
                      "insert_mode=maybe\r\n"
                      "unknown=1\r\n"
                      "=\r\n"
                      "last_search=pepper\r\n"
                      "\x01\x02\x03\r\n");
    Settings s = load_settings(path());
    EXPECT_TRUE(s.insert_mode);
    EXPECT_EQ(s.tab_width, 8);
    EXPECT_EQ(s.last_search, "pepper");
}

TEST_F(SettingsFile, ValuesAreReadInTheirUsualSpellings) {
    // Case does not matter for "OFF", and the blanks around 4 are trimmed.
    test::write_bytes(path(), "insert_mode=OFF\ntab_width= 4 \n");
    Settings s = load_settings(path());
    EXPECT_FALSE(s.insert_mode);
    EXPECT_EQ(s.tab_width, 4);
    test::write_bytes(path(), "insert_mode=0\ntab_width=0\n");
    s = load_settings(path());
    EXPECT_FALSE(s.insert_mode);
    EXPECT_EQ(s.tab_width, 8) << "a tab width of 0 is refused";
}

// Saving keeps the file's 0600 mode and leaves no other file behind in the directory.
TEST_F(SettingsFile, SavingReplacesTheFileSafely) {
    test::write_bytes(path(), "old");
    chmod(path().c_str(), 0600);
    save_settings(path(), {false, 2, "x"});
    EXPECT_EQ(load_settings(path()), (Settings{false, 2, "x"}));
    EXPECT_EQ(test::stat_of(path()).st_mode & 07777, 0600u);
    EXPECT_THAT(test::list_dir(dir_.path()), ::testing::ElementsAre("food52.cfg"));
}

// Unlike loading, saving into a missing directory throws a RuntimeError, and the test expects
// number 7003.
TEST_F(SettingsFile, SavingIntoAMissingDirectoryIsPathNotFound) {
    try {
        save_settings(dir_ / "nodir/food52.cfg", {});
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, 7003);
    }
}

}  // namespace
}  // namespace dt
