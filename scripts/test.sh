#!/usr/bin/env bash
# Builds everything and runs every test twice: on x86-64 with AddressSanitizer and
# UndefinedBehaviorSanitizer, and cross-built for armv7-a hard-float NEON under qemu-arm.
# Ends with one line "N passed, M failed" over both runs; exits non-zero on any failure.
# `scripts/test.sh native` or `scripts/test.sh arm` runs one target only.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

targets=("${@:-native arm}")
read -r -a targets <<< "${targets[*]}"
jobs=$(nproc)
passed=0
failed=0
status=0

run_ctest() {   # build folder
  local log
  log=$(mktemp)
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 900 2>&1 | tee "$log"
  local total fails
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  rm -f "$log"
  if [ -z "$total" ]; then
    echo "ctest in $1 gave no result"; failed=$((failed + 1)); status=1; return
  fi
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  [ "$fails" -eq 0 ] || status=1
}

build() {   # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs"
}

for t in "${targets[@]}"; do
  case "$t" in
    native)
      ensure_packages native || exit 1
      if build build/native -DZAZIVI_SANITIZE=ON; then
        ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
          UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/native
      else
        echo "native build failed"; failed=$((failed + 1)); status=1
      fi
      ;;
    arm)
      # The cross build still needs the build tools and generators of the native list.
      ensure_packages native || exit 1
      ensure_packages arm || exit 1
      if build build/arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armv7a.cmake; then
        run_ctest build/arm
      else
        echo "arm build failed"; failed=$((failed + 1)); status=1
      fi
      ;;
    *) echo "unknown target $t (native or arm)"; exit 2 ;;
  esac
done

echo "${passed} passed, ${failed} failed"
exit $status
