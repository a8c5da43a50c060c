// The editor's text model: blocks of the file's bytes with their line
// feeds counted, positions, edits and search.
#include "platform/editor/text_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "platform/files/text.h"
#include "platform/files/unicode.h"

namespace dt {
namespace {

// Blocks are read in at about this size; an edited block is cut up again
// once its line-feed offsets would no longer fit 16 bits.
constexpr std::size_t kBlockBytes = 16384;
constexpr std::size_t kMaxBlockBytes = 65535;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters before each kilobyte of a block are kept (see Block::marks).
constexpr std::size_t kMarkBytes = 1024;

// Counts a word of eight bytes at a time, where the compiler does not.
std::uint64_t word_at(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;

// How many of the eight high bits are set (a multiply adds the bytes up).
std::size_t high_bits(std::uint64_t m) { return static_cast<std::size_t>(((m >> 7) * 0x0101010101010101u) >> 56); }

std::size_t count_byte(const char* p, std::size_t n, char c) {
    const std::uint64_t pattern = 0x0101010101010101u * static_cast<unsigned char>(c);
    std::size_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t t = word_at(p + i) ^ pattern;  // zero where the byte is c
        const std::uint64_t nonzero = ((t & kLowBits) + kLowBits) | t;
        count += high_bits(~nonzero & kHighBits);
    }
    for (; i < n; ++i) count += p[i] == c ? 1 : 0;
    return count;
}

// Bytes 10xxxxxx.
std::size_t count_continuations(const char* p, std::size_t n) {
    std::size_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t w = word_at(p + i);
        count += high_bits(w & ~(w << 1) & kHighBits);
    }
    for (; i < n; ++i) count += continuation(p[i]) ? 1 : 0;
    return count;
}

}  // namespace

TextBuffer::TextBuffer(std::string_view bytes) {
    keep_ = std::make_shared<const std::string>(bytes);
    *this = TextBuffer(std::string_view(*keep_), keep_);
}

TextBuffer TextBuffer::borrowing(std::string_view bytes) { return TextBuffer(bytes, nullptr); }

TextBuffer::TextBuffer(std::string_view bytes, std::shared_ptr<const std::string> keep) : keep_(std::move(keep)) {
    encoding_ = is_valid_utf8(bytes) ? TextEncoding::utf8 : TextEncoding::cp437;
    if (const void* lf = std::memchr(bytes.data(), '\n', bytes.size())) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
        crlf_ = at > 0 && bytes[at - 1] == '\r';
    }
    for (std::size_t p = 0; p < bytes.size();) {
        const std::size_t q = block_end(bytes, p);
        Block b;
        b.shared = bytes.data() + p;
        b.size = static_cast<std::uint32_t>(q - p);
        measure(b);
        blocks_.push_back(std::move(b));
        p = q;
    }
    if (blocks_.empty()) {
        blocks_.emplace_back();
        blocks_.back().owned = true;
    }
    recount(0);
}

// --- Blocks ------------------------------------------------------------------

// A block cut at `at` would split a UTF-8 sequence or a CR LF.
bool TextBuffer::splits_char(std::string_view bytes, std::size_t at) const {
    if (at == 0 || at >= bytes.size()) return false;
    return (encoding_ == TextEncoding::utf8 && continuation(bytes[at])) || (bytes[at] == '\n' && bytes[at - 1] == '\r');
}

std::size_t TextBuffer::block_end(std::string_view bytes, std::size_t from) const {
    std::size_t q = std::min(bytes.size(), from + kBlockBytes);
    while (splits_char(bytes, q)) ++q;
    return q;
}

bool TextBuffer::starts_char(std::string_view v, std::size_t i) const {
    if (encoding_ == TextEncoding::utf8 && continuation(v[i])) return false;
    return !(v[i] == '\n' && i > 0 && v[i - 1] == '\r');
}

void TextBuffer::measure(Block& b) const {
    const std::string_view v = b.view();
    b.size = static_cast<std::uint32_t>(v.size());
    b.lf.clear();
    b.lf.reserve(count_byte(v.data(), v.size(), '\n'));
    for (const char* p = v.data();
         const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(v.data() + v.size() - p));) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - v.data());
        b.lf.push_back(static_cast<std::uint16_t>(at));
        p = v.data() + at + 1;
    }
    // Characters start at every byte but UTF-8 continuations and the LF of
    // a CR LF.
    b.marks.clear();
    std::size_t chars = 0;
    auto next_lf = b.lf.begin();
    for (std::size_t at = 0; at < v.size(); at += kMarkBytes) {
        b.marks.push_back(static_cast<std::uint16_t>(chars));
        const std::size_t stop = std::min(v.size(), at + kMarkBytes);
        chars += stop - at;
        if (encoding_ == TextEncoding::utf8) chars -= count_continuations(v.data() + at, stop - at);
        for (; next_lf != b.lf.end() && *next_lf < stop; ++next_lf)
            if (*next_lf > 0 && v[*next_lf - 1] == '\r') --chars;
    }
    b.chars = static_cast<std::uint32_t>(chars);
    if (b.chars == b.size) b.marks.clear();
    b.marks.shrink_to_fit();
}

void TextBuffer::own(Block& b) {
    if (b.owned) return;
    b.own.assign(b.view());
    b.shared = nullptr;
    b.owned = true;
}

void TextBuffer::recount(std::size_t from_block) {
    before_.resize(blocks_.size() + 1);
    for (std::size_t k = from_block; k < blocks_.size(); ++k) {
        const Block& b = blocks_[k];
        before_[k + 1] = {before_[k].bytes + b.size, before_[k].chars + b.chars, before_[k].lines + b.lf.size()};
    }
    total_ = before_.back();
}

// The block holding `byte`; the end of the text is in the last block.
std::size_t TextBuffer::block_of(std::size_t byte) const { return block_by(&Counts::bytes, byte); }

// The last block that has at most `n` of a count ahead of it.
std::size_t TextBuffer::block_by(std::size_t Counts::*count, std::size_t n) const {
    const auto it = std::upper_bound(before_.begin(), before_.begin() + static_cast<std::ptrdiff_t>(blocks_.size()), n,
                                     [count](std::size_t v, const Counts& c) { return v < c.*count; });
    return static_cast<std::size_t>(it - before_.begin()) - 1;
}

std::size_t TextBuffer::chars_in(const Block& b, std::size_t upto) const {
    if (b.chars == b.size) return upto;
    const std::string_view v = b.view();
    const std::size_t m = upto / kMarkBytes;
    std::size_t chars = b.marks[std::min(m, b.marks.size() - 1)];
    for (std::size_t i = std::min(m, b.marks.size() - 1) * kMarkBytes; i < upto; ++i)
        if (starts_char(v, i)) ++chars;
    return chars;
}

std::size_t TextBuffer::chars_before(std::size_t byte) const {
    const std::size_t k = block_of(byte);
    return before_[k].chars + chars_in(blocks_[k], byte - before_[k].bytes);
}

std::size_t TextBuffer::byte_of_char(std::size_t chars) const {
    if (chars >= total_.chars) return total_.bytes;
    const std::size_t k = block_by(&Counts::chars, chars);
    const Block& b = blocks_[k];
    const std::size_t need = chars - before_[k].chars;
    if (b.chars == b.size) return before_[k].bytes + need;
    const std::string_view v = b.view();
    const auto m =
        static_cast<std::size_t>(std::upper_bound(b.marks.begin(), b.marks.end(), need) - b.marks.begin()) - 1;
    std::size_t seen = b.marks[m];
    for (std::size_t i = m * kMarkBytes; i < v.size(); ++i) {
        if (!starts_char(v, i)) continue;
        if (seen == need) return before_[k].bytes + i;
        ++seen;
    }
    return before_[k].bytes + v.size();
}

std::size_t TextBuffer::line_start(std::size_t line) const {
    if (line == 0) return 0;
    const std::size_t j = line - 1;  // the line feed that ends the line before
    const std::size_t k = block_by(&Counts::lines, j);
    return before_[k].bytes + blocks_[k].lf[j - before_[k].lines] + 1;
}

std::size_t TextBuffer::line_stop(std::size_t line) const {
    if (line >= total_.lines) return total_.bytes;
    const std::size_t k = block_by(&Counts::lines, line);
    const std::size_t at = blocks_[k].lf[line - before_[k].lines];
    const bool cr = at > 0 && blocks_[k].view()[at - 1] == '\r';
    return before_[k].bytes + at - (cr ? 1 : 0);
}

std::size_t TextBuffer::line_of(std::size_t byte) const {
    const std::size_t k = block_of(byte);
    const auto& lf = blocks_[k].lf;
    const std::size_t in = byte - before_[k].bytes;
    return before_[k].lines + static_cast<std::size_t>(std::lower_bound(lf.begin(), lf.end(), in) - lf.begin());
}

std::size_t TextBuffer::byte_of(TextPos p) const {
    p = clamp(p);
    if (p.col == 0) return line_start(p.line);
    return byte_of_char(chars_before(line_start(p.line)) + p.col);
}

char TextBuffer::byte_at(std::size_t byte) const {
    const std::size_t k = block_of(byte);
    return blocks_[k].view()[byte - before_[k].bytes];
}

std::string TextBuffer::copy_bytes(std::size_t from, std::size_t to) const {
    std::string out;
    if (to <= from) return out;
    out.reserve(to - from);
    for (std::size_t k = block_of(from); k < blocks_.size() && before_[k].bytes < to; ++k) {
        const std::string_view v = blocks_[k].view();
        const std::size_t base = before_[k].bytes;
        const std::size_t a = from > base ? from - base : 0;
        const std::size_t b = std::min(v.size(), to - base);
        if (a < b) out.append(v.substr(a, b - a));
    }
    return out;
}

std::u32string TextBuffer::decode(std::string_view bytes) const {
    return encoding_ == TextEncoding::utf8 ? decode_text(bytes) : decode_cp437(bytes);
}

// Every new line end takes the file's style, or CR LF after a CR of the
// text, which would otherwise read back as part of the line end.
std::string TextBuffer::encode(std::u32string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c == U'\n') {
            out += crlf_ || (!out.empty() && out.back() == '\r') ? "\r\n" : "\n";
        } else if (encoding_ == TextEncoding::utf8) {
            // The editor refuses what the file cannot hold; '?' only guards
            // against a caller that did not ask can_hold.
            if (can_hold(c))
                append_utf8(out, c);
            else
                out += '?';
        } else {
            out += static_cast<char>(unicode_to_cp437(c).value_or('?'));
        }
    }
    return out;
}

std::string TextBuffer::check() const {
    if (blocks_.empty()) return "no block";
    if (before_.size() != blocks_.size() + 1) return "before_ has not one entry more than there are blocks";
    if (before_[0].bytes != 0 || before_[0].chars != 0 || before_[0].lines != 0) return "before_[0] is not zero";
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        const Block& b = blocks_[k];
        const std::string at = "block " + std::to_string(k) + ": ";
        if (b.owned != (b.shared == nullptr)) return at + "owned, yet shared, or neither";
        if (b.owned && b.own.size() != b.size) return at + "size is not that of its bytes";
        if (b.size > kMaxBlockBytes) return at + "more than " + std::to_string(kMaxBlockBytes) + " bytes";
        if (b.size == 0 && blocks_.size() > 1) return at + "empty";
        const std::string_view v = b.view();
        if (encoding_ == TextEncoding::utf8 && !is_valid_utf8(v)) return at + "not UTF-8 of its own";
        if (k > 0 && !v.empty() && v[0] == '\n' && blocks_[k - 1].view().back() == '\r')
            return at + "starts with the LF of a CR LF";
        Block fresh;
        fresh.owned = true;
        fresh.own.assign(v);
        measure(fresh);
        if (fresh.lf != b.lf) return at + "line feeds miscounted";
        if (fresh.chars != b.chars) return at + "characters miscounted";
        if (fresh.marks != b.marks) return at + "marks misplaced";
        const Counts& c = before_[k];
        const Counts& n = before_[k + 1];
        if (n.bytes != c.bytes + b.size || n.chars != c.chars + b.chars || n.lines != c.lines + b.lf.size())
            return "before_[" + std::to_string(k + 1) + "] does not add up";
    }
    const Counts& last = before_.back();
    if (total_.bytes != last.bytes || total_.chars != last.chars || total_.lines != last.lines)
        return "total_ is not before_.back()";
    return {};
}

// --- Reading -----------------------------------------------------------------

std::vector<std::string_view> TextBuffer::pieces() const {
    std::vector<std::string_view> out;
    out.reserve(blocks_.size());
    for (const Block& b : blocks_) out.push_back(b.view());
    return out;
}

std::string TextBuffer::bytes() const {
    std::string out;
    out.reserve(total_.bytes);
    for (const Block& b : blocks_) out.append(b.view());
    return out;
}

bool TextBuffer::can_hold(char32_t c) const {
    if (encoding_ == TextEncoding::cp437) return unicode_to_cp437(c).has_value();
    return is_scalar_value(c);
}

std::u32string TextBuffer::line_part(std::size_t i, std::size_t from, std::size_t count) const {
    if (i >= line_count()) return {};
    const std::size_t start = chars_before(line_start(i));
    const std::size_t length = chars_before(line_stop(i)) - start;
    from = std::min(from, length);
    count = std::min(count, length - from);
    return decode(copy_bytes(byte_of_char(start + from), byte_of_char(start + from + count)));
}

std::size_t TextBuffer::line_length(std::size_t i) const {
    return chars_before(line_stop(i)) - chars_before(line_start(i));
}

bool TextBuffer::line_has(std::size_t i, std::size_t from, std::size_t to, char c) const {
    if (i >= line_count() || to <= from) return false;
    const std::size_t a = byte_of({i, from}), b = byte_of({i, to});
    for (std::size_t k = block_of(a); k < blocks_.size() && before_[k].bytes < b; ++k) {
        const std::string_view v = blocks_[k].view();
        const std::size_t base = before_[k].bytes;
        const std::size_t lo = a > base ? a - base : 0, hi = std::min(v.size(), b - base);
        if (lo < hi && std::memchr(v.data() + lo, c, hi - lo) != nullptr) return true;
    }
    return false;
}

TextPos TextBuffer::end() const {
    const std::size_t last = line_count() - 1;
    return {last, total_.chars - chars_before(line_start(last))};
}

TextPos TextBuffer::clamp(TextPos p) const {
    if (p.line >= line_count()) return end();
    p.col = std::min(p.col, line_length(p.line));
    return p;
}

std::size_t TextBuffer::offset_of(TextPos p) const {
    p = clamp(p);
    return chars_before(line_start(p.line)) + p.col;
}

TextPos TextBuffer::pos_at(std::size_t offset) const {
    if (offset >= total_.chars) return end();
    const std::size_t line = line_of(byte_of_char(offset));
    return {line, offset - chars_before(line_start(line))};
}

TextPos TextBuffer::next(TextPos p) const {
    p = clamp(p);
    if (p.col < line_length(p.line)) return {p.line, p.col + 1};
    if (p.line + 1 < line_count()) return {p.line + 1, 0};
    return p;
}

std::u32string TextBuffer::slice(TextPos from, TextPos to) const {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    std::u32string text = decode(copy_bytes(byte_of(from), byte_of(to)));
    // A CR straight before a line feed is always part of a line end.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')) text[kept++] = text[i];
    text.resize(kept);
    return text;
}

std::u32string TextBuffer::joined() const { return slice({0, 0}, end()); }

// --- Editing -----------------------------------------------------------------

void TextBuffer::split_large(std::size_t k) {
    std::string all = std::move(blocks_[k].own);
    std::vector<Block> parts;
    for (std::size_t p = 0; p < all.size();) {
        const std::size_t q = all.size() - p > kMaxBlockBytes ? block_end(all, p) : all.size();
        Block b;
        b.owned = true;
        b.own.assign(all, p, q - p);
        measure(b);
        parts.push_back(std::move(b));
        p = q;
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(k));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(k), std::make_move_iterator(parts.begin()),
                   std::make_move_iterator(parts.end()));
}

// Puts `bytes` at byte `at`: into the block that ends there, or with
// `into_next` the one that begins there.
void TextBuffer::raw_insert(std::size_t at, std::string_view bytes, bool into_next) {
    if (bytes.empty()) return;
    const std::size_t k = (into_next || at == 0) ? block_of(at) : block_of(at - 1);
    Block& b = blocks_[k];
    own(b);
    b.own.insert(at - before_[k].bytes, bytes);
    if (b.own.size() > kMaxBlockBytes)
        split_large(k);
    else
        measure(b);
    recount(k);
}

void TextBuffer::raw_erase(std::size_t from, std::size_t to) {
    if (to <= from) return;
    const std::size_t k1 = block_of(from), k2 = block_of(to - 1);
    // Cuts [a, b) out of block k, where an unedited block that only loses
    // its start or end keeps pointing into the file's bytes.
    auto cut = [&](std::size_t k, std::size_t a, std::size_t b) {
        Block& blk = blocks_[k];
        if (!blk.owned && a == 0) {
            blk.shared += b;
            blk.size = static_cast<std::uint32_t>(blk.size - b);
        } else if (!blk.owned && b == blk.size) {
            blk.size = static_cast<std::uint32_t>(a);
        } else {
            own(blk);
            blk.own.erase(a, b - a);
        }
        measure(blk);
    };
    if (k1 == k2) {
        cut(k1, from - before_[k1].bytes, to - before_[k1].bytes);
    } else {
        cut(k1, from - before_[k1].bytes, blocks_[k1].size);
        cut(k2, 0, to - before_[k2].bytes);
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(k1 + 1),
                      blocks_.begin() + static_cast<std::ptrdiff_t>(k2));
    }
    const std::size_t last = std::min(k1 + 1, blocks_.size() - 1);
    for (std::size_t k = last + 1; k-- > k1;)
        if (blocks_[k].size == 0 && blocks_.size() > 1) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(k));
    recount(std::min(k1, blocks_.size()));
}

// After an edit at byte `at`: a CR of the text that now stands before a
// line feed gets a CR of its own, so the line end reads back as CR LF and
// the CR stays a character.
void TextBuffer::keep_cr_apart(std::size_t at) {
    if (at == 0 || at >= total_.bytes) return;
    if (byte_at(at - 1) == '\r' && byte_at(at) == '\n') raw_insert(at, "\r", true);
}

TextPos TextBuffer::insert(TextPos at, std::u32string_view text) {
    at = clamp(at);
    if (text.empty()) return at;
    const std::size_t b = byte_of(at);
    const std::string bytes = encode(text);
    raw_insert(b, bytes, false);
    const std::size_t before = total_.bytes;
    keep_cr_apart(b);
    keep_cr_apart(b + bytes.size() + (total_.bytes - before));
    const std::size_t lf = text.rfind(U'\n');
    if (lf == std::u32string_view::npos) return {at.line, at.col + text.size()};
    return {at.line + static_cast<std::size_t>(std::count(text.begin(), text.end(), U'\n')), text.size() - lf - 1};
}

void TextBuffer::overwrite(TextPos at, char32_t c) {
    at = clamp(at);
    if (at.col < line_length(at.line)) erase(at, {at.line, at.col + 1});
    insert(at, std::u32string_view(&c, 1));
}

void TextBuffer::erase(TextPos from, TextPos to) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    if (from == to) return;
    const std::size_t a = byte_of(from);
    raw_erase(a, byte_of(to));
    keep_cr_apart(a);
}

// --- Search ------------------------------------------------------------------

// The first exact match of the encoded `needle` that starts in [from, limit).
std::optional<std::size_t> TextBuffer::search(std::string_view needle, std::size_t from, std::size_t limit) const {
    const std::size_t n = needle.size();
    if (from >= total_.bytes || from >= limit) return std::nullopt;
    // A window over the text, carried from block to block so that a match
    // may run over a block's end.
    std::string window;
    std::size_t base = from;
    for (std::size_t k = block_of(from); k < blocks_.size() && base < limit; ++k) {
        const std::string_view v = blocks_[k].view();
        const std::size_t block_base = before_[k].bytes;
        const std::size_t skip = base + window.size() > block_base ? base + window.size() - block_base : 0;
        window.append(v.substr(std::min(skip, v.size())));
        for (std::size_t p = 0;;) {
            const auto it = std::search(window.begin() + static_cast<std::ptrdiff_t>(p), window.end(), needle.begin(),
                                        needle.end());
            if (it == window.end()) break;
            const auto at = static_cast<std::size_t>(it - window.begin());
            if (base + at >= limit) return std::nullopt;
            // A CR at the match's end that is the start of a line end is
            // no character of the line.
            const std::size_t after = base + at + n;
            if (needle.back() == '\r' && after < total_.bytes && byte_at(after) == '\n') {
                p = at + 1;
                continue;
            }
            return base + at;
        }
        const std::size_t keep = std::min(window.size(), n - 1);
        base += window.size() - keep;
        window.erase(0, window.size() - keep);
    }
    return std::nullopt;
}

// The first place in [from, limit) where the text, folded character by
// character, reads `folded`, the match ending where a character's folding
// ends: "ß" is found by "SS", but "s" finds no half of it. Places are
// character starts: the LF of a CR LF never matches, nor a UTF-8 byte
// that continues a character.
std::optional<std::size_t> TextBuffer::search_folded(std::u32string_view folded, std::size_t from,
                                                     std::size_t limit) const {
    // The text's bytes in order, block after block.
    struct Reader {
        const TextBuffer* t;
        std::size_t k, i, at;
        bool done() const { return at >= t->total_.bytes; }
        unsigned char take() {
            while (i >= t->blocks_[k].size && k + 1 < t->blocks_.size()) {
                ++k;
                i = 0;
            }
            ++at;
            return static_cast<unsigned char>(t->blocks_[k].view()[i++]);
        }
        // The next character; a line end, LF or CR LF, is one '\n'.
        char32_t next(bool cp437) {
            const unsigned char b = take();
            if (b == '\r' && !done()) {
                Reader ahead = *this;
                if (ahead.take() == '\n') {
                    *this = ahead;
                    return U'\n';
                }
            }
            if (b < 0x80) return b;
            if (cp437) return cp437_to_unicode(b);
            const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            char32_t c = b & (0x3F >> more);
            for (int n = 0; n < more && !done(); ++n) c = (c << 6) | (take() & 0x3F);
            return c;
        }
    };
    if (folded.empty() || from >= total_.bytes || from >= limit) return std::nullopt;
    const bool cp437 = encoding_ == TextEncoding::cp437;
    enum class Outcome { no, yes, text_ends };
    // Whether the needle starts at the reader's place.
    auto match_at = [&](Reader r) {
        char32_t f[kMaxFolded];
        std::size_t j = 0;
        while (j < folded.size()) {
            if (r.done()) return Outcome::text_ends;  // and so would every later start
            const std::size_t n = fold_case(r.next(cp437), f);
            for (std::size_t x = 0; x < n; ++x, ++j)
                if (j >= folded.size() || f[x] != folded[j]) return Outcome::no;
        }
        return Outcome::yes;
    };
    // The bytes that may start a match: the needle's first letter in either
    // case, and every character beyond ASCII, which may fold to anything.
    std::array<bool, 256> may_start{};
    for (std::size_t b = 0; b < may_start.size(); ++b) {
        char32_t f[kMaxFolded];
        may_start[b] = b < 0x80 ? (fold_case(static_cast<char32_t>(b), f), f[0] == folded[0]) : cp437 || b >= 0xC0;
    }
    for (std::size_t k = block_of(from); k < blocks_.size(); ++k) {
        const std::string_view v = blocks_[k].view();
        const std::size_t base = before_[k].bytes;
        for (std::size_t i = from > base ? from - base : 0;; ++i) {
            while (i < v.size() && !may_start[static_cast<unsigned char>(v[i])]) ++i;
            if (i >= v.size() || base + i >= limit) break;
            switch (match_at(Reader{this, k, i, base + i})) {
            case Outcome::yes:
                return base + i;
            case Outcome::text_ends:
                return std::nullopt;
            case Outcome::no:
                break;
            }
        }
        if (base + v.size() >= limit) break;
    }
    return std::nullopt;
}

std::optional<TextBuffer::Match> TextBuffer::find(std::u32string_view needle, TextPos from, bool ignore_case) const {
    if (needle.empty() || needle.find(U'\n') != std::u32string_view::npos) return std::nullopt;
    const std::size_t start = byte_of(from);
    auto place = [&](std::size_t byte) {
        const std::size_t line = line_of(byte);
        return TextPos{line, chars_before(byte) - chars_before(line_start(line))};
    };
    auto found = [&](std::optional<std::size_t> at, bool wrapped) -> std::optional<Match> {
        if (!at) return std::nullopt;
        return Match{place(*at), wrapped};
    };
    if (ignore_case) {
        // Any character may fold to what the needle holds, whatever the
        // file can store.
        const std::u32string folded = fold_case(needle);
        if (auto m = found(search_folded(folded, start, total_.bytes), false)) return m;
        return found(search_folded(folded, 0, start), true);
    }
    std::string bytes;
    for (char32_t c : needle) {
        // A character the file cannot hold is nowhere in it.
        if (!can_hold(c)) return std::nullopt;
        if (encoding_ == TextEncoding::utf8)
            append_utf8(bytes, c);
        else
            bytes += static_cast<char>(*unicode_to_cp437(c));
    }
    if (auto m = found(search(bytes, start, total_.bytes), false)) return m;
    return found(search(bytes, 0, start), true);
}

}  // namespace dt
