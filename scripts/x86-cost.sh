#!/usr/bin/env bash
# x86-64 instructions a sample, counted by callgrind in the native Release build: zazivi_step_cost
# runs a model fed as the model benchmark feeds it (or a patch) with collection limited to the
# engine's per-sample step. Each target runs twice, with N and 2N frames after the warmup, and the
# difference over N is the cost of a sample past the start. The counts are deterministic, so old
# against new is one division even on a loaded machine.
#
#   scripts/x86-cost.sh [options] TARGET...
#     TARGET        Plugin/Model, Plugin (each of its models), "models" (every model of every
#                   plug-in; one line per model and channel count) or a patch (*.json; the whole step)
#     --build DIR   the native Release build (default build/release; made as scripts/bench.sh makes it)
#     --plugins DIR the plug-in folder to count (default DIR/plugins)
#     --base DIR    a second plug-in folder (an older build's) counted in the same run, shown as "old"
#     --channels N  for models; repeatable (default 1 and 4)
#     --warmup N    frames stepped before the count (default 2400)
#     --frames N    frames counted (default 2400)
#     -j N          runs at once (default 4)
#     --no-build    count what is built
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build/release
plugins=
base=
channels=()
warmup=2400
frames=2400
jobs=4
make=1
targets=()

if [ "${1:-}" = --one ]; then
  # One count: --one OUT DRIVER PLUGINS ARGS... (called by this script, in parallel); writes the
  # instructions of the step in OUT.
  out=$2 driver=$3 folder=$4
  shift 4
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if ! valgrind --tool=callgrind --callgrind-out-file="$work/cg" --toggle-collect='rack::engine::Engine::stepFrame()' \
    "$driver" --plugins "$folder" --info "$work/info" "$@" >/dev/null 2>"$work/err"; then
    { echo "failed: $*"; cat "$work/err"; } >&2
    exit 1
  fi
  sed -n 's/^totals: \([0-9]*\).*/\1/p' "$work/cg" >"$out"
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
    -j) jobs=$2; shift 2 ;;
    --no-build) make=0; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || { echo "x86-cost.sh: name a patch, Plugin/Model, Plugin or models" >&2; exit 2; }
[ ${#channels[@]} -gt 0 ] || channels=(1 4)
plugins=${plugins:-$build/plugins}

if [ $make -eq 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAZIVI_BENCHMARKS=ON >/dev/null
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. scripts/cost-runs.sh
cost_runs "$work" "$driver"

folders=("new:$plugins")
[ -z "$base" ] || folders=("old:$base" "new:$plugins")
: >"$work/jobs"
i=0
for r in "${runs[@]}"; do
  read -r kind name ch _ <<<"$r"
  for f in "${folders[@]}"; do
    for n in "$frames" $((2 * frames)); do
      args=(--warmup "$warmup" --frames "$n")
      if [ "$kind" = patch ]; then args+=(--patch "$name"); else args+=(--model "$name" --channels "$ch"); fi
      printf '%q ' "$0" --one "$work/$i.${f%%:*}.$n" "$driver" "$(realpath "${f#*:}")" "${args[@]}" >>"$work/jobs"
      echo >>"$work/jobs"
    done
  done
  i=$((i + 1))
done
status=0
xargs -P "$jobs" -I{} bash -c {} <"$work/jobs" || status=1

per_sample() {   # tag: instructions a sample, or nothing
  local a=$work/$1.$frames b=$work/$1.$((2 * frames))
  [ -s "$a" ] && [ -s "$b" ] || return 0
  echo $(( $(cat "$b") - $(cat "$a") )) | awk -v n="$frames" '{ printf "%.1f", $1 / n }'
}

if [ -n "$base" ]; then
  printf '%-52s %3s %10s %10s %8s\n' "target (x86-64 instructions a sample)" ch old new new/old
else
  printf '%-52s %3s %10s\n' "target (x86-64 instructions a sample)" ch insns
fi
i=0
for r in "${runs[@]}"; do
  read -r kind name ch label <<<"$r"
  [ "$kind" = model ] || { name=$label; ch=-; }
  new=$(per_sample "$i.new")
  old=
  [ -z "$base" ] || old=$(per_sample "$i.old")
  i=$((i + 1))
  if [ -z "$new" ] || { [ -n "$base" ] && [ -z "$old" ]; }; then
    printf '%-52s %3s not counted\n' "$name" "$ch"; status=1; continue
  fi
  if [ -n "$base" ]; then
    awk -v m="$name" -v c="$ch" -v o="$old" -v n="$new" \
      'BEGIN { printf "%-52s %3s %10.1f %10.1f %8.3f\n", m, c, o, n, (o > 0 ? n / o : 0) }'
  else
    printf '%-52s %3s %10s\n' "$name" "$ch" "$new"
  fi
done
exit $status
