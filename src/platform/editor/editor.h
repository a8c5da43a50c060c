// The full-screen text editor of the facility: it edits a file's text in
// the current window, with help, go-to-line, search, block copy/move/delete
// and the program's eight application keys, and hands the text back in the
// file's own encoding and line ends.
//
// Positions (start_position, position and the cursor and block handed to
// the application-key hook) count characters from the start of the text,
// 0 being before the first character, and every line end, LF or CR LF,
// counts as one character. So a position written into a file reopens at
// the same place whichever line ends the file has. A position beyond the
// end of the text means its end; a negative one its start.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/terminal/keys.h"

namespace dt {

class Runtime;

struct EditRequest {
    std::string text;         // the file's bytes as read
    std::string header;       // shown on the editor's header line (the file name)
    int start_position = 0;   // the cursor's start
    std::string help_file;    // the text F1 shows
    std::string status_line;  // shown on the status line
    std::string save_name;    // the file the text came from: where NAME.save goes on a signal
    // A file that will not be written: "read only" in the header, and F10
    // says so and goes on editing.
    bool read_only = false;
    // What F10 does before the editor ends: saves the text (in the file's
    // encoding and line ends) with the cursor's position, as the options
    // allow (the editor asks the user first). A run-time error keeps the
    // editor going with the text, the cursor and the error shown.
    // Without it F10 just ends the editing.
    // The text comes in pieces (TextPieces), so that a big note is written
    // without being gathered first.
    std::function<SaveResult(TextPieces text, int position, const SaveOptions& options)> save;
    // The file as it was read: when save_name has changed since, F10 asks
    // before overwriting it, naming the file it leads to when it has become
    // a symbolic link.
    std::optional<FileStamp> opened;
};

struct EditResult {
    // After F10 the edited text in the file's own encoding and line-end
    // style; after Esc the request's text, byte for byte.
    std::string text;
    int position = 0;      // the cursor at the end
    int status = 0;        // 0 after F10 ("End & Save"), 1 after Esc ("End Only")
    bool changed = false;  // whether the user changed the text (even when it was then thrown away)
};

// Edits in the current window (window 13, or window 20 under a heading
// window) until F10 or Esc. A note that is saved (save and save_name given,
// not read only) is marked as edited by this session for as long (see
// platform/files/note_lock.h); when another session has marked it, the user
// is told before the editor opens, and may open it read only, edit it all
// the same, or leave it (Esc: the result of Esc). A terminating signal
// (Terminated) while the text is changed first writes it to "NAME.save"
// beside save_name, or into the program's notes directory
// (Runtime::program_names) when that directory takes no file (write_rescue),
// never touching the original; the exception then goes on its way naming
// the file written.
EditResult edit_text(Runtime& rt, const EditRequest& request);

// One editing session, key by key: what edit_text runs. Open for measuring
// and testing the work of a single keystroke. The request must outlive the
// session: its text is read where it is, not copied.
class EditSession {
public:
    EditSession(Runtime& rt, const EditRequest& request);
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    // Draws the whole window.
    void draw();
    // Acts on one key and redraws; false when the key ended the edit.
    bool handle(Key k);
    bool changed() const;
    // The text as it now stands, in the file's encoding and line ends.
    std::string bytes() const;
    // The same in pieces, valid until the next key.
    std::vector<std::string_view> pieces() const;
    EditResult result() const;
    // The first broken invariant of the text model (TextBuffer::check), or
    // "" when all hold.
    std::string check_text() const;

private:
    friend EditResult edit_text(Runtime& rt, const EditRequest& request);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dt
