#!/usr/bin/env bash
# Runs clang-tidy over our sources, using the compile commands of the given build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
mapfile -t files < <(git ls-files 'base/*.cpp' 'life/*.cpp' 'sound/*.cpp' 'view/*.cpp' 'window/*.cpp' 'tools/*.cpp' 'bench/*.cpp')
run-clang-tidy-19 -clang-tidy-binary clang-tidy-19 -quiet -p "$build" -j "$(nproc)" "${files[@]}" > "$build/tidy.log" 2>&1 \
    || { grep -E 'warning:|error:' "$build/tidy.log" | sort -u; echo "clang-tidy: problems found"; exit 1; }
echo "clang-tidy: ${#files[@]} files clean"
