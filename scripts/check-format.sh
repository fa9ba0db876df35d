#!/usr/bin/env bash
# Fails if any C++ file of ours differs from what clang-format would make of it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format-19 --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files clean"
