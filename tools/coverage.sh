#!/usr/bin/env bash
# Builds the tests with clang's source-based coverage, runs them all with CTest, and prints, for
# each of our source files, the lines and the branches that no test runs; also writes an HTML
# report and prints its path. A map for finding unexercised states, not a target: no threshold.
#
# Usage: tools/coverage.sh [--html-only] [--filter PATTERN] [-DNAME=VALUE ...]
#   --html-only       write the HTML report and print only its path
#   --filter PATTERN  print only files whose path (from the repository root) matches PATTERN,
#                     an extended regular expression (grep -E); the HTML report holds every file
#   -DNAME=VALUE      extra CMake settings, e.g. -DMORVANE_ONLY_AREAS=imagedig
#
# Build folder: build-coverage/. Every test process, and every program a test starts, writes
# its own raw profile into build-coverage/profiles/ (LLVM_PROFILE_FILE is inherited). Failing
# tests do not stop the report; the exit status is non-zero only when the build or a tool fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
build="build-coverage"
profiles=$build/profiles
html=$build/coverage-html

html_only=0
filter=""
cmake_extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --html-only) html_only=1 ;;
    --filter)
      [ $# -ge 2 ] || { echo "coverage: --filter needs a pattern" >&2; exit 2; }
      filter=$2
      shift
      ;;
    -D*) cmake_extra+=("$1") ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) echo "coverage: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

# Debian names the LLVM tools with or without their version suffix.
find_tool() {
  local t
  for t in "$1" "$1-14"; do
    if command -v "$t" >/dev/null; then echo "$t"; return 0; fi
  done
  echo "coverage: $1 not found (tools/install-deps.sh installs the llvm package)" >&2
  return 1
}
profdata=$(find_tool llvm-profdata)
llvmcov=$(find_tool llvm-cov)
cxx=$(find_tool clang++)
cc=$(find_tool clang)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

flags="-fprofile-instr-generate -fcoverage-mapping"
CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_BUILD_BENCH=OFF -DMORVANE_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fprofile-instr-generate" \
  "${launcher[@]}" "${cmake_extra[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# Stale profiles from an earlier run would count twice.
rm -rf "$profiles" "$html"
mkdir -p "$profiles"
tests_ok=1
LLVM_PROFILE_FILE="$root/$profiles/%p-%m.profraw" \
  ctest --test-dir "$build" -j"$jobs" --timeout 300 --output-on-failure -LE fuzz >"$build/ctest.log" 2>&1 ||
  tests_ok=0
grep -E '^[0-9]+% tests passed' "$build/ctest.log" || tail -n 5 "$build/ctest.log"

find "$profiles" -name '*.profraw' >"$build/profraw.list"
if [ ! -s "$build/profraw.list" ]; then
  echo "coverage: the tests wrote no profiles" >&2
  exit 1
fi
"$profdata" merge -sparse -num-threads="$jobs" -f "$build/profraw.list" -o "$build/coverage.profdata"
rm -rf "$profiles"

# Every binary the build produced with coverage mappings: test executables, programs, libraries.
objects=()
while IFS= read -r f; do
  if head -c 4 "$f" | grep -q $'^\x7fELF' && grep -qa __llvm_covmap "$f"; then objects+=("$f"); fi
done < <(find "$build" -path "$build/CMakeFiles" -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print | sort)
if [ ${#objects[@]} -eq 0 ]; then
  echo "coverage: no instrumented binaries in $build" >&2
  exit 1
fi
object_args=("${objects[0]}")
for o in "${objects[@]:1}"; do object_args+=(-object "$o"); done

# Ours: under the repository root, outside tests/ and the build folders.
root_re=$(printf '%s' "$root" | sed 's/[][\\.^$*+?(){}|]/\\&/g')
ignore="^/usr/|^${root_re}/(tests|build[^/]*)/"
cov_args=(-instr-profile="$build/coverage.profdata" -ignore-filename-regex="$ignore" "${object_args[@]}")

# An inline function that a translation unit never used carries an empty record; where another
# binary has the real one, llvm-cov counts the empty one as "mismatched data" and uses the real
# one. That warning says nothing about our code, so it is dropped; other messages pass.
quiet_mismatch() { grep -v 'functions have mismatched data' >&2 || true; }

"$llvmcov" show -format=html -output-dir="$html" -show-branches=count -show-line-counts-or-regions \
  -num-threads="$jobs" "${cov_args[@]}" 2> >(quiet_mismatch) >/dev/null

if [ "$html_only" = 0 ]; then
  # One line per file: ranges of lines never run (lines without code inside a range do not split
  # it), then the lines where a branch went only one way. Lines inside a range are not repeated.
  "$llvmcov" export -format=lcov "${cov_args[@]}" 2> >(quiet_mismatch) |
    COV_ROOT="$root/" COV_FILTER="$filter" awk '
      function flush(   out, n, i, l, start, prev, seen, nb) {
        if (file == "") return
        n = 0
        for (i = 1; i <= nda; i++) {
          l = da_line[i]
          if (da_count[i] == 0) {
            if (start == "") start = l
            prev = l
            missed[l] = 1
          } else if (start != "") {
            ranges[++n] = (start == prev) ? start : start "-" prev
            start = ""
          }
        }
        if (start != "") ranges[++n] = (start == prev) ? start : start "-" prev
        nb = 0
        for (i = 1; i <= nbr; i++) {
          l = br_line[i]
          if (l in missed || l in seen) continue
          seen[l] = 1
          bl[++nb] = l
        }
        if (n > 0 || nb > 0) {
          out = file ":"
          if (n > 0) {
            out = out " lines " ranges[1]
            for (i = 2; i <= n; i++) out = out ", " ranges[i]
          }
          if (nb > 0) {
            out = out (n > 0 ? ";" : "") " branches at " bl[1]
            for (i = 2; i <= nb; i++) out = out ", " bl[i]
          }
          print out
        }
        delete ranges; delete missed; delete bl
        file = ""
      }
      BEGIN { root = ENVIRON["COV_ROOT"]; filter = ENVIRON["COV_FILTER"] }
      /^SF:/ {
        nda = 0; nbr = 0
        file = substr($0, 4)
        if (index(file, root) != 1) { file = ""; next }
        file = substr(file, length(root) + 1)
        if (filter != "" && file !~ filter) file = ""
        next
      }
      file == "" { next }
      /^DA:/ {
        split(substr($0, 4), a, ",")
        da_line[++nda] = a[1] + 0; da_count[nda] = a[2] + 0
        next
      }
      /^BRDA:/ {
        split(substr($0, 6), a, ",")
        if (a[4] == "-" || a[4] + 0 == 0) br_line[++nbr] = a[1] + 0
        next
      }
      /^end_of_record/ { flush() }
    ' | sort
fi

echo "coverage: HTML report in $root/$html/index.html"
if [ "$tests_ok" = 0 ]; then
  echo "coverage: some tests failed (see $build/ctest.log); a crashed test writes no profile"
fi
