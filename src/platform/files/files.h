// Files of the facility: the program's four file symbols (each one file at a
// time, opened and closed by name), and the whole-file operations copy,
// rename, delete and directory search. Every save, copy included, writes a
// temporary file beside the target and renames it over the original, so an
// interrupted or failed save never leaves half a file behind.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

enum class FileSym { datafile, colrfile, headfile, pattern };

// How a save reached the disk.
enum class SaveMethod {
    replaced,  // a temporary file was renamed over the original
    in_place,  // the directory takes no new file: the original was overwritten
};

class Files {
public:
    Files();
    ~Files();  // throws away every write not yet committed
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // An existing regular file, read only.
    void open_read(FileSym, const std::string& name);
    // Creates or empties the file - as the program sees it. The original is
    // replaced only when close_file commits; until then it is untouched. A
    // file we may not write is write-protected (7005), as on DOS.
    void open_write(FileSym, const std::string& name);
    // Creates the file when missing; every write goes to its end at once.
    void open_append(FileSym, const std::string& name);
    // Creates the file when missing; reads and writes from the start. The
    // changes are saved like open_write's on close_file, and only if there
    // are any: opening and closing leaves the file as it was.
    void open_modify(FileSym, const std::string& name);

    // Commits what was written; closing a closed symbol is no error. The
    // symbol is closed afterwards even when the commit fails.
    void close_file(FileSym);
    // Closes, throwing away a write or change not yet committed (appended
    // bytes are already in the file).
    void discard_file(FileSym);

    bool is_open(FileSym) const;
    // Whether the last commit of the symbol had to overwrite the file in
    // place because its directory would take no temporary file.
    bool wrote_in_place(FileSym) const;

    // mode 0 from the start, 1 from the current position, 2 from the end.
    void set_file_pos(FileSym, double position, int mode);
    // 1104 closed, 1103 opened for reading.
    void write(FileSym, std::string_view bytes);
    // The next line without its end (CR LF and LF alike; a Ctrl-Z that ends
    // the file is no text); bytes as they are. None at the end of the file.
    // 1104 closed, 1102 opened for writing or appending.
    std::optional<std::string> read_line(FileSym);

private:
    struct Slot;
    Slot& slot(FileSym);
    const Slot& slot(FileSym) const;
    std::array<std::unique_ptr<Slot>, 4> slots_;
};

// Whether the name is taken: any directory entry, a directory or a dangling
// symbolic link included, so that a check before rename_file agrees with it.
bool file_exists(const std::string& name);
// A missing file is no error; a directory is 1106; a file we may not write
// is write-protected (7005). A symbolic link is removed, not what it points
// to.
void delete_file(const std::string& name);
// Never replaces an existing entry (7080), and no other process can slip
// one in between the check and the rename.
void rename_file(const std::string& from, const std::string& to);
// The copy keeps the source's modification time and permission bits (and,
// when it replaces a file, that file's owner); a write-protected target is
// 7005. Copying a file onto itself,
// under any name (./x, a symbolic or hard link), does nothing.
void copy_file(const std::string& from, const std::string& to);
// The whole file, bytes as they are.
std::string read_file_text(const std::string& name);

// The non-directory entries of a directory that match a mask, names only,
// sorted. The pattern is a directory part (may be empty: the current
// directory) and a mask on the file name: '*' any run of characters, '?'
// one character, letters compared without regard to case. A mask that ends
// in "." ("*.", "pattern.") matches names without any dot, and of these
// regular files only: no hidden files, devices or pipes.
std::vector<std::string> find_files(const std::string& pattern);
// The name-only part of find_files' rule (a mask ending in "." included).
bool matches_mask(std::string_view mask, std::string_view name);

// The safe save in one call.
SaveMethod write_file_atomically(const std::string& path, std::string_view bytes);

// The DOS error code for an errno value: 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 39 disk full, 80 file exists,
// 31 general failure for everything else.
int dos_error_code(int errno_value);
// Run-time error 7000 + dos_error_code(errno_value).
[[noreturn]] void raise_dos_error(int errno_value);

}  // namespace dt
