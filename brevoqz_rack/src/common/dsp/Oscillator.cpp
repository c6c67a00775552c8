#include "Oscillator.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "PatchStorageTypes.h"
#include "AliasOscillator.h"
#include "AudioInputOscillator.h"
#include "ClassicOscillator.h"
#include "FM2Oscillator.h"
#include "FM3Oscillator.h"
#include "KorrelOscillator.h"
#include "ModernOscillator.h"
#include "SampleAndHoldOscillator.h"
#include "SineOscillator.h"
#include "StringOscillator.h"
#include "WavetableOscillator.h"
#include "WindowOscillator.h"
#include "StorageQueries.h"

const char osc_type_names[n_osc_types][24] = {"Classic",  "Sine",   "Wavetable", "S&H Noise",
                                              "Audio In", "FM3",    "FM2",       "Window",
                                              "Modern",   "String", "Korrel",    "Alias"};

Oscillator::Oscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : engineStorage(storage), slotStorage(slot), paramValues(values), fmSource(nullptr), gateOn(true) {}

void Oscillator::renderSilence() {
    std::fill(std::begin(outputLeft), std::end(outputLeft), 0.f);
    std::fill(std::begin(outputRight), std::end(outputRight), 0.f);
}

void Oscillator::init_extra_config() {
    if (slotStorage) slotStorage->extra_config_count = 0;
}

namespace {
template <typename T>
Oscillator* build(BrevoStorage* storage, OscillatorStorage* slot, pdata* values, unsigned char* buf) {
    static_assert(sizeof(T) <= oscillator_buffer_size, "oscillator must fit its buffer");
    static_assert(alignof(T) <= 16, "the buffer is 16-byte aligned");
    return new (buf) T(storage, slot, values);
}
}  // namespace

Oscillator* spawn_osc(int type, BrevoStorage* storage, OscillatorStorage* slot, pdata* values,
                      unsigned char* buffer) {
    switch (type) {
        case ot_classic:
            return build<ClassicOscillator>(storage, slot, values, buffer);
        case ot_wavetable:
            return build<WavetableOscillator>(storage, slot, values, buffer);
        case ot_shnoise:
            return build<SampleAndHoldOscillator>(storage, slot, values, buffer);
        case ot_audioinput:
            return build<AudioInputOscillator>(storage, slot, values, buffer);
        case ot_FM3:
            return build<FM3Oscillator>(storage, slot, values, buffer);
        case ot_FM2:
            return build<FM2Oscillator>(storage, slot, values, buffer);
        case ot_window:
            // A slot set to Window plays a sine while the window table is missing.
            if (Brevo::StorageQueries::windowWavetableLoaded(storage))
                return build<WindowOscillator>(storage, slot, values, buffer);
            return build<SineOscillator>(storage, slot, values, buffer);
        case ot_modern:
            return build<ModernOscillator>(storage, slot, values, buffer);
        case ot_string:
            return build<StringOscillator>(storage, slot, values, buffer);
        case ot_korrel:
            return build<KorrelOscillator>(storage, slot, values, buffer);
        case ot_alias:
            return build<AliasOscillator>(storage, slot, values, buffer);
        case ot_sine:
        default:
            return build<SineOscillator>(storage, slot, values, buffer);
    }
}
