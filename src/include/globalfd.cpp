#include "include/globalfd.h"

#include "platform/files/text.h"

namespace dt {

bool isEndKey(Key key) { return key::is_char(key) && to_lower(static_cast<char32_t>(key)) == U'e'; }

void endOrContinue(Runtime&, Key key) {
    if (isEndKey(key)) throw ReturnToMenu{};
}

void escapeOrAgain(Runtime&, Key key) {
    if (key == key::kEsc) throw ReturnToMenu{};
}

}  // namespace dt
