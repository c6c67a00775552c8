#include "waveshaper/Waveshaper.h"

#include <algorithm>
#include <cmath>

#include <zazivi/simd.hpp>

#include "BrevoQZ.h"
#include "framework/StereoLanes.h"
#include "waveshaper/WaveshaperWidget.h"

namespace vlk::brevoqz_rack::waveshaper {

static_assert(!modules::modulationAmountsShown<Waveshaper>(), "the assistant sees that no amounts are shown");

namespace {

// 2 pi 440: radians per second of A 440 Hz.
constexpr double kTwoPi440 = 2764.601535159018;
}  // namespace

std::string WaveshaperTypeParamQuanity::getDisplayValueString() {
    return vlk::waveshapers::wst_names[Waveshaper::clampedType(getValue())];
}

int Waveshaper::clampedType(float value) {
    if (!(value >= 0.f)) return 0;
    if (value >= static_cast<float>(numTypes - 1)) return numTypes - 1;
    return static_cast<int>(std::lround(value));
}

Waveshaper::Waveshaper() {
    CreateLockGuard lock;
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    setupBrevoCommon(false, false);

    configParam(DRIVE, -24.f, 24.f, 0.f, "Drive", "dB");
    configParam(BIAS, -1.f, 1.f, 0.f, "Bias", "V", 0.f, 5.f);
    configParamNoRand<modules::DecibelParamQuantity>(OUT_GAIN, 0, 2, 1, "Gain", "");
    configParam<modules::MidiNoteParamQuantity<69>>(LOWCUT, -60.f, 70.f, -60.f, "Low Cut", "");
    configParam<modules::MidiNoteParamQuantity<69>>(HIGHCUT, -60.f, 70.f, 70.f, "High Cut", "");
    configOnOff(LOWCUT_ENABLED, 0.f, "Enable Low Cut");
    configOnOff(HIGHCUT_ENABLED, 0.f, "Enable High Cut");
    configParam<WaveshaperTypeParamQuanity>(WSHP_TYPE, 0.f, numTypes - 1, vlk::waveshapers::wst_ojd,
                                            "Waveshaper Function", "");
    for (int p = 0; p < nModulated; ++p) {
        const std::string target = paramQuantities[p]->getLabel();
        for (int m = 0; m < 4; ++m)
            configParamNoRand(depthParamId(p, m), -1.f, 1.f, 0.f,
                              "Mod " + std::to_string(m + 1) + " to " + target, "%", 0.f, 100.f);
    }
    configInput(INPUT_L, "Left");
    configInput(INPUT_R, "Right");
    for (int m = 0; m < 4; ++m) configInput(MOD_INPUT + m, "Modulation Signal " + std::to_string(m + 1));
    configOutput(OUTPUT_L, "Left");
    configOutput(OUTPUT_R, "Right");

    blockPos = blockSize;
    for (int c = 0; c < maxChannels; ++c) {
        highCutFilters[c] = std::make_unique<Biquad>(storage);
        lowCutFilters[c] = std::make_unique<Biquad>(storage);
    }
    restackSIMD();
    resetWaveshaperStates();
    modAssist.initialize(this);
    modAssist.updateValues(this);

    configBypass(INPUT_L, OUTPUT_L);
    configBypass(INPUT_R, OUTPUT_R);
}

void Waveshaper::resetWaveshaperStates() {
    for (auto& s : waveshaperStates) s.reset();
}

void Waveshaper::clearDCBlockers() {
    for (auto& d : dcBlockers) d.reset();
}

void Waveshaper::restackSIMD() {
    stereoStack = false;
    nStackedChannels = 0;
    nStackedVectors = 0;
    std::fill(std::begin(laneChannel), std::end(laneChannel), 0);
    clearDCBlockers();
    const int cL = std::min(lastChannelsLeft, maxChannels);
    const int cR = std::min(lastChannelsRight, maxChannels);
    if (cL >= 1 && cR >= 1) {
        stereoStack = true;
        nStackedChannels = cL + cR;
        for (int i = 0; i < cL; ++i) laneChannel[i] = i;
        for (int j = 0; j < cR; ++j) laneChannel[cL + j] = j;
    } else if (cL >= 1 || cR >= 1) {
        monoSide = cL >= 1 ? 0 : 1;
        nStackedChannels = cL >= 1 ? cL : cR;
        for (int i = 0; i < nStackedChannels; ++i) laneChannel[i] = i;
    }
    if (nStackedChannels > 0) nStackedVectors = (nStackedChannels - 1) / 4 + 1;
    resetWaveshaperStates();
}

void Waveshaper::updateCutFilters(std::array<std::unique_ptr<Biquad>, maxChannels>& filters, bool& active,
                                  int enableParam, int cutoffParam, bool highPass, int n) {
    if (params[enableParam].getValue() <= 0.5f) {
        active = false;
        return;
    }
    if (!active)
        for (auto& f : filters) f->reset();
    for (int c = 0; c < n; ++c) {
        const double pitch = storage->note_to_pitch_ignoring_tuning(modAssist.values[cutoffParam][c]);
        const double omega = kTwoPi440 * pitch * storage->sampleRateDoubleInv;
        if (highPass)
            filters[c]->coeff_HP(omega, 0.707);
        else
            filters[c]->coeff_LP_decramped(omega, 0.707);
        // A filter just switched on starts on its target instead of gliding to it.
        if (!active) filters[c]->coefficient_instantize();
    }
    active = true;
}

// The display follows a stored channel only while that channel is in play.
void Waveshaper::publishShown(int channelsInPlay) {
    int ch = displayPolyChannel.load(std::memory_order_relaxed);
    if (ch < 0 || ch >= channelsInPlay) ch = 0;
    shownModulation.publish(modAssist, ch);
}

void Waveshaper::controlBlock(int chL, int chR) {
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    publishShown(std::max({1, chL, chR}));

    if (!dcBlockSettingKnown) {
        doDCBlock = false;
        dcBlockSettingKnown = true;
    }
    const bool dc = doDCBlock.load();
    if (dc && !dcBlockWasOn) clearDCBlockers();
    dcBlockWasOn = dc;

    const int n = std::max(chL, chR);
    updateCutFilters(lowCutFilters, lowCutActive, LOWCUT_ENABLED, LOWCUT, true, n);
    updateCutFilters(highCutFilters, highCutActive, HIGHCUT_ENABLED, HIGHCUT, false, n);

    const int type = currentType();
    if (type != lastWaveshaperType) resetWaveshaperStates();
    lastWaveshaperType = type;
    shaperFunction = vlk::waveshapers::GetQuadWaveshaper(static_cast<vlk::waveshapers::WaveshaperType>(type));
    if (!shaperFunction) shaperFunction = &Waveshaper::wsDupInToOut;

    const int cL = chL == 0 ? -1 : chL;
    const int cR = chR == 0 ? -1 : chR;
    if (cL != lastChannelsLeft || cR != lastChannelsRight) {
        lastChannelsLeft = cL;
        lastChannelsRight = cR;
        restackSIMD();
    }
    outputs[OUTPUT_L].setChannels(std::max(1, chL));
    outputs[OUTPUT_R].setChannels(std::max(1, chR));
    blockPos = 0;
}

// The bias is added as it comes and the gain is only floored at 0 (a gain below zero mutes): both
// reach past their knobs under modulation (a gain of 3 gives 27x).
__m128 Waveshaper::shape(int v, __m128 volts, __m128 driveDb, __m128 bias, __m128 gain, bool dcBlock) {
    const __m128 x = _mm_add_ps(_mm_mul_ps(volts, inputScale), bias);
    alignas(16) float db[4];
    _mm_store_ps(db, driveDb);
    for (float& d : db) d = storage->db_to_linear(d);
    __m128 y = shaperFunction(&waveshaperStates[v], x, _mm_load_ps(db));
    const __m128 g = _mm_max_ps(gain, _mm_setzero_ps());
    y = _mm_mul_ps(y, _mm_mul_ps(_mm_mul_ps(g, g), g));
    if (dcBlock) {
        y = dcBlockers[v].process(y);
    }
    return _mm_mul_ps(y, outputScale);
}

void Waveshaper::process(const ProcessArgs&) {
    const int chL = inputs[INPUT_L].getChannels();
    const int chR = inputs[INPUT_R].getChannels();
    if (blockPos >= blockSize)
        controlBlock(chL, chR);
    else
        modAssist.updateValues(this);

    const bool dc = doDCBlock.load();
    const auto& mv = modAssist.values;
    constexpr int portLanes = rack::engine::PORT_MAX_CHANNELS;
    if (lastChannelsLeft == 1 && lastChannelsRight == 1) {
        const __m128 in = _mm_setr_ps(inputs[INPUT_L].getVoltage(0), inputs[INPUT_R].getVoltage(0), 0.f, 0.f);
        const __m128 out = shape(0, in, _mm_set1_ps(mv[DRIVE][0]), _mm_set1_ps(mv[BIAS][0]),
                                 _mm_set1_ps(mv[OUT_GAIN][0]), dc);
        outputs[OUTPUT_L].setVoltage(zazivi::simd::lane(out, 0), 0);
        outputs[OUTPUT_R].setVoltage(zazivi::simd::lane(out, 1), 0);
    } else if (stereoStack) {
        modules::StereoLanes io;
        io.gather(inputs[INPUT_L], lastChannelsLeft, inputs[INPUT_R], lastChannelsRight);
        for (int v = 0; v < std::min(nStackedVectors, maxVectors); ++v) {
            alignas(16) float d[4], b[4], g[4];
            for (int l = 0; l < 4; ++l) {
                const int c = laneChannel[4 * v + l];
                d[l] = mv[DRIVE][c];
                b[l] = mv[BIAS][c];
                g[l] = mv[OUT_GAIN][c];
            }
            _mm_store_ps(&io.lanes[4 * v], shape(v, _mm_load_ps(&io.lanes[4 * v]), _mm_load_ps(d),
                                                 _mm_load_ps(b), _mm_load_ps(g), dc));
        }
        io.scatter(outputs[OUTPUT_L], outputs[OUTPUT_R]);
    } else if (nStackedVectors > 0) {
        auto& input = inputs[monoSide == 0 ? INPUT_L : INPUT_R];
        auto& output = outputs[monoSide == 0 ? OUTPUT_L : OUTPUT_R];
        // A port carries at most four channels: one vector holds them all.
        const int n = std::min(nStackedChannels, portLanes);
        alignas(16) float out[4];
        _mm_store_ps(out, shape(0, modules::portLanes(input, n), _mm_load_ps(&mv[DRIVE][0]),
                                _mm_load_ps(&mv[BIAS][0]), _mm_load_ps(&mv[OUT_GAIN][0]), dc));
        for (int c = 0; c < n; ++c) output.setVoltage(out[c], c);
    }

    const int n = std::min(std::max(chL, chR), portLanes);
    for (auto* filters :
         {highCutActive ? &highCutFilters : nullptr, lowCutActive ? &lowCutFilters : nullptr}) {
        if (!filters) continue;
        for (int c = 0; c < n; ++c) {
            float l = outputs[OUTPUT_L].getVoltage(c), r = outputs[OUTPUT_R].getVoltage(c);
            (*filters)[c]->process_sample(l, r);
            outputs[OUTPUT_L].setVoltage(l, c);
            outputs[OUTPUT_R].setVoltage(r, c);
        }
    }
    ++blockPos;
}

json_t* Waveshaper::makeModuleSpecificJson() {
    json_t* j = json_object();
    json_object_set_new(j, "doDCBlock", json_boolean(doDCBlock.load()));
    json_object_set_new(j, "displayPolyChannel", json_integer(displayPolyChannel.load()));
    return j;
}

void Waveshaper::readModuleSpecificJson(json_t* modJ) {
    // A state without the key (older saves) turns the blocker on and leaves the setting unknown: a
    // restore before the first block still runs without it, a later one runs with it.
    if (json_t* dc = json_object_get(modJ, "doDCBlock")) {
        doDCBlock = json_is_true(dc);
        dcBlockSettingKnown = true;
    } else {
        doDCBlock = true;
    }
    json_t* d = json_object_get(modJ, "displayPolyChannel");
    if (d && json_is_integer(d)) displayPolyChannel = static_cast<int>(json_integer_value(d));
}

}  // namespace vlk::brevoqz_rack::waveshaper
