/*
 * Checks for, reads and rewrites the colour and heading configuration files. A missing file brings
 * up a fixed error screen and, after a key, ends the program with status 1. Reads go through
 * readConfig, which opens the file under its symbol, points input at it and closes it on every way
 * out. colourPage takes three colour choices and writes them to the colour file. It then closes
 * the windows from the menu to the Pantry editor and calls startUp.
 */
#include "app/config.h"

#include <string_view>

#include "app/shell.h"
#include "app/window_table.h"
#include "platform/files/errors.h"
#include "platform/files/files.h"

namespace dt {
namespace {

struct MissingFileTexts {
    std::string_view first, second, third, fourth;
};

constexpr MissingFileTexts kColourTexts = {
    "ERROR - Use the Dos 'Dir' command to examine your directories.",
    "File 'colorcfg.dat' must be in the same directory as 'dietrak.exe' and is not",
    "or 'colorcfg.dat' has corrupted data; restore file from backup and rerun.",
    "to copy the 'colorcfg.dat' to the same directory as 'dietrak.exe'",
};

constexpr MissingFileTexts kHeadingTexts = {
    "ERROR- Use the Dos 'Dir' command to examine your directories.",
    "File 'headcfg.dat' must be in the same directory as 'dietrak.exe' and is not",
    "or 'headcfg.dat' has corrupted data; restore file from backup or run again.",
    "to copy the 'headcfg.dat' to the same directory as 'dietrak.exe'",
};

// Any key ends the screen; its value is not looked at.
[[noreturn]] void missingFileScreen(Runtime& rt, const MissingFileTexts& t) {
    rt.write_text("\n\n");
    rt.write_text(t.first);
    rt.write_text("\n");
    rt.write_text(t.second);
    rt.write_text("\n");
    rt.write_text(t.third);
    rt.write_text("\n\n");
    rt.write_text("If you just have the file in the wrong directory use the copy command\n");
    rt.write_text(t.fourth);
    rt.write_text("\n\n");
    rt.write_text("Also if you only use one floppy (360K or larger) drive to run the system\n");
    rt.write_text("and have Pantry files on a different disk than 'dietrak.exe', then\n");
    rt.write_text("you need to put 'colorcfg.dat', 'headcfg.dat', 'orvane.err', and \n");
    rt.write_text("'food.hlp on each added disk as well as the main system disk - use the\n");
    rt.write_text("dos copy command.  Then rerun the program to establish colors and\n");
    rt.write_text("defaults.  Also make sure 'headcfg.dat' has at least 15 lines in it\n");
    rt.write_text("since the program reads in and expects to have 15 lines each with a\n");
    rt.write_text("return in it\n\n");
    rt.write_text("PRESS THE SPACE BAR TO RETURN TO DOS AND MAKE CORRECTIONS");
    rt.read_key();
    exit_program(1);
}

// Reads a configuration file through its file symbol, closed however the
// reading ends.
template <class Read>
auto readConfig(Runtime& rt, FileSym symbol, const char* name, Read read) {
    // The Closer is built after open_read, so it only closes a file whose open returned.
    rt.open_read(symbol, name);
    struct Closer {
        Runtime& rt;
        FileSym symbol;
        ~Closer() { rt.close_file(symbol); }
    } closer{rt, symbol};
    rt.read_from(symbol);
    return read();
}

}  // namespace

void checkColourFile(Runtime& rt) {
    if (!file_exists(kColourFile)) missingFileScreen(rt, kColourTexts);
}

void checkHeadingFile(Runtime& rt) {
    if (!file_exists(kHeadingFile)) missingFileScreen(rt, kHeadingTexts);
}

std::optional<Colours> readColourFile(Runtime& rt) {
    return readConfig(rt, FileSym::colrfile, kColourFile, [&]() -> std::optional<Colours> {
        int values[3];
        for (int& v : values) {
            auto n = rt.read_int();
            // The first value that does not read as an integer gives no colours, and readConfig
            // still closes the file.
            if (!n) return std::nullopt;
            v = *n;
        }
        return Colours{values[0], values[1], values[2]};
    });
}

std::optional<HeadingLines> readHeadingFile(Runtime& rt) {
    return readConfig(rt, FileSym::headfile, kHeadingFile, [&]() -> std::optional<HeadingLines> {
        HeadingLines lines;
        // A line that cannot be read before every element is filled gives no headings at all.
        for (auto& line : lines) {
            auto read = rt.read_line();
            if (!read) return std::nullopt;
            line = std::move(*read);
        }
        return lines;
    });
}

void colourPage(Runtime& rt) {
    rt.set_cursor(2, 32);
    rt.write_text("Use cursor arrow keys to move to color");
    rt.set_cursor(3, 32);
    rt.write_text("Select color with Return or Enter key");
    rt.set_cursor(7, 32);
    rt.write_text("Change color for the Border");
    rt.set_cursor(5, 32);
    rt.write_text("Value for Monochrome Monitor MUST be 7 or 112");
    // The border is chosen first, then the main windows. The two attributes saved are those of the
    // current window after the second choice.
    rt.choose_colour(true);
    rt.set_cursor(7, 32);
    rt.write_text("Change color for the Main Windows");
    rt.choose_colour(false);
    rt.set_cursor(7, 32);
    rt.write_text("Change color for Heading, Directory, Misc.");
    const WindowInfo info = rt.window_info();
    const int mainAttr = info.window_attr, frameAttr = info.frame_attr;

    // The check comes before anything is opened for writing, so a missing file ends the program
    // with nothing written.
    checkColourFile(rt);
    // The new values go to a temporary file that replaces the old one only
    // when all three are written; an error in between leaves the old file.
    rt.open_write(FileSym::colrfile, kColourFile);
    struct Discard {
        Runtime& rt;
        bool armed = true;
        ~Discard() {
            if (armed) rt.discard_file(FileSym::colrfile);
        }
    } discard{rt};
    rt.write_to(FileSym::colrfile);
    rt.write_int(mainAttr);
    rt.new_line();
    rt.write_int(frameAttr);
    rt.new_line();
    // The third choice is made on the extra-heading window with a sample text. Output goes to the
    // screen just for that text and back to the file before the value is written.
    rt.select_window(win::kExtraHeading);
    rt.clear_window();
    rt.write_to(Device::screen);
    rt.write_text("      Hello!");
    rt.write_to(FileSym::colrfile);
    rt.choose_colour(false);
    rt.write_int(rt.window_info().window_attr);
    rt.new_line();
    // Discard is disarmed only after the third value is written, so an exception earlier than this
    // leaves Discard to drop the file.
    discard.armed = false;
    rt.close_file(FileSym::colrfile);

    // Every window numbered from kMenu to kPantryEditor is closed before startUp runs again.
    for (int number = win::kMenu; number <= win::kPantryEditor; ++number) rt.close_window(number, false);
    startUp(rt);
}

}  // namespace dt
