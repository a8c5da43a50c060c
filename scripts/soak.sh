#!/bin/sh
# The long soaks (`make soak`): builds the sanitizer program and the soak
# project, then runs
#   menu_soak  SOAK_PASSES passes (2000) through the menu and every choice
#              on the scripted terminal, with memory before and after;
#   key_soak   SOAK_MINUTES minutes (30) of random keys on the sanitizer
#              build in tmux, in a throw-away directory.
# Both fail loudly on a fault.
#   ASAN_BUILD (build-asan), SOAK_BUILD (build-soak), SOAK_SEED
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
asan=${ASAN_BUILD:-build-asan}
soak=${SOAK_BUILD:-build-soak}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIETRAK_SANITIZE=ON -DDIETRAK_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$jobs" --target dietrak
cmake -S tests/soak -B "$soak" -G Ninja >/dev/null
cmake --build "$soak" -j "$jobs"

echo "== menu soak: ${SOAK_PASSES:-2000} passes"
"$soak/menu_soak" "${SOAK_PASSES:-2000}"
echo "== random keys: ${SOAK_MINUTES:-30} minutes on $asan/dietrak"
"$soak/key_soak" "$asan/dietrak" --minutes "${SOAK_MINUTES:-30}" --seed "${SOAK_SEED:-20260307}"
