// Fuzzes the full-screen editor: random key sequences on random text (UTF-8
// or code page 437, LF or CR LF, now and then repeated to some 40 KB) in
// windows of random size. Checks after every key: the text model's
// invariants hold (TextBuffer::check); the bytes the session would save
// read back as the same bytes; an unchanged session gives back the text it
// was given, byte for byte. At every application key, and at
// the end, the text and cursor the editor hands to the program agree with
// the bytes it would save. The result of F10 or Esc is the saved text or
// the original, with the position inside the text.
#include <array>
#include <optional>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "platform/editor/editor.h"
#include "platform/editor/text_buffer.h"
#include "platform/files/errors.h"
#include "platform/files/unicode.h"
#include "support/read_back.h"

namespace {

using namespace dt;

constexpr std::array<Key, 64> kKeys = {
    'a',
    'b',
    'x',
    ' ',
    '1',
    '2',
    '0',
    '-',
    'e',
    'A',
    U'é',
    U'─',
    U'中',
    U'€',
    0x10FFFF,
    U'\u00A0',
    key::kEnter,
    key::kEnter,
    key::kBackspace,
    127,
    key::kDel,
    key::kTab,
    key::kIns,
    key::kLeft,
    key::kRight,
    key::kUp,
    key::kDown,
    key::kHome,
    key::kEnd,
    key::kPgUp,
    key::kPgDn,
    key::ctrl(key::kLeft),
    key::ctrl(key::kRight),
    key::ctrl(key::kHome),
    key::ctrl(key::kEnd),
    key::shift(key::kLeft),
    key::shift(key::kRight),
    key::shift(key::kUp),
    key::shift(key::kDown),
    key::shift(key::kHome),
    key::shift(key::kEnd),
    key::shift(key::kPgDn),
    key::shift(key::kPgUp),
    key::F(1),
    key::F(2),
    key::F(3),
    key::F(4),
    key::F(4),
    key::F(5),
    key::F(6),
    key::F(7),
    key::alt(key::F(3)),
    key::alt('5'),
    key::alt('x'),
    key::F(9),
    key::kCtrlS,
    1,
    0x7F,
    key::kEsc,
    key::F(10),
    'n',
    'o',
    '3',
    '\t',
};

struct Probe {
    std::optional<std::u32string> text;
    int cursor = 0, block_start = 0, block_length = 0;
};

// The text with its control characters made visible, for a failure report.
std::string shown(std::u32string_view t) {
    std::string out;
    for (char32_t c : t) {
        if (c == U'\n')
            out += "\\n";
        else if (c == U'\r')
            out += "\\r";
        else if (c < 0x20)
            out += "^" + std::string(1, static_cast<char>('@' + c));
        else
            append_utf8(out, c);
    }
    return out;
}

void check_probe(const Probe& p, const std::string& bytes, bool cp437) {
    const std::u32string saved = test::read_back(bytes, cp437);
    if (*p.text != saved) {
        std::fprintf(stderr, "editor: [%s]\nsaved:  [%s]\n", shown(*p.text).c_str(), shown(saved).c_str());
        fuzz::fail("the editor's text differs from the bytes it would save");
    }
    const auto size = static_cast<long long>(p.text->size());
    fuzz::check(p.cursor >= 0 && p.cursor <= size, "cursor outside the text");
    fuzz::check(p.block_start >= 0 && p.block_length >= 0 && p.block_start + p.block_length <= size,
                "block outside the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::work_dir();
    static const bool help = [] {
        fuzz::write_file("food.hlp", "Editor keys\n\tF1 help\nF2 go to a line\r\nF3 search\n");
        return true;
    }();
    (void)help;

    FuzzedDataProvider in(data, size);
    fuzz::Facility f;
    const bool framed = in.ConsumeBool();
    const int min = framed ? 3 : 1;
    const int height = in.ConsumeIntegralInRange(min, 25), width = in.ConsumeIntegralInRange(min, 80);
    f.rt.open_window(13, 0x1F, framed ? 0x1E : 0, "THE PANTRY", 0, 0, height, width);
    f.rt.settings().tab_width = in.ConsumeIntegralInRange(kMinTabWidth, kMaxTabWidth);
    f.rt.settings().insert_mode = in.ConsumeBool();
    f.rt.settings().last_search = in.ConsumeRandomLengthString(8);
    for (int i = 1; i <= 8; ++i) f.rt.set_app_key_label(i, "Label " + std::to_string(i));

    Probe probe;
    f.rt.set_edit_hook(
        [&](int, std::u32string_view text, int cursor, int block_start, int block_length, int flag, bool) {
            probe.text = std::u32string(text);
            probe.cursor = cursor;
            probe.block_start = block_start;
            probe.block_length = block_length;
            return std::array<int, 7>{0, 0, 0, flag, 0, 0, 0};
        });

    EditRequest req;
    req.text = in.ConsumeRandomLengthString(600);
    // Now and then the text many times over, so that the text model holds
    // it in several blocks and edits meet their ends.
    if (const int copies = in.ConsumeIntegralInRange(0, 200); copies > 150 && !req.text.empty()) {
        const std::string once = req.text;
        while (req.text.size() < 40'000) req.text += once;
    }
    req.header = "/home/user/FOODS/DIET";
    req.help_file = "food.hlp";
    req.start_position = in.ConsumeIntegral<int>();
    req.status_line = "F1:Help F2:Goto F3:Search F5:Copy F6:Move F7:Delete F10:End & Save ESC:End Only";
    const bool cp437 = !is_valid_utf8(req.text);
    while (in.remaining_bytes() > 0) f.term.keys({kKeys[in.ConsumeIntegral<uint8_t>() % kKeys.size()]});

    EditSession session(f.rt, req);
    session.draw();
    for (;;) {
        bool going = true;
        try {
            going = session.handle(f.rt.read_key());
        } catch (const ScriptEnded&) {
            break;  // the keys ran out, perhaps in the middle of a prompt
        }
        if (const std::string broken = session.check_text(); !broken.empty()) {
            std::fprintf(stderr, "text model: %s\n", broken.c_str());
            fuzz::fail("the text model broke an invariant");
        }
        const std::string bytes = session.bytes();
        fuzz::check(TextBuffer(bytes).bytes() == bytes, "saved bytes do not read back as themselves");
        if (!session.changed()) fuzz::check(bytes == req.text, "an unchanged text came back different");
        if (probe.text) {
            check_probe(probe, bytes, cp437);
            probe.text.reset();
        }
        if (!going) {
            const EditResult r = session.result();
            fuzz::check(r.text == (r.status == 0 && r.changed ? bytes : req.text), "the result is not the text");
            fuzz::check(r.position >= 0 && static_cast<std::size_t>(r.position) <= test::read_back(bytes, cp437).size(),
                        "the final position is outside the text");
            return 0;
        }
    }
    // A last look at the text as the program would get it.
    f.term.keys({key::alt(key::F(3))});
    session.handle(f.rt.read_key());
    if (probe.text) check_probe(probe, session.bytes(), cp437);
    return 0;
}
