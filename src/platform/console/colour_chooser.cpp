#include "platform/console/colour_chooser.h"

#include <algorithm>

namespace dt {
namespace {

constexpr Key kCtrlD = 4, kCtrlE = 5, kCtrlX = 24;

}  // namespace

Attr choose_colour(WindowManager& windows, bool frame, const std::function<Key()>& read_key) {
    const WindowInfo info = windows.window_info();
    const Attr original = frame ? info.frame_attr : info.window_attr;
    auto show = [&](int a) { frame ? windows.set_frame_attribute(a) : windows.set_window_attribute(a); };
    int a = original & 0x7F;  // the chooser never offers blinking
    show(a);
    for (;;) {
        const Key k = read_key();
        if (k == key::kEnter) return static_cast<Attr>(a);
        if (k == key::kEsc) {
            show(original);
            return original;
        }
        // Steps stop at the ends of the ranges: wrapping round, one key took
        // black on grey to black on black. A frame of attribute 0 would be
        // no frame at all at the next start, so the frame chooser never
        // reaches it.
        const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
        int next = a;
        if (k == key::kUp || k == kCtrlE)
            next = bg << 4 | std::max(fg - 1, 0);
        else if (k == key::kDown || k == kCtrlX)
            next = bg << 4 | std::min(fg + 1, 15);
        else if (k == key::kLeft || k == key::kCtrlS)
            next = std::max(bg - 1, 0) << 4 | fg;
        else if (k == key::kRight || k == kCtrlD)
            next = std::min(bg + 1, 7) << 4 | fg;
        if (!(frame && next == 0)) a = next;
        show(a);
    }
}

}  // namespace dt
