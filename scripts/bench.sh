#!/usr/bin/env bash
# Builds the Release configuration and prints, for every model of every built plug-in, the time one
# sample takes at 48000 Hz with its inputs fed 1 and 4 channels, beside the harness's cost of an
# empty module, and then how fast the benchmark patch and every example patch run.
# Arguments go to the benchmark program, e.g. `scripts/bench.sh --benchmark_filter=Lintmoor` or
# `scripts/bench.sh --channels 2` (every input fed 2 channels; repeatable).
# `--base DIR` names a second plug-in folder (an older build's, saved before a change): every model
# and patch then runs on both folders in this run, and the tables show old, new and new/old.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages native

base=
bench_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --base) [ $# -ge 2 ] || { echo "bench.sh: --base takes a plug-in folder" >&2; exit 2; }
            base=$(realpath "$2"); shift 2 ;;
    *) bench_args+=("$1"); shift ;;
  esac
done
[ -z "$base" ] || [ -d "$base" ] || { echo "bench.sh: no plug-in folder $base" >&2; exit 2; }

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
old_csv=$(mktemp)
trap 'rm -f "$csv" "$old_csv"' EXIT
if [ -n "$base" ]; then
  "$build/bench/zazivi_bench" --plugins "$base" --benchmark_format=csv "${bench_args[@]}" >"$old_csv"
fi
"$build/bench/zazivi_bench" --plugins "$build/plugins" --benchmark_format=csv "${bench_args[@]}" >"$csv"

# One row per model: ns per sample at each channel count, and the cost at the most channels as a
# multiple of the harness's own cost of a step with an empty module. 48000 Hz leaves 20833.3 ns for
# a sample, for every module of a patch together. With --base, one row per model and channel count:
# old, new and new/old.
if [ -n "$base" ]; then
  awk -F, '
    FNR == 1 { started = 0; file++ }
    /^name,/ { started = 1; for (i = 1; i <= NF; i++) col[$i] = i; next }
    !started { next }
    {
      name = $1; gsub(/"/, "", name)
      ns = $col["real_time"]
      if ($col["time_unit"] == "us") ns *= 1000
      if (col["error_occurred"] && $col["error_occurred"] == "true") ns = -1
      if (file == 2 && !(name in seen)) { seen[name] = 1; order[++rows] = name }
      cost[file, name] = ns
    }
    END {
      printf "%-52s %3s %9s %9s %8s\n", "model (ns per sample)", "ch", "old", "new", "new/old"
      for (r = 1; r <= rows; r++) {
        name = order[r]
        n = split(name, part, "/channels:")
        ch = (n > 1) ? part[2] : "-"
        o = ((1, name) in cost) ? cost[1, name] : -1
        v = cost[2, name]
        printf "%-52s %3s", part[1], ch
        if (o < 0) printf " %9s", "-"; else printf " %9.1f", o
        if (v < 0) printf " %9s", "-"; else printf " %9.1f", v
        if (o > 0 && v >= 0) printf " %8.3f\n", v / o; else printf " %8s\n", "-"
      }
    }
  ' "$old_csv" "$csv"
else
awk -F, '
  /^name,/ { started = 1; for (i = 1; i <= NF; i++) col[$i] = i; next }
  !started { next }
  {
    name = $1; gsub(/"/, "", name)
    ns = $col["real_time"]
    if ($col["time_unit"] == "us") ns *= 1000
    if (col["error_occurred"] && $col["error_occurred"] == "true") ns = -1
    if (name == "(empty module)") { empty = ns; next }
    n = split(name, part, "/channels:")
    model = part[1]; ch = (n > 1) ? part[2] + 0 : 1
    if (!(model in seen)) { seen[model] = 1; order[++models] = model }
    if (!(ch in chseen)) { chseen[ch] = 1; chans[++nch] = ch }
    cost[model, ch] = ns
  }
  END {
    for (i = 1; i <= nch; i++) for (j = i + 1; j <= nch; j++)
      if (chans[j] < chans[i]) { t = chans[i]; chans[i] = chans[j]; chans[j] = t }
    top = chans[nch]
    printf "%-44s", "model (ns per sample)"
    for (i = 1; i <= nch; i++) printf " %9s", chans[i] " ch"
    printf " %12s %10s\n", "x empty (" top ")", "of 48 kHz"
    printf "%-44s", "(empty module)"
    for (i = 1; i <= nch; i++) printf " %9.1f", empty
    printf "\n"
    for (m = 1; m <= models; m++) {
      model = order[m]
      printf "%-44s", model
      for (i = 1; i <= nch; i++) {
        v = cost[model, chans[i]]
        if (v < 0) printf " %9s", "-"; else printf " %9.1f", v
      }
      v = cost[model, top]
      if (v < 0 || empty <= 0) printf " %12s %10s\n", "-", "-"
      else printf " %12.1f %9.3f%%\n", v / empty, v / 20833.333 * 100
    }
  }
' "$csv"
fi

# Whole patches: the benchmark patch of typical modules and every example, each rendered for a few
# seconds; the runner prints the audio time against the wall time.
echo
if [ -n "$base" ]; then
  printf '%-44s %18s %18s %8s\n' "patch (cost: the inverse of speed)" "old" "new" "new/old"
else
  printf '%-44s %s\n' "patch" "speed"
fi
patch_root=$(mktemp -d)
trap 'rm -f "$csv" "$old_csv"; rm -rf "$patch_root"' EXIT
speed_of() {   # copy plugins
  "$build/host/zazivi" run "$1" --plugins "$2" --seconds "${ZAZIVI_BENCH_SECONDS:-10}" --root "$patch_root/root" \
    2>/dev/null | sed -n 's/.*: \([0-9.]*x real time\).*/\1/p'
}
cp examples/*.wav "$patch_root/" 2>/dev/null || true
for patch in bench/typical-patch.json examples/core/*.json examples/*.json; do
  [ -e "$patch" ] || continue
  mkdir -p "$patch_root/$(dirname "$patch")"
  copy="$patch_root/$patch"
  cp "$patch" "$copy"
  cp examples/*.wav "$(dirname "$copy")/" 2>/dev/null || true
  if [ -n "$base" ]; then
    old=$(speed_of "$copy" "$base")
    speed=$(speed_of "$copy" "$build/plugins")
    ratio=-
    if [ -n "$old" ] && [ -n "$speed" ]; then
      ratio=$(awk -v o="${old%%x*}" -v n="${speed%%x*}" 'BEGIN { if (n > 0) printf "%.3f", o / n; else print "-" }')
    fi
    printf '%-44s %18s %18s %8s\n' "$patch" "${old:-failed}" "${speed:-failed}" "$ratio"
  else
    speed=$(speed_of "$copy" "$build/plugins")
    printf '%-44s %s\n' "$patch" "${speed:-failed}"
  fi
done

# The modules the device's budget names beside their peers, measured in this run: Copperlad's
# filters (four voices, left and right, against as many channels of their Faust peers at the same
# internal rate), then the effects against their Faust and LADSPA peers (BREVOQZ_EFFECT_PEERS=none
# skips those).
filter_bench="$build/copperlad/copperlad_filter_looper_bench"
if [ -x "$filter_bench" ]; then
  echo
  printf '%-44s %10s %10s %8s\n' "filter against its peer (ns per sample)" "ours" "peer" "ratio"
  "$filter_bench" --benchmark_filter='KQ31Filter|Durrak|Tazmel' --benchmark_format=csv 2>/dev/null |
    awk -F, '
      /^name,/ { started = 1; for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
      !started || !("ratio_to_peer" in col) { next }
      {
        # The per-sample counter is a rate inverted, so it comes in seconds.
        name = $1; gsub(/"/, "", name)
        printf "%-44s %10.1f %10.1f %7.2fx\n", name, $col["ns_per_sample"] * 1e9, $col["peer_ns_per_sample"],
               $col["ratio_to_peer"]
      }'
fi
effect_bench="$build/brevoqz_rack/brevoqz_effect_bench"
if [ -x "$effect_bench" ] && [ "${BREVOQZ_EFFECT_PEERS:-}" != none ]; then
  echo
  "$effect_bench" --benchmark_min_time=0.1 2>/dev/null |
    sed -n '/ours against the cheapest peer/,$p'
fi

# The BrevoQZRack DSP blocks beside their Faust peers: ns per sample at four lanes, the ratios and
# the sizes of the records and tables (BREVOQZ_DSP_FILTER picks benchmarks by name).
dsp_bench="$build/brevoqz_rack/bench/brevoqz_dsp_bench"
if [ -x "$dsp_bench" ]; then
  echo
  "$dsp_bench" --benchmark_filter="${BREVOQZ_DSP_FILTER:-.}"
fi
