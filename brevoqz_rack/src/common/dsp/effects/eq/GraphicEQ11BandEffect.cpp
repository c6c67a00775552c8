#include "GraphicEQ11BandEffect.h"

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace {
using slot_spec::active;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S graphicEQSlots[] = {
    active(0, "30 Hz", 126, 1, 0.f),  active(1, "60 Hz", 126, 1, 0.f),   active(2, "120 Hz", 126, 1, 0.f),
    active(3, "250 Hz", 126, 1, 0.f), active(4, "500 Hz", 126, 1, 0.f),  active(5, "1 kHz", 126, 1, 0.f),
    active(6, "2 kHz", 126, 1, 0.f),  active(7, "4 kHz", 126, 1, 0.f),   active(8, "8 kHz", 126, 1, 0.f),
    active(9, "12 kHz", 126, 1, 0.f), active(10, "16 kHz", 126, 1, 0.f), val(11, "Gain", 26, 3, 0.f)};
}  // namespace

GraphicEQ11BandEffect::GraphicEQ11BandEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(graphicEQSlots)),
      bands{Biquad(storage), Biquad(storage), Biquad(storage), Biquad(storage),
            Biquad(storage), Biquad(storage), Biquad(storage), Biquad(storage),
            Biquad(storage), Biquad(storage), Biquad(storage)} {}

void GraphicEQ11BandEffect::init() {
    setvars(true);
    for (Biquad& b : bands) b.reset();
    block_counter = 0;
}

void GraphicEQ11BandEffect::setvars(bool initial) {
    if (initial) {
        output_gain.setInstant(1.f);
        return;
    }
    for (int k = 0; k < n_bands; ++k) {
        const float gain = *param_float[k];
        if (designs[k].needs(bands[k], band_centres[k], storage->sampleRateDoubleInv, 0.5, gain))
            bands[k].coeff_peakEQ(bands[k].omega_from_hz(band_centres[k]), 0.5, gain);
    }
}

void GraphicEQ11BandEffect::process(float* dataL, float* dataR) {
    if (block_counter == 0) setvars(false);
    block_counter = (block_counter + 1) & 7;
    for (int k = 0; k < n_bands; ++k)
        if (!fx_storage->p[k].deactivated) bands[k].process_block(dataL, dataR);
    output_gain.setTargetSmoothed(storage->db_to_linear(*param_float[gain_slot]));
    output_gain.scaleStereo(dataL, dataR);
}

const char* GraphicEQ11BandEffect::group_label(int id) {
    return id == 0 ? "Bands" : id == 1 ? "Output" : nullptr;
}

int GraphicEQ11BandEffect::group_label_ypos(int id) {
    return id == 0 ? 1 : id == 1 ? 25 : 0;
}
