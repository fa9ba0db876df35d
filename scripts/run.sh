#!/usr/bin/env bash
# Installs what building and running the program need, if missing, builds the program and its
# sound (nothing else) and starts the window. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev
cmake --build --preset dev --target virelda
exec build/dev/bin/virelda "$@"
