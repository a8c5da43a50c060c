#!/bin/sh
# Fails when a test program lists a parameterised case by its raw bytes
# ("GetParam() = 104-byte object <...>"), which also change from build to
# build; each case type should print its name (PrintTo).
status=0
for program in "$@"; do
    if "$program" --gtest_list_tests | grep -n "byte object <"; then
        echo "$program: a case is listed by its bytes" >&2
        status=1
    fi
done
exit $status
