#!/usr/bin/env bash
# Builds the program, lays out a fresh installation the first time, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/src/app/korveld "$@"
