/*
 * Runs start-up once under an error trap, then the main menu again and again, each time under a
 * fresh trap. Start-up checks and reads the two configuration files, opens every window with their
 * colours and headings, labels the application keys and writes the code list. The menu draws
 * itself, reads one key, turns away anything but 1 to 6 and runs the choice. A ReturnToMenu thrown
 * inside a choice lands back at the menu. The program leaves only through exit_program.
 */
#include "app/shell.h"

#include <string_view>
#include <utility>

#include "analysis/determine_foods.h"
#include "analysis/list_foods.h"
#include "app/config.h"
#include "app/error_screen.h"
#include "app/instructions.h"
#include "app/window_table.h"
#include "charts/graph_foods.h"
#include "food/show_code_list.h"
#include "pantry/pantry.h"
#include "pantry/utilities.h"
#include "platform/files/errors.h"

namespace dt {
namespace {

// The tables keep the layout of the screen they describe.
// clang-format off
constexpr std::pair<int, std::string_view> kMenuRows[] = {
    {4, "                Version 6.0           "},
    {6, "            1. List Instructions     "},
    {7, "            2. List Foods            "},
    {8, "            3. Determine Foods       "},
    {9, "            4. The Pantry        "},
    {10, "            5. Graph Foods           "},
    {11, "            6. Return to DOS         "},
    {12, "                                     "},
    {13, "    Please enter your choice 1 through 6: "},
};
// clang-format on

// Start-up found a configuration file it cannot use.
[[noreturn]] void corruptedData(Runtime& rt) {
    // Ends with status 1 before any window is open, so the text goes wherever the screen's cursor
    // stands.
    rt.write_text("\n\nCorrupted data in colorcfg.dat or headcfg.dat files\n\n");
    rt.write_text("Restore files from backup and rerun the program\n\n");
    exit_program(1);
}

// The goodbye screen is drawn in the frame window; the cursor is then parked at row 21, column 77,
// below the text.
void exitScreen(Runtime& rt) {
    rt.select_window(win::kFrame);
    rt.clear_window();
    rt.set_cursor(10, 29);
    rt.write_text("HAVE A GREAT DAY!");
    rt.set_cursor(12, 31);
    rt.write_text(" BON APPETIT");
    rt.set_cursor(17, 11);
    rt.write_text("Enter 'cls' (clearscreen) below to get back to normal");
    rt.set_cursor(21, 77);
    // The settings are a convenience: failing to keep them must not stop
    // the user from leaving.
    try {
        rt.save_settings(kSettingsFile);
    } catch (const RuntimeError&) {
    }
    exit_program(0);
}

}  // namespace

void runApplication(Runtime& rt) {
    // The editor and file-error hooks are set before start-up, so they are in place for everything
    // that runs after it.
    rt.set_edit_hook(
        [&rt](int key, std::u32string_view text, int cursor, int blockStart, int blockLength, int flag, bool cp437) {
            return ED_EditHook(rt, key, text, cursor, blockStart, blockLength, flag, cp437);
        });
    rt.set_file_error_hook([&rt](int number, const std::string& name) { MNU_FileError(rt, number, name); });
    auto handler = [&](int number) { errorScreen(rt, number); };
    // If start-up fails, the handler shows its error screen first. The program then ends with
    // status 1 and, unlike the menu, start-up is never retried.
    if (!error_trap([&] { startUp(rt); }, handler)) {
        rt.write_text("\nProgram terminated with fail");
        exit_program(1);
    }
    // An error inside the menu shows the error screen, and the menu is then started again from the
    // top. This loop has no exit of its own.
    for (;;) error_trap([&] { mainMenu(rt); }, handler);
}

void startUp(Runtime& rt) {
    rt.set_program_names({kProgramName, notesDirectory()});
    checkColourFile(rt);
    const auto colours = readColourFile(rt);
    if (!colours) corruptedData(rt);
    checkHeadingFile(rt);
    const auto headings = readHeadingFile(rt);
    if (!headings) corruptedData(rt);
    openAllWindows(rt, *colours, *headings);
    for (const AppKey& k : kAppKeys) rt.set_app_key_label(k.number, k.label);
    rt.select_window(win::kEntry);
    writeCodeListBlock(rt);
}

void mainMenu(Runtime& rt) {
    for (;;) {
        rt.select_window(win::kFrame);
        rt.switch_window(win::kMenu);
        rt.clear_window();
        for (auto [row, text] : kMenuRows) {
            rt.set_cursor(row, 0);
            rt.write_text(text);
        }
        const Key choice = rt.read_key();
        // A rejected key redraws the whole menu on the next pass.
        if (!checkChoice(rt, choice)) continue;
        try {
            runChoice(rt, choice);
        } catch (const ReturnToMenu&) {
        }
    }
}

// Only the characters '1' through '6' pass. Any other key shows a notice and waits for a key
// before the menu is redrawn.
bool checkChoice(Runtime& rt, Key choice) {
    if (choice >= '1' && choice <= '6') return true;
    rt.write_text("\n\nPlease enter a number from 1 to 6");
    rt.new_line();
    rt.write_text("Press the SPACE BAR to continue");
    rt.read_key();
    return false;
}

void runChoice(Runtime& rt, Key choice) {
    switch (choice) {
    case '1':
        showInstructions(rt);
        // The colour page follows the five instruction pages, which is why those pages count "of
        // 6".
        colourPage(rt);
        break;
    case '2':
        listFoods(rt);
        break;
    case '3':
        determineFoods(rt);
        break;
    case '4':
        pantry(rt);
        break;
    case '5':
        graphFoods(rt);
        break;
    case '6':
        exitScreen(rt);
        break;
    default:
        break;
    }
}

}  // namespace dt
