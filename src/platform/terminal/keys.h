// Keys as the program sees them, and the decoder that turns terminal bytes
// into keys: a pure function of the bytes and the time they arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace dt {

// A key is a Unicode character (control characters included) or one of the
// special keys below, possibly with modifier bits.
using Key = std::int32_t;

namespace key {
inline constexpr Key kCtrlA = 1;
inline constexpr Key kBackspace = 8;
inline constexpr Key kTab = 9;
inline constexpr Key kEnter = 13;
inline constexpr Key kCtrlS = 19;
inline constexpr Key kEsc = 27;
inline constexpr Key kSpace = 32;

inline constexpr Key kSpecial = 0x200000;
inline constexpr Key kUp = kSpecial + 1;
inline constexpr Key kDown = kSpecial + 2;
inline constexpr Key kLeft = kSpecial + 3;
inline constexpr Key kRight = kSpecial + 4;
inline constexpr Key kHome = kSpecial + 5;
inline constexpr Key kEnd = kSpecial + 6;
inline constexpr Key kPgUp = kSpecial + 7;
inline constexpr Key kPgDn = kSpecial + 8;
inline constexpr Key kIns = kSpecial + 9;
inline constexpr Key kDel = kSpecial + 10;
inline constexpr Key kBackTab = kSpecial + 11;
inline constexpr Key kF1 = kSpecial + 21;  // kF1 .. kF12 are consecutive
inline constexpr Key kF12 = kF1 + 11;

inline constexpr Key kShift = 1 << 24;
inline constexpr Key kCtrl = 1 << 25;
inline constexpr Key kAlt = 1 << 26;
inline constexpr Key kModifiers = kShift | kCtrl | kAlt;

constexpr Key F(int n) { return kF1 + (n - 1); }
constexpr Key alt(Key k) { return k | kAlt; }
constexpr Key ctrl(Key k) { return k | kCtrl; }
constexpr Key shift(Key k) { return k | kShift; }
constexpr Key base(Key k) { return k & ~kModifiers; }
constexpr bool is_char(Key k) { return k >= 0 && k < kSpecial; }
constexpr bool is_printable(Key k) { return k >= 32 && k < kSpecial && k != 127; }
}  // namespace key

// A readable name for a key ("a", "Enter", "Ctrl-Up", "Alt-x", "F5"), for
// logs and test messages.
std::string describe_key(Key k);

// What the decoder is dropping after an answer that ran past its length:
// the rest of a control sequence (up to its final byte) or of a string (up
// to its terminator).
enum class SkippedRest { none, sequence, string };

// Turns the bytes a terminal sends into keys. It knows the sequences of
// xterm and its kin, VT220, rxvt and the Linux console. An Esc that is not
// followed by more within `esc_delay` is the Esc key; Esc followed at once
// by a character is that character with Alt. Sequences it does not know are
// dropped whole, never passed on as typed text; the last few of them are
// kept, since some are the terminal's answers to a query. However the same
// bytes are split into reads, at the same times, the keys are the same.
class KeyDecoder {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Past these lengths a sequence or an answer string is no answer: it is
    // dropped up to its end, however long it runs, and never kept.
    static constexpr std::size_t kLongestSequence = 256;
    static constexpr std::size_t kLongestAnswer = 4096;

    explicit KeyDecoder(std::chrono::milliseconds esc_delay) : delay_(esc_delay) {}

    // Bytes read from the terminal at time `at` (times never go backwards).
    void feed(std::string_view bytes, TimePoint at);
    // The next complete key; an unfinished sequence is settled once its
    // deadline has passed by `now`.
    std::optional<Key> next(TimePoint now);
    // When the unfinished sequence waiting in the decoder must be settled.
    std::optional<TimePoint> deadline() const;
    // The oldest kept sequence that was no key (a terminal's answer, an
    // unknown key, a broken sequence), as it came.
    std::optional<std::string> next_sequence();

    // While a query waits for answers (until `until`), an unfinished escape
    // sequence waits for its end rather than for the Esc delay only: an
    // answer that a slow link splits is still dropped whole. An Esc key
    // typed meanwhile is kept, and given once the query is over.
    void expect_answers(TimePoint until) { answers_until_ = until; }
    // Whether an unfinished escape sequence is waiting now.
    bool sequence_waiting() const;

private:
    void parse(bool settle);
    std::size_t skip(std::string_view b, bool settle);
    bool waiting() const { return !pending_.empty() || skipping_ != SkippedRest::none; }

    static constexpr std::size_t kKeptSequences = 16;

    std::chrono::milliseconds delay_;
    std::string pending_;
    TimePoint last_byte_{};
    TimePoint answers_until_{};
    // The rest of an answer that ran past its length, being dropped.
    SkippedRest skipping_ = SkippedRest::none;
    std::deque<Key> keys_;
    std::deque<std::string> sequences_;
    // A line feed right after a carriage return belongs to the same Enter.
    bool after_cr_ = false;
    TimePoint cr_at_{};
};

}  // namespace dt
