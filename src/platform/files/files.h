// Files of the facility: the program's four file symbols (each one file at a
// time, opened and closed by name), and the whole-file operations copy,
// rename, delete and directory search. Every save, copy included, writes a
// temporary file beside the target, gives it the original's owner, group,
// mode, ACL and extended attributes, and renames it over the original, so
// an interrupted or failed save never leaves half a file behind. Where that
// cannot be done, the file is written in place, but only after its space is
// reserved and by a helper process that a kill of the program cannot stop:
// the file ends up old or new, never a mix.
//
// A temporary file is named ".NAME.dietrak-tmp-XXXXXX" (six random
// characters, file_ops.h); the next save of NAME removes one that a killed
// save left.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <time.h>

namespace dt {

// Writes all of `bytes`, resuming after signals: 0, or the errno of the
// failure. Async-signal-safe.
int write_all(int fd, std::string_view bytes);

enum class FileSym { datafile, colrfile, headfile, pattern };

// Whose file a save writes. A note of the user's follows a symbolic link
// wherever it leads and replaces the link's target. The program's own files
// (configuration, settings, logs) follow a link only while it stays inside
// their directory; one that leaves it is 7005. Both are regular files only,
// and never written over when write-protected.
enum class FileKind { note, own };

// How a save reached the disk.
enum class SaveMethod {
    replaced,             // a temporary file was renamed over the original
    in_place,             // the directory takes no new file: the original was overwritten
    in_place_owner,       // a new file could not have kept the original's owner
    in_place_linked,      // the file has other names (hard links), which all see the new text
    in_place_attributes,  // a new file could not have kept the original's ACL or extended attributes
    links_parted,         // replaced, as SaveOptions::part_links allowed: its other names keep the old text
};

// What a save may do beyond the usual.
struct SaveOptions {
    // A file with other names (hard links) is written in place, so that
    // every name sees the new text; where it cannot be, the save is refused
    // (7005) unless this allows it to replace the file under its own name
    // alone.
    bool part_links = false;
    // Where a rescue file goes when the file's own directory takes none
    // (the program's notes directory); "" for none.
    std::string rescue_dir;
};

struct SaveResult {
    SaveMethod method = SaveMethod::replaced;
    // Where no helper process could write the file in place, the program
    // wrote it itself, but only after writing the whole new text here
    // (see write_rescue); "" otherwise.
    std::string rescue;
};

// What a file looked like when it was read, to tell later whether another
// program has changed it since.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    uid_t owner = 0;
    std::string link;  // where the name leads when it is a symbolic link (link_target)
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
               a.owner == b.owner && a.link == b.link;
    }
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
    // write-protected file (see write_protected) is 7005, as on DOS. The
    // datafile is the user's note; the other symbols are the program's own
    // files (FileKind).
    void open_write(FileSym, const std::string& name);
    // Creates the file when missing; every write goes to its end at once,
    // whole or not at all.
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
    // How the last commit of the symbol reached the disk.
    SaveMethod last_save(FileSym) const;
    bool wrote_in_place(FileSym s) const { return last_save(s) != SaveMethod::replaced; }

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
// Whether a file may not be written: it has no write bit at all (so for
// root too, as DOS's read-only attribute was for everyone), or its user may
// not write it, or it lies on a read-only file system. A missing file is
// not write-protected.
bool write_protected(const std::string& name);

// A missing file is no error; a directory is 1106; a write-protected file
// is 7005. A symbolic link is removed, not what it points to.
void delete_file(const std::string& name);
// Never replaces an existing entry (7080), and no other process can slip
// one in between the check and the rename.
void rename_file(const std::string& from, const std::string& to);
// The copy keeps the source's modification time and permission bits (and,
// when it replaces a file, that file's owner); a write-protected target is
// 7005. Copying a file onto itself,
// under any name (./x, a symbolic or hard link), does nothing.
void copy_file(const std::string& from, const std::string& to);
// The whole file, bytes as they are, and what the file looked like then.
std::string read_file_text(const std::string& name, FileStamp* stamp = nullptr);
// What the file (a link followed) looks like now; none when it is gone.
std::optional<FileStamp> file_stamp(const std::string& name);
// Where `name` leads when it is a symbolic link: the file at the end of
// its links, there or not; "" when it is no link.
std::string link_target(const std::string& name);
// Whether a save of `name` would part it from its other names: it has some
// (hard links) and cannot be written in place (see SaveOptions).
bool save_parts_links(const std::string& name);
// Opens one of the program's own files for writing (flags as for open(2)),
// by the rules of FileKind::own, without ever blocking on a pipe or device.
// Returns the descriptor.
int open_own_file(const std::string& name, int flags);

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
SaveMethod write_file_atomically(const std::string& path, std::string_view bytes, FileKind kind = FileKind::note);
// A text held in pieces, saved as their concatenation without first
// gathering them into one string (a big note's blocks).
using TextPieces = std::span<const std::string_view>;
SaveMethod write_file_atomically(const std::string& path, TextPieces pieces, FileKind kind = FileKind::note);
// A note's save, with its options and the whole of its result.
SaveResult save_note(const std::string& path, TextPieces pieces, const SaveOptions& options = {});

// Keeps a text that could not be written where it belongs: "NAME.save"
// beside the file `name` (NAME.save.1, .2 ... when taken), else in
// `notes_dir` (made ready first); `name` itself is never touched. The file
// written, "" when none could be.
std::string write_rescue(const std::string& name, TextPieces text, const std::string& notes_dir);

// The DOS error code for an errno value: 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 8 not enough memory, 39 disk
// full, 80 file exists, 31 general failure for everything else.
int dos_error_code(int errno_value);
// Run-time error 7000 + dos_error_code(errno_value), naming the path that
// failed, and why in words when `detail` says more than the number.
[[noreturn]] void raise_dos_error(int errno_value, std::string path = {}, std::string detail = {});

}  // namespace dt
