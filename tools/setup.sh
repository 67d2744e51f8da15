#!/usr/bin/env bash
# Installs what the build needs, builds every program into build/bin and puts the installer's
# payload beside it. The accepted disc digests are build settings: set MORVANE_DISC_SHA256_FIRST,
# MORVANE_DISC_SHA256_SECOND (and MORVANE_US_XEX_SHA256) in the environment to build them in.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
settings=()
for name in MORVANE_DISC_SHA256_FIRST MORVANE_DISC_SHA256_SECOND MORVANE_US_XEX_SHA256 MORVANE_DEFAULT_LOBBY_SERVER; do
  if [ -n "${!name:-}" ]; then settings+=("-D$name=${!name}"); fi
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${settings[@]}"
cmake --build build -j"$(nproc)"
tools/make-payload.sh build
echo "setup: programs are in build/bin; start the installer with build/bin/morvane-installer"
