// The utilities of the editor's eight application keys: excerpts of a key
// phrase, the echo log's new name, directories, deleting and copying files,
// date, time and space, and the shell.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "include/globalfd.h"

namespace dt {

// An application key: its number (1 … 8, the editor's Alt-F3 … Alt-F10),
// its label on the editor's bar, and the dialog it runs on the edited text.
struct AppKey {
    int number;
    std::string_view label;
    void (*dialog)(Runtime& rt, std::u32string_view text, bool cp437);
};
// In the order start-up sets their labels.
extern const std::array<AppKey, 8> kAppKeys;

// `cp437`: the edited file is in code page 437 (else UTF-8); Find Patterns
// writes its excerpts in that encoding, or in the one "pattern" already has.
std::array<int, 7> ED_EditHook(Runtime& rt, int key, std::u32string_view text, int cursor, int blockStart,
                               int blockLength, int flag, bool cp437 = false);

// The excerpts around each reported occurrence of `phrase`, each followed
// by two line ends.
std::u32string patternExcerpts(std::u32string_view text, std::u32string_view phrase, int after, int before);
// Writes them to the current output, in UTF-8.
void findPatterns(Runtime& rt, std::u32string_view text, std::u32string_view phrase, int after, int before);
void transferEchoLog(Runtime& rt);
void deleteBakFiles(Runtime& rt, const std::string& directory);
void copyFiles(Runtime& rt, Key choice);
void copyAllFiles(Runtime& rt, const std::string& from, const std::string& to);

}  // namespace dt
