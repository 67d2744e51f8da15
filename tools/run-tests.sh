#!/usr/bin/env bash
# Builds everything and runs every test; then builds the fuzz targets with clang and runs each
# for a short, bounded time. Usage: tools/run-tests.sh [--no-fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz=1
[ "${1:-}" = "--no-fuzz" ] && fuzz=0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300

if [ "$fuzz" = 1 ] && [ -n "$(find fuzz -mindepth 2 -name CMakeLists.txt -print -quit)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_FUZZ=ON -DMORVANE_BUILD_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzzers
  ctest --test-dir build-fuzz -L fuzz -j"$jobs" --output-on-failure
fi
