# The runs of the cost scripts (arm-cost.sh, x86-cost.sh), sourced by both: cost_runs fills `runs`,
# one line each, "KIND NAME CHANNELS [LABEL]", KIND patch or model, from `targets` and `channels`.
# A patch is copied into a folder of its own under WORK, with the recordings it plays beside it, so
# that the patch's own recordings land there and not in the tree. The models of a plug-in come from
# the driver's list, which LIST... prints (the driver, or it under an emulator).
cost_runs() {   # work list...
  local work=$1 t m c copy
  shift
  runs=()
  for t in "${targets[@]}"; do
    case "$t" in
      *.json)
        copy=$work/patch${#runs[@]}
        mkdir -p "$copy"
        cp "$t" "$copy/"
        cp "$(dirname "$t")"/*.wav examples/*.wav "$copy/" 2>/dev/null || true
        runs+=("patch $copy/$(basename "$t") 0 $t") ;;
      */*) for c in "${channels[@]}"; do runs+=("model $t $c"); done ;;
      *)
        while read -r m; do
          [ "$t" = models ] || [ "${m%%/*}" = "$t" ] || continue
          [ "${m%%/*}" != Core ] || continue
          for c in "${channels[@]}"; do runs+=("model $m $c"); done
        done < <("$@" --list --plugins "$plugins")
        ;;
    esac
  done
}
