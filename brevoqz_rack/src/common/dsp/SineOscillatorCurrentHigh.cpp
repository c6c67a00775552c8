// The current renderer's instances for shapes 14..27, stereo or mono, with or without FM.
#include "SineOscillatorRenderers.h"

constinit const std::array<SineOscillator::CurrentRendererRow, 14> sine_current_renderers_high =
    Brevo::SineRendering::currentRows<14>(std::make_integer_sequence<int, 14>{});
