// The current renderer's instances for shapes 0..13, stereo or mono, with or without FM.
#include "SineOscillatorRenderers.h"

constinit const std::array<SineOscillator::CurrentRendererRow, 14> sine_current_renderers_low =
    Brevo::SineRendering::currentRows<0>(std::make_integer_sequence<int, 14>{});
