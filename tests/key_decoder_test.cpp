// The key decoder: bytes arriving at given times in, keys out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/keys.h"

namespace dt {
namespace {

using namespace std::chrono_literals;
using namespace key;
using Ms = std::chrono::milliseconds;

// The Esc delay each decoder here gets unless a test sets its own. Bytes that could still begin a
// longer sequence wait this long after the last byte before they become keys, so the cases use 10
// ms as soon and 60 ms or more as late.
constexpr Ms kDelay = 25ms;

// One read from the terminal: its bytes and the moment it is fed, in milliseconds after t0. A
// chunk written with bytes only keeps at_ms at 0, so every chunk of a one-read case lands at t0.
struct Chunk {
    std::string bytes;
    int at_ms = 0;
};

// One decoding case. Its chunks are fed in order, then keys are drained twice: first at the time
// of the last chunk, then kDelay later. Each case therefore splits its expected keys into those
// ready at once and those only an expired delay releases.
struct Case {
    const char* name;
    std::vector<Chunk> input;
    std::vector<Key> at_once;  // keys ready right after the last chunk
    std::vector<Key> settled;  // keys that follow once the Esc delay has passed
};

// Lets gtest name a failing case by its name instead of dumping its bytes and key codes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Turns keys into one bracketed string of describe_key names, so a mismatch prints readable names
// and still checks count and order. For example {'a', 'b'} gives "[a b]", and an empty vector
// gives "[]".
std::string names(const std::vector<Key>& keys) {
    std::string s;
    // The separator is added only once s already holds a name, so no space comes before the first
    // name.
    for (Key k : keys) s += (s.empty() ? "" : " ") + describe_key(k);
    return "[" + s + "]";
}

// Empty fixture: each test takes all its data from GetParam.
class Decoding : public ::testing::TestWithParam<Case> {};

// Feeds every chunk at its own time, drains at the last chunk's time, then drains again one delay
// later. The final check asks for an empty deadline, so no case may leave half-read bytes behind
// once the delay has passed.
TEST_P(Decoding, GivesTheKeys) {
    const Case& c = GetParam();
    // The zero point of the decoder's clock. Only offsets from it matter to these tests.
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    // Both drain times count from the final chunk, not from t0, so a late last chunk still gets
    // its full delay.
    int last = 0;
    for (const Chunk& chunk : c.input) {
        d.feed(chunk.bytes, t0 + Ms(chunk.at_ms));
        last = chunk.at_ms;
    }
    std::vector<Key> got;
    while (auto k = d.next(t0 + Ms(last))) got.push_back(*k);
    EXPECT_EQ(names(got), names(c.at_once)) << "at once";

    // got is emptied so that the second drain holds only the keys the delay released.
    got.clear();
    while (auto k = d.next(t0 + Ms(last) + kDelay)) got.push_back(*k);
    EXPECT_EQ(names(got), names(c.settled)) << "after the delay";
    // deadline() is empty when nothing is waiting on the clock. Any held prefix would keep a time
    // here.
    EXPECT_FALSE(d.deadline()) << "nothing may stay pending";
}

// Sequences are built as E + "...", so each Esc stands apart from the bytes that follow it. A \x
// hex escape would otherwise run on into any following character that is a hex digit.
const std::string E = "\x1b";

// clang-format off
const Case kCases[] = {
    // Typed characters.
    {"Ascii", {{"abc"}}, {'a', 'b', 'c'}, {}},
    {"ControlKeysKeepTheirCode", {{"\x01\x13\x1a"}}, {kCtrlA, kCtrlS, 26}, {}},
    {"Nul", {{std::string(1, '\0')}}, {0}, {}},
    {"Tab", {{"\t"}}, {kTab}, {}},
    {"BackspaceFromDel", {{"\x7f"}}, {kBackspace}, {}},
    {"BackspaceFromCtrlH", {{"\x08"}}, {kBackspace}, {}},
    {"EnterFromCr", {{"\r"}}, {kEnter}, {}},
    {"EnterFromLf", {{"\n"}}, {kEnter}, {}},
    {"CrLfIsOneEnter", {{"a\r\nb"}}, {'a', kEnter, 'b'}, {}},
    {"CrLfSplitIsOneEnter", {{"\r", 0}, {"\n", 5}}, {kEnter}, {}},
    {"LfLongAfterCrIsAnotherEnter", {{"\r", 0}, {"\n", 200}}, {kEnter, kEnter}, {}},
    {"CrCrIsTwoEnters", {{"\r\r"}}, {kEnter, kEnter}, {}},
    {"LfLfIsTwoEnters", {{"\n\n"}}, {kEnter, kEnter}, {}},
    {"LfCrIsTwoEnters", {{"\n\r"}}, {kEnter, kEnter}, {}},

    // UTF-8, and bytes that are not.
    {"Utf8TwoBytes", {{"\xc3\xa9"}}, {0xE9}, {}},
    {"Utf8ThreeBytes", {{"\xe2\x94\x80"}}, {0x2500}, {}},
    {"Utf8FourBytes", {{"\xf0\x9f\x98\x80"}}, {0x1F600}, {}},
    {"Utf8SplitAcrossReads", {{"\xe2", 0}, {"\x94\x80", 5}}, {0x2500}, {}},
    {"Utf8UnfinishedBecomesCodePage437", {{"x\xe2\x94"}}, {'x'}, {0x393, 0xF6}},
    {"InvalidByteIsCodePage437", {{"\x80\xff"}}, {0xC7, 0xA0}, {}},
    {"StrayContinuationByte", {{"\xa9z"}}, {0x2310, 'z'}, {}},
    {"OverlongIsRefusedAtOnce", {{"\xc0\xaf"}}, {0x2514, 0xBB}, {}},
    {"SurrogateIsRefusedAtOnce", {{"\xed\xa0\x80"}}, {0x3C6, 0xE1, 0xC7}, {}},
    {"BrokenSequenceKeepsTheNextCharacter", {{"\xe2" "A"}}, {0x393, 'A'}, {}},

    // Esc and Alt.
    {"EscAloneWaitsForTheDelay", {{E}}, {}, {kEsc}},
    {"EscThenLetterSoonIsAlt", {{E, 0}, {"x", 10}}, {alt('x')}, {}},
    {"EscThenLetterLateIsTwoKeys", {{E, 0}, {"x", 60}}, {kEsc, 'x'}, {}},
    {"AltLetterInOneRead", {{E + "x"}}, {alt('x')}, {}},
    {"AltCapital", {{E + "Q"}}, {alt('Q')}, {}},
    // These two may begin an answer string: the next byte, or its absence,
    // tells.
    {"AltPAloneWaitsForTheDelay", {{E + "P"}}, {}, {alt('P')}},
    {"AltUnderscoreAloneWaitsForTheDelay", {{E + "_"}}, {}, {alt('_')}},
    {"AltPThenLetterSoon", {{E + "P", 0}, {"x", 10}}, {alt('P'), 'x'}, {}},
    {"AltDigit", {{E + "5"}}, {alt('5')}, {}},
    {"AltUtf8", {{E + "\xc3\xa9"}}, {alt(0xE9)}, {}},
    {"AltCtrlLetter", {{E + "\x01"}}, {alt(kCtrlA)}, {}},
    {"AltBackspace", {{E + "\x7f"}}, {alt(kBackspace)}, {}},
    {"AltEnter", {{E + "\r"}}, {alt(kEnter)}, {}},
    {"EscEscIsTwoEscs", {{E + E}}, {}, {kEsc, kEsc}},
    {"EscEscLetter", {{E + E + "x"}}, {kEsc, alt('x')}, {}},
    {"AltBracketAlone", {{E + "["}}, {}, {alt('[')}},
    {"AltCapitalOAlone", {{E + "O"}}, {}, {alt('O')}},
    {"AltBracketLateLetter", {{E + "[", 0}, {"A", 100}}, {alt('['), 'A'}, {}},
    {"AltBracketThenEnter", {{E + "[\r"}}, {alt('['), kEnter}, {}},

    // Cursor keys in their normal and application forms.
    {"ArrowsCsi", {{E + "[A" + E + "[B" + E + "[C" + E + "[D"}}, {kUp, kDown, kRight, kLeft}, {}},
    {"ArrowsSs3", {{E + "OA" + E + "OB" + E + "OC" + E + "OD"}}, {kUp, kDown, kRight, kLeft}, {}},
    {"HomeEndCsiLetters", {{E + "[H" + E + "[F"}}, {kHome, kEnd}, {}},
    {"HomeEndSs3", {{E + "OH" + E + "OF"}}, {kHome, kEnd}, {}},
    {"HomeEndVt220", {{E + "[1~" + E + "[4~"}}, {kHome, kEnd}, {}},
    {"HomeEndRxvt", {{E + "[7~" + E + "[8~"}}, {kHome, kEnd}, {}},
    {"InsDelPages", {{E + "[2~" + E + "[3~" + E + "[5~" + E + "[6~"}}, {kIns, kDel, kPgUp, kPgDn}, {}},
    {"ShiftTab", {{E + "[Z"}}, {kBackTab}, {}},

    // Function keys.
    {"F1ToF4Ss3", {{E + "OP" + E + "OQ" + E + "OR" + E + "OS"}}, {F(1), F(2), F(3), F(4)}, {}},
    {"F1ToF5Vt220", {{E + "[11~" + E + "[12~" + E + "[13~" + E + "[14~" + E + "[15~"}},
     {F(1), F(2), F(3), F(4), F(5)}, {}},
    {"F1ToF5LinuxConsole", {{E + "[[A" + E + "[[B" + E + "[[C" + E + "[[D" + E + "[[E"}},
     {F(1), F(2), F(3), F(4), F(5)}, {}},
    {"F6ToF12", {{E + "[17~" + E + "[18~" + E + "[19~" + E + "[20~" + E + "[21~" + E + "[23~" + E + "[24~"}},
     {F(6), F(7), F(8), F(9), F(10), F(11), F(12)}, {}},

    // Modifiers, xterm style.
    {"ShiftUp", {{E + "[1;2A"}}, {shift(kUp)}, {}},
    {"AltLeft", {{E + "[1;3D"}}, {alt(kLeft)}, {}},
    {"ShiftAltDown", {{E + "[1;4B"}}, {shift(alt(kDown))}, {}},
    {"CtrlRight", {{E + "[1;5C"}}, {ctrl(kRight)}, {}},
    {"CtrlShiftHome", {{E + "[1;6H"}}, {ctrl(shift(kHome))}, {}},
    {"CtrlAltEnd", {{E + "[1;7F"}}, {ctrl(alt(kEnd))}, {}},
    {"AllModifiers", {{E + "[1;8A"}}, {ctrl(alt(shift(kUp)))}, {}},
    {"MetaCountsAsAlt", {{E + "[1;9A"}}, {alt(kUp)}, {}},
    {"ShiftF1Csi", {{E + "[1;2P"}}, {shift(F(1))}, {}},
    {"AltF3Csi", {{E + "[1;3R"}}, {alt(F(3))}, {}},
    {"CtrlF1Ss3", {{E + "O1;5P"}}, {ctrl(F(1))}, {}},
    {"CtrlF2OldSs3", {{E + "O5Q"}}, {ctrl(F(2))}, {}},
    {"AltF5Tilde", {{E + "[15;3~"}}, {alt(F(5))}, {}},
    {"AltF10Tilde", {{E + "[21;3~"}}, {alt(F(10))}, {}},
    {"CtrlF12Tilde", {{E + "[24;5~"}}, {ctrl(F(12))}, {}},
    {"CtrlPgUp", {{E + "[5;5~"}}, {ctrl(kPgUp)}, {}},
    {"ShiftDel", {{E + "[3;2~"}}, {shift(kDel)}, {}},

    // Modifiers, rxvt style.
    {"RxvtShiftArrows", {{E + "[a" + E + "[b" + E + "[c" + E + "[d"}},
     {shift(kUp), shift(kDown), shift(kRight), shift(kLeft)}, {}},
    {"RxvtCtrlArrows", {{E + "Oa" + E + "Od"}}, {ctrl(kUp), ctrl(kLeft)}, {}},
    {"RxvtShiftDel", {{E + "[3$"}}, {shift(kDel)}, {}},
    {"RxvtCtrlPgUp", {{E + "[5^"}}, {ctrl(kPgUp)}, {}},
    {"RxvtCtrlShiftIns", {{E + "[2@"}}, {ctrl(shift(kIns))}, {}},

    // Alt by a leading Esc on a special key.
    {"EscEscUp", {{E + E + "[A"}}, {alt(kUp)}, {}},
    {"EscEscF1", {{E + E + "OP"}}, {alt(F(1))}, {}},
    {"EscEscF5", {{E + E + "[15~"}}, {alt(F(5))}, {}},
    {"EscEscUnknownIsDropped", {{E + E + "[99~z"}}, {'z'}, {}},

    // Characters with modifiers (CSI u, modifyOtherKeys).
    {"CsiUCtrlLetter", {{E + "[115;5u"}}, {kCtrlS}, {}},
    {"CsiUAltEnter", {{E + "[13;3u"}}, {alt(kEnter)}, {}},
    {"CsiUShiftLetter", {{E + "[97;2u"}}, {'A'}, {}},
    {"ModifyOtherKeysAltX", {{E + "[27;3;120~"}}, {alt('x')}, {}},

    // The keypad in application mode.
    {"KeypadEnterAndDigits", {{E + "OM" + E + "Op" + E + "Oy" + E + "Ok"}}, {kEnter, '0', '9', '+'}, {}},

    // Sequences split across reads, and reads that come too late.
    {"SplitWithinTheDelay", {{E + "[", 0}, {"1;5", 20}, {"A", 40}}, {ctrl(kUp)}, {}},
    {"SplitAfterEsc", {{E, 0}, {"[A", 10}}, {kUp}, {}},
    {"KeysKeepTheirOrder", {{"a" + E + "[Ab" + E + "OPc"}}, {'a', kUp, 'b', F(1), 'c'}, {}},

    // Unknown sequences vanish whole.
    {"UnknownTilde", {{E + "[99~x"}}, {'x'}, {}},
    {"UnknownFinal", {{E + "[5z" + "y"}}, {'y'}, {}},
    {"DeviceAttributesReply", {{E + "[?1;2c" + "q"}}, {'q'}, {}},
    {"ModeReportWithDollar", {{E + "[?1049;2$y" + "q"}}, {'q'}, {}},
    {"SgrMouseReport", {{E + "[<0;10;5M" + "q"}}, {'q'}, {}},
    {"FocusEvents", {{E + "[I" + E + "[O" + "q"}}, {'q'}, {}},
    {"PasteMarkers", {{E + "[200~hi" + E + "[201~"}}, {'h', 'i'}, {}},
    {"IntermediateBytes", {{E + "[1 q" + "r"}}, {'r'}, {}},
    {"TooManyParameters", {{E + "[1;2;3;4;5A" + "r"}}, {'r'}, {}},
    {"KeypadFiveIsIgnored", {{E + "[E" + E + "OE" + "r"}}, {'r'}, {}},
    {"LinuxConsoleUnknown", {{E + "[[Z" + "r"}}, {'r'}, {}},
    {"UnknownSs3", {{E + "O~" + "r"}}, {'r'}, {}},
    {"UnfinishedCsiIsDroppedAfterTheDelay", {{E + "[1;"}}, {}, {}},
    {"UnfinishedCsiThenLateKey", {{E + "[1;", 0}, {"k", 100}}, {'k'}, {}},
    {"CsiBrokenByControlByte", {{E + "[12\r"}}, {kEnter}, {}},
    {"CsiBrokenByEsc", {{E + "[1" + E + "[B"}}, {kDown}, {}},
    {"CsiBrokenByUtf8", {{E + "[1\xc3\xa9"}}, {0xE9}, {}},
    {"LongParameterRun", {{E + "[" + std::string(300, '1') + "~x"}}, {'x'}, {}},

    // A terminal's answers framed as strings vanish whole, even split.
    {"KittyGraphicsAnswer", {{E + "_Gi=31;OK" + E + "\\q"}}, {'q'}, {}},
    {"VersionAnswer", {{E + "P>|XTerm(379)" + E + "\\q"}}, {'q'}, {}},
    {"AnswerSplitAcrossReads", {{E + "_Gi=31;", 0}, {"OK" + E, 10}, {"\\q", 20}}, {'q'}, {}},
    {"HalfAnswerIsDroppedAfterTheDelay", {{E + "_Gi=31;O"}}, {}, {}},
    {"HalfAnswerThenLateKey", {{E + "P>|XTe", 0}, {"k", 100}}, {'k'}, {}},
    {"AnswerBrokenByEsc", {{E + "_Gi=31" + E + "[A"}}, {kUp}, {}},
    {"RunawayAnswer", {{E + "_G" + std::string(5000, 'a')}}, {}, {}},
    {"TooLongAnswerIsDroppedUpToItsEnd", {{E + "_G" + std::string(5000, 'e') + E + "\\q"}}, {'q'}, {}},
    {"TooLongAnswerInPieces",
     {{E + "P>|" + std::string(3000, 'e'), 0}, {std::string(3000, 'e') + E, 5}, {"\\q", 10}}, {'q'}, {}},
    {"TooLongAnswerEndedByAnotherSequence", {{E + "_G" + std::string(5000, 'e') + E + "[Aq"}}, {kUp, 'q'}, {}},
    {"TooLongAttributesAreDroppedUpToTheirEnd", {{E + "[?" + std::string(2000, '1') + "cq"}}, {'q'}, {}},
    {"TooLongSs3", {{E + "O" + std::string(2000, '1') + "Pq"}}, {'q'}, {}},
    {"AltUnderscoreAndAltPStayKeys", {{E + "_x" + E + "Px"}}, {alt('_'), 'x', alt('P'), 'x'}, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, Decoding, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The deadline tracks the last byte fed, not the first. An Esc at t0 gives t0+25 ms; feeding "[1"
// at 10 ms moves it to 35 ms, so a call at 30 ms still yields nothing. ";2B" then completes
// Shift-Down and clears the deadline.
TEST(KeyDecoderTiming, DeadlineFollowsTheLastByte) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    EXPECT_FALSE(d.deadline());
    d.feed("\x1b", t0);
    ASSERT_TRUE(d.deadline());
    EXPECT_EQ(*d.deadline(), t0 + kDelay);
    // One millisecond before the deadline, the lone Esc is still held back.
    EXPECT_FALSE(d.next(t0 + kDelay - 1ms));
    d.feed("[1", t0 + 10ms);
    EXPECT_EQ(*d.deadline(), t0 + 10ms + kDelay);
    // 30 ms is past the first deadline of 25 ms but before the moved one of 35 ms.
    EXPECT_FALSE(d.next(t0 + 30ms)) << "the sequence is still coming";
    d.feed(";2B", t0 + 20ms);
    EXPECT_FALSE(d.deadline());
    EXPECT_EQ(d.next(t0 + 20ms), shift(kDown));
}

// The deadline is inclusive: at exactly t0+25 ms the held Esc comes out as kEsc, and a second call
// at that moment gives nothing more.
TEST(KeyDecoderTiming, EscIsReadyExactlyAtTheDeadline) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    d.feed("\x1b", t0);
    EXPECT_FALSE(d.next(t0 + kDelay - 1ms));
    EXPECT_EQ(d.next(t0 + kDelay), kEsc);
    EXPECT_FALSE(d.next(t0 + kDelay));
}

// With a zero delay, an Esc that ends a read is Esc at once. An Esc followed by "[A" in the same
// read is still parsed as Up, so the delay only decides bytes left at the end of what was fed.
TEST(KeyDecoderTiming, ZeroDelayGivesEscAtOnce) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(0ms);
    d.feed("\x1b", t0);
    EXPECT_EQ(d.next(t0), kEsc);
    d.feed("\x1b[A", t0);
    EXPECT_EQ(d.next(t0), kUp) << "a whole sequence in one read is still one key";
}

// next() may be called long after the bytes arrived. The Esc fed at 1 s is followed by 'c' a full
// second later, so it is a plain Esc rather than Alt-c. The gap between feeds is judged by the
// times given to feed, not by the time of the call.
TEST(KeyDecoderTiming, KeysWaitUntilAsked) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    d.feed("ab", t0);
    d.feed("\x1b", t0 + 1s);
    d.feed("c", t0 + 2s);
    std::vector<Key> got;
    while (auto k = d.next(t0 + 2s)) got.push_back(*k);
    EXPECT_EQ(names(got), names({'a', 'b', kEsc, 'c'}));
}

// Each byte is fed 10 ms after the one before and drained at once. 10 ms is under kDelay, so no
// prefix expires early, and the keys must match a whole-string decode: Ctrl-Up, the three-byte
// character, Alt-x, Alt-F5 from Esc Esc, and CR LF as one Enter.
TEST(KeyDecoderTiming, EveryByteSplitStillDecodes) {
    // Byte by byte, each within the delay of the one before.
    const std::string input = "\x1b[1;5A\xe2\x94\x80\x1bx\x1b\x1b[15~\r\n";
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    std::vector<Key> got;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The byte index is cast to int before scaling to milliseconds, so byte i is fed at i*10
        // ms.
        auto at = t0 + Ms(static_cast<int>(i) * 10);
        d.feed(input.substr(i, 1), at);
        while (auto k = d.next(at)) got.push_back(*k);
    }
    while (auto k = d.next(t0 + 1h)) got.push_back(*k);
    EXPECT_EQ(names(got), names({ctrl(kUp), 0x2500, alt('x'), alt(F(5)), kEnter}));
}

// However the same bytes are cut into reads, at the same moments, the keys
// are the same: whole, byte by byte, and cut once anywhere.
struct SameBytes {
    const char* name;
    std::string bytes;
    // The Esc delay each decoder in this case is built with.
    Ms delay;
    // The one moment at which every piece is fed and the first drain happens. Because all reads
    // share it, only where the bytes are cut can differ between runs.
    Ms at;
};

void PrintTo(const SameBytes& c, std::ostream* os) { *os << c.name; }

class SplitReads : public ::testing::TestWithParam<SameBytes> {};

// Decodes c.bytes fed as the pieces between ascending cut offsets, all at the same moment, then
// drains at that moment and again one delay later. With {} the whole string is one read; with {3},
// bytes 0 to 2 come first and then the rest.
std::vector<Key> decoded(const SameBytes& c, const std::vector<std::size_t>& cuts) {
    KeyDecoder d(c.delay);
    const KeyDecoder::TimePoint at = KeyDecoder::TimePoint{} + c.at;
    std::vector<Key> got;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        // substr(from, cut - from) takes the bytes up to the next cut and relies on the cuts
        // rising. A string_view substring copies nothing until feed takes it.
        d.feed(std::string_view(c.bytes).substr(from, cut - from), at);
        from = cut;
    }
    // Whatever follows the last cut, or the whole string when there are no cuts, is fed as the
    // final read.
    d.feed(std::string_view(c.bytes).substr(from), at);
    while (auto k = d.next(at)) got.push_back(*k);
    while (auto k = d.next(at + c.delay)) got.push_back(*k);
    // Every way of cutting must also leave nothing pending once the delay has passed.
    EXPECT_FALSE(d.deadline());
    return got;
}

// Decoding the string whole gives the reference. It is compared with one byte per read and with
// each single cut from 1 to size-1, so an n-byte string is decoded n + 1 times in all.
TEST_P(SplitReads, GiveTheSameKeys) {
    const SameBytes& c = GetParam();
    const std::string whole = names(decoded(c, {}));
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < c.bytes.size(); ++i) every.push_back(i);
    EXPECT_EQ(names(decoded(c, every)), whole) << "byte by byte";
    for (std::size_t i = 1; i < c.bytes.size(); ++i) EXPECT_EQ(names(decoded(c, {i})), whole) << "cut at " << i;
}

// clang-format off
const SameBytes kSameBytes[] = {
    // Found by fuzzing: an SS3, a CSI, a DCS answer ended by BEL, a NUL,
    // repeated; "Esc P" alone was taken for Alt-P when it ended a read.
    {"Ss3CsiDcsNulRepeated", std::string("O\x1bOM\x1b[0a4B\x1bP>E\x07\0O\x1bOM\x1b[0a4B\x1bP", 28), 70ms, 62ms},
    {"AltPBeforeAnAnswer", E + "P" + E + "P>|XTerm(379)" + E + "\\" + E + "Px", 25ms, 0ms},
    {"KittyAnswerAfterAltUnderscore", E + "_" + E + "_Gi=31;OK" + E + "\\" + E + "_", 25ms, 0ms},
    {"AnswersAndKeys", "a" + E + "[?63;4c" + E + "[6;20;10tb" + E + "OP" + E + E + "[Ac", 25ms, 0ms},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bytes, SplitReads, ::testing::ValuesIn(kSameBytes),
                         [](const auto& p) { return std::string(p.param.name); });

// While a query waits, an answer split by a slow link is still one answer.
TEST(KeyDecoderAnswers, AHeadWaitsForItsTailWhileAnswersAreExpected) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    // While answers are expected, an incomplete sequence is held as a possible answer until the
    // given time. The deadline becomes t0+1 s instead of the last byte plus kDelay.
    d.expect_answers(t0 + 1s);
    d.feed("\x1b[?1;2", t0);
    EXPECT_TRUE(d.sequence_waiting());
    EXPECT_EQ(d.deadline(), t0 + 1s);
    EXPECT_FALSE(d.next(t0 + 199ms));
    // The "c" arrives 200 ms after the head, far beyond kDelay, yet still completes it as one
    // sequence.
    d.feed("c", t0 + 200ms);
    EXPECT_FALSE(d.next(t0 + 200ms)) << "nothing of it typed";
    // A completed answer comes out whole through next_sequence, leading Esc included, and none of
    // its bytes are given as keys.
    EXPECT_EQ(d.next_sequence(), "\x1b[?1;2c");
    EXPECT_FALSE(d.deadline());

    // A string too, and a too long one that keeps coming.
    d.feed("\x1b_Gi=31;O", t0 + 300ms);
    d.feed("K\x1b\\", t0 + 600ms);
    EXPECT_EQ(d.next_sequence(), "\x1b_Gi=31;OK\x1b\\");
    // Two reads of 5000 payload bytes exceed the length kept for an answer. The string is dropped
    // up to its terminator, the 'k' after it is a key, and nothing reaches next_sequence.
    d.feed("\x1bP>|" + std::string(5000, 'e'), t0 + 700ms);
    d.feed(std::string(5000, 'e'), t0 + 900ms);
    EXPECT_FALSE(d.next(t0 + 950ms));
    d.feed("\x1b\\k", t0 + 980ms);
    EXPECT_EQ(d.next(t0 + 980ms), Key{'k'});
    EXPECT_FALSE(d.next_sequence()) << "too long to be an answer";
}

// While answers are expected, bytes that already form keys still come out at once. Only an Esc
// that could start an answer is held past kDelay, and ending the expectation releases it as kEsc
// at that same moment.
TEST(KeyDecoderAnswers, KeysTypedWhileAnswersAreExpectedAreKept) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    d.expect_answers(t0 + 1s);
    d.feed("a\x1b[A", t0);
    EXPECT_EQ(d.next(t0), Key{'a'});
    EXPECT_EQ(d.next(t0), kUp) << "whole keys at once";
    d.feed("\x1b", t0 + 10ms);
    EXPECT_TRUE(d.sequence_waiting());
    EXPECT_FALSE(d.next(t0 + 10ms + kDelay)) << "it may begin an answer";
    // Passing {} ends the expectation of answers.
    d.expect_answers({});
    EXPECT_EQ(d.next(t0 + 10ms + kDelay), kEsc) << "once the query is over, the Esc key";
}

// The expectation runs to 100 ms, but the head arrives at 90 ms, so its deadline is 90 + 25 = 115
// ms. At 115 ms the head is dropped with no key, and the 'c' at 300 ms is a plain typed key.
TEST(KeyDecoderAnswers, AfterTheQueryAHeadIsDroppedAfterTheDelay) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    d.expect_answers(t0 + 100ms);
    d.feed("\x1b[?1;2", t0 + 90ms);
    EXPECT_EQ(d.deadline(), t0 + 115ms);
    EXPECT_FALSE(d.next(t0 + 115ms));
    d.feed("c", t0 + 300ms);
    EXPECT_EQ(d.next(t0 + 300ms), Key{'c'}) << "too late to be told from a key";
}

// Recognised answers are taken out of the key stream and queued in arrival order, leaving only 'a'
// and 'b' as keys. next_sequence gives an empty optional once the queue is empty.
TEST(KeyDecoderSequences, AnswersAreKeptInOrderAndOnlyTheLastFew) {
    const KeyDecoder::TimePoint t0{};
    KeyDecoder d(kDelay);
    d.feed("a\x1b_Gi=31;OK\x1b\\b\x1b[6;20;10t\x1b[?63;4c", t0);
    std::vector<Key> got;
    while (auto k = d.next(t0)) got.push_back(*k);
    EXPECT_EQ(names(got), names({'a', 'b'}));
    EXPECT_EQ(d.next_sequence(), "\x1b_Gi=31;OK\x1b\\");
    EXPECT_EQ(d.next_sequence(), "\x1b[6;20;10t");
    EXPECT_EQ(d.next_sequence(), "\x1b[?63;4c");
    EXPECT_EQ(d.next_sequence(), std::nullopt);

    // Answers nobody collects cannot pile up.
    for (int i = 0; i < 100; ++i) d.feed("\x1b[?" + std::to_string(i) + "c", t0);
    int kept = 0;
    std::string last;
    while (auto s = d.next_sequence()) {
        ++kept;
        last = *s;
    }
    // Any count up to 16 passes, but the newest reply must survive, so it is older entries that
    // give way.
    EXPECT_LE(kept, 16);
    EXPECT_EQ(last, "\x1b[?99c");
}

// describe_key spells a printable code point as UTF-8 text, a control code in caret form, and
// modifiers as prefixes; Ctrl comes before Shift in the name shown here.
TEST(KeyNames, ReadWell) {
    EXPECT_EQ(describe_key('a'), "a");
    EXPECT_EQ(describe_key(0xE9), "\xc3\xa9");
    EXPECT_EQ(describe_key(kCtrlS), "^S");
    EXPECT_EQ(describe_key(alt('x')), "Alt-x");
    EXPECT_EQ(describe_key(ctrl(shift(kUp))), "Ctrl-Shift-Up");
    EXPECT_EQ(describe_key(alt(F(10))), "Alt-F10");
    EXPECT_EQ(describe_key(kEsc), "Esc");
}

}  // namespace
}  // namespace dt
