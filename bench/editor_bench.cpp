// Cost of the editor on big texts: opening a 5 MB file (decoding it and
// drawing the first screen), one keystroke in its middle with the redraw
// and the screen handed to the terminal, the same in a 1 MB line, and
// encoding the text back for saving, and a search through the whole text.
#include <string>

#include <benchmark/benchmark.h>

#include "big_note.h"
#include "platform/console/clock.h"
#include "platform/console/runtime.h"
#include "platform/editor/editor.h"
#include "platform/editor/text_buffer.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/scripted_terminal.h"

namespace {

constexpr std::size_t kBigFile = 5u << 20;

// Pantry-like notes: lines of 20 to 75 characters, a few accented letters.
std::string big_text() {
    std::string text = "20          \n";
    const std::string words[] = {"lentils ", "brown rice ", "crème ", "2 cups ", "salt ", "olive oil ", "tofu "};
    std::size_t n = 0;
    while (text.size() < kBigFile) {
        const std::size_t length = 20 + n % 56;
        std::string line;
        while (line.size() < length) line += words[(n + line.size()) % 7];
        text += line;
        text += '\n';
        ++n;
    }
    return text;
}

struct Screen {
    dt::ScriptedTerminal term;
    dt::FakeClock clock;
    dt::Runtime rt{term, clock};
    Screen() {
        rt.open_window(13, 0x1F, 0x1E, "THE PANTRY", 0, 0, 24, 80);
        const char* labels[] = {"Find Patterns",       "Transfer Alt-P Log", "Change Directory/Dr", "Delete a File",
                                "Delete all .bak Fil", "Copy one/all Files", "Date, Time, Space",   "Access DOS"};
        for (int i = 0; i < 8; ++i) rt.set_app_key_label(i + 1, labels[i]);
    }
};

void BM_Open5MB(benchmark::State& state) {
    Screen s;
    const dt::EditRequest req = big_note_request(big_text(), 20);
    for (auto _ : state) {
        dt::EditSession session(s.rt, req);
        session.draw();
        s.rt.refresh();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(req.text.size()));
}
BENCHMARK(BM_Open5MB)->Unit(benchmark::kMillisecond);

// One key a round, typing and taking back in turn so the text stays as big.
void keystrokes(benchmark::State& state, const dt::EditRequest& req) {
    Screen s;
    dt::EditSession session(s.rt, req);
    session.draw();
    bool type = true;
    for (auto _ : state) {
        session.handle(type ? dt::Key{'x'} : dt::key::kBackspace);
        s.rt.refresh();
        type = !type;
    }
}

void BM_KeystrokeIn5MB(benchmark::State& state) {
    const std::string text = big_text();
    keystrokes(state, big_note_request(text, static_cast<int>(text.size() / 2)));
}
BENCHMARK(BM_KeystrokeIn5MB)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeIn1MBLine(benchmark::State& state) {
    const std::string text = "20   \n" + std::string(1u << 20, 'a') + "\nend\n";
    keystrokes(state, big_note_request(text, static_cast<int>(text.size() / 2)));
}
BENCHMARK(BM_KeystrokeIn1MBLine)->Unit(benchmark::kMicrosecond);

void BM_Bytes5MB(benchmark::State& state) {
    Screen s;
    const dt::EditRequest req = big_note_request(big_text(), 20);
    dt::EditSession session(s.rt, req);
    for (auto _ : state) benchmark::DoNotOptimize(session.bytes());
}
BENCHMARK(BM_Bytes5MB)->Unit(benchmark::kMillisecond);

// F3 for a text that is nowhere, so the search goes round the whole 5 MB:
// exact, and with capital and small letters the same by Unicode folding.
void BM_SearchAll5MB(benchmark::State& state) {
    const std::string text = big_text();
    const dt::TextBuffer buf = dt::TextBuffer::borrowing(text);
    const bool ignore_case = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(buf.find(U"Crème Brûlée", {0, 0}, ignore_case));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SearchAll5MB)->ArgName("ignore_case")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
