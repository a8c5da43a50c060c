// The PC colours as a terminal shows them.
#include "platform/terminal/palette.h"

#include <array>
#include <string_view>

namespace dt {
namespace {

constexpr std::array<std::uint32_t, 16> kPcRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// PC colour order (black, blue, green, cyan, red, magenta, brown, light
// grey) as ANSI colour numbers: the same names, another order.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

int ansi(int pc) { return kPcToAnsi[static_cast<std::size_t>(pc & 7)]; }

// Relative luminance, in ten-thousandths of a channel step.
long luminance(int colour) {
    const std::uint32_t v = pc_colour_rgb(colour);
    return 2126L * static_cast<long>((v >> 16) & 0xFF) + 7152L * static_cast<long>((v >> 8) & 0xFF) +
           722L * static_cast<long>(v & 0xFF);
}

// ";r;g;b", appended piece by piece: GCC 12 at -O3 takes a literal plus a
// string for an overlapping copy.
void append_rgb(std::string& s, std::uint32_t v) {
    for (int shift : {16, 8, 0}) {
        s += ';';
        s += std::to_string((v >> shift) & 0xFF);
    }
}

void append_parameter(std::string& s, int n) {
    s += ';';
    s += std::to_string(n);
}

bool set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::uint32_t pc_colour_rgb(int colour) { return kPcRgb[static_cast<std::size_t>(colour & 15)]; }

ColourMode colour_mode(int terminal_colours, const char* no_color, const char* colorterm, const char* palette) {
    const std::string_view p = palette != nullptr ? palette : "";
    const std::string_view ct = colorterm != nullptr ? colorterm : "";
    // The program's own setting wins over the general ones.
    if (p == "pc") return ColourMode::exact;
    const ColourMode own = terminal_colours >= 16  ? ColourMode::sixteen
                           : terminal_colours >= 8 ? ColourMode::eight
                                                   : ColourMode::none;
    if (p == "terminal") return own;
    if (set(no_color)) return ColourMode::none;
    if (ct == "truecolor" || ct == "24bit") return ColourMode::exact;
    return own;
}

MonoStyle mono_style(Attr a) {
    const int fg = attr_foreground(a);
    const int bg = attr_background(a);
    MonoStyle s;
    s.reverse = luminance(bg) > luminance(fg);
    s.bold = !s.reverse && fg >= 8;
    s.underline = s.reverse && (fg & 7) != 0;
    return s;
}

std::string sgr(Attr a, ColourMode mode) {
    const int fg = attr_foreground(a);
    const int bg = attr_background(a);
    std::string s = "\x1b[0";
    switch (mode) {
    case ColourMode::exact:
        s += ";38;2";
        append_rgb(s, pc_colour_rgb(fg));
        s += ";48;2";
        append_rgb(s, pc_colour_rgb(bg));
        break;
    case ColourMode::sixteen:
        append_parameter(s, (fg >= 8 ? 90 : 30) + ansi(fg));
        append_parameter(s, 40 + ansi(bg));
        break;
    case ColourMode::eight:
        if (fg >= 8) s += ";1";
        append_parameter(s, 30 + ansi(fg));
        append_parameter(s, 40 + ansi(bg));
        break;
    case ColourMode::none: {
        const MonoStyle m = mono_style(a);
        if (m.bold) s += ";1";
        if (m.underline) s += ";4";
        if (m.reverse) s += ";7";
        break;
    }
    }
    if (attr_blink(a)) s += ";5";
    s += 'm';
    return s;
}

}  // namespace dt
