#!/usr/bin/env bash
# Builds the program, lays out a fresh installation the first time (asking for the administrator's
# password, or taking it from KORVELD_ADMIN_PASSWORD), and starts the program on it.
# KORVELD_DIR chooses the installation; by default it is build/run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
export KORVELD_DIR="${KORVELD_DIR:-$PWD/build/run}"
if [ ! -d "$KORVELD_DIR/DBGEN" ]; then
    build/install/korveld-setup "$KORVELD_DIR"
fi
exec build/src/app/korveld "$@"
