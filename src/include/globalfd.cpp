/*
 * Carries out the shared helpers: the notes directory lookup, and the key tests that end a page
 * walk or return to the main menu by throwing ReturnToMenu.
 */
#include "include/globalfd.h"

#include <cstdlib>

#include "platform/files/paths.h"
#include "platform/files/text.h"

namespace dt {

std::string notesDirectory() { return notes_dir(kProgramName, std::getenv(kNotesVariable)); }

bool isEndKey(Key key) { return key::is_char(key) && to_lower(static_cast<char32_t>(key)) == U'e'; }

void endOrContinue(Runtime&, Key key) {
    if (isEndKey(key)) throw ReturnToMenu{};
}

void escapeOrAgain(Runtime&, Key key) {
    if (key == key::kEsc) throw ReturnToMenu{};
}

}  // namespace dt
