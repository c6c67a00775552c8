#!/usr/bin/env bash
# The device's figure of record: armv7 instructions a sample, counted under qemu-arm in the armv7
# Release build. Each target runs in zazivi_step_cost while qemu logs every translation block it
# runs (-d in_asm,exec,nochain); bench/cost/TraceCount.cpp adds up the blocks inside the engine's
# per-sample step and gives each module's process its share. The counts are deterministic: old
# against new is one subtraction.
#
#   scripts/arm-cost.sh [options] TARGET...
#     TARGET        a patch (*.json): one line per module, "engine" and the whole step;
#                   Plugin/Model, Plugin (each of its models) or "models" (every model of every
#                   plug-in): one line per model and channel count, fed as the model benchmark
#                   feeds it; Plugin/Model:ID=VALUE[,ID=VALUE...] sets those knobs (parameter
#                   ids, the values a knob holds) before the first step, as for an effect's type
#     --build DIR   the armv7 Release build (default build/arm; made as scripts/test.sh makes it)
#     --plugins DIR the plug-in folder to count (default DIR/plugins)
#     --base DIR    a second plug-in folder (an older build's, saved before a change) counted in the
#                   same run: the table shows it as "old" beside the counted one as "new"
#     --channels N  for models; repeatable (default 1 and 4)
#     --warmup N    frames stepped before the count (default 2400)
#     --frames N    frames counted (default 2400)
#     --top N       the N blocks that run the most instructions, per target, with their functions
#     -j N          runs at once (default 4)
#     --no-build    count what is built
# Columns: instructions a sample, vdiv and vsqrt a sample, and the share of the device's budget of
# 10,000 instructions a sample (0.5 instructions a cycle at 1 GHz, 48 kHz, one core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build/arm
plugins=
base=
channels=()
warmup=2400
frames=2400
top=0
jobs=4
make=1
targets=()

if [ "${1:-}" = --one ]; then
  # One count: --one OUT DRIVER PLUGINS INFO-ARGS... (called by this script, in parallel).
  shift
  out=$1 driver=$2 counter=$3 folder=$4 top=$5
  shift 5
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkfifo "$work/trace"
  qemu-arm -L / -d in_asm,exec,nochain -D "$work/trace" "$driver" --plugins "$folder" --info "$work/info" \
    "$@" >/dev/null 2>"$work/err" &
  qemu=$!
  if ! "$counter" "$work/info" "$top" <"$work/trace" >"$out.tmp" 2>>"$work/err"; then
    wait "$qemu" || true
    { echo "failed: $*"; cat "$work/err"; } >&2
    exit 1
  fi
  if ! wait "$qemu"; then
    { echo "failed: $*"; cat "$work/err"; } >&2
    exit 1
  fi
  mv "$out.tmp" "$out"
  exit 0
fi

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --plugins) plugins=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --channels) channels+=("$2"); shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --no-build) make=0; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || { echo "arm-cost.sh: name a patch, Plugin/Model, Plugin or models" >&2; exit 2; }
[ ${#channels[@]} -gt 0 ] || channels=(1 4)
plugins=${plugins:-$build/plugins}

if [ $make -eq 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armv7a.cmake \
    -DCMAKE_C_FLAGS_RELEASE=-O3 -DCMAKE_CXX_FLAGS_RELEASE=-O3 >/dev/null
  # The driver and the plug-ins only (the targets carry the deliverables' folder names).
  plugin_targets=()
  for d in brevoqz_rack copperlad lintmoor kalvern_spindrel tessmoor wendlow harbick; do
    [ ! -f "$d/CMakeLists.txt" ] || plugin_targets+=("$d")
  done
  log=$(mktemp)
  if ! cmake --build "$build" -j "${ZAZIVI_JOBS:-8}" --target zazivi_step_cost "${plugin_targets[@]}" >"$log" 2>&1; then
    cat "$log"; rm -f "$log"; exit 1
  fi
  rm -f "$log"
fi
driver=$root/$build/bench/zazivi_step_cost
# The counter runs on this machine.
counter=$root/$build/arm-cost/trace-count
if [ ! -x "$counter" ] || [ bench/cost/TraceCount.cpp -nt "$counter" ]; then
  mkdir -p "$(dirname "$counter")"
  c++ -O2 -std=c++20 -o "$counter" bench/cost/TraceCount.cpp
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. scripts/cost-runs.sh
cost_runs "$work" qemu-arm -L / "$driver"

folders=("new:$plugins")
[ -z "$base" ] || folders=("old:$base" "new:$plugins")
: >"$work/jobs"
i=0
for r in "${runs[@]}"; do
  read -r kind name ch <<<"$r"
  for f in "${folders[@]}"; do
    args=(--warmup "$warmup" --frames "$frames")
    if [ "$kind" = patch ]; then
      args+=(--patch "$name")
    else
      args+=(--model "${name%%:*}" --channels "$ch")
      if [ "$name" != "${name%%:*}" ]; then
        IFS=, read -ra knobs <<<"${name#*:}"
        for k in "${knobs[@]}"; do args+=(--param "$k"); done
      fi
    fi
    printf '%q ' "$0" --one "$work/$i.${f%%:*}" "$driver" "$counter" "$(realpath "${f#*:}")" "$top" \
      "${args[@]}" >>"$work/jobs"
    echo >>"$work/jobs"
  done
  i=$((i + 1))
done
status=0
xargs -P "$jobs" -I{} bash -c {} <"$work/jobs" || status=1

# Hot blocks: the function of each through addr2line on the object that holds it.
hot() {   # file
  awk -F'\t' '$1 == "hot"' "$1" | while IFS=$'\t' read -r _ per object offset insns; do
    [ "$object" != - ] || object=$driver
    fn=$(arm-linux-gnueabihf-addr2line -f -C -e "$object" "$offset" 2>/dev/null | head -1)
    printf '    %9s  %4s insns  %s+%s  %s\n' "$per" "$insns" "$(basename "$object")" "$offset" "${fn:-?}"
  done
}

budget=10000
i=0
for r in "${runs[@]}"; do
  read -r kind name ch label <<<"$r"
  new=$work/$i.new old=$work/$i.old
  i=$((i + 1))
  if [ ! -f "$new" ] || { [ -n "$base" ] && [ ! -f "$old" ]; }; then
    printf '%s: not counted\n' "$name"; status=1; continue
  fi
  if [ "$kind" = patch ]; then
    echo
    echo "$label ($frames frames after $warmup)"
    awk -F'\t' -v budget=$budget -v base="$base" -v old="$old" '
      BEGIN {
        if (base != "") { while ((getline l < old) > 0) { split(l, f, "\t"); if (f[1] != "hot") was[f[1]] = f[2] } }
        if (base != "") printf "%-44s %9s %9s %7s %7s %7s %9s\n", "module", "old", "new", "new/old", "vdiv", "vsqrt", "of 10000"
        else printf "%-44s %9s %7s %7s %9s\n", "module", "insns", "vdiv", "vsqrt", "of 10000"
      }
      $1 != "hot" {
        if (base != "") printf "%-44s %9.1f %9.1f %7.3f %7.2f %7.2f %8.2f%%\n", $1, was[$1], $2, (was[$1] > 0 ? $2 / was[$1] : 0), $3, $4, $2 / budget * 100
        else printf "%-44s %9.1f %7.2f %7.2f %8.2f%%\n", $1, $2, $3, $4, $2 / budget * 100
      }' "$new"
  else
    [ -n "${header:-}" ] || {
      echo
      if [ -n "$base" ]; then
        printf '%-52s %3s %9s %9s %7s %7s %7s %9s\n' "model (armv7 instructions a sample)" ch old new new/old vdiv vsqrt "of 10000"
      else
        printf '%-52s %3s %9s %7s %7s %9s\n' "model (armv7 instructions a sample)" ch insns vdiv vsqrt "of 10000"
      fi
      header=1
    }
    awk -F'\t' -v name="$name" -v ch="$ch" -v budget=$budget -v base="$base" -v old="$old" '
      BEGIN { if (base != "") { while ((getline l < old) > 0) { split(l, f, "\t"); if (f[1] == "step") was = f[2] } } }
      $1 == "step" {
        if (base != "") printf "%-52s %3d %9.1f %9.1f %7.3f %7.2f %7.2f %8.2f%%\n", name, ch, was, $2, (was > 0 ? $2 / was : 0), $3, $4, $2 / budget * 100
        else printf "%-52s %3d %9.1f %7.2f %7.2f %8.2f%%\n", name, ch, $2, $3, $4, $2 / budget * 100
      }' "$new"
  fi
  [ "$top" -eq 0 ] || hot "$new"
done
exit $status
