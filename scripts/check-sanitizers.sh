#!/usr/bin/env bash
# Builds everything with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer and
# runs the test suite under them; the first fault ends the test that made it.
# Usage: scripts/check-sanitizers.sh [build folder, default build/asan]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
mkdir -p "$build"

cmake --preset asan -B "$build" > "$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; echo "sanitizer check: configure failed"; exit 1; }
cmake --build "$build"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
# The end-to-end runs included: the real program, closed by its user, must exit clean too. As
# many at once as the test command runs: CI's roots side by side share the cores, and a run that
# listens for breaks in the sound must not be starved by its neighbours.
if ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"; then
    echo "sanitizer check: every test passed under ASan, LSan and UBSan"
else
    echo "sanitizer check: FAILED: a test failed or a sanitizer stopped it (see above)"
    exit 1
fi
