// The legacy renderer's instances, one per shape.
#include "SineOscillatorRenderers.h"

constinit const std::array<SineOscillator::LegacyRenderer, 28> sine_legacy_renderers =
    Brevo::SineRendering::legacyRows(std::make_integer_sequence<int, 28>{});
