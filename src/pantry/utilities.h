// The utilities of the editor's eight application keys: excerpts of a key
// phrase, the echo log's new name, directories, deleting and copying files,
// date, time and space, and the shell.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "include/globalfd.h"

namespace dt {

std::array<int, 7> ED_EditHook(Runtime& rt, int key, std::u32string_view text, int cursor, int blockStart,
                               int blockLength, int flag);

// Writes the excerpts around each reported occurrence of `phrase` to the
// current output, each followed by two line ends.
void findPatterns(Runtime& rt, std::u32string_view text, std::u32string_view phrase, int after, int before);
void transferEchoLog(Runtime& rt);
void deleteBakFiles(Runtime& rt, const std::string& directory);
void copyFiles(Runtime& rt, Key choice);
void copyAllFiles(Runtime& rt, const std::string& from, const std::string& to);

}  // namespace dt
