#!/usr/bin/env bash
# Builds the headless host and the plug-ins (Release), plays every example patch for the length it
# was written for, and draws the VCO and effect panels. Everything it makes goes under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages native

# Only what the demo runs: the `zazivi` command and the plug-ins it loads (no tests, no benchmarks).
targets=(zazivi tessmoor wendlow harbick lintmoor kalvern_spindrel copperlad brevoqz_rack)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${ZAZIVI_JOBS:-$(nproc)}" --target "${targets[@]}"

zazivi=build/release/host/zazivi
# The host root (volumes sdc:/ and usb:/, the log file log.txt) is kept under out/ as well.
root=out/root
echo "$("$zazivi" list --root "$root" | wc -l) models loaded; \`$zazivi list\` names them."

# Each example runs from a copy under out/, so its recording lands beside the copy, and the patch as
# it ends is saved beside it as NAME.saved.json. A patch runs for its own "seconds".
mkdir -p out/core
# Inputs that examples play through Core "AudioIn" (NAME_input.wav beside them) go where the copies run.
for input in examples/*_input.wav; do
  if [ -e "$input" ]; then cp "$input" out/; fi
done
stamp=$(mktemp)
messages=$(mktemp)
trap 'rm -f "$stamp" "$messages"' EXIT
# The core patches first: their recordings feed the examples that play audio in.
for patch in examples/core/*.json examples/*.json; do
  [ -e "$patch" ] || continue
  copy="out/${patch#examples/}"
  cp "$patch" "$copy"
  touch "$stamp"
  # What the run says on standard output (such as its speed) joins the patch's line.
  said=$("$zazivi" run "$copy" --root "$root" --save "${copy%.json}.saved.json" 2>"$messages" |
    tr '\n' ' ' | sed 's/ *$//')
  seconds=$(sed -n 's/^ *"seconds": *\([0-9.]*\),*$/\1/p' "$patch" | head -n 1)
  wrote=$(find "$(dirname "$copy")" -maxdepth 1 -type f -newer "$stamp" ! -name "$(basename "$copy")" |
    sort | tr '\n' ' ' | sed 's/ *$//')
  printf '%-36s %5s s  wrote %s%s\n' "$patch" "${seconds:-10}" "$wrote" "${said:+ ($said)}"
  # Its warnings follow the line; its progress bar does not.
  grep -v '^\[[# ]*\] *[0-9]*%$' "$messages" >&2 || true
done

# Every VCO and effect panel's picture, with its module running.
mkdir -p out/panels
for model in $("$zazivi" list --root "$root" | grep -E '^BrevoQZRack/BrevoQZ(OSC|FX)'); do
  "$zazivi" panel "$model" --root "$root" --out "out/panels/${model#BrevoQZRack/}.png"
done
echo "Recordings and saved patches are in out/, the VCO and effect panels' pictures in out/panels/."
