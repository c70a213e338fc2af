#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
jobs=$(nproc 2>/dev/null || echo 2)
# Each test gets its own process; software GL threads are capped so parallel tests do not thrash.
LP_NUM_THREADS=2 ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
# The browser build and its tests, in a stage of their own (RIDGE_SKIP_WEB=1 skips it).
bash tools/web-test.sh
