#include "unisonhelper/UnisonHelper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "framework/ParamQuantities.h"

namespace vlk::brevoqz_rack::unisonhelper {

namespace {
constexpr double twoPiTimes440 = 2764.601535159018;
constexpr double cutQ = 0.707;

/** Round half away from zero into [lo, hi]; a NaN gives lo. */
int roundedParam(float v, int lo, int hi) {
    if (!(v >= static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(std::lround(v));
}

/** Appends the decimal digits of n; the buffer always has room for an int. */
char* appendInt(char* p, char* end, int n) {
    return std::to_chars(p, end, n).ptr;
}
char* appendText(char* p, std::string_view s) {
    for (char ch : s) *p++ = ch;
    return p;
}
}  // namespace

float UnisonHelper::DetuneParamQuantity::factor() const {
    return module && module->params[DETUNE_EXTEND].getValue() > 0.5f ? 1200.f : 100.f;
}

std::string UnisonHelper::DetuneParamQuantity::getDisplayValueString() {
    if (!module) return "ERROR";
    return fmt::format("{:8.2f} cents", getValue() * factor());
}

void UnisonHelper::DetuneParamQuantity::setDisplayValue(float displayValue) {
    if (!module) return;
    setValue(displayValue / factor());
}

UnisonHelper::UnisonHelper() {
    for (auto& row : slotInputChannel) std::fill(std::begin(row), std::end(row), -1);
    for (auto& row : slotVoice) std::fill(std::begin(row), std::end(row), -1);
    {
        CreateLockGuard lock;
        setupBrevoCommon(false, false);
        for (auto& f : characterFilters) {
            f.storage = storage;
            f.init(0);
        }
    }
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam<DetuneParamQuantity>(DETUNE, 0.f, 1.f, 0.1f, "Detune");
    configParam(DRIFT, 0.f, 1.f, 0.f, "Drift");
    configParam<modules::MidiNoteParamQuantity<69>>(LOW_CUT, -60.f, 70.f, -60.f, "Low Cut");
    configParam<modules::MidiNoteParamQuantity<69>>(HIGH_CUT, -60.f, 70.f, 70.f, "High Cut");
    configParam(VOICE_COUNT, 1.f, 9.f, 3.f, "Voice Count", " Voices")->snapEnabled = true;
    configSwitch(DETUNE_EXTEND, 0.f, 1.f, 0.f, "Detune Range", {"+/- 100 cents", "+/- 1200 cents"});
    configSwitch(CHARACTER, 0.f, 2.f, 1.f, "Character Filter", {"Warm", "Off", "Bright"});
    configOnOff(LOW_CUT_ENABLED, 0.f, "Enable Low Cut");
    configOnOff(HIGH_CUT_ENABLED, 0.f, "Enable High Cut");
    for (int p = 0; p < 4; ++p)
        for (int m = 0; m < 4; ++m)
            configParamNoRand(depthParamId(p, m), -1.f, 1.f, 0.f,
                              "Mod " + std::to_string(m + 1) + " to " + paramQuantities[p]->getLabel(), "%",
                              0.f, 100.f);
    configInput(VOCT_INPUT, "V/Oct for pre-unison source");
    for (int k = 0; k < nSubVCOs; ++k) {
        configInput(SUB_VCO_AUDIO_0 + k, "Audio from Sub VCO " + std::to_string(k + 1));
        configInput(FIRST_MOD_INPUT + k, "Mod " + std::to_string(k + 1));
        configOutput(SUB_VCO_VOCT_0 + k, "V/Oct to Sub VCO " + std::to_string(k + 1));
    }
    configOutput(OUTPUT_L, "Left");
    configOutput(OUTPUT_R, "Right");
    for (int c = 0; c < maxChannels; ++c) {
        highCutFilters[c] = std::make_unique<Biquad>(storage);
        lowCutFilters[c] = std::make_unique<Biquad>(storage);
    }
    modAssistant.initialize(this);
    modAssistant.updateValues(this);
    snapCalculatedNames();
}

UnisonHelper::~UnisonHelper() = default;

void UnisonHelper::moduleSpecificSampleRateChange() {
    for (auto& f : characterFilters)
        if (f.storage) f.init(f.mode);
}

float UnisonHelper::voicePan(int v, int N) {
    if (N <= 1) return 0.f;
    const float halfSpan = static_cast<float>(0.5 * N - 0.5);
    float p = std::fabs(static_cast<float>(v) - halfSpan) / halfSpan;
    if ((N & 1) && v >= N / 2) p = -p;
    if (v & 1) p = -p;
    return p;
}

void UnisonHelper::layOut(int C, int N) {
    voiceCount = N;
    inputChannelCount = C;
    layoutDirty = false;
    const float g = static_cast<float>(1.0 / std::sqrt(static_cast<double>(N)));
    for (int v = 0; v < N; ++v) {
        const float p = voicePan(v, N);
        leftGain[v] = (1.f - p) * g;
        rightGain[v] = (1.f + p) * g;
    }
    spreadStep = N == 1 ? 0.f : static_cast<float>(2.0 / (N - 1));

    // Formatted here, on the audio thread, into a fixed buffer: no allocation.
    char text[modules::StatusText::capacity + 1];
    char* end = text;
    tooManyVoices = false;
    end = appendInt(end, text + sizeof text, C);
    end = appendText(end, " in * ");
    end = appendInt(end, text + sizeof text, N);
    end = appendText(end, " voices");
    std::string_view status(text, static_cast<size_t>(end - text));
    if (C * N > slotsPerSubVCO * (lastConnectedSubVCO + 1)) {
        tooManyVoices = true;
        status = "too many voices";
    }

    for (auto& row : slotInputChannel) std::fill(std::begin(row), std::end(row), -1);
    for (auto& row : slotVoice) std::fill(std::begin(row), std::end(row), -1);
    int slot = 0;
    for (int c = 0; c < C; ++c) {
        for (int v = 0; v < N; ++v) {
            // Past the 64 slots the assignment wraps; "too many voices" already stands then.
            slotInputChannel[slot / slotsPerSubVCO][slot % slotsPerSubVCO] = c;
            slotVoice[slot / slotsPerSubVCO][slot % slotsPerSubVCO] = v;
            slot = (slot + 1) % (nSubVCOs * slotsPerSubVCO);
        }
    }
    lastSubVCO = std::min(C * N / slotsPerSubVCO, nSubVCOs - 1);
    for (int j = 0; j < nSubVCOs; ++j) {
        subVCOChannelCount[j] = 0;
        for (int s = slotsPerSubVCO - 1; s >= 0; --s) {
            if (slotInputChannel[j][s] >= 0) {
                subVCOChannelCount[j] = s + 1;
                break;
            }
        }
    }

    if (inputs[VOCT_INPUT].getChannels() == 0)
        status = "no v/oct input";
    else if (!inputs[SUB_VCO_AUDIO_0].isConnected() || !outputs[SUB_VCO_VOCT_0].isConnected())
        status = "VCO1 not connected";
    statusText.publish(status);
}

void UnisonHelper::scanPatch() {
    layoutDirty = false;
    lastConnectedSubVCO = -1;
    bool chain = true;
    for (int k = 0; k < nSubVCOs; ++k) {
        const bool patched =
            inputs[SUB_VCO_AUDIO_0 + k].isConnected() && outputs[SUB_VCO_VOCT_0 + k].isConnected();
        if (patched != subVCOPatched[k]) {
            subVCOPatched[k] = patched;
            layoutDirty = true;
        }
        // A gap ends the chain of sub VCOs the voices may use.
        chain = chain && patched;
        if (chain) lastConnectedSubVCO = k;
    }
    const bool source = inputs[VOCT_INPUT].isConnected();
    if (source != sourcePatched) {
        sourcePatched = source;
        layoutDirty = true;
    }
}

void UnisonHelper::blockWork(int C) {
    modAssistant.setupMatrix(this);
    modAssistant.updateValues(this);
    scanPatch();

    const double rateInv = storage->sampleRateDoubleInv;
    auto omegaOf = [&](float note) {
        return twoPiTimes440 * static_cast<double>(storage->note_to_pitch_ignoring_tuning(note)) * rateInv;
    };
    if (params[LOW_CUT_ENABLED].getValue() > 0.5f) {
        if (!lowCutActive)
            for (auto& f : lowCutFilters) f->reset();  // a reset filter takes its first coefficients at once
        for (int c = 0; c < C; ++c)
            lowCutFilters[c]->coeff_HP(omegaOf(modAssistant.values[LOW_CUT][c]), cutQ);
        lowCutActive = true;
    } else {
        lowCutActive = false;
    }
    if (params[HIGH_CUT_ENABLED].getValue() > 0.5f) {
        if (!highCutActive)
            for (auto& f : highCutFilters) f->reset();
        for (int c = 0; c < C; ++c)
            highCutFilters[c]->coeff_LP_decramped(omegaOf(modAssistant.values[HIGH_CUT][c]), cutQ);
        highCutActive = true;
    } else {
        highCutActive = false;
    }

    for (int c = 0; c < C; ++c) driftLFOs[c].nextFrom(storage->rng.nextUnit());
}

// A non-finite sample (from a returned voice or a cutoff) would stay in the filters' memories for good;
// clearing them lets the channel recover once its inputs are finite again.
void UnisonHelper::clearFilters(int c) {
    auto& ch = characterFilters[c];
    ch.previousIn[0] = ch.previousIn[1] = ch.previousOut[0] = ch.previousOut[1] = 0.f;
    highCutFilters[c]->reset();
    lowCutFilters[c]->reset();
}

float UnisonHelper::voicePitch(int c, int v) const {
    double D = modAssistant.values[DETUNE][c];
    if (params[DETUNE_EXTEND].getValue() <= 0.5f) D = D / 12;
    const float offset = voiceCount == 1 ? 0.f : static_cast<float>(v) * spreadStep - 1.f;
    return static_cast<float>(basePitch[c] + D * offset);
}

void UnisonHelper::process(const ProcessArgs& args) {
    (void)args;
    const int mode = roundedParam(params[CHARACTER].getValue(), 0, 2);
    if (mode != characterMode) {
        characterMode = mode;
        for (auto& f : characterFilters) f.init(mode);
    }

    const int C = std::max(1, inputs[VOCT_INPUT].getChannels());
    const int N = roundedParam(params[VOICE_COUNT].getValue(), 1, maxVoices);
    if (C != inputChannelCount || N != voiceCount || layoutDirty) layOut(C, N);

    outputs[OUTPUT_L].setChannels(C);
    outputs[OUTPUT_R].setChannels(C);
    const bool stereo = outputs[OUTPUT_R].getChannels() > 0;

    if (blockPos == 0) blockWork(C);

    for (int c = 0; c < C; ++c)
        basePitch[c] = static_cast<float>(static_cast<double>(inputs[VOCT_INPUT].getVoltage(c)) +
                                          static_cast<double>(modAssistant.values[DRIFT][c]) *
                                              static_cast<double>(driftLFOs[c].output) / 12.0);

    float sumL[maxChannels]{}, sumR[maxChannels]{};
    for (int j = 0; j <= lastSubVCO; ++j) {
        rack::engine::Output& pitchOut = outputs[SUB_VCO_VOCT_0 + j];
        const rack::engine::Input& audioIn = inputs[SUB_VCO_AUDIO_0 + j];
        pitchOut.setChannels(subVCOChannelCount[j]);
        for (int s = 0; s < slotsPerSubVCO; ++s) {
            const int c = slotInputChannel[j][s];
            if (c < 0) continue;
            const int v = slotVoice[j][s];
            pitchOut.setVoltage(voicePitch(c, v), s);  // dropped past the port's channels
            const float a = audioIn.getVoltage(s);
            if (stereo) {
                sumL[c] += leftGain[v] * a;
                sumR[c] += rightGain[v] * a;
            } else {
                sumL[c] += a;
            }
        }
    }

    const bool mute = tooManyVoices.load(std::memory_order_relaxed);
    for (int c = 0; c < C; ++c) {
        float l = sumL[c], r = sumR[c];
        characterFilters[c].process_block_stereo(&l, &r, 1);
        if (highCutActive) highCutFilters[c]->process_block(&l, &r);
        if (lowCutActive) lowCutFilters[c]->process_block(&l, &r);
        if (!std::isfinite(l) || !std::isfinite(r)) {
            clearFilters(c);
            l = r = 0.f;
        }
        outputs[OUTPUT_L].setVoltage(mute ? 0.f : l, c);
        outputs[OUTPUT_R].setVoltage(mute ? 0.f : r, c);
    }
    blockPos = (blockPos + 1) % blockSize;
}

}  // namespace vlk::brevoqz_rack::unisonhelper
