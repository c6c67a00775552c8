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
  mkdir -p out
  for patch in examples/*.json examples/core/*.json; do
    [ -e "$patch" ] || continue
    echo "== $patch"
    "$zazivi" run "$patch" --seconds 4 --save "out/$(basename "$patch")"
  done
  echo "Recordings and saved patches are in out/ and beside the example patches."
else
  echo "Built plug-ins:"
  ls build/release/plugins
fi
