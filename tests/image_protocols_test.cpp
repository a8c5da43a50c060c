// The image query's answers, the choice of protocol, and the sequences that
// carry an image to the terminal.
#include "platform/terminal/image_protocols.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace dt {
namespace {

// A terminal's answers, one sequence each, as the key decoder hands them on.
struct AnswerCase {
    // Each case carries its own label, which PrintTo and caseName use to name the instance.
    const char* what;
    std::vector<std::string> sequences;
    bool answered;
    bool sixel;
    bool kitty;
    std::string terminal;
    int cell_width;
    int cell_height;
    ImageProtocol protocol;
};

// gtest prints a parameter through this overload, so failures show the label instead of the bytes
// of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.what; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// Feeds the sequences one at a time into a single TerminalAnswers. It then checks every field that
// was gathered and the protocol that protocol_for chooses from them.
TEST_P(Answers, AreRead) {
    const AnswerCase& c = GetParam();
    TerminalAnswers a;
    bool closed = false;
    // take_answer is written first so that the || never skips it. Every sequence is read, even
    // after an earlier one has returned true. closed records whether any sequence ended the
    // exchange.
    for (const std::string& s : c.sequences) closed = take_answer(s, a) || closed;
    EXPECT_EQ(closed, c.answered);
    EXPECT_EQ(a.answered, c.answered);
    EXPECT_EQ(a.sixel, c.sixel);
    EXPECT_EQ(a.kitty, c.kitty);
    EXPECT_EQ(a.name, c.terminal);
    EXPECT_EQ(a.cell_width, c.cell_width);
    EXPECT_EQ(a.cell_height, c.cell_height);
    // As the table expects, the protocol is none unless the closing attributes answer has arrived.
    // With the kitty answer, kitty wins over sixel, and iTerm2 is recognised only by its name.
    EXPECT_EQ(protocol_for(a), c.protocol);
}

// E starts each escape sequence, and ST terminates the string-type answers, which are the kitty
// answer and the name answer.
const std::string E = "\x1b";
// ST is the two bytes ESC and backslash.
const std::string ST = "\x1b\\";
using P = ImageProtocol;

// clang-format off
const AnswerCase kAnswerCases[] = {
    {"XtermAsVt340", {E + "P>|XTerm(379)" + ST, E + "[?63;1;2;4;6;9;15;16;22;28c"},
     true, true, false, "XTerm(379)", 0, 0, P::sixel},
    {"PlainXterm", {E + "P>|XTerm(379)" + ST, E + "[?64;1;2;6;9;15;16;17;18;21;22;28c"},
     true, false, false, "XTerm(379)", 0, 0, P::none},
    {"Kitty", {E + "_Gi=31;OK" + ST, E + "P>|kitty(0.26.5)" + ST, E + "[6;19;10t", E + "[?62;c"},
     true, false, true, "kitty(0.26.5)", 10, 19, P::kitty},
    {"KittyBeforeSixel", {E + "_Gi=31;OK" + ST, E + "[?65;4;6c"}, true, true, true, "", 0, 0, P::kitty},
    {"ITerm2ByItsName", {E + "P>|iTerm2 3.4.19" + ST, E + "[?62;22c"}, true, false, false, "iTerm2 3.4.19", 0, 0, P::iterm2},
    {"ITerm2NameWithoutAttributes", {E + "P>|iTerm2 3.4.19" + ST}, false, false, false, "iTerm2 3.4.19", 0, 0, P::none},
    // The attribute 4 stands after the terminal's class, never as it.
    {"ClassFourIsNoSixel", {E + "[?4;6c"}, true, false, false, "", 0, 0, P::none},
    {"KittyRefused", {E + "_Gi=31;ENOTSUPPORTED:no" + ST, E + "[?62;c"}, true, false, false, "", 0, 0, P::none},
    {"KittyAnswerForAnotherImage", {E + "_Gi=7;OK" + ST, E + "[?62;c"}, true, false, false, "", 0, 0, P::none},
    {"KittyAnswerWithMoreKeys", {E + "_Gi=31,p=2;OK" + ST, E + "[?62;c"}, true, false, true, "", 0, 0, P::kitty},
    {"LinuxConsole", {E + "[?6c"}, true, false, false, "", 0, 0, P::none},
    {"NothingAnswered", {}, false, false, false, "", 0, 0, P::none},
    {"KittyWithoutTheClosingAnswer", {E + "_Gi=31;OK" + ST}, false, false, true, "", 0, 0, P::none},
    // Broken, half and foreign sequences change nothing.
    {"HalfAttributes", {E + "[?63;1;4"}, false, false, false, "", 0, 0, P::none},
    {"AttributesWithoutNumbers", {E + "[?;c", E + "[?c"}, false, false, false, "", 0, 0, P::none},
    {"AttributesWithLetters", {E + "[?6x;4c"}, false, false, false, "", 0, 0, P::none},
    {"HalfKittyAnswer", {E + "_Gi=31;OK"}, false, false, false, "", 0, 0, P::none},
    {"CellSizeOutOfReason", {E + "[6;0;10t", E + "[6;20;99999t", E + "[6;20t"}, false, false, false, "", 0, 0, P::none},
    {"SmallestCell", {E + "[6;8;4t"}, false, false, false, "", 4, 8, P::none},
    {"LargestCell", {E + "[6;128;64t"}, false, false, false, "", 64, 128, P::none},
    {"CellTooLow", {E + "[6;7;4t"}, false, false, false, "", 0, 0, P::none},
    {"CellTooNarrow", {E + "[6;20;3t"}, false, false, false, "", 0, 0, P::none},
    {"CellTooHigh", {E + "[6;129;10t"}, false, false, false, "", 0, 0, P::none},
    {"CellTooWide", {E + "[6;20;65t"}, false, false, false, "", 0, 0, P::none},
    {"AThousandPixelCell", {E + "[6;1000;1000t"}, false, false, false, "", 0, 0, P::none},
    {"NameWithControls", {E + "P>|bad\x07name" + ST}, false, false, false, "badname", 0, 0, P::none},
    {"KeysAndOtherSequences", {E + "[A", E + "[99~", E + "[?1049;2$y"}, false, false, false, "", 0, 0, P::none},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminals, Answers, ::testing::ValuesIn(kAnswerCases), test::caseName<AnswerCase>);

// The largest sixel image a terminal takes (XTSMGRAPHICS), where it tells.
TEST(Answers, TheLargestSixelImage) {
    // In each answer, the first number selects the item, the second is the status, and the last
    // two are width and height in pixels. The table shows that only item 2 with status 0 and
    // exactly two positive, reasonable numbers is accepted. In all other cases both limits stay 0.
    struct Case {
        std::string answer;
        int width;
        int height;
    };
    // The rejected answers include a failed status, an error status, the colour-registers item, a
    // missing height, a zero width, a width of 99,999,999, and an extra fifth number.
    const Case cases[] = {
        {E + "[?2;0;1000;1000S", 1000, 1000},
        {E + "[?2;0;4096;4096S", 4096, 4096},
        {E + "[?2;0;640;480S", 640, 480},
        {E + "[?2;3;0;0S", 0, 0},            // failed
        {E + "[?2;1;1000;1000S", 0, 0},      // an error, whatever the numbers
        {E + "[?1;0;1024S", 0, 0},           // the colour registers
        {E + "[?2;0;1000S", 0, 0},           // half
        {E + "[?2;0;0;1000S", 0, 0},         // nothing wide
        {E + "[?2;0;99999999;1000S", 0, 0},  // no sane limit
        {E + "[?2;0;1000;1000;5S", 0, 0},
    };
    // A limits answer never closes the exchange and never sets answered. Only the attributes
    // answer does.
    for (const Case& c : cases) {
        TerminalAnswers a;
        EXPECT_FALSE(take_answer(c.answer, a));
        EXPECT_EQ(a.largest_width, c.width) << c.answer.substr(1);
        EXPECT_EQ(a.largest_height, c.height) << c.answer.substr(1);
        EXPECT_FALSE(a.answered);
    }
}

// Device attributes come last, so their answer arrives after the others and can mark the exchange
// as complete.
TEST(ImageQuery, AsksForTheDeviceAttributesLast) {
    const std::string q = image_query();
    // The kitty query must come first and carry the id 31. Answers with any other id are ignored.
    EXPECT_EQ(q.find("\x1b_Gi=31,"), 0u) << "the kitty query, under a number of its own";
    EXPECT_NE(q.find("\x1b[>0q"), std::string::npos) << "name and version";
    EXPECT_NE(q.find("\x1b[16t"), std::string::npos) << "cell size";
    EXPECT_NE(q.find("\x1b[?2;1;0S"), std::string::npos) << "the largest sixel image";
    EXPECT_TRUE(q.ends_with("\x1b[c"));

    // Told the protocol: only what is still to know, and the attributes.
    EXPECT_EQ(image_query({false, false, true}), "\x1b[?2;1;0S\x1b[c");
    EXPECT_EQ(image_query({false, true, false}), "\x1b[16t\x1b[c");
}

// The setting is matched exactly and case-sensitively. A null value, an empty value, "auto" or any
// unrecognised word all mean automatic.
TEST(GraphicsChoice, FromTheEnvironment) {
    EXPECT_EQ(graphics_choice(nullptr), GraphicsChoice::automatic);
    EXPECT_EQ(graphics_choice(""), GraphicsChoice::automatic);
    EXPECT_EQ(graphics_choice("auto"), GraphicsChoice::automatic);
    EXPECT_EQ(graphics_choice("kitty"), GraphicsChoice::kitty);
    EXPECT_EQ(graphics_choice("sixel"), GraphicsChoice::sixel);
    EXPECT_EQ(graphics_choice("symbols"), GraphicsChoice::symbols);
    // Upper-case "SIXEL" is not recognised, so it falls back to automatic.
    EXPECT_EQ(graphics_choice("SIXEL"), GraphicsChoice::automatic) << "unknown words leave the choice to the terminal";
}

// The cases say when the terminal is never asked. This happens when the tmux or screen variable is
// non-empty, when TERM begins with tmux or screen, or when TERM is linux or linux- followed by
// more. linuxish counts as an ordinary terminal, as does a missing TERM.
TEST(NeverAsked, MultiplexersAndTheLinuxConsole) {
    struct Case {
        const char* term;
        const char* tmux;
        const char* sty;
        bool never;
    };
    // The columns are TERM, TMUX, STY and the expected answer. Empty tmux and screen values count
    // as absent.
    const Case cases[] = {
        {"xterm-256color", nullptr, nullptr, false},
        {"xterm-kitty", "", "", false},
        {"xterm-256color", "/tmp/tmux-0/default,123,0", nullptr, true},
        {"tmux-256color", nullptr, nullptr, true},
        {"screen.xterm-256color", nullptr, nullptr, true},
        {"xterm", nullptr, "1234.pts-0.host", true},
        {"linux", nullptr, nullptr, true},
        {"linux-16color", nullptr, nullptr, true},
        {"linuxish", nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, false},
    };
    // Null strings are printed as placeholders, because streaming a null char pointer is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(multiplexer_or_console(c.term, c.tmux, c.sty), c.never)
            << (c.term ? c.term : "(no TERM)") << " " << (c.tmux ? c.tmux : "") << " " << (c.sty ? c.sty : "");
}

// Sixel and iTerm2 images are limited to the rows above the last one. With 25 rows and 20-pixel
// cells, that is 24 rows and 480 pixels. Kitty keeps all 25 rows, because C=1 leaves the cursor in
// place.
TEST(ImageArea, LeavesTheLastRowWhereAnImageThereWouldScroll) {
    // The trailing argument is the terminal height in rows. With 26 rows, 25 remain for the image.
    EXPECT_EQ(image_area(P::sixel, 10, 20, 25).height, 480);
    EXPECT_EQ(image_area(P::sixel, 10, 20, 25).rows, 24);
    EXPECT_EQ(image_area(P::iterm2, 10, 20, 25).rows, 24);
    EXPECT_EQ(image_area(P::sixel, 10, 20, 26).rows, 25) << "a row below to move to";
    // 25 × 19 = 475 pixels high, and 80 columns × 10 = 800 pixels wide.
    EXPECT_EQ(image_area(P::kitty, 10, 19, 25).height, 475) << "kitty never moves the cursor";
    EXPECT_EQ(image_area(P::kitty, 10, 19, 25).width, 800);
}

// Where the terminal takes no sixel image as large as the text area: the
// most whole cells it takes, centred; the page decides whether it fits.
TEST(ImageArea, SixelsWithinTheLargestImageTheTerminalTakes) {
    // area holds the expected protocol, width, height, rows, top and left. top and left are
    // counted in cells within the text area.
    struct Case {
        const char* what;
        ImageProtocol protocol;
        int cell_width, cell_height, largest_width, largest_height;
        ImageArea area;
    };
    // The text area is 80 columns wide, as 1360 / 17 shows. TooNarrow fits floor(1000 / 17) = 58
    // columns (986 pixels), and (80 - 58) / 2 = 11 centres it. TooNarrowAndLow fits 41 columns and
    // floor(1000 / 48) = 20 rows, so top = (24 - 20) / 2 = 2 and left = (80 - 41) / 2 rounds down
    // to 19.
    const Case cases[] = {
        {"NotTold", P::sixel, 17, 33, 0, 0, {P::sixel, 1360, 792, 24, 0, 0}},
        {"LargeEnough", P::sixel, 10, 20, 1000, 1000, {P::sixel, 800, 480, 24, 0, 0}},
        {"ExactlyTheArea", P::sixel, 10, 20, 800, 480, {P::sixel, 800, 480, 24, 0, 0}},
        // xterm's default limit with a 20-point font.
        {"TooNarrow", P::sixel, 17, 33, 1000, 1000, {P::sixel, 58 * 17, 792, 24, 0, 11}},
        {"TooNarrowAndLow", P::sixel, 24, 48, 1000, 1000, {P::sixel, 41 * 24, 20 * 48, 24, 2, 19}},
        {"KittyHasNoSuchLimit", P::kitty, 17, 33, 1000, 1000, {P::kitty, 1360, 825, 25, 0, 0}},
    };
    for (const Case& c : cases) {
        // The limits are passed in after the row count. 0 means the terminal did not report them,
        // and the image then fills the whole area.
        const ImageArea a = image_area(c.protocol, c.cell_width, c.cell_height, 25, c.largest_width, c.largest_height);
        EXPECT_EQ(a.width, c.area.width) << c.what;
        EXPECT_EQ(a.height, c.area.height) << c.what;
        EXPECT_EQ(a.rows, c.area.rows) << c.what;
        EXPECT_EQ(a.top, c.area.top) << c.what;
        EXPECT_EQ(a.left, c.area.left) << c.what;
    }
}

// A minimal decoder for the chunk test. It stops at the first padding character.
std::string unbase64(std::string_view s) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : s) {
        if (c == '=') break;
        // Each digit adds 6 bits below the pending ones. Only the low bits matter, so growth of v
        // beyond its width does no harm.
        v = v << 6 | static_cast<unsigned>(digits.find(c));
        bits += 6;
        // Once 8 or more bits are pending, the top 8 form the next byte. For "Zg", 25 << 6 | 32 =
        // 1632 with 12 bits pending; shifting right by 4 gives 102, which is 'f'.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    return out;
}

// Inputs of length 1, 2 and 0 modulo 3 give two, one and no padding characters. The last case
// checks bytes with the high bit set and a zero byte.
TEST(Base64, KnownVectors) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64("foob"), "Zm9vYg==");
    EXPECT_EQ(base64("fooba"), "Zm9vYmE=");
    EXPECT_EQ(base64("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64(std::string("\xff\x00\x80", 3)), "/wCA");
}

// The image is 7000 bytes, which encodes to 4 × 2334 = 9336 base64 characters. Split into pieces
// of at most 4096, that gives 4096 + 4096 + 1144, so three chunks.
TEST(ImageSequence, KittyInChunksAfterTheOldImageIsDeleted) {
    std::string png;
    // The bytes cycle through every value, so sign-extension or zero-byte errors in encoding would
    // show up in the round trip.
    for (int i = 0; i < 7000; ++i) png += static_cast<char>(i * 7);
    const ImageArea area = image_area(P::kitty, 10, 20, 25);
    const std::string seq = image_sequence(area, png);
    // The sequence starts with the cursor-home escape, then the removal of the previous image,
    // then the chunks.
    ASSERT_TRUE(seq.starts_with("\x1b[H" + image_removal(P::kitty))) << "home, and the last page gone";
    EXPECT_NE(image_removal(P::kitty).find("a=d,d=I,"), std::string::npos) << "its data freed too";

    // Every escape carries at most 4096 bytes; only the first its keys.
    std::string data;
    // Parsing starts after the 3-byte home escape and the removal. Each chunk is ESC _ G, then the
    // keys, a ';', the data, and ESC \.
    std::size_t at = 3 + image_removal(P::kitty).size();
    int chunks = 0;
    // Each chunk checks that its keys fit its place: transmit-and-display as PNG, with cursor and
    // quiet settings, on the first chunk only; m=1 while more follow and m=0 on the last.
    while (at < seq.size()) {
        ASSERT_EQ(seq.compare(at, 3, "\x1b_G"), 0) << at;
        const std::size_t semi = seq.find(';', at);
        const std::size_t end = seq.find("\x1b\\", semi);
        const std::string keys = seq.substr(at + 3, semi - at - 3);
        if (chunks == 0) {
            EXPECT_NE(keys.find("a=T,f=100,"), std::string::npos) << keys;
            EXPECT_NE(keys.find("C=1"), std::string::npos) << "the cursor stays";
            EXPECT_NE(keys.find("q=2"), std::string::npos) << "no answers to read";
        } else {
            EXPECT_EQ(keys.find("a="), std::string::npos) << keys;
        }
        // Only the final chunk's terminator ends exactly at the end of the sequence.
        const bool last = end + 2 == seq.size();
        EXPECT_TRUE(keys.ends_with(last ? "m=0" : "m=1")) << keys;
        // Each chunk's data is at most 4096 bytes. The pieces joined must decode back to the
        // original bytes.
        EXPECT_LE(end - semi - 1, 4096u);
        data += seq.substr(semi + 1, end - semi - 1);
        at = end + 2;
        ++chunks;
    }
    // Three chunks, as worked out above from the 9336 encoded characters.
    EXPECT_EQ(chunks, 3);
    EXPECT_EQ(unbase64(data), png);
}

// Sixel data is passed through unchanged after the home escape. iTerm2 data is wrapped with the
// byte count (7) and the area's pixel size. An empty ImageArea yields no output at all.
TEST(ImageSequence, SixelAndITerm2AtTheTopLeftCell) {
    const std::string sixels = "\x1bP0;1;0q#0!10~\x1b\\";
    EXPECT_EQ(image_sequence(image_area(P::sixel, 10, 20, 25), sixels), "\x1b[H" + sixels);
    // Sixel images need no removal sequence, which is why the removal is empty.
    EXPECT_EQ(image_removal(P::sixel), "") << "clearing the screen takes sixels away";

    const std::string iterm = image_sequence(image_area(P::iterm2, 10, 20, 25), "PNGDATA");
    // The width and height in pixels come from the area: 80 × 10 and 24 × 20.
    EXPECT_EQ(iterm, "\x1b[H\x1b]1337;File=inline=1;size=7;width=800px;height=480px;preserveAspectRatio=0:" +
                         base64("PNGDATA") + "\x07");
    EXPECT_EQ(image_sequence(ImageArea{}, "x"), "");

    // A box within the text area: at its own top-left cell.
    const ImageArea box = image_area(P::sixel, 17, 33, 25, 1000, 1000);
    // The centred box has top 0 and left 11, so it is placed at 1-based row 1, column 12.
    EXPECT_EQ(image_sequence(box, sixels), "\x1b[1;12H" + sixels);
}

}  // namespace
}  // namespace dt
