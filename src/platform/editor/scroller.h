// The paging keys over a list: the picker's selection and the help
// viewer's top line move alike.
#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/terminal/keys.h"

namespace dt {

// A position among `count` items, a page being `page` items (at least 1).
struct Scroller {
    std::size_t count;
    std::size_t page;

    // Applies a paging key (Up, Down, PgUp, PgDn, Home, End; `base` without
    // modifiers) to `pos`; false for any other key. An empty list stays.
    bool move(Key base, std::size_t& pos) const {
        const std::size_t last = count > 0 ? count - 1 : 0;
        if (base == key::kUp) {
            if (pos > 0) --pos;
        } else if (base == key::kDown) {
            if (pos < last) ++pos;
        } else if (base == key::kPgUp) {
            pos = pos > page ? pos - page : 0;
        } else if (base == key::kPgDn) {
            pos = std::min(last, pos + page);
        } else if (base == key::kHome) {
            pos = 0;
        } else if (base == key::kEnd) {
            pos = last;
        } else {
            return false;
        }
        return true;
    }
};

}  // namespace dt
