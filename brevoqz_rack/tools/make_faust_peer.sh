#!/usr/bin/env bash
# Turns one Faust program into a C++ source for the effect benchmark: the generated class, named
# after the program, and a factory function `makeFaust<Name>()` that returns it as a `dsp`.
# Usage: make_faust_peer.sh FAUST PROGRAM.dsp OUT.cpp
set -euo pipefail
faust="$1"
program="$2"
out="$3"
name="Faust$(basename "$program" .dsp)"
tmp="$out.tmp"
{
  echo "// Generated from $(basename "$program") by make_faust_peer.sh; do not edit."
  echo "#include <faust/dsp/dsp.h>"
  echo "#include <faust/gui/UI.h>"
  echo "#include <faust/gui/meta.h>"
  "$faust" -lang cpp -cn "$name" "$program"
  echo "dsp* make${name}() { return new ${name}(); }"
} > "$tmp"
mv "$tmp" "$out"
