// Terminal bytes to keys: escape sequences of the common terminals, UTF-8,
// and the timing that tells the Esc key from the start of a sequence.
#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/files/unicode.h"
#include "platform/terminal/keys.h"

namespace dt {
namespace {

using namespace key;

constexpr unsigned char kEscByte = 0x1b;

// What parsing found at the front of the pending bytes.
struct Step {
    std::size_t used = 0;                  // 0: the bytes so far only begin something longer
    std::optional<Key> key;                // none: the bytes are dropped
    bool sequence = false;                 // an escape sequence (not a typed character)
    SkippedRest rest = SkippedRest::none;  // too long: dropped, and its rest after it
};

constexpr Step waiting() { return {}; }
Step take(std::size_t n, std::optional<Key> k, bool sequence = false) { return {n, k, sequence}; }
Step drop(std::size_t n) { return {n, std::nullopt, true}; }
Step too_long(std::size_t n, SkippedRest rest) { return {n, std::nullopt, true, rest}; }

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
Key with_modifier(Key k, int mod) {
    if (mod < 2 || mod > 16) return k;
    int bits = mod - 1;
    if (bits & 1) k |= kShift;
    if (bits & (2 | 8)) k |= kAlt;
    if (bits & 4) k |= kCtrl;
    return k;
}

// A character key reported with modifiers (CSI u and xterm's
// modifyOtherKeys): fold Shift and Ctrl into the character where the
// keyboard would have, so Ctrl-S is still 19.
std::optional<Key> char_with_modifier(int code, int mod) {
    // Only a Unicode character is a key: no surrogate, nothing beyond U+10FFFF.
    if (code == 0 || !is_scalar_value(code)) return std::nullopt;
    int bits = (mod >= 2 && mod <= 16) ? mod - 1 : 0;
    Key k = code;
    if (code == '\r' || code == '\n') k = kEnter;
    if (code == 127) k = kBackspace;
    if (bits & 1) {
        if (k == kTab)
            k = kBackTab;
        else if (k >= 'a' && k <= 'z')
            k -= 32;
        else if (!key::is_printable(k))
            k |= kShift;
    }
    if (bits & 4) {
        if ((k >= 'a' && k <= 'z') || (k >= '@' && k <= '_'))
            k &= 0x1f;
        else
            k |= kCtrl;
    }
    if (bits & (2 | 8)) k |= kAlt;
    return k;
}

std::optional<Key> tilde_key(int n) {
    switch (n) {
    case 1:
    case 7:
        return kHome;
    case 2:
        return kIns;
    case 3:
        return kDel;
    case 4:
    case 8:
        return kEnd;
    case 5:
        return kPgUp;
    case 6:
        return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return F(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return F(n - 11);
    case 23:
    case 24:
        return F(n - 12);
    default:
        return std::nullopt;
    }
}

std::optional<Key> letter_key(char final) {
    switch (final) {
    case 'A':
        return kUp;
    case 'B':
        return kDown;
    case 'C':
        return kRight;
    case 'D':
        return kLeft;
    case 'H':
        return kHome;
    case 'F':
        return kEnd;
    case 'P':
        return F(1);
    case 'Q':
        return F(2);
    case 'R':
        return F(3);
    case 'S':
        return F(4);
    default:
        return std::nullopt;
    }
}

constexpr std::array<Key, 4> kArrowsLower = {kUp, kDown, kRight, kLeft};  // finals a b c d

// Numbers of a control sequence, separated by ';'. A private marker or a
// ':' sub-parameter leaves the sequence unknown or the sub-part ignored.
struct Params {
    std::array<int, 4> v{};
    int n = 0;
    bool plain = true;  // digits and ';' only (no private marker)
    int get(int i, int def) const {
        return i < n && v[static_cast<std::size_t>(i)] != 0 ? v[static_cast<std::size_t>(i)] : def;
    }
};

Params parse_params(std::string_view p) {
    Params r;
    if (p.empty()) return r;
    r.n = 1;
    bool sub = false;
    for (char c : p) {
        if (c == ';') {
            if (r.n == static_cast<int>(r.v.size())) {
                r.plain = false;
                break;
            }
            ++r.n;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9') {
            if (sub) continue;
            int& x = r.v[static_cast<std::size_t>(r.n - 1)];
            if (x < 1000000) x = x * 10 + (c - '0');
        } else {
            r.plain = false;
        }
    }
    return r;
}

std::optional<Key> csi_key(const Params& p, char final) {
    if (!p.plain) return std::nullopt;
    int mod = p.get(1, 1);
    switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return with_modifier(*letter_key(final), mod);
    case 'Z':
        return kBackTab;
    case '~': {
        int n = p.get(0, 0);
        if (n == 27 && p.n >= 3) return char_with_modifier(p.get(2, 0), p.get(1, 1));
        auto k = tilde_key(n);
        if (!k) return std::nullopt;
        return with_modifier(*k, mod);
    }
    // rxvt marks the modifiers of its <n>~ keys in the final byte.
    case '$':
    case '^':
    case '@': {
        if (p.n != 1) return std::nullopt;
        auto k = tilde_key(p.get(0, 0));
        if (!k) return std::nullopt;
        Key m = final == '$' ? kShift : final == '^' ? kCtrl : (kCtrl | kShift);
        return *k | m;
    }
    case 'a':
    case 'b':
    case 'c':
    case 'd':
        if (p.n != 0) return std::nullopt;
        return kArrowsLower[static_cast<std::size_t>(final - 'a')] | kShift;
    case 'u':
        if (p.n < 1) return std::nullopt;
        return char_with_modifier(p.get(0, 0), mod);
    default:
        return std::nullopt;
    }
}

std::optional<Key> ss3_key(const Params& p, char final) {
    if (!p.plain) return std::nullopt;
    // Older terminals put the modifier alone: ESC O 5 P.
    int mod = p.n >= 2 ? p.get(1, 1) : p.get(0, 1);
    if (auto k = letter_key(final)) return with_modifier(*k, mod);
    if (final >= 'a' && final <= 'd') return kArrowsLower[static_cast<std::size_t>(final - 'a')] | kCtrl;
    // The keypad in application mode.
    if (final == 'M') return kEnter;
    if (final == 'X') return Key{'='};
    if (final >= 'j' && final <= 'y') {
        static constexpr std::string_view kKeypad = "*+,-./0123456789";
        return Key{kKeypad[static_cast<std::size_t>(final - 'j')]};
    }
    return std::nullopt;
}

bool is_param_byte(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool is_intermediate_byte(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool is_final_byte(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

// ESC [ ...
Step parse_csi(std::string_view b, bool settle) {
    if (b.size() == 2) return settle ? take(2, alt('[')) : waiting();
    if (b[2] == '[') {  // Linux console: ESC [ [ A .. E are F1 .. F5
        if (b.size() == 3) return settle ? drop(3) : waiting();
        auto f = static_cast<unsigned char>(b[3]);
        if (f >= 'A' && f <= 'E') return take(4, F(f - 'A' + 1), true);
        return drop(is_final_byte(f) ? 4 : 3);
    }
    // Only the first bytes are looked at, so that where a long sequence is
    // cut does not depend on how it was read.
    const std::string_view head = b.substr(0, KeyDecoder::kLongestSequence);
    std::size_t i = 2;
    while (i < head.size() && is_param_byte(static_cast<unsigned char>(b[i]))) ++i;
    const std::size_t params_end = i;
    const Params params = parse_params(b.substr(2, params_end - 2));
    // rxvt ends some keys with '$', which is otherwise an intermediate byte.
    auto is_end = [&](unsigned char c) { return is_final_byte(c) || (c == '$' && params.plain && i == params_end); };
    while (i < head.size() && is_intermediate_byte(static_cast<unsigned char>(b[i])) &&
           !is_end(static_cast<unsigned char>(b[i])))
        ++i;
    if (i == KeyDecoder::kLongestSequence) return too_long(i, SkippedRest::sequence);
    if (i == b.size()) return settle ? drop(i) : waiting();
    auto f = static_cast<unsigned char>(b[i]);
    if (is_end(f)) {
        if (i != params_end) return drop(i + 1);
        return take(i + 1, csi_key(params, static_cast<char>(f)), true);
    }
    // A byte that cannot stand inside a sequence ends it early.
    if (i == 2) return take(2, alt('['));
    return drop(i);
}

// ESC O ...
Step parse_ss3(std::string_view b, bool settle) {
    if (b.size() == 2) return settle ? take(2, alt('O')) : waiting();
    std::size_t i = 2;
    while (i < b.size() && i < KeyDecoder::kLongestSequence && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
    if (i == KeyDecoder::kLongestSequence) return too_long(i, SkippedRest::sequence);
    if (i == b.size()) return settle ? drop(i) : waiting();
    auto f = static_cast<unsigned char>(b[i]);
    if (is_final_byte(f)) return take(i + 1, ss3_key(parse_params(b.substr(2, i - 2)), static_cast<char>(f)), true);
    if (i == 2) return take(2, alt('O'));
    return drop(i);
}

// Whether `c` may follow the lead byte `lead` without making the sequence
// overlong, a surrogate or beyond Unicode.
bool second_byte_ok(unsigned char lead, unsigned char c) {
    if ((c & 0xC0) != 0x80) return false;
    if (lead == 0xE0) return c >= 0xA0;
    if (lead == 0xED) return c <= 0x9F;
    if (lead == 0xF0) return c >= 0x90;
    if (lead == 0xF4) return c <= 0x8F;
    return true;
}

// A character: control, ASCII or UTF-8 (an invalid byte is taken as its
// code page 437 character).
Step parse_char(std::string_view b, bool settle) {
    auto c = static_cast<unsigned char>(b[0]);
    if (c == 0x7f || c == 0x08) return take(1, kBackspace);
    if (c == '\r' || c == '\n') return take(1, kEnter);
    if (c < 0x80) return take(1, Key{c});
    std::size_t len = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    }
    const Key as_byte = static_cast<Key>(cp437_to_unicode(c));
    if (len == 0) return take(1, as_byte);
    for (std::size_t k = 1; k < len; ++k) {
        if (k >= b.size()) return settle ? take(1, as_byte) : waiting();
        auto cc = static_cast<unsigned char>(b[k]);
        if (k == 1 ? !second_byte_ok(c, cc) : (cc & 0xC0) != 0x80) return take(1, as_byte);
        cp = (cp << 6) | (cc & 0x3F);
    }
    return take(len, static_cast<Key>(cp));
}

// A terminal's answer framed as a string: ESC _ G ... ESC \ (the kitty
// graphics protocol) or ESC P > ... ESC \ (its name and version). Only
// these starts are taken as strings, so Alt-_ and Alt-P stay keys (once the
// byte after them shows which they are). The string is dropped whole: ended
// by its terminator, by another Esc, or by its deadline; one that runs on
// too long to be an answer is dropped up to the same end, however far.
bool may_start_string(unsigned char c) { return c == '_' || c == 'P'; }

bool starts_string(std::string_view b) {
    return b.size() >= 3 && ((b[1] == '_' && b[2] == 'G') || (b[1] == 'P' && b[2] == '>'));
}

// Where a string's end lies in `b`: the bytes it used, or 0 when the end
// may still come (an Esc last, whose next byte tells).
std::optional<std::size_t> string_end(std::string_view b, std::size_t from) {
    for (std::size_t i = from; i < b.size(); ++i) {
        if (b[i] != '\x1b') continue;
        if (i + 1 == b.size()) return 0;
        return b[i + 1] == '\\' ? i + 2 : i;
    }
    return std::nullopt;
}

Step parse_string(std::string_view b, bool settle) {
    const std::string_view head = b.substr(0, KeyDecoder::kLongestAnswer);
    if (const auto end = string_end(head, 3)) {
        if (*end > 0) return drop(*end);
        if (head.size() == b.size()) return settle ? drop(b.size()) : waiting();
        return drop(b[head.size()] == '\\' ? head.size() + 1 : head.size() - 1);
    }
    if (head.size() == KeyDecoder::kLongestAnswer) return too_long(head.size(), SkippedRest::string);
    return settle ? drop(b.size()) : waiting();
}

// ESC ...
Step parse_escape(std::string_view b, bool settle) {
    if (b.size() == 1) return settle ? take(1, kEsc) : waiting();
    const auto c1 = static_cast<unsigned char>(b[1]);
    if (c1 == '[') return parse_csi(b, settle);
    if (c1 == 'O') return parse_ss3(b, settle);
    if (starts_string(b)) return parse_string(b, settle);
    // Alt-P or the start of an answer: the next byte tells.
    if (b.size() == 2 && may_start_string(c1) && !settle) return waiting();
    if (c1 == kEscByte) {
        // ESC ESC <sequence> is the Alt form of a special key.
        if (b.size() == 2) return settle ? take(1, kEsc) : waiting();
        if (b[2] != '[' && b[2] != 'O') return take(1, kEsc);
        Step inner = parse_escape(b.substr(1), settle);
        if (inner.used == 0) return waiting();
        if (!inner.sequence) return take(1, kEsc);
        if (inner.rest != SkippedRest::none) return too_long(inner.used + 1, inner.rest);
        return take(inner.used + 1, inner.key ? std::optional<Key>(alt(*inner.key)) : std::nullopt, true);
    }
    Step inner = parse_char(b.substr(1), settle);
    if (inner.used == 0) return waiting();
    return take(inner.used + 1, alt(*inner.key));
}

}  // namespace

// The rest of a too long answer, up to where it would have ended; the bytes
// used. An Esc last waits for the byte that tells whether it ends a string.
std::size_t KeyDecoder::skip(std::string_view b, bool settle) {
    if (skipping_ == SkippedRest::sequence) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            const auto c = static_cast<unsigned char>(b[i]);
            if (is_param_byte(c) || is_intermediate_byte(c)) continue;
            skipping_ = SkippedRest::none;
            return is_final_byte(c) ? i + 1 : i;
        }
        return b.size();
    }
    const auto end = string_end(b, 0);
    if (!end) return b.size();
    if (*end == 0 && !settle) return b.size() - 1;
    skipping_ = SkippedRest::none;
    return *end == 0 ? b.size() : *end;
}

void KeyDecoder::parse(bool settle) {
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        std::string_view rest(pending_);
        rest.remove_prefix(pos);
        if (skipping_ != SkippedRest::none) {
            pos += skip(rest, settle);
            if (skipping_ != SkippedRest::none) break;
            continue;
        }
        const auto c = static_cast<unsigned char>(rest[0]);
        if (c == '\n' && after_cr_) {
            after_cr_ = false;
            ++pos;
            continue;
        }
        Step s = c == kEscByte ? parse_escape(rest, settle) : parse_char(rest, settle);
        if (s.used == 0) break;
        after_cr_ = c == '\r';
        if (after_cr_) cr_at_ = last_byte_;
        if (s.key) keys_.push_back(*s.key);
        if (!s.key && s.sequence && s.rest == SkippedRest::none) {
            if (sequences_.size() == kKeptSequences) sequences_.pop_front();
            sequences_.emplace_back(rest.substr(0, s.used));
        }
        skipping_ = s.rest;
        pos += s.used;
    }
    pending_.erase(0, pos);
    if (settle) skipping_ = SkippedRest::none;
}

void KeyDecoder::feed(std::string_view bytes, TimePoint at) {
    if (waiting() && at >= *deadline()) parse(true);
    if (after_cr_ && at > cr_at_ + delay_) after_cr_ = false;
    if (bytes.empty()) return;
    pending_.append(bytes);
    last_byte_ = at;
    parse(false);
}

std::optional<Key> KeyDecoder::next(TimePoint now) {
    if (keys_.empty() && waiting() && now >= *deadline()) parse(true);
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
}

std::optional<std::string> KeyDecoder::next_sequence() {
    if (sequences_.empty()) return std::nullopt;
    std::string s = std::move(sequences_.front());
    sequences_.pop_front();
    return s;
}

std::optional<KeyDecoder::TimePoint> KeyDecoder::deadline() const {
    if (!waiting()) return std::nullopt;
    const TimePoint settled = last_byte_ + delay_;
    return sequence_waiting() ? std::max(settled, answers_until_) : settled;
}

bool KeyDecoder::sequence_waiting() const {
    return skipping_ != SkippedRest::none || (!pending_.empty() && pending_[0] == '\x1b');
}

std::string describe_key(Key k) {
    std::string s;
    if (k & kCtrl) s += "Ctrl-";
    if (k & kAlt) s += "Alt-";
    if (k & kShift) s += "Shift-";
    const Key b = base(k);
    switch (b) {
    case kUp:
        return s + "Up";
    case kDown:
        return s + "Down";
    case kLeft:
        return s + "Left";
    case kRight:
        return s + "Right";
    case kHome:
        return s + "Home";
    case kEnd:
        return s + "End";
    case kPgUp:
        return s + "PgUp";
    case kPgDn:
        return s + "PgDn";
    case kIns:
        return s + "Ins";
    case kDel:
        return s + "Del";
    case kBackTab:
        return s + "Shift-Tab";
    case kBackspace:
        return s + "Backspace";
    case kTab:
        return s + "Tab";
    case kEnter:
        return s + "Enter";
    case kEsc:
        return s + "Esc";
    case kSpace:
        return s + "Space";
    default:
        break;
    }
    if (b >= kF1 && b <= kF12) return s + "F" + std::to_string(b - kF1 + 1);
    if (b >= 0 && b < 32) return s + "^" + static_cast<char>('@' + b);
    if (b == 127) return s + "^?";
    if (key::is_printable(b)) {
        append_utf8(s, static_cast<char32_t>(b));
        return s;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%X", static_cast<unsigned>(b));
    return s + buf;
}

}  // namespace dt
