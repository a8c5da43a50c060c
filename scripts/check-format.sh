#!/bin/sh
# Fails, naming the files, when a C++ file of the tree differs from what
# the formatter makes of it (.clang-format at the root).
#   check-format.sh [CLANG_FORMAT]
set -eu
cd "$(dirname "$0")/.."
format=${1:-clang-format}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror
else
    find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 "$format" --dry-run --Werror
fi
