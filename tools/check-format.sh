#!/usr/bin/env bash
# Checks that the C++ files changed against a base revision (default: origin/main if it
# exists, else HEAD) keep the style in .clang-format, including uncommitted and untracked
# files. Usage: tools/check-format.sh [--all | BASE]. Exits 1 and lists the files otherwise;
# fix them with clang-format -i.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed; formatting not checked" >&2
  exit 0
fi
if [ ! -d .git ] && ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check-format: not a git checkout; formatting not checked" >&2
  exit 0
fi
if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  base=${1:-}
  if [ -z "$base" ]; then
    if git rev-parse -q --verify origin/main >/dev/null; then base=$(git merge-base HEAD origin/main)
    else base=HEAD; fi
  fi
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h';
                         git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
fi
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 16 -P "$(nproc)" sh -c '
  for f; do [ -f "$f" ] && ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1 && echo "$f"; done
  exit 0' sh | sort)
if [ ${#bad[@]} -ne 0 ]; then
  echo "check-format: these files do not follow .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check-format: ${#files[@]} C++ files checked, all follow .clang-format"
