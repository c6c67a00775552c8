#!/usr/bin/env bash
# Builds and runs the tests for three targets:
#   native  every test on x86-64 with AddressSanitizer and UndefinedBehaviorSanitizer (Debug), then
#           the Release build users run (demos, benchmarks): it builds the benchmarks and their
#           Faust peers and runs the tests labelled "golden" (pinned digests and recordings) and
#           "user-checks" (every model's check at its defaults, at seeds 1 to 3);
#   arm     every test cross-built for armv7-a hard-float NEON with the Release optimiser (assertions
#           kept), run under qemu-arm;
#   tsan    the tests labelled "threads" (programs that start threads) under ThreadSanitizer.
# Prints how long each stage took and ends with one line "N passed, M failed" over all runs; exits
# non-zero on any failure. `scripts/test.sh native` (or arm, tsan, or several) runs those only.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

targets=("${@:-native arm tsan}")
read -r -a targets <<< "${targets[*]}"
jobs=${ZAZIVI_JOBS:-$(nproc)}   # parallel build and test jobs
passed=0
failed=0
status=0
timings=()

# Runs a command as one named stage and records how long it took.
stage() {   # name, command...
  local name=$1; shift
  local start=$SECONDS
  "$@"
  local rc=$?
  local line
  line=$(printf '%-28s %5ds' "$name" $((SECONDS - start)))
  timings+=("$line")
  echo "-- $line"
  return $rc
}

run_ctest() {   # build folder, extra ctest arguments...
  local dir=$1; shift
  local log
  log=$(mktemp)
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 900 "$@" 2>&1 | tee "$log"
  local total fails
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  rm -f "$log"
  if [ -z "$total" ]; then
    echo "ctest in $dir gave no result"; failed=$((failed + 1)); status=1; return
  fi
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  [ "$fails" -eq 0 ] || status=1
}

configure() {   # folder, build type, extra cmake arguments...
  local dir=$1 type=$2; shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
}

build() {   # folder, build type, extra cmake arguments...
  local dir=$1; shift
  configure "$dir" "$@" && cmake --build "$dir" -j "$jobs"
}

# The ThreadSanitizer build makes only the programs of the labelled tests: each is a zazivi_test,
# whose test has the name of its target, or a threaded module check, which runs zazivi and the
# plug-ins (the target zazivi_check_programs).
build_threads() {   # folder
  local dir=$1
  configure "$dir" Debug -DZAZIVI_SANITIZE_THREAD=ON -DZAZIVI_THREADED_CHECKS=ON || return 1
  local -a names targets=()
  mapfile -t names < <(ctest --test-dir "$dir" -L threads -N | sed -n 's/^ *Test *#[0-9]*: *//p')
  if [ ${#names[@]} -eq 0 ]; then
    echo "no test is labelled threads"; return 1
  fi
  local checks=0 name
  for name in "${names[@]}"; do
    case "$name" in
      zazivi_threaded_check_*) checks=1 ;;
      *) targets+=("$name") ;;
    esac
  done
  [ $checks -eq 0 ] || targets+=(zazivi_check_programs)
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
}

fail_stage() {   # message
  echo "$1"; failed=$((failed + 1)); status=1
}

for t in "${targets[@]}"; do
  case "$t" in
    native)
      stage "packages (native)" ensure_packages native || exit 1
      if stage "build native" build build/native Debug -DZAZIVI_SANITIZE=ON; then
        ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
          UBSAN_OPTIONS=print_stacktrace=1 stage "tests native" run_ctest build/native
      else
        fail_stage "native build failed"
      fi
      if stage "build native release" build build/release Release -DZAZIVI_BENCHMARKS=ON; then
        stage "tests native release" run_ctest build/release -L '^(golden|user-checks)$'
      else
        fail_stage "native release build failed"
      fi
      ;;
    arm)
      # The cross build still needs the build tools and generators of the native list.
      stage "packages (arm)" eval 'ensure_packages native && ensure_packages arm' || exit 1
      # The optimiser of the device's Release plug-ins, with assertions kept (no NDEBUG).
      if stage "build arm" build build/arm Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armv7a.cmake \
          -DCMAKE_C_FLAGS_RELEASE=-O3 -DCMAKE_CXX_FLAGS_RELEASE=-O3; then
        stage "tests arm" run_ctest build/arm
      else
        fail_stage "arm build failed"
      fi
      ;;
    tsan)
      stage "packages (tsan)" ensure_packages native || exit 1
      if stage "build tsan" build_threads build/tsan; then
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
          stage "tests tsan" run_ctest build/tsan -L threads
      else
        fail_stage "tsan build failed"
      fi
      ;;
    *) echo "unknown target $t (native, arm or tsan)"; exit 2 ;;
  esac
done

echo
echo "Time per stage:"
printf '  %s\n' "${timings[@]}"
echo "${passed} passed, ${failed} failed"
exit $status
