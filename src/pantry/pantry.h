// The Pantry: the user's own text files, picked from a directory, edited
// under a heading that their name chooses, and saved with the cursor's
// position in their first line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "include/globalfd.h"

namespace dt {

// The main menu's choice: a file picked, edited and saved, until Esc.
void pantry(Runtime& rt);

// Files that can be viewed and edited but are never written: the listed
// extensions, and programs (an ELF binary or a "#!" script).
bool isProtected(const std::string& fileName);
bool checkNotEmpty(Runtime& rt, int length);
// The first line when it is a whole number, otherwise "20   ".
std::string startPosition(const std::string& firstLine);
void chooseHeading(Runtime& rt, const std::string& fileName);
// How the file was written; none when it was left as it was (Esc, or a
// protected file).
std::optional<SaveResult> saveEditedFile(Runtime& rt, TextPieces text, const std::string& fileName, int status,
                                         int position, const SaveOptions& options = {});
std::optional<SaveResult> saveEditedFile(Runtime& rt, const std::string& text, const std::string& fileName, int status,
                                         int position);
// The text as it is saved: the position written over the first line when
// that line holds a number (widened when the number does not fit, the
// position then counting the widening).
std::string withPositionLine(const std::string& text, int position);

inline constexpr std::string_view kPantryStatusLine =
    "F1:Help F2:Goto F3:Search F5:Copy F6:Move F7:Delete F10:End & Save ESC:End Only";

}  // namespace dt
