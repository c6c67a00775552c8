#!/usr/bin/env bash
# Builds the Release configuration and prints, for every model of every built plug-in, the time one
# sample takes at 48000 Hz with its inputs fed, and that time as a share of the sample period.
# Arguments go to the benchmark program, e.g. `scripts/bench.sh --benchmark_filter=Lintmoor`.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages native

build=build/release
jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAZIVI_BENCHMARKS=ON >/dev/null
log=$(mktemp)
if ! cmake --build "$build" -j "$jobs" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
rm -f "$log"

csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
"$build/bench/zazivi_bench" --plugins "$build/plugins" --benchmark_format=csv "$@" >"$csv"

# 48000 Hz leaves 20833.3 ns for a sample.
awk -F, '
  /^name,/ { started = 1; for (i = 1; i <= NF; i++) col[$i] = i; next }
  !started { next }
  {
    name = $1; gsub(/"/, "", name)
    if (col["error_occurred"] && $col["error_occurred"] == "true") {
      msg = $col["error_message"]; gsub(/"/, "", msg)
      printf "%-44s %12s   %s\n", name, "-", msg
      next
    }
    ns = $col["real_time"]
    if ($col["time_unit"] == "us") ns *= 1000
    printf "%-44s %9.1f ns %8.3f %%\n", name, ns, ns / 20833.333 * 100
  }
  BEGIN { printf "%-44s %12s %10s\n", "model", "per sample", "of 48 kHz" }
' "$csv"

# The BrevoQZRack DSP blocks beside their Faust peers: ns per sample at four lanes, the ratios and
# the sizes of the records and tables (BREVOQZ_DSP_FILTER picks benchmarks by name).
dsp_bench="$build/brevoqz_rack/bench/brevoqz_dsp_bench"
if [ -x "$dsp_bench" ]; then
  echo
  "$dsp_bench" --benchmark_filter="${BREVOQZ_DSP_FILTER:-.}"
fi
