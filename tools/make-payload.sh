#!/usr/bin/env bash
# Assembles the installer's payload beside it: build/bin/payload with bin/skarvel_eu (the game
# program), tools/imagedig and skarvel_kalbrun. Usage: tools/make-payload.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin="$build/bin"
payload="$bin/payload"
for program in skarvel imagedig skarvel_kalbrun; do
  if [ ! -x "$bin/$program" ]; then
    echo "make-payload: $bin/$program is missing; build first" >&2
    exit 1
  fi
done
rm -rf "$payload"
mkdir -p "$payload/bin" "$payload/tools"
cp "$bin/skarvel" "$payload/bin/skarvel_eu"
cp "$bin/imagedig" "$payload/tools/imagedig"
cp "$bin/skarvel_kalbrun" "$payload/skarvel_kalbrun"
echo "make-payload: $payload"
