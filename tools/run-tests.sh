#!/usr/bin/env bash
# Checks formatting, builds everything and runs every test; then builds the fuzz targets with
# clang and runs each for a short, bounded time; then the sanitizer pass: every test under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests that start threads under
# ThreadSanitizer (tools/sanitizers/run.sh).
# Usage: tools/run-tests.sh [--no-fuzz] [--no-sanitizers]
# --no-sanitizers (or MORVANE_SANITIZERS=0) skips the sanitizer pass.
# Formatting: the C++ files changed against origin/main (all of them under CI) must follow
# .clang-format. ccache is used where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz=1
sanitizers=${MORVANE_SANITIZERS:-1}
for arg in "$@"; do
  case "$arg" in
    --no-fuzz) fuzz=0 ;;
    --no-sanitizers) sanitizers=0 ;;
    *) echo "run-tests: unknown option $arg (--no-fuzz, --no-sanitizers)" >&2; exit 2 ;;
  esac
done

if [ -n "${CI:-}" ]; then tools/check-format.sh --all; else tools/check-format.sh; fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The game library and its tests use a precompiled header; ccache caches them only with this
  # sloppiness (the generated header is new in every clean build, hence the mtime and ctime).
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300

if [ "$fuzz" = 1 ] && [ -n "$(find fuzz -mindepth 2 -name CMakeLists.txt -print -quit)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_FUZZ=ON -DMORVANE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzzers
  ctest --test-dir build-fuzz -L fuzz -j"$jobs" --output-on-failure
fi

if [ "$sanitizers" = 1 ]; then
  tools/sanitizers/run.sh
fi
