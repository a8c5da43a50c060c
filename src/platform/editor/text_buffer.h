// The editor's text: the file's own bytes, decoded to characters only for
// the part that is looked at or edited. Pure: it knows no screen, keys or
// files.
//
// Bytes that are valid UTF-8 are read as UTF-8; anything else is read as
// code page 437, one character a byte, and written back in it. A line feed
// ends a line, and a carriage return straight before it belongs to that
// line end (a lone CR is an ordinary character), so every file comes back
// byte for byte, even one that mixes LF and CR LF; new line ends take the
// style of the file's first line end (LF when it has none). A CR of the
// text that comes to stand before a line end gets a CR LF line end, so that
// it reads back as itself.
//
// Positions: a character offset counts characters from the start of the
// text, each line end (LF or CR LF) counting as one character. Offset 0 is
// before the first character; the end of the text is offset size().
//
// Memory: the bytes sit in blocks of a few kilobytes, each with the offsets
// of its line feeds; a block still as read points into the file's bytes
// rather than holding a copy. Finding a line or a character costs a binary
// search over the blocks and a scan of one block, whatever the file's size.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

enum class TextEncoding { utf8, cp437 };

// A place between characters: line and column, both 0-based; a column runs
// from 0 to the line's length.
struct TextPos {
    std::size_t line = 0;
    std::size_t col = 0;
    friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

class TextBuffer {
public:
    TextBuffer() : TextBuffer(std::string_view{}) {}
    // Keeps a copy of the bytes.
    explicit TextBuffer(std::string_view bytes);
    // Reads the bytes where they are: they must outlive the buffer and stay
    // unchanged. No copy of an unedited file is made.
    static TextBuffer borrowing(std::string_view bytes);

    // The text in the file's encoding and line ends.
    std::string bytes() const;
    // The same as the buffer holds it, in order, valid until the next edit.
    std::vector<std::string_view> pieces() const;
    TextEncoding encoding() const { return encoding_; }
    // Whether the file's encoding can store the character.
    bool can_hold(char32_t c) const;

    std::size_t line_count() const { return total_.lines + 1; }
    // The line's characters, decoded; for a long line see line_part.
    std::u32string line(std::size_t i) const { return line_part(i, 0, static_cast<std::size_t>(-1)); }
    // At most `count` characters of line `i` from column `from`.
    std::u32string line_part(std::size_t i, std::size_t from, std::size_t count) const;
    std::size_t line_length(std::size_t i) const;
    // Whether the ASCII character `c` is among columns [from, to) of line `i`.
    bool line_has(std::size_t i, std::size_t from, std::size_t to, char c) const;
    // Characters in the whole text, line ends included.
    std::size_t size() const { return total_.chars; }
    TextPos end() const;
    TextPos clamp(TextPos p) const;

    std::size_t offset_of(TextPos p) const;
    TextPos pos_at(std::size_t offset) const;  // beyond the end: the end
    // The place one character further on (over a line end to the next
    // line's start); the end stays where it is.
    TextPos next(TextPos p) const;

    // Inserts `text` at `at`; '\n' in it is a line end. Returns the place
    // after the inserted text.
    TextPos insert(TextPos at, std::u32string_view text);
    // Replaces the character after `at`; at a line's end it is inserted.
    void overwrite(TextPos at, char32_t c);
    // Removes the characters between two places, in either order.
    void erase(TextPos from, TextPos to);
    // The characters between two places, a line end as '\n'.
    std::u32string slice(TextPos from, TextPos to) const;
    // The whole text, a line end as '\n', so offsets into it are positions.
    std::u32string joined() const;

    struct Match {
        TextPos at;
        bool wrapped;  // found only after going round from the end to the start
    };
    // The first occurrence of `needle` (no line ends in it) that starts at
    // or after `from`, else the first from the start of the text. With
    // `ignore_case` the text and the needle are compared by Unicode case
    // folding: "CAFÉ" finds "café", "STRASSE" "straße".
    std::optional<Match> find(std::u32string_view needle, TextPos from, bool ignore_case) const;

    // The first invariant below that does not hold, in words; "" when all
    // do. A pass over the whole text: for tests and fuzzers.
    std::string check() const;

private:
    // Invariants, after every public call:
    // - There is at least one block; only the block of an empty text is
    //   empty.
    // - A block holds at most 65,535 bytes, so its line feeds' offsets fit
    //   16 bits.
    // - No block boundary falls inside a UTF-8 sequence (each block of a
    //   UTF-8 text is valid UTF-8 of its own) or between the CR and LF of a
    //   CR LF.
    // - A block's size, line feeds, characters and marks are those of its
    //   bytes; an owned block holds its bytes in `own` and has no `shared`.
    // - before_.size() == blocks + 1: before_[0] is all zero, before_[k + 1]
    //   adds block k's bytes, characters and line feeds to before_[k], and
    //   total_ is before_.back().
    struct Block {
        std::string own;               // the bytes, once the block has been edited
        const char* shared = nullptr;  // else the bytes as read
        std::uint32_t size = 0;
        std::uint32_t chars = 0;        // a CR LF counting as one
        std::vector<std::uint16_t> lf;  // offsets of the line feeds
        // Characters before each kilobyte of the block, when it has bytes
        // that are not characters of their own (UTF-8 sequences, CR LF):
        // a place is found by scanning at most a kilobyte.
        std::vector<std::uint16_t> marks;
        bool owned = false;
        std::string_view view() const { return owned ? std::string_view(own) : std::string_view(shared, size); }
    };
    struct Counts {
        std::size_t bytes = 0, chars = 0, lines = 0;
    };

    TextBuffer(std::string_view bytes, std::shared_ptr<const std::string> keep);

    void measure(Block& b) const;
    bool starts_char(std::string_view block, std::size_t i) const;
    bool splits_char(std::string_view bytes, std::size_t at) const;
    // Where a block that starts at `from` ends: about kBlockBytes on, at the
    // first place that splits no character.
    std::size_t block_end(std::string_view bytes, std::size_t from) const;
    void own(Block& b);
    void recount(std::size_t from_block);
    std::size_t block_of(std::size_t byte) const;
    std::size_t block_by(std::size_t Counts::*count, std::size_t n) const;
    std::size_t chars_in(const Block& b, std::size_t upto) const;
    std::size_t chars_before(std::size_t byte) const;
    std::size_t byte_of_char(std::size_t chars) const;
    std::size_t line_start(std::size_t line) const;
    std::size_t line_stop(std::size_t line) const;  // where its line end begins
    std::size_t line_of(std::size_t byte) const;
    std::size_t byte_of(TextPos p) const;  // p clamped
    char byte_at(std::size_t byte) const;
    std::string copy_bytes(std::size_t from, std::size_t to) const;
    std::u32string decode(std::string_view bytes) const;
    std::string encode(std::u32string_view text) const;
    void split_large(std::size_t block);
    void raw_insert(std::size_t at, std::string_view bytes, bool into_next);
    void raw_erase(std::size_t from, std::size_t to);
    void keep_cr_apart(std::size_t at);
    std::optional<std::size_t> search(std::string_view needle, std::size_t from, std::size_t start_limit) const;
    std::optional<std::size_t> search_folded(std::u32string_view folded, std::size_t from, std::size_t limit) const;

    std::shared_ptr<const std::string> keep_;
    std::vector<Block> blocks_;
    std::vector<Counts> before_;  // what the blocks ahead of each block hold
    Counts total_;
    TextEncoding encoding_ = TextEncoding::utf8;
    bool crlf_ = false;
};

}  // namespace dt
