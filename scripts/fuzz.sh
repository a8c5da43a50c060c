#!/bin/sh
# Builds the fuzz preset into build-fuzz/, then runs every fuzz target for a bounded time, each from its
# seed corpus (fuzz/corpus/<target>/), in a throw-away directory where HOME,
# SHELL and the printer command are harmless stand-ins. Prints executions
# and findings per target; a finding (crash, hang, leak, sanitizer report)
# is kept under build-fuzz/findings/<target>/ and fails the run.
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_RUNS     executions per target, ending it sooner (default: no limit)
#   FUZZ_TARGETS  the targets to run (default: all that are built)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
cd "$root"
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:--1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"
targets=${FUZZ_TARGETS:-$(cd "$build" && ls -- *_fuzz)}

# A tmpfs where there is one: the targets save files, and fsync costs
# nothing there.
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
scratch=$(mktemp -d "$base/dietrak-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/home" "$scratch/bin" "$scratch/tmp" "$scratch/work"
printf '#!/bin/sh\ncat >/dev/null\n' >"$scratch/bin/lp"
chmod +x "$scratch/bin/lp"

printf '%-20s %12s %9s\n' target executions findings
failed=0
for t in $targets; do
    corpus="$scratch/corpus/$t"
    found="$scratch/findings/$t"
    mkdir -p "$corpus" "$found"
    [ -d "$root/fuzz/corpus/$t" ] && cp "$root/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
    log="$scratch/$t.log"
    symbolizer=$(command -v llvm-symbolizer || true)
    (cd "$scratch/work" && env ASAN_SYMBOLIZER_PATH="$symbolizer" HOME="$scratch/home" SHELL=/bin/true PATH="$scratch/bin:/usr/bin:/bin" \
        TMPDIR="$scratch/tmp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/$t" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$found/" "$corpus" >"$log" 2>&1) || true
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    n=$(find "$found" -type f | wc -l)
    printf '%-20s %12s %9s\n' "$t" "${execs:-?}" "$n"
    if [ "$n" -gt 0 ] || [ -z "$execs" ]; then
        failed=1
        mkdir -p "$build/findings/$t"
        cp "$found"/* "$build/findings/$t"/ 2>/dev/null || true
        cp "$log" "$build/findings/$t/$t.log"
        echo "  kept in $build/findings/$t/ (log: $t.log)"
    fi
done
exit $failed
