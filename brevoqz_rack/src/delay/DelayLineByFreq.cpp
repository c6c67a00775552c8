#include "delay/DelayLineByFreq.h"

#include <algorithm>
#include <cmath>

#include "BrevoQZ.h"
#include "delay/DelayLineByFreqWidget.h"

namespace vlk::brevoqz_rack::delay {

DelayLineByFreq::DelayLineByFreq() {
    setupBrevoCommon(false, false);
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam(VOCT_CENTER, -5.f, 5.f, 0.f, "V/Oct Center");
    configParam(CORRECTION, 0.f, 20.f, 0.f, "Sample Correction")->snapEnabled = true;
    for (int c = 0; c < tunedChannels; ++c) {
        lineL[c] = std::make_unique<Line>(storage->sincTable12Narrow);
        lineR[c] = std::make_unique<Line>(storage->sincTable12Narrow);
    }
    configInput(INPUT_L, "In Left");
    configInput(INPUT_R, "In Right");
    configInput(INPUT_VOCT, "Delay Time as Frequency in v/oct");
    configOutput(OUTPUT_L, "Out Left");
    configOutput(OUTPUT_R, "Out Right");
    configBypass(INPUT_L, OUTPUT_L);
    configBypass(INPUT_R, OUTPUT_R);
}

float DelayLineByFreq::delayForNote(float note, float correction) const {
    const double f = noteZeroHz * storage->note_to_pitch_ignoring_tuning(note);
    const auto d = static_cast<float>(static_cast<double>(storage->sampleRate) / f - correction);
    return clampNanLow(d, 12.f, static_cast<float>(tunedLineLength));
}

void DelayLineByFreq::process(const ProcessArgs&) {
    const int n = std::max(
        {1, inputs[INPUT_L].getChannels(), inputs[INPUT_R].getChannels(), inputs[INPUT_VOCT].getChannels()});
    outputs[OUTPUT_L].setChannels(n);
    outputs[OUTPUT_R].setChannels(n);
    const bool rightPatched = inputs[INPUT_R].isConnected();
    const float center = params[VOCT_CENTER].getValue();
    const float correction = params[CORRECTION].getValue();
    for (int c = 0; c < std::min(n, tunedChannels); ++c) {
        const float left = spreadVoltage(inputs[INPUT_L], c);
        const float right = rightPatched ? spreadVoltage(inputs[INPUT_R], c) : left;
        const float note = 12.f * (center + 5.f) + 12.f * slotVoltage(inputs[INPUT_VOCT], c);
        const float d = delayForNote(note, correction);
        float outL = lineL[c]->read(d);
        float outR = lineR[c]->read(d);
        if (!std::isfinite(outL) || !std::isfinite(outR)) [[unlikely]] {
            // The lines hold only finite samples, but the sinc read sums twelve of them: near the
            // float range's top the sum overflows, and every read across those samples would again.
            // The channel's lines start again from silence, and this sample leaves silent.
            lineL[c]->clear();
            lineR[c]->clear();
            outL = outR = 0.f;
        }
        lineL[c]->write(finiteOrZero(left));
        lineR[c]->write(finiteOrZero(right));
        outputs[OUTPUT_L].setVoltage(outL, c);
        outputs[OUTPUT_R].setVoltage(outR, c);
    }
}

}  // namespace vlk::brevoqz_rack::delay
