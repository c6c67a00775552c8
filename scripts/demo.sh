#!/usr/bin/env bash
# Builds everything (Release) and shows the plug-ins in the headless host.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages native
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/host/zazivi ]; then
  zazivi=build/release/host/zazivi
  "$zazivi" list
  # Everything the demo makes goes under out/: each example runs from a copy there, so its
  # recording lands beside the copy, and the patch as it ends is saved beside it as NAME.saved.json.
  mkdir -p out/core
  # Inputs that examples play through Core "AudioIn" (NAME_input.wav beside them) go where the copies run.
  for input in examples/*_input.wav; do
    if [ -e "$input" ]; then cp "$input" out/; fi
  done
  # The core patches first: their recordings feed the examples that play audio in.
  for patch in examples/core/*.json examples/*.json; do
    [ -e "$patch" ] || continue
    copy="out/${patch#examples/}"
    cp "$patch" "$copy"
    echo "== $patch"
    "$zazivi" run "$copy" --seconds 4 --save "${copy%.json}.saved.json"
  done
  # Every VCO and effect panel's picture, with its module running.
  mkdir -p out/panels
  for model in $("$zazivi" list | grep -E '^BrevoQZRack/BrevoQZ(OSC|FX)'); do
    "$zazivi" panel "$model" --out "out/panels/${model#BrevoQZRack/}.png"
  done
  echo "Recordings and saved patches are in out/, the VCO and effect panels' pictures in out/panels/."
else
  echo "Built plug-ins:"
  ls build/release/plugins
fi
