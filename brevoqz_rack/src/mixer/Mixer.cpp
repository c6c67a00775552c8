#include "mixer/Mixer.h"

#include <algorithm>
#include <cmath>

#include "framework/ParamQuantities.h"

namespace vlk::brevoqz_rack::mixer {

namespace {
const char* const channelNames[Mixer::nChannels] = {"Input 1", "Input 2",     "Input 3",
                                                    "Noise",   "RingMod 1X2", "RingMod 2x3"};
constexpr float inputScale = 0.2f;  // 5 V is full scale inside the mixer
constexpr float outputScale = 5.f;

/** max(0, v)^3 in every lane, unlimited above (a level modulated to 1.5 gives 3.375x); a NaN lane
 * counts as 0. */
inline __m128 cubedLevel(__m128 v) {
    const __m128 l = _mm_max_ps(v, _mm_setzero_ps());
    return _mm_mul_ps(_mm_mul_ps(l, l), l);
}
}  // namespace

Mixer::Mixer() {
    CreateLockGuard lock;
    setupBrevoCommon(false, false);
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    for (int i = 0; i < nChannels; ++i)
        configParam<modules::DecibelParamQuantity>(LEVEL_0 + i, 0.f, 1.f, i == 0 ? 1.f : 0.f,
                                                   std::string(channelNames[i]) + " Level");
    configParam(NOISE_COLOR, -1.f, 1.f, 0.f, "Noise Color", "%", 0.f, 100.f);
    configParam<modules::DecibelParamQuantity>(GAIN, 0.f, 1.f, 1.f, "Gain");
    for (int i = 0; i < nChannels; ++i)
        configSwitch(MUTE_0 + i, 0.f, 1.f, i == 0 ? 0.f : 1.f, std::string(channelNames[i]) + " Mute",
                     {"Off", "On"});
    for (int i = 0; i < nChannels; ++i)
        configSwitch(SOLO_0 + i, 0.f, 1.f, 0.f, std::string(channelNames[i]) + " Solo", {"Off", "On"});
    for (int p = 0; p < nModulated; ++p) {
        for (int m = 0; m < 4; ++m) {
            auto* q = configParamNoRand<DecibelModulatorParamQuantity<Mixer>>(
                depthParamId(p, m), -1.f, 1.f, 0.f, "Mod " + std::to_string(m + 1));
            q->name = q->getLabel();
        }
    }
    for (int n = 0; n < 3; ++n) {
        configInput(INPUT_0 + 2 * n, "Input " + std::to_string(n + 1) + " Left");
        configInput(INPUT_0 + 2 * n + 1, "Input " + std::to_string(n + 1) + " Right");
    }
    for (int m = 0; m < 4; ++m) configInput(FIRST_MOD_INPUT + m, "Modulator " + std::to_string(m + 1));
    configOutput(OUTPUT_L, "Left");
    configOutput(OUTPUT_R, "Right");
    modAssistant.initialize(this);
}

void Mixer::moduleSpecificSampleRateChange() {
    // The meter falls with a time constant of 1 / (2 pi 8 Hz).
    // The storage has just taken the host's rate.
    vuDecay = static_cast<float>(std::exp(-50.26548245743669 / storage->sampleRateDouble));
}

json_t* Mixer::makeModuleSpecificJson() {
    json_t* j = json_object();
    json_object_set_new(j, "vuChannel", json_integer(vuChannel.load()));
    return j;
}

void Mixer::readModuleSpecificJson(json_t* modJ) {
    json_t* v = json_object_get(modJ, "vuChannel");
    // Out-of-range values are brought back at the next block start; the meter reads lanes 0..3 only.
    vuChannel =
        json_is_integer(v) ? static_cast<int32_t>(std::clamp<json_int_t>(json_integer_value(v), -1, 16)) : 0;
    // A restored patch keeps its stored mute switches: no automatic un-mute for its inputs.
    for (bool& seen : connectionSeen) seen = true;
}

rackhelpers::module_connector::PairList Mixer::getPrimaryInputs() {
    return std::vector<rackhelpers::module_connector::NamedStereoPair>{
        {"Input 1", {0, 1}}, {"Input 2", {2, 3}}, {"Input 3", {4, 5}}};
}

rackhelpers::module_connector::PairList Mixer::getPrimaryOutputs() {
    return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
}

void Mixer::startBlock() {
    for (bool& a : active) a = false;
    for (int k = 0; k < 3; ++k) {
        if (connectionSeen[k]) continue;
        if (inputs[INPUT_0 + 2 * k].isConnected() || inputs[INPUT_0 + 2 * k + 1].isConnected()) {
            connectionSeen[k] = true;
            params[MUTE_0 + k].setValue(0.f);
        }
    }
    bool anySolo = false;
    for (int i = 0; i < nChannels; ++i) anySolo = anySolo || params[SOLO_0 + i].getValue() > 0.5f;
    for (int i = 0; i < nChannels; ++i)
        active[i] = anySolo ? params[SOLO_0 + i].getValue() > 0.5f : params[MUTE_0 + i].getValue() < 0.5f;
    needInput[0] = active[IN_1] || active[RING_1X2];
    needInput[1] = active[IN_2] || active[RING_1X2] || active[RING_2X3];
    needInput[2] = active[IN_3] || active[RING_2X3];

    modAssistant.setupMatrix(this);  // with the count of the block that ends here
    blockPos = 0;

    int count = 1;
    for (int k = 0; k < 3; ++k) {
        leftChannels[k] = inputs[INPUT_0 + 2 * k].getChannels();
        rightConnected[k] = inputs[INPUT_0 + 2 * k + 1].isConnected() ? 1 : 0;
        count = std::max(count, leftChannels[k]);
    }
    channelCount = std::min(count, rack::engine::PORT_MAX_CHANNELS);
    laneGroups = (channelCount - 1) / 4 + 1;
    shownChannelCount.store(channelCount, std::memory_order_relaxed);

    // Only the value found out of range is replaced; a choice the menu makes meanwhile stays.
    int32_t shown = vuChannel.load();
    if (shown < 0 || shown >= channelCount) vuChannel.compare_exchange_strong(shown, 0);
}

float Mixer::colouredNoise(float* state, float a, float g, float compensation) {
    const float w = storage->rng.nextIn(-1.f, 1.f);
    state[1] = -a * state[1] + (1.f - g) * w;
    state[0] = -a * state[0] + (1.f - g) * state[1];
    return state[0] * compensation;
}

void Mixer::updateMeter(int side, float voltageOfChannel, int32_t c) {
    float level = std::min(vuLevel[side].load(std::memory_order_relaxed) * vuDecay, 10.f);
    // Signed: only positive excursions raise the meter.
    level = std::max(level, c >= 0 && c < 4 ? voltageOfChannel : 0.f);
    vuLevel[side].store(level, std::memory_order_relaxed);
}

void Mixer::process(const ProcessArgs& args) {
    (void)args;
    if (blockPos == blockSize) startBlock();
    // Only the count: both outputs' four lanes are stored whole below, so the lanes setChannels
    // would clear above the count are overwritten before anything reads them. The count is 1..4,
    // and an unpatched output stays unpatched, as setChannels keeps it.
    for (int o : {OUTPUT_L, OUTPUT_R})
        if (outputs[o].isConnected()) outputs[o].channels = static_cast<uint8_t>(channelCount);
    modAssistant.updateValues(this);
    const auto& lanes = modAssistant.quadValues;

    __m128 accL = _mm_setzero_ps(), accR = _mm_setzero_ps();
    __m128 inL[3], inR[3];
    const __m128 scale = _mm_set1_ps(inputScale);
    for (int k = 0; k < 3; ++k) {
        inL[k] = inR[k] = _mm_setzero_ps();
        if (!needInput[k]) continue;
        const rack::engine::Input& left = inputs[INPUT_0 + 2 * k];
        const rack::engine::Input& right = inputs[INPUT_0 + 2 * k + (rightConnected[k] ? 1 : 0)];
        if (leftChannels[k] <= 1) {
            inL[k] = _mm_set1_ps(left.getVoltage(0) * inputScale);
            inR[k] = _mm_set1_ps(right.getVoltage(0) * inputScale);
        } else {
            inL[k] = _mm_mul_ps(
                _mm_setr_ps(left.getVoltage(0), left.getVoltage(1), left.getVoltage(2), left.getVoltage(3)),
                scale);
            inR[k] = _mm_mul_ps(_mm_setr_ps(right.getVoltage(0), right.getVoltage(1), right.getVoltage(2),
                                            right.getVoltage(3)),
                                scale);
        }
        if (active[IN_1 + k]) {
            const __m128 level = cubedLevel(lanes[k][0]);
            accL = _mm_add_ps(accL, _mm_mul_ps(inL[k], level));
            accR = _mm_add_ps(accR, _mm_mul_ps(inR[k], level));
        }
    }

    if (active[NOISE]) {
        // Per channel from the lanes: the assistant may still run the previous block's count.
        alignas(16) float colour[4], level[4], noiseL[4] = {}, noiseR[4] = {};
        _mm_store_ps(colour, lanes[NOISE_COLOR][0]);
        _mm_store_ps(level, cubedLevel(lanes[NOISE_LEVEL][0]));
        for (int c = 0; c < channelCount; ++c) {
            const float x = std::fmin(std::fmax(colour[c], -1.f), 1.f);  // a NaN colour counts as -1
            const float s = 0.8f * std::fabs(x);
            const float g = 2.f * s - s * s;
            const float a = x > 0.f ? g : -g;
            // Exact, not a hardware estimate: both targets must compute the same noise.
            const float compensation = 1.f / std::sqrt(1.f - g);
            noiseL[c] = colouredNoise(&noiseState[c][0], a, g, compensation) * level[c];
            noiseR[c] = colouredNoise(&noiseState[c][2], a, g, compensation) * level[c];
        }
        accL = _mm_add_ps(accL, _mm_load_ps(noiseL));
        accR = _mm_add_ps(accR, _mm_load_ps(noiseR));
    }

    for (int r = 0; r < 2; ++r) {
        if (!active[RING_1X2 + r]) continue;
        const __m128 level = cubedLevel(lanes[RING_1X2 + r][0]);
        accL = _mm_add_ps(accL, _mm_mul_ps(_mm_mul_ps(inL[r], inL[r + 1]), level));
        accR = _mm_add_ps(accR, _mm_mul_ps(_mm_mul_ps(inR[r], inR[r + 1]), level));
    }

    const __m128 gain = _mm_mul_ps(cubedLevel(lanes[GAIN][0]), _mm_set1_ps(outputScale));
    outputs[OUTPUT_L].setVoltageSimd4(_mm_mul_ps(accL, gain));
    outputs[OUTPUT_R].setVoltageSimd4(_mm_mul_ps(accR, gain));

    // Read once for the lane and both sides: the menu may change it meanwhile.
    const int32_t c = vuChannel.load(std::memory_order_relaxed);
    const int lane = c >= 0 && c < 4 ? c : 0;
    updateMeter(0, outputs[OUTPUT_L].voltages[lane], c);
    updateMeter(1, outputs[OUTPUT_R].voltages[lane], c);
    ++blockPos;
}

}  // namespace vlk::brevoqz_rack::mixer
