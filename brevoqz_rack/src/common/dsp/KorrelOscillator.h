#pragma once
// The Korrel macro-oscillator's type, as the VCO module addresses it. Until its engine joins the
// plug-in it is the silent stand-in, which carries the flag the VCO module sets on it.
#include "SilentOscillator.h"

using KorrelOscillator = SilentOscillator<ot_korrel>;
