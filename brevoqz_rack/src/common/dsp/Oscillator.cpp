#include "Oscillator.h"

#include <new>

#include "PatchStorageTypes.h"
#include "SilentOscillator.h"
#include "StorageQueries.h"

const char osc_type_names[n_osc_types][24] = {"Classic",  "Sine",   "Wavetable", "S&H Noise",
                                              "Audio In", "FM3",    "FM2",       "Window",
                                              "Modern",   "String", "Korrel",    "Alias"};

Oscillator::Oscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : engineStorage(storage), slotStorage(slot), paramValues(values), fmSource(nullptr), gateOn(true) {}

void Oscillator::init_extra_config() {
    if (slotStorage) slotStorage->extra_config_count = 0;
}

namespace {
template <int T>
Oscillator* build(BrevoStorage* storage, OscillatorStorage* slot, pdata* values, unsigned char* buf) {
    static_assert(sizeof(SilentOscillator<T>) <= oscillator_buffer_size, "oscillator must fit its buffer");
    return new (buf) SilentOscillator<T>(storage, slot, values);
}
}  // namespace

Oscillator* spawn_osc(int type, BrevoStorage* storage, OscillatorStorage* slot, pdata* values,
                      unsigned char* buffer) {
    switch (type) {
        case ot_classic:
            return build<ot_classic>(storage, slot, values, buffer);
        case ot_wavetable:
            return build<ot_wavetable>(storage, slot, values, buffer);
        case ot_shnoise:
            return build<ot_shnoise>(storage, slot, values, buffer);
        case ot_audioinput:
            return build<ot_audioinput>(storage, slot, values, buffer);
        case ot_FM3:
            return build<ot_FM3>(storage, slot, values, buffer);
        case ot_FM2:
            return build<ot_FM2>(storage, slot, values, buffer);
        case ot_window:
            // A slot set to Window plays a sine while the window table is missing.
            if (Brevo::StorageQueries::windowWavetableLoaded(storage))
                return build<ot_window>(storage, slot, values, buffer);
            return build<ot_sine>(storage, slot, values, buffer);
        case ot_modern:
            return build<ot_modern>(storage, slot, values, buffer);
        case ot_string:
            return build<ot_string>(storage, slot, values, buffer);
        case ot_korrel:
            return build<ot_korrel>(storage, slot, values, buffer);
        case ot_alias:
            return build<ot_alias>(storage, slot, values, buffer);
        case ot_sine:
        default:
            return build<ot_sine>(storage, slot, values, buffer);
    }
}
