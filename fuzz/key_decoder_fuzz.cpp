// Fuzzes the key decoder with raw terminal bytes arriving in pieces at
// fuzzed moments. Checks: every key is a Unicode character or a known
// special key with modifier bits; once time has run past the deadline no
// byte is left waiting; how one burst of bytes is split into reads does
// not change the keys; plain printable text comes out as itself.
#include <chrono>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "platform/terminal/keys.h"

namespace {

using namespace dt;
using std::chrono::milliseconds;

bool valid_key(Key k) {
    if (k < 0) return false;
    if ((k & ~key::kModifiers) != key::base(k)) return false;
    const Key b = key::base(k);
    if (b < key::kSpecial) return b <= 0x10FFFF && !(b >= 0xD800 && b <= 0xDFFF);
    return (b >= key::kUp && b <= key::kBackTab) || (b >= key::kF1 && b <= key::kF12);
}

struct Piece {
    milliseconds gap;
    std::string bytes;
};

// Feeds the pieces, each at its moment, a piece whole or byte by byte, and
// collects every key; finally lets all deadlines pass.
std::vector<Key> decode(const std::vector<Piece>& pieces, milliseconds delay, bool bytewise) {
    KeyDecoder d(delay);
    std::vector<Key> keys;
    KeyDecoder::TimePoint t{};
    auto drain = [&] {
        while (auto k = d.next(t)) keys.push_back(*k);
    };
    for (const Piece& p : pieces) {
        t += p.gap;
        if (bytewise) {
            for (char c : p.bytes) d.feed(std::string_view(&c, 1), t);
        } else {
            d.feed(p.bytes, t);
        }
        drain();
    }
    t += delay + milliseconds{1};
    drain();
    fuzz::check(!d.deadline().has_value(), "bytes left waiting after their deadline");
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const milliseconds delay{in.ConsumeIntegralInRange(1, 100)};
    std::vector<Piece> pieces;
    bool plain = true;
    while (in.remaining_bytes() > 0) {
        Piece p{milliseconds{in.ConsumeIntegralInRange(0, 150)}, in.ConsumeRandomLengthString(32)};
        for (unsigned char c : p.bytes) plain = plain && c >= 0x20 && c < 0x7F;
        pieces.push_back(std::move(p));
    }
    const std::vector<Key> whole = decode(pieces, delay, false);
    for (Key k : whole) fuzz::check(valid_key(k), "a key that is neither a character nor a known key");
    fuzz::check(decode(pieces, delay, true) == whole, "the same bytes read in smaller pieces gave other keys");
    if (plain) {
        std::vector<Key> typed;
        for (const Piece& p : pieces)
            for (unsigned char c : p.bytes) typed.push_back(c);
        fuzz::check(whole == typed, "printable text did not come out as typed");
    }
    return 0;
}
