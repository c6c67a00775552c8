// clang-format off
// (a template the Faust compiler fills in at its << >> markers)
// Architecture of the generated peer: the Faust base classes and the generated class, nothing else.
#pragma once
#include <faust/dsp/dsp.h>
#include <faust/gui/UI.h>
#include <faust/gui/meta.h>

<<includeIntrinsic>>

<<includeclass>>
