// Path names as the program handles them: joining and splitting names, the
// home-directory "~", and the current directory.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace dt {

// A leading "~" or "~/" stands for the home directory ($HOME, else the
// password entry); anything else, "~user" included, is left as it is.
std::string expand_home(const std::string& path);

// `name` resolved against `dir`: an absolute name stays as it is, an empty
// directory means the current one. A leading "~" is expanded in both.
std::string compose_path(const std::string& dir, const std::string& name);

// (directory including its final '/', file name); "" when there is no
// directory part.
std::pair<std::string, std::string> split_path(const std::string& path);

// Looks at the file name only: (the path up to the name's first '.', the
// name from its last '.' on). "/a.b/c" has no extension; "x.tar.gz" gives
// ("x", ".gz").
std::pair<std::string, std::string> split_ext(const std::string& path);

// A path for a row of `width` characters: as it is when it fits, else the
// file name kept whole and the directory cut at a '/' from its start, an
// ellipsis standing for what is cut ("\u2026/notes/DIET"). Only a name that
// is longer than the row by itself is cut, at its end.
std::u32string fit_path(std::u32string_view path, std::size_t width);

// A message that names a path, told on a row of whatever width: the path
// takes the room that the words around it leave.
struct PathMessage {
    std::u32string before;
    std::string path;
    std::u32string after;
    bool empty() const { return before.empty() && path.empty() && after.empty(); }
    std::u32string fit(std::size_t width) const;
};

// Where the notes of the program `name` live when no working directory is
// given: `own` (the value of the program's own variable) when set, else
// ${XDG_DATA_HOME:-~/.local/share}/NAME. Only names it; nothing is created.
// "" when no home can be found.
std::string notes_dir(const std::string& name, const char* own);

// Absolute, ending in '/'. A current directory that was removed is 7003.
std::string current_dir();

// Relative or absolute, a leading "~" expanded. An empty path changes
// nothing. 7003 when the directory does not exist, 7005 when it may not be
// entered.
void change_dir(const std::string& path);

}  // namespace dt
