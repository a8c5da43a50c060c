// Fuzzes a terminal's answers to the image query as the key decoder and
// the answer reader take them, while the query waits. The input is typed
// text between answers (well formed ones with fuzzed numbers, or raw fuzzed
// bytes), cut into reads at fuzzed moments. Checks: keys and kept sequences
// do not depend on how the bytes were cut; a sequence kept for the reader
// is never longer than an answer may be; whatever the answers say, the
// reader keeps only cell sizes a terminal can have and bounded limits and
// names; nothing waits past its deadline; and where every answer is well
// formed, the keys are exactly the typed text, however slowly the answers
// came in pieces, and device attributes among them close the exchange.
#include <chrono>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "platform/terminal/image_protocols.h"
#include "platform/terminal/keys.h"

namespace {

using namespace dt;
using std::chrono::milliseconds;

constexpr milliseconds kDelay{25};
constexpr milliseconds kQueryTime{1000};

struct Piece {
    milliseconds gap;
    std::string bytes;
};

struct Outcome {
    std::vector<Key> keys;
    std::vector<std::string> sequences;
    TerminalAnswers answers;
    bool closed = false;
    friend bool operator==(const Outcome& a, const Outcome& b) {
        return a.keys == b.keys && a.sequences == b.sequences && a.closed == b.closed;
    }
};

// Feeds the pieces at their moments, whole or in reads of `cut` bytes,
// while the query waits; then lets every deadline pass.
Outcome decode(const std::vector<Piece>& pieces, std::size_t cut) {
    KeyDecoder d(kDelay);
    KeyDecoder::TimePoint t{};
    d.expect_answers(t + kQueryTime);
    Outcome out;
    auto drain = [&] {
        while (auto k = d.next(t)) out.keys.push_back(*k);
        while (auto s = d.next_sequence()) {
            fuzz::check(s->size() <= KeyDecoder::kLongestAnswer + 2, "a kept sequence longer than any answer");
            out.closed = take_answer(*s, out.answers) || out.closed;
            out.sequences.push_back(*s);
        }
    };
    for (const Piece& p : pieces) {
        t += p.gap;
        for (std::size_t at = 0; at < p.bytes.size(); at += cut) d.feed(std::string_view(p.bytes).substr(at, cut), t);
        drain();
    }
    t += kQueryTime + kDelay;
    drain();
    fuzz::check(!d.deadline().has_value(), "bytes left waiting after their deadline");
    return out;
}

std::string number(FuzzedDataProvider& in) { return std::to_string(in.ConsumeIntegralInRange(0, 100000)); }

// A string's text, without the Esc that would end it early.
std::string text(FuzzedDataProvider& in, std::size_t longest) {
    std::string s = in.ConsumeRandomLengthString(longest);
    for (char& c : s)
        if (c == '\x1b') c = '.';
    return s;
}

// One answer a terminal might give, with fuzzed numbers.
std::string answer(FuzzedDataProvider& in, bool& well_formed, bool& attributes) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        attributes = true;
        return "\x1b[?" + number(in) + ";" + number(in) + ";4c";
    case 1:
        return "\x1b[6;" + number(in) + ";" + number(in) + "t";
    case 2:
        return "\x1b[?2;" + std::to_string(in.ConsumeIntegralInRange(0, 3)) + ";" + number(in) + ";" + number(in) + "S";
    case 3:
        return "\x1b_Gi=31;" + text(in, 40) + "\x1b\\";
    case 4:
        return "\x1bP>|" + text(in, 80) + "\x1b\\";
    case 5:
        // Too long to be an answer, yet ended.
        return "\x1bP>|" + std::string(in.ConsumeIntegralInRange<std::size_t>(4090, 4200), 'e') + "\x1b\\";
    default:
        well_formed = false;
        return in.ConsumeRandomLengthString(64);
    }
}

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string bytes;
    std::string typed;
    bool well_formed = true;
    bool attributes = false;
    // Typed text and answers, then the cut into pieces.
    for (int n = in.ConsumeIntegralInRange(1, 6); n > 0; --n) {
        std::string text = in.ConsumeRandomLengthString(8);
        if (!printable(text)) text.clear();
        typed += text;
        bytes += text + answer(in, well_formed, attributes);
    }
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t left = bytes.size() - at;
        const std::size_t len = in.remaining_bytes() > 0 ? in.ConsumeIntegralInRange<std::size_t>(1, left) : left;
        // Slow pieces, yet all within the query's time.
        pieces.push_back({milliseconds{in.ConsumeIntegralInRange(0, 100)}, bytes.substr(at, len)});
        at += len;
    }
    milliseconds total{0};
    for (const Piece& p : pieces) total += p.gap;
    const bool in_time = total < kQueryTime;

    const Outcome whole = decode(pieces, bytes.size() + 1);
    // Small reads only where that is quick: an unfinished string is looked
    // through again at each read.
    const bool small = bytes.size() < 1024;
    fuzz::check(decode(pieces, small ? 1 : 61) == whole,
                "the same bytes read in smaller pieces gave other keys or answers");
    fuzz::check(decode(pieces, small ? 7 : 509) == whole,
                "the same bytes read in other pieces gave other keys or answers");

    const TerminalAnswers& a = whole.answers;
    fuzz::check(a.cell_width == 0 || likely_cell(a.cell_width, a.cell_height), "a cell size no terminal has");
    fuzz::check((a.cell_width == 0) == (a.cell_height == 0), "half a cell size");
    fuzz::check(a.largest_width >= 0 && a.largest_width <= 65536 && a.largest_height >= 0 && a.largest_height <= 65536,
                "an unbounded sixel limit");
    fuzz::check(a.name.size() <= 64, "a name longer than kept");
    for (unsigned char c : a.name) fuzz::check(c >= 0x20 && c < 0x7F, "a control character in the name");

    if (well_formed && in_time) {
        std::vector<Key> keys;
        for (unsigned char c : typed) keys.push_back(c);
        fuzz::check(whole.keys == keys, "an answer's bytes were read as keys, or a typed key was lost");
        fuzz::check(whole.closed == attributes, "the device attributes did not close the exchange");
    }
    return 0;
}
