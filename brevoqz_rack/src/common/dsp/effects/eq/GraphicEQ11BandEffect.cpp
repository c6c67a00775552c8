#include "GraphicEQ11BandEffect.h"

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

GraphicEQ11BandEffect::GraphicEQ11BandEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, graphicEQSlotLayout), bands{Biquad(storage), Biquad(storage),
                                                                           Biquad(storage), Biquad(storage),
                                                                           Biquad(storage), Biquad(storage),
                                                                           Biquad(storage), Biquad(storage),
                                                                           Biquad(storage), Biquad(storage),
                                                                           Biquad(storage)} {}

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
