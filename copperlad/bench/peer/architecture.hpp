// Wraps the generated peer class for the benchmark: Faust's own dsp, UI and meta interfaces.
// clang-format off
#include <faust/dsp/dsp.h>
#include <faust/gui/UI.h>
#include <faust/gui/meta.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

<<includeIntrinsic>>

<<includeclass>>
