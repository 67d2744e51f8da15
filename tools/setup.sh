#!/usr/bin/env bash
# Installs what the build needs and builds every program into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
echo "setup: programs are in build/bin"
