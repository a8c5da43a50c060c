// The image query, its answers, and the sequences of the three protocols.
#include "platform/terminal/image_protocols.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace dt {
namespace {

// Our kitty image; the query (image 31) uses another number, so a late
// answer to it can never be taken for news about the page.
constexpr std::string_view kKittyId = "1702";
// Each escape of a kitty image carries at most this many base64 bytes, so a large image is split
// over several escapes; see image_sequence.
constexpr std::size_t kKittyChunk = 4096;  // base64 bytes per escape, the protocol's limit

// Esc and backslash, the string terminator that closes the kitty escapes we send and the kitty and
// name answers take_answer accepts.
constexpr std::string_view kSt = "\x1b\\";

// A sixel limit beyond this is no limit worth keeping.
constexpr int kLargestTold = 1 << 16;

// The numbers of a parameter list "1;2;3"; empty when anything else is in it.
std::vector<int> numbers(std::string_view s) {
    // Pieces are split at each ';' and must each be a whole decimal number. For example, "62;4"
    // gives {62, 4}, "1;;2" gives {} because the empty piece fails, and "1;" gives {1}.
    std::vector<int> out;
    while (!s.empty()) {
        const std::size_t end = std::min(s.find(';'), s.size());
        int v = 0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + end, v);
        if (ec != std::errc{} || p != s.data() + end) return {};
        out.push_back(v);
        // The min keeps the last piece, which has no ';' after it, from removing past the end.
        s.remove_prefix(std::min(end + 1, s.size()));
    }
    return out;
}

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

bool likely_cell(int width, int height) {
    return width >= kNarrowestCell && width <= kWidestCell && height >= kLowestCell && height <= kHighestCell;
}

std::string image_query(const ImageQuestions& ask) {
    std::string q;
    // The kitty part asks about image 31 rather than kKittyId, so answers to it never concern the
    // page's image.
    if (ask.protocols) q += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[>0q";
    if (ask.cell_size) q += "\x1b[16t";
    if (ask.largest_sixels) q += "\x1b[?2;1;0S";
    // The device attributes question always comes last; its answer is the one take_answer returns
    // true for, which ends ask_terminal's wait.
    return q + "\x1b[c";
}

bool take_answer(std::string_view s, TerminalAnswers& a) {
    // Device attributes, for example "\x1b[?62;4c": the numbers between "\x1b[?" and "c" are {62,
    // 4}. The first number is skipped, and a 4 anywhere after it marks sixel.
    if (starts(s, "\x1b[?") && ends(s, "c")) {
        const std::vector<int> attributes = numbers(s.substr(3, s.size() - 4));
        if (attributes.empty()) return false;
        a.answered = true;
        for (std::size_t i = 1; i < attributes.size(); ++i) a.sixel = a.sixel || attributes[i] == 4;
        return true;
    }
    if (starts(s, "\x1b_G") && ends(s, kSt)) {
        // "i=31;OK", or an error text after the ';'.
        std::string_view body = s.substr(3, s.size() - 5);
        const std::size_t semi = body.find(';');
        if (semi == std::string_view::npos) return false;
        std::string_view keys = body.substr(0, semi);
        bool ours = false;
        // The keys before the ';' are checked one by one between commas, so "i=31" counts wherever
        // it stands among them.
        while (!keys.empty()) {
            const std::size_t comma = std::min(keys.find(','), keys.size());
            ours = ours || keys.substr(0, comma) == "i=31";
            keys.remove_prefix(std::min(comma + 1, keys.size()));
        }
        if (ours && body.substr(semi + 1) == "OK") a.kitty = true;
        // Returns false so that reading goes on until the device attributes arrive.
        return false;
    }
    if (starts(s, "\x1bP>|") && ends(s, kSt)) {
        std::string_view name = s.substr(4, s.size() - 6);
        a.name.clear();
        // Only the first 64 bytes count, and only printable ASCII is kept from them.
        for (char c : name.substr(0, 64))
            if (c >= 0x20 && c < 0x7F) a.name += c;
        return false;
    }
    if (starts(s, "\x1b[6;") && ends(s, "t")) {
        const std::vector<int> v = numbers(s.substr(4, s.size() - 5));
        // "\x1b[6;20;8t" gives height 20 and width 8, kept only when likely_cell accepts them.
        // Otherwise the answer leaves the fields as they were.
        if (v.size() == 2 && likely_cell(v[1], v[0])) {
            a.cell_height = v[0];
            a.cell_width = v[1];
        }
    }
    // The sixel geometry: item 2, status 0 (success), width and height.
    if (starts(s, "\x1b[?2;") && ends(s, "S")) {
        const std::vector<int> v = numbers(s.substr(3, s.size() - 4));
        // For "\x1b[?2;0;1000;800S" the list is {2, 0, 1000, 800}. It is kept only with status 0
        // and both sizes within 1 to kLargestTold.
        if (v.size() == 4 && v[1] == 0 && v[2] > 0 && v[2] <= kLargestTold && v[3] > 0 && v[3] <= kLargestTold) {
            a.largest_width = v[2];
            a.largest_height = v[3];
        }
    }
    return false;
}

GraphicsChoice graphics_choice(const char* value) {
    // An unset variable and any unrecognised value, including a different letter case, both mean
    // automatic.
    if (value == nullptr) return GraphicsChoice::automatic;
    const std::string_view v(value);
    if (v == "kitty") return GraphicsChoice::kitty;
    if (v == "sixel") return GraphicsChoice::sixel;
    if (v == "symbols") return GraphicsChoice::symbols;
    return GraphicsChoice::automatic;
}

bool multiplexer_or_console(const char* term, const char* tmux, const char* sty) {
    // A variable that is set but empty counts as unset.
    if ((tmux != nullptr && *tmux != '\0') || (sty != nullptr && *sty != '\0')) return true;
    const std::string_view t = term != nullptr ? term : "";
    return starts(t, "screen") || starts(t, "tmux") || t == "linux" || starts(t, "linux-");
}

ImageProtocol protocol_for(const TerminalAnswers& a) {
    // With no device attributes answer, any name or kitty reply heard is ignored. Otherwise kitty
    // comes first, then sixel, then the name.
    if (!a.answered) return ImageProtocol::none;
    if (a.kitty) return ImageProtocol::kitty;
    if (a.sixel) return ImageProtocol::sixel;
    if (starts(a.name, "iTerm2")) return ImageProtocol::iterm2;
    return ImageProtocol::none;
}

ImageArea image_area(ImageProtocol protocol, int cell_width, int cell_height, int terminal_rows, int largest_width,
                     int largest_height) {
    const bool scrolls = protocol == ImageProtocol::sixel || protocol == ImageProtocol::iterm2;
    // The screen reaches the terminal's last row only where the terminal
    // has no more rows than it; a bigger one centres it with rows to spare.
    const int shown = std::min(kScreenRows, terminal_rows);
    // A 25-row terminal with sixel gives 24 rows here; a 40-row terminal gives the full 25
    // whatever the protocol.
    const int rows = scrolls && terminal_rows <= kScreenRows ? shown - 1 : shown;
    ImageArea area{protocol, kScreenCols * cell_width, rows * cell_height, rows};
    if (protocol != ImageProtocol::sixel || largest_width <= 0 || largest_height <= 0 || cell_width <= 0 ||
        cell_height <= 0)
        return area;
    // The box is shrunk to whole cells within the sixel limit and centred. With 10 x 20 cells, a
    // 600 x 400 limit, 24 rows and kScreenCols 80, the box is 60 x 20 cells at left 10 and top 2.
    const int box_cols = std::min(kScreenCols, largest_width / cell_width);
    const int box_rows = std::min(rows, largest_height / cell_height);
    area.width = box_cols * cell_width;
    area.height = box_rows * cell_height;
    area.left = (kScreenCols - box_cols) / 2;
    area.top = (rows - box_rows) / 2;
    return area;
}

std::string image_sequence(const ImageArea& area, std::string_view image) {
    // The image starts at the area's corner. The cursor address is 1-based, so top 2 and left 10
    // become "\x1b[3;11H".
    std::string out = area.top == 0 && area.left == 0
                          ? std::string("\x1b[H")
                          : "\x1b[" + std::to_string(area.top + 1) + ";" + std::to_string(area.left + 1) + "H";
    switch (area.protocol) {
    case ImageProtocol::none:
        return {};
    case ImageProtocol::sixel:
        out += image;
        break;
    case ImageProtocol::kitty: {
        // Any earlier image under the same id is deleted first, so a new page replaces it rather
        // than stacking over it.
        out += image_removal(ImageProtocol::kitty);
        const std::string data = base64(image);
        // The "at == 0" clause sends one escape even for empty data. For 10000 base64 bytes the
        // chunks start at 0, 4096 and 8192, marked m=1, m=1 and m=0.
        for (std::size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
            const bool last = at + kKittyChunk >= data.size();
            out += "\x1b_G";
            // The first chunk carries the keys: a PNG, shown at the cursor,
            // which stays where it is, and no answers.
            if (at == 0) out += "a=T,f=100,i=" + std::string(kKittyId) + ",C=1,q=2,";
            out += last ? "m=0;" : "m=1;";
            out += std::string_view(data).substr(at, kKittyChunk);
            out += kSt;
        }
        break;
    }
    case ImageProtocol::iterm2:
        // The size is the raw image's byte count, not the length of its base64 text.
        out += "\x1b]1337;File=inline=1;size=" + std::to_string(image.size()) + ";width=" + std::to_string(area.width) +
               "px;height=" + std::to_string(area.height) + "px;preserveAspectRatio=0:" + base64(image) + "\x07";
        break;
    }
    return out;
}

std::string image_removal(ImageProtocol protocol) {
    // Only kitty images are deleted by a sequence; the other protocols give an empty string, and
    // the screen is cleared instead.
    if (protocol != ImageProtocol::kitty) return {};
    return "\x1b_Ga=d,d=I,i=" + std::string(kKittyId) + ",q=2" + std::string(kSt);
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of 3 bytes becomes 4 digits: 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const auto v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kDigits[(v >> shift) & 63];
    }
    // A tail of 1 byte gives 2 digits and "==", and a tail of 2 bytes gives 3 digits and "=". For
    // example, "M" becomes "TQ==".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left == 2) v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace dt
