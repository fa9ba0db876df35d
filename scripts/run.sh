#!/usr/bin/env bash
# Installs what is missing, builds Virelda and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev
cmake --build --preset dev
exec build/dev/bin/virelda
