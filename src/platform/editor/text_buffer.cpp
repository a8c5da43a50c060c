// The editor's text model: lines with their own line ends, decoding,
// encoding, positions, edits and search.
#include "platform/editor/text_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/files/unicode.h"

namespace dt {
namespace {

char32_t fold(char32_t c) { return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c; }

bool same_at(std::u32string_view hay, std::size_t at, std::u32string_view needle, bool ignore_case) {
    if (!ignore_case) return hay.compare(at, needle.size(), needle) == 0;
    for (std::size_t i = 0; i < needle.size(); ++i)
        if (fold(hay[at + i]) != fold(needle[i])) return false;
    return true;
}

}  // namespace

TextBuffer::TextBuffer(std::string_view bytes) {
    encoding_ = is_valid_utf8(bytes) ? TextEncoding::utf8 : TextEncoding::cp437;
    bool style_known = false;
    std::size_t start = 0;
    for (;;) {
        const void* hit = bytes.size() > start ? std::memchr(bytes.data() + start, '\n', bytes.size() - start) : nullptr;
        const std::size_t stop = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data()) : bytes.size();
        std::size_t text_end = stop;
        Line line;
        if (hit && stop > start && bytes[stop - 1] == '\r') {
            line.crlf = true;
            --text_end;
        }
        if (hit && !style_known) {
            crlf_ = line.crlf;
            style_known = true;
        }
        const std::string_view raw = bytes.substr(start, text_end - start);
        line.text = encoding_ == TextEncoding::utf8 ? decode_text(raw) : decode_cp437(raw);
        size_ += line.text.size() + (hit ? 1 : 0);
        lines_.push_back(std::move(line));
        if (!hit) break;
        start = stop + 1;
    }
}

std::string TextBuffer::bytes() const {
    std::string out;
    std::size_t guess = size_ + lines_.size();
    out.reserve(guess);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (encoding_ == TextEncoding::utf8) {
            for (char32_t c : l.text) append_utf8(out, c);
        } else {
            // The editor refuses what the code page cannot hold; '?' only
            // guards against a caller that did not ask can_hold.
            for (char32_t c : l.text) out += static_cast<char>(unicode_to_cp437(c).value_or('?'));
        }
        // A line that ends in a lone CR gets CR LF, or its CR would read
        // back as part of the line end.
        if (i + 1 < lines_.size()) out += l.crlf || (!l.text.empty() && l.text.back() == U'\r') ? "\r\n" : "\n";
    }
    return out;
}

bool TextBuffer::can_hold(char32_t c) const {
    if (encoding_ == TextEncoding::cp437) return unicode_to_cp437(c).has_value();
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

TextPos TextBuffer::clamp(TextPos p) const {
    if (p.line >= lines_.size()) return end();
    p.col = std::min(p.col, lines_[p.line].text.size());
    return p;
}

std::size_t TextBuffer::offset_of(TextPos p) const {
    p = clamp(p);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < p.line; ++i) offset += lines_[i].text.size() + 1;
    return offset + p.col;
}

TextPos TextBuffer::pos_at(std::size_t offset) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::size_t len = lines_[i].text.size();
        if (offset <= len) return {i, offset};
        offset -= len + 1;
    }
    return end();
}

TextPos TextBuffer::next(TextPos p) const {
    p = clamp(p);
    if (p.col < lines_[p.line].text.size()) return {p.line, p.col + 1};
    if (p.line + 1 < lines_.size()) return {p.line + 1, 0};
    return p;
}

TextPos TextBuffer::insert(TextPos at, std::u32string_view text) {
    at = clamp(at);
    Line& first = lines_[at.line];
    const std::size_t nl = text.find(U'\n');
    if (nl == std::u32string_view::npos) {
        first.text.insert(at.col, text);
        size_ += text.size();
        return {at.line, at.col + text.size()};
    }
    // The line is cut at `at`: its tail, with its old line end, follows the
    // last inserted piece; every new line end takes the file's style.
    std::u32string tail = first.text.substr(at.col);
    const bool tail_crlf = first.crlf;
    first.text.erase(at.col);
    first.text.append(text.substr(0, nl));
    first.crlf = crlf_;

    std::vector<Line> added;
    std::size_t start = nl + 1;
    for (;;) {
        const std::size_t stop = text.find(U'\n', start);
        if (stop == std::u32string_view::npos) break;
        added.push_back({std::u32string(text.substr(start, stop - start)), crlf_});
        start = stop + 1;
    }
    Line last{std::u32string(text.substr(start)), tail_crlf};
    const TextPos after{at.line + added.size() + 1, last.text.size()};
    last.text += tail;
    added.push_back(std::move(last));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at.line + 1), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    size_ += text.size();
    return after;
}

void TextBuffer::overwrite(TextPos at, char32_t c) {
    at = clamp(at);
    std::u32string& t = lines_[at.line].text;
    if (at.col < t.size()) {
        t[at.col] = c;
    } else {
        t.push_back(c);
        ++size_;
    }
}

void TextBuffer::erase(TextPos from, TextPos to) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    if (from == to) return;
    if (from.line == to.line) {
        lines_[from.line].text.erase(from.col, to.col - from.col);
        size_ -= to.col - from.col;
        return;
    }
    std::size_t removed = lines_[from.line].text.size() - from.col + 1 + to.col;
    for (std::size_t i = from.line + 1; i < to.line; ++i) removed += lines_[i].text.size() + 1;
    Line& first = lines_[from.line];
    first.text.erase(from.col);
    first.text.append(std::u32string_view(lines_[to.line].text).substr(to.col));
    first.crlf = lines_[to.line].crlf;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from.line + 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(to.line + 1));
    size_ -= removed;
}

std::u32string TextBuffer::slice(TextPos from, TextPos to) const {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    std::u32string out;
    if (from.line == to.line) return lines_[from.line].text.substr(from.col, to.col - from.col);
    out.append(std::u32string_view(lines_[from.line].text).substr(from.col));
    for (std::size_t i = from.line + 1; i < to.line; ++i) {
        out += U'\n';
        out += lines_[i].text;
    }
    out += U'\n';
    out.append(std::u32string_view(lines_[to.line].text).substr(0, to.col));
    return out;
}

std::u32string TextBuffer::joined() const {
    std::u32string out;
    out.reserve(size_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += U'\n';
        out += lines_[i].text;
    }
    return out;
}

// A match in the line that starts between `from` and `last_start`.
std::optional<std::size_t> TextBuffer::find_in_line(std::size_t line, std::size_t from, std::size_t last_start,
                                                    std::u32string_view needle, bool ignore_case) const {
    const std::u32string_view hay = lines_[line].text;
    if (hay.size() < needle.size()) return std::nullopt;
    last_start = std::min(last_start, hay.size() - needle.size());
    if (!ignore_case) {
        const std::size_t at = hay.find(needle, from);
        if (at == std::u32string_view::npos || at > last_start) return std::nullopt;
        return at;
    }
    for (std::size_t at = from; at <= last_start; ++at)
        if (same_at(hay, at, needle, true)) return at;
    return std::nullopt;
}

std::optional<TextBuffer::Match> TextBuffer::find(std::u32string_view needle, TextPos from, bool ignore_case) const {
    if (needle.empty() || needle.find(U'\n') != std::u32string_view::npos) return std::nullopt;
    from = clamp(from);
    constexpr std::size_t kAny = static_cast<std::size_t>(-1);
    for (std::size_t l = from.line; l < lines_.size(); ++l)
        if (auto at = find_in_line(l, l == from.line ? from.col : 0, kAny, needle, ignore_case))
            return Match{{l, *at}, false};
    for (std::size_t l = 0; l <= from.line; ++l) {
        if (l == from.line && from.col == 0) break;
        const std::size_t last = l == from.line ? from.col - 1 : kAny;
        if (auto at = find_in_line(l, 0, last, needle, ignore_case)) return Match{{l, *at}, true};
    }
    return std::nullopt;
}

}  // namespace dt
