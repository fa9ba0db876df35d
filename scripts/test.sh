#!/usr/bin/env bash
# Installs what the build and every check need, if missing, builds Virelda and runs every test,
# as many at once as there are cores unless CTEST_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
scripts/check-tidy.sh build/ci
scripts/check-sanitizers.sh build/asan
scripts/check-fuzz.sh build/fuzz
scripts/check-package.sh build/ci
