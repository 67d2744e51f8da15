#!/usr/bin/env bash
# Builds the tests with clang's sanitizers and runs them; fails on any failed test or any report.
#
# Usage: tools/sanitizers/run.sh [asan|tsan|all]   (default: all)
#   asan  every test, built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#         (build-asan/)
#   tsan  the tests that start threads, built with ThreadSanitizer (build-tsan/): the runtime,
#         the game program and online start-up (tests/app), the console SDK stand-ins (parallel
#         regions), the core game tests (the game heap) and the lobby server (tests/port/online)
#
# Each sanitizer stops the process at its first report and writes it to a file under
# <build folder>/sanitizer-reports/, also for programs that a test starts, whose output the test
# may keep to itself; every report found is printed at the end. The suppression files beside
# this script hold only faults inside third-party libraries, one reason per entry.
# ccache is used where it is installed; MORVANE_JOBS overrides the number of parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
supp="$root/tools/sanitizers"
jobs=${MORVANE_JOBS:-$(nproc)}

which=${1:-all}
case "$which" in
  asan | tsan | all) ;;
  -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *) echo "sanitizers: unknown choice $which (asan, tsan or all)" >&2; exit 2 ;;
esac

# The test folders whose tests start threads; each is built through its folder's "all" target
# and run with ctest from its folder, so new tests there join without changes here. The installer
# stays out: its Qt process start makes clang 14's ThreadSanitizer abort in fork.
tsan_dirs=(tests/runtime tests/app tests/sdk tests/game/core tests/port/online)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Precompiled headers are cached only with this sloppiness (see tools/run-tests.sh).
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

# configure BUILD_DIR SANITIZE_FLAGS: a clang build of the tests with the given sanitizers,
# optimised lightly and with line tables only, which is all a report's stack needs. Without
# timestamps in clang's precompiled headers, ccache also hits for the files that use one.
configure() {
  local dir=$1 san=$2
  local flags="$san -fno-omit-frame-pointer -Xclang -fno-pch-timestamp"
  local opt="-O1 -gline-tables-only -DNDEBUG"
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_BUILD_BENCH=OFF -DMORVANE_FUZZ=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt" \
    -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" \
    "${launcher[@]}" >/dev/null
}

# fresh_reports BUILD_DIR: empties and prints the folder that the sanitizers write reports to.
fresh_reports() {
  local dir="$root/$1/sanitizer-reports"
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}

# show_reports DIR NAME: prints every report in DIR; fails when there is one.
show_reports() {
  local dir=$1 name=$2 f n=0
  for f in "$dir"/*; do
    [ -e "$f" ] || continue
    n=$((n + 1))
    echo "sanitizers: $name report $(basename "$f") (program.pid):"
    head -n 150 "$f"
  done
  if [ "$n" -gt 0 ]; then
    echo "sanitizers: $name: $n report(s), in $dir" >&2
    echo "sanitizers: a leak's stack stops in the first library built without frame pointers;" \
      "ASAN_OPTIONS=fast_unwind_on_malloc=0 gives whole stacks, slowly" >&2
    return 1
  fi
}

# SDL draws with its software renderer: the accelerated one loads the system's uninstrumented GL
# driver and unloads it at exit, before the leak check, so its one-time allocations could not be
# named in a suppression; our own renderer and window still go through SDL as before.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

status=0

if [ "$which" != tsan ]; then
  configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all"
  cmake --build build-asan -j"$jobs"
  reports=$(fresh_reports build-asan)
  common="halt_on_error=1:log_exe_name=1:log_path=$reports/asan"
  ok=1
  ASAN_OPTIONS="$common:detect_leaks=1" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="$common:print_stacktrace=1:suppressions=$supp/ubsan.supp" \
    ctest --test-dir build-asan -j"$jobs" --timeout 300 --output-on-failure -LE fuzz || ok=0
  show_reports "$reports" "address/undefined" || ok=0
  [ "$ok" = 1 ] || { echo "sanitizers: the AddressSanitizer pass failed" >&2; status=1; }
fi

if [ "$which" != asan ]; then
  configure build-tsan "-fsanitize=thread"
  targets=()
  for d in "${tsan_dirs[@]}"; do targets+=("$d/all"); done
  cmake --build build-tsan -j"$jobs" --target "${targets[@]}"
  reports=$(fresh_reports build-tsan)
  ok=1
  for d in "${tsan_dirs[@]}"; do
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_exe_name=1:log_path=$reports/tsan:suppressions=$supp/tsan.supp:print_suppressions=0" \
      ctest --test-dir "build-tsan/$d" -j"$jobs" --timeout 300 --output-on-failure || ok=0
  done
  show_reports "$reports" "thread" || ok=0
  [ "$ok" = 1 ] || { echo "sanitizers: the ThreadSanitizer pass failed" >&2; status=1; }
fi

if [ "$status" != 0 ]; then
  echo "sanitizers: failed; the failed tests and the reports are listed above" >&2
fi
exit "$status"
