// Cost of formatting one candidate line of a result table, and of the real
// renderings alone.
#include <array>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/console/format.h"

namespace {

// The benchmarks pass values in this order: name, group, protein, PRO EF, calories, fat, fat
// share, the pms text, cholesterol, sodium, fiber.
constexpr std::string_view kCandidateFormat = " %-16  %1   %4.1f%5.1f %4f %3  %2.2f %11 %3f   %4f  %3\n";

// Values prepared once, as a caller holding its FormatValues would.
void BM_CandidateLinePrepared(benchmark::State& state) {
    // Built once outside the loop, so each round times only format_text, not the making of the
    // FormatValues.
    const std::array<dt::FormatValue, 11> values{std::string("cottage cheese u"),
                                                 std::string("d"),
                                                 29.0,
                                                 6.0,
                                                 573.0,
                                                 10.0,
                                                 90.0 / 573.0,
                                                 std::string("2.9/2.9/1.7"),
                                                 17.0,
                                                 362.0,
                                                 7.0};
    for (auto _ : state) benchmark::DoNotOptimize(dt::format_text(kCandidateFormat, values));
}
BENCHMARK(BM_CandidateLinePrepared);

// Through the convenience template, copying the texts into values each time.
void BM_CandidateLineConvenience(benchmark::State& state) {
    const std::string name = "cottage cheese u";
    const std::string group = "d";
    const std::string pms = "2.9/2.9/1.7";
    double protein = 29.0;
    for (auto _ : state) {
        // Passing protein through DoNotOptimize each round stops the compiler from treating the
        // input as a constant and folding the formatting call away.
        benchmark::DoNotOptimize(protein);
        // The three strings are copied into values on every call, which is the cost this benchmark
        // adds over the prepared one.
        benchmark::DoNotOptimize(
            dt::format(kCandidateFormat, name, group, protein, 6.0, 573.0, 10.0, 90.0 / 573.0, pms, 17.0, 362.0, 7.0));
    }
}
BENCHMARK(BM_CandidateLineConvenience);

void BM_FormatFixed(benchmark::State& state) {
    double v = 216.0 / 320.0;
    for (auto _ : state) {
        // The same trick keeps v opaque, so format_fixed with two decimals runs for real every
        // round.
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(dt::format_fixed(v, 2));
    }
}
BENCHMARK(BM_FormatFixed);

void BM_FormatRealG(benchmark::State& state) {
    // A value with many significant digits, so the general rendering has digits to choose among
    // rather than a short exact number.
    double v = 12345.678901234;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(dt::format_real_g(v));
    }
}
BENCHMARK(BM_FormatRealG);

}  // namespace
