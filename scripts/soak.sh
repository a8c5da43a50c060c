#!/bin/sh
# The long soaks (`make soak`): builds the sanitizer program and the soak
# preset, then runs
#   menu_soak  SOAK_PASSES passes (2000) through the menu and every choice
#              on the scripted terminal, with memory before and after;
#   key_soak   SOAK_MINUTES minutes (30) of random keys on the sanitizer
#              build in tmux, in a throw-away directory.
# Both fail loudly on a fault.
#   SOAK_SEED
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target dietrak
cmake --preset soak >/dev/null
cmake --build --preset soak -j "$jobs"

echo "== menu soak: ${SOAK_PASSES:-2000} passes"
build-soak/menu_soak "${SOAK_PASSES:-2000}"
echo "== random keys: ${SOAK_MINUTES:-30} minutes on build-asan/dietrak"
build-soak/key_soak build-asan/dietrak --minutes "${SOAK_MINUTES:-30}" --seed "${SOAK_SEED:-20260307}"
