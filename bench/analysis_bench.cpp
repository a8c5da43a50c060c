// The analysis of Determine Foods over all 93 candidates, without the
// half-second pauses: the computation and the formatting of every line into
// the result windows.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "analysis/combination.h"
#include "app/shell.h"
#include "platform/console/format.h"
#include "platform/terminal/terminal.h"
#include "support/build_paths.h"

namespace dt {
namespace {

// A terminal that shows nothing, so only the program's own work is timed.
class NullTerminal final : public Terminal {
public:
    void present(const Grid&, ScreenCursor) override {}
    std::optional<Key> read_key(std::optional<std::chrono::milliseconds>) override { return std::nullopt; }
    void suspend() override {}
    void resume() override {}
    void tell(std::string_view) override {}
};

void BM_AnalyseAllCandidates(benchmark::State& state) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(dt::test::source_dir()) / "data");
    NullTerminal term;
    FakeClock clock;
    Runtime rt(term, clock);
    startUp(rt);
    std::filesystem::current_path(previous);
    const FoodEntry entry{"lentils", "rice brown", {}};
    for (auto _ : state) {
        const auto outcome = analyseFoods(rt, entry);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["lines"] = 95;
}
BENCHMARK(BM_AnalyseAllCandidates)->Unit(benchmark::kMicrosecond);

// The computation and the formatting of the 93 candidate lines, without
// the windows they are written into.
void BM_CandidateLinesFormatted(benchmark::State& state) {
    const FoodRecord first = *findByName("lentils"), second = *findByName("rice brown");
    for (auto _ : state) {
        const RunningTotals totals = runningTotals(first, second);
        std::size_t bytes = 0;
        for (const FoodRecord& c : allFoods()) {
            const ResultLine l = candidateLine(first, second, totals, c);
            bytes += format(" %-16  %1   %4.1f%5.1f %4f %3  %2.2f %11 %3f   %4f  %3", l.name, l.group, l.protein,
                            l.proEf, l.calories, l.fat, l.fatShare, l.pms, l.cholesterol, l.sodium, l.fiber)
                         .size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_CandidateLinesFormatted)->Unit(benchmark::kMicrosecond);

// The computation alone: PRO EF and totals of every candidate.
void BM_CandidateValues(benchmark::State& state) {
    const FoodRecord first = *findByName("lentils"), second = *findByName("rice brown");
    for (auto _ : state) {
        const RunningTotals totals = runningTotals(first, second);
        double sum = 0;
        for (const FoodRecord& c : allFoods()) sum += candidateLine(first, second, totals, c).proEf;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CandidateValues)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dt
