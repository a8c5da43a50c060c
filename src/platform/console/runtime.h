// The facility as the program sees it: one object that owns the screen and
// its windows, the keyboard, the file symbols, the clock, the echo log and
// the facility's settings. The program receives it by reference; nothing of
// it is global, so a test builds its own around a scripted terminal.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/clock.h"
#include "platform/console/echo.h"
#include "platform/console/format.h"
#include "platform/console/windows.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/settings.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/terminal.h"

namespace dt {

// The targets of write_to and read_from besides the file symbols.
enum class Device { screen, keyboard };

// What the facility says of the program it runs, handed over by the program
// at start-up: the facility itself names no program.
struct ProgramNames {
    std::string name;       // the shell's return line names it
    std::string notes_dir;  // where an edit goes when its own directory takes no file
};

class Runtime {
public:
    Runtime(Terminal& terminal, Clock& clock);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- Windows -------------------------------------------------------
    void open_window(int number, int window_attr, int frame_attr, std::string_view title, int row, int col, int height,
                     int width);
    void select_window(int number) { windows_.select_window(number); }
    void switch_window(int number) { windows_.switch_window(number); }
    void close_window(int number, bool refresh = true) { windows_.close_window(number, refresh); }
    void close_current_window() { windows_.close_current_window(); }
    void clear_window() { windows_.clear_window(); }
    void set_cursor(int row, int col) { windows_.set_cursor(row, col); }
    int cursor_row() const { return windows_.cursor_row(); }
    WindowInfo window_info() const { return windows_.window_info(); }
    void set_text_attribute(int attr) { windows_.set_text_attribute(attr); }
    void set_window_attribute(int attr) { windows_.set_window_attribute(attr); }
    // Lets the user choose the frame (true) or the interior (false) colour
    // of the current window; returns the colour in force afterwards.
    Attr choose_colour(bool frame);

    // --- Output, to the current window or the file of write_to -----------
    void write_text(std::string_view text);
    void write_char(char32_t c);
    void write_int(long long value);
    void write_real(double value);
    void new_line();
    template <class... Args>
    void write_formatted(std::string_view fmt, Args&&... args) {
        write_text(format(fmt, std::forward<Args>(args)...));
    }
    template <class... Args>
    std::string format_text(std::string_view fmt, Args&&... args) {
        return format(fmt, std::forward<Args>(args)...);
    }
    void write_to(FileSym symbol);
    void write_to(Device) { output_.reset(); }
    void read_from(FileSym symbol);
    void read_from(Device) { input_.reset(); }

    // --- Input ----------------------------------------------------------
    // A line edited at the cursor (at most 255 characters); no result on
    // Esc, or at the end of the file that read_from chose.
    std::optional<std::string> read_line();
    // The line editor itself, on `width` cells of `row` of the current window
    // from `col`: starts from `initial` with the cursor at its end, scrolls
    // sideways, ends with Enter or a key of `accept` (the text) or Esc (none).
    std::optional<std::u32string> edit_field(int row, int col, int width, Attr attr, std::u32string initial = {},
                                             std::initializer_list<Key> accept = {});
    Key read_key();
    std::optional<Key> read_key_if_ready();
    std::optional<int> read_int();

    // --- Files and system -----------------------------------------------
    bool echo_log_on() const { return echo_.log_on(); }
    void set_echo_log(bool on) { echo_.set_log(on); }
    Files& files() { return files_; }
    void open_read(FileSym s, const std::string& name) { files_.open_read(s, name); }
    void open_write(FileSym s, const std::string& name) { files_.open_write(s, name); }
    void open_append(FileSym s, const std::string& name) { files_.open_append(s, name); }
    void open_modify(FileSym s, const std::string& name) { files_.open_modify(s, name); }
    void close_file(FileSym s);
    // Closes without committing a write: the original file stays as it was.
    void discard_file(FileSym s);
    void set_file_pos(FileSym s, double position, int mode) { files_.set_file_pos(s, position, mode); }
    void pause_for(int hundredths);
    LocalTime now() { return clock_.local_now(); }
    // The user's shell ("" for an interactive one) in the normal terminal
    // mode; the screen comes back afterwards. $SHELL that cannot be started
    // gives way to the fallback shell (/bin/sh); either way round, what
    // happened is left as a notice. Returns the shell's status, 127 when
    // none started.
    int run_dos(const std::string& command);
    void set_fallback_shell(std::string shell) { fallback_shell_ = std::move(shell); }
    // What the facility has to tell the user that no dialog of its own
    // showed, for a row of `width` characters; taking it clears it.
    std::u32string take_notice(std::size_t width);

    void set_program_names(ProgramNames names) { program_names_ = std::move(names); }
    const ProgramNames& program_names() const { return program_names_; }

    void set_app_key_label(int key, std::string_view label);
    const std::array<std::string, 8>& app_key_labels() const { return app_key_labels_; }
    // A file of the program's own (messages, help, settings) in the
    // directory the program started in, wherever the user has gone since.
    std::string program_file(const std::string& name) const;
    Settings& settings() { return settings_; }
    // The settings are kept where they were read from, even after the
    // program has changed its directory.
    void load_settings(const std::string& name);
    void save_settings(const std::string& name);

    // --- The program's call-backs for the editor and the picker ----------
    // An application key (1..8) pressed in the editor, with the text, the
    // cursor, the marked block and a flag. Seven values come back, the
    // call-back's contract: the flag as the fourth, 0 for the others, which
    // asks the editor to go on with text, cursor and block as they were. No
    // other answer has a meaning, so the editor reads none. `cp437` tells
    // the encoding of the file the text came from (UTF-8 otherwise), for a
    // utility that writes parts of it to a file.
    using EditHook = std::function<std::array<int, 7>(int key, std::u32string_view text, int cursor, int block_start,
                                                      int block_length, int flag, bool cp437)>;
    // A file error of the editor or the picker, or a run-time error raised
    // by an application key: the number and the file name concerned.
    using FileErrorHook = std::function<void(int number, const std::string& name)>;
    void set_edit_hook(EditHook hook) { edit_hook_ = std::move(hook); }
    void set_file_error_hook(FileErrorHook hook) { file_error_hook_ = std::move(hook); }
    const EditHook& edit_hook() const { return edit_hook_; }
    const FileErrorHook& file_error_hook() const { return file_error_hook_; }

    // --- Screen ---------------------------------------------------------
    // Shows the screen on the terminal; done before every wait.
    void refresh();
    // A full-screen excursion (a chart page) keeps the whole screen, draws
    // on its cells without a cursor, and puts it all back.
    WindowManager::Snapshot save_screen() const { return windows_.snapshot(); }
    void restore_screen(const WindowManager::Snapshot& s) { windows_.restore(s); }
    void show_cursor(bool shown) { windows_.show_cursor(shown); }
    Grid& screen_cells() { return windows_.raw_grid(); }
    // Such a page may also go to the terminal as an image (Terminal::show_image).
    bool shows_unicode() const { return terminal_.shows_unicode(); }
    bool show_image(ImageMaker make, Cell rest) { return terminal_.show_image(std::move(make), rest); }
    void remove_image() { terminal_.remove_image(); }
    // The facility's own full-screen parts (the editor, the picker) draw
    // through the window manager itself.
    WindowManager& windows() { return windows_; }
    const WindowManager& windows() const { return windows_; }
    Terminal& terminal() { return terminal_; }
    Clock& clock() { return clock_; }
    EchoLog& echo() { return echo_; }

private:
    Key next_key();
    std::optional<Key> poll_key();
    void emit(std::u32string_view text);

    Terminal& terminal_;
    Clock& clock_;
    WindowManager windows_;
    Files files_;
    EchoLog echo_;
    Settings settings_;
    std::string start_dir_;
    std::string settings_name_;
    std::string fallback_shell_ = "/bin/sh";
    PathMessage notice_;
    std::array<std::string, 8> app_key_labels_;
    ProgramNames program_names_;
    EditHook edit_hook_;
    FileErrorHook file_error_hook_;
    std::optional<FileSym> output_;
    std::optional<FileSym> input_;
};

// Writes `text` into `row` of the current window from column `col`, cut at
// the row's end, and fills the rest of `width` cells with blanks.
void put_text(Runtime& rt, int row, int col, std::u32string_view text, Attr attr, int width);

}  // namespace dt
