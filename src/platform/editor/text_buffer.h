// The editor's text: a vector of lines of characters, each remembering its
// own line end, decoded from a file's bytes and encoded back the same way.
// Pure: it knows no screen, keys or files.
//
// Bytes that are valid UTF-8 are read as UTF-8; anything else is read as
// code page 437, one character a byte, and written back in it. A line feed
// ends a line, and a carriage return straight before it belongs to that
// line end (a lone CR is an ordinary character), so every file comes back
// byte for byte, even one that mixes LF and CR LF; new line ends take the
// style of the file's first line end (LF when it has none).
//
// Positions: a character offset counts characters from the start of the
// text, each line end (LF or CR LF) counting as one character. Offset 0 is
// before the first character; the end of the text is offset size().
#pragma once

#include <compare>
#include <cstddef>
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
    explicit TextBuffer(std::string_view bytes);

    // The text in the file's encoding and line ends.
    std::string bytes() const;
    TextEncoding encoding() const { return encoding_; }
    bool crlf() const { return crlf_; }
    // Whether the file's encoding can store the character.
    bool can_hold(char32_t c) const;

    std::size_t line_count() const { return lines_.size(); }
    std::u32string_view line(std::size_t i) const { return lines_[i].text; }
    std::size_t line_length(std::size_t i) const { return lines_[i].text.size(); }
    // Characters in the whole text, line ends included.
    std::size_t size() const { return size_; }
    TextPos end() const { return {lines_.size() - 1, lines_.back().text.size()}; }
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
    // or after `from`, else the first from the start of the text. Letters
    // A-Z and a-z match either case when `ignore_case`.
    std::optional<Match> find(std::u32string_view needle, TextPos from, bool ignore_case) const;

private:
    struct Line {
        std::u32string text;
        bool crlf = false;  // its line end is CR LF; unused on the last line
    };
    std::optional<std::size_t> find_in_line(std::size_t line, std::size_t from, std::size_t last_start,
                                            std::u32string_view needle, bool ignore_case) const;

    std::vector<Line> lines_;
    TextEncoding encoding_ = TextEncoding::utf8;
    bool crlf_ = false;
    std::size_t size_ = 0;
};

}  // namespace dt
