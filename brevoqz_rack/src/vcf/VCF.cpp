#include "vcf/VCF.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <zazivi/simd.hpp>

#include "BrevoQZ.h"
#include "framework/StereoLanes.h"
#include "vcf/VCFWidget.h"
#include "filters/FilterTypeNames.h"
#include "filters/OXBOWFilter.h"

namespace vlk::brevoqz_rack::vcf {

namespace {

/** The nearest integer of a stored value within [lo, hi]; NaN gives lo. */
int roundedWithin(float value, int lo, int hi) {
    if (!(value >= static_cast<float>(lo))) return lo;
    if (value >= static_cast<float>(hi)) return hi;
    return static_cast<int>(std::lround(value));
}

const __m128 kInputScale = _mm_set1_ps(0.2f);
const __m128 kOutputScale = _mm_set1_ps(5.f);
const __m128 kOne = _mm_set1_ps(1.f);
const __m128 kBlockInv = _mm_set1_ps(1.f / VCF::blockSize);
}  // namespace

std::string VCFTypeParamQuanity::getDisplayValueString() {
    return vlk::filters::filter_type_names[VCF::clampedType(getValue())];
}

std::string VCFSubTypeParamQuanity::getDisplayValueString() {
    auto* vcf = dynamic_cast<VCF*>(module);
    if (!vcf) return "None";
    // Beyond 255 no model has a subtype, so the label is "None" either way.
    return VCF::subtypeLabel(vcf->currentType(), roundedWithin(getValue(), -1, 255));
}

int VCF::clampedType(float value) {
    return roundedWithin(value, 0, numTypes - 1);
}

std::string VCF::subtypeLabel(int type, int subtype) {
    if (type < 0 || type >= numTypes) return "Error";
    return vlk::filters::filterSubtypeLabel(static_cast<vlk::filters::FilterType>(type), subtype);
}

VCF::VCF() {
    CreateLockGuard lock;
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    setupBrevoCommon(false, false);

    configParam<modules::VOctParamQuantity<60>>(FREQUENCY, -4.f, 6.f, 0.f, "Frequency", "");
    configParam(RESONANCE, 0.f, 1.f, std::sqrt(0.5f), "Resonance", "%", 0.f, 100.f);
    configParamNoRand<modules::DecibelParamQuantity>(PREFILTER_GAIN, 0, 2, 1, "Pre-Filter Gain", "");
    configParam(MIX, 0.f, 1.f, 1.f, "Mix", "%", 0.f, 100.f);
    configParamNoRand<modules::DecibelParamQuantity>(GAIN, 0, 2, 1, "Gain", "");
    auto* type = configParam<VCFTypeParamQuanity>(VCF_TYPE, 0.f, numTypes - 1, vlk::filters::fut_oxbow_4pole,
                                                  "Filter Model Type");
    auto* subtype = configParam<VCFSubTypeParamQuanity>(VCF_SUBTYPE, 0.f, 12.f, 3.f, "Filter Model SubType");
    type->name = "Filter Model";
    type->snapEnabled = true;
    subtype->name = "Filter Subtype";
    subtype->snapEnabled = true;
    for (int p = 0; p < nModulated; ++p) {
        const std::string target = paramQuantities[p]->getLabel();
        for (int m = 0; m < 4; ++m) {
            const std::string name = "Mod " + std::to_string(m + 1) + " to " + target;
            if (p == FREQUENCY)
                configParamNoRand(depthParamId(p, m), -1.f, 1.f, 0.f, name, " Oct/V");
            else
                configParamNoRand(depthParamId(p, m), -1.f, 1.f, 0.f, name, "%", 0.f, 100.f);
        }
    }
    configInput(INPUT_L, "Left");
    configInput(INPUT_R, "Right");
    for (int m = 0; m < 4; ++m) configInput(MOD_INPUT + m, "Modulation Signal " + std::to_string(m + 1));
    configOutput(OUTPUT_L, "Left");
    configOutput(OUTPUT_R, "Right");

    blockPos = blockSize;
    restackSIMD();
    tuneMakers();
    resetFilterRegisters();

    lastSubtypeForType.fill(0);
    lastSubtypeForType[vlk::filters::fut_legacy_ladder] = 3;
    lastSubtypeForType[vlk::filters::fut_oxbow_4pole] = 3;
    lastSubtypeForType[vlk::filters::fut_comb_pos] = 1;
    lastSubtypeForType[vlk::filters::fut_comb_neg] = 1;

    modAssist.initialize(this);

    configBypass(INPUT_L, OUTPUT_L);
    configBypass(INPUT_R, OUTPUT_R);
}

void VCF::tuneMakers() {
    // LP Oxbow 24 dB: its first stage's state is bounded by the atan, so what can run away is the
    // loop through the other three, linear, with the first stage's gain G = g / (1 + g) and the
    // feedback k = 3.5 r. Three matched one-pole stages reach -180 degrees where each passes 1/2, so
    // the loop is stable while -1 < k G < 8. G grows with the cut-off, which any note past the cap
    // (22 kHz, or 0.499 of the rate below 44 kHz) holds there: the resonance holds within
    // (-1 / (3.5 G), 8 / (3.5 G)) at the cap, one float inside. Other models are not held.
    const double rate = storage->sampleRate;
    const double cap = std::min(static_cast<double>(vlk::filters::OXBOWFilter::kCutoffCapHz), 0.499 * rate);
    const double g = std::tan(std::numbers::pi * cap / rate);
    const double G = g / (1.0 + g);
    oxbow24Least = std::nextafter(static_cast<float>(-1.0 / (3.5 * G)), 0.f);
    oxbow24Most = std::nextafter(static_cast<float>(8.0 / (3.5 * G)), 0.f);
    for (Maker& mk : makers) {
        mk.sampleRate = storage->sampleRate;
        mk.sampleRateInv = storage->sampleRateInv;
        mk.blockSize = blockSize;
        mk.blockSizeInv = 1.f / blockSize;
    }
}

void VCF::moduleSpecificSampleRateChange() {
    restackSIMD();
    tuneMakers();
    resetFilterRegisters();
}

void VCF::restackSIMD() {
    stereoStack = false;
    voiceCount = quadCount = 0;
    for (int v = 0; v < maxVoices; ++v) {
        voiceSlots[v].quad = -1;
        voiceChannel[v] = 0;
    }
    const int L = leftChannelKey, R = rightChannelKey;
    auto place = [this](int v, int channel) {
        voiceSlots[v].quad = v / 4;
        voiceSlots[v].lane = v % 4;
        voiceChannel[v] = channel;
    };
    if (L >= 1 && R >= 1) {
        stereoStack = true;
        voiceCount = std::min(L, maxChannels) + std::min(R, maxChannels);
        for (int i = 0; i < std::min(L, maxChannels); ++i) place(i, i);
        for (int j = 0; j < std::min(R, maxChannels); ++j) place(std::min(L, maxChannels) + j, j);
    } else if (L >= 1 || R >= 1) {
        monoSide = L >= 1 ? 0 : 1;
        voiceCount = std::min(L >= 1 ? L : R, maxChannels);
        for (int i = 0; i < voiceCount; ++i) place(i, i);
    }
    if (voiceCount > 0) quadCount = (voiceCount - 1) / 4 + 1;
    // A stereo stack reads the controls of channels up to the wider side's count; the mono path
    // and the one-channel pair read the first group only.
    const int widest = std::min(std::max(L, R), maxChannels);
    steppedGroups = stereoStack ? (widest - 1) / 4 + 1 : 1;
    quadsToCheck = std::max(quadsToCheck, runningQuads());
    resetFilterRegisters();
}

// The gains are floored at 0 and cubed, the mix taken as it is: modulated past their knobs they
// amplify and blend further (a gain of 3 gives 27x, a mix of 2 twice the filtered signal less the
// dry one). fmax (and max_ps, which returns its second operand) takes a gain of no number as 0; a
// mix of no number is taken as 0, the dry signal.
void VCF::controlTargets(int c, float& pre, float& post, float& m) const {
    const float g = std::fmax(modAssist.values[PREFILTER_GAIN][c], 0.f);
    const float o = std::fmax(modAssist.values[GAIN][c], 0.f);
    pre = g * g * g;
    post = o * o * o;
    const float w = modAssist.values[MIX][c];
    m = std::isnan(w) ? 0.f : w;
}

int VCF::runningQuads() const {
    return stereoStack ? std::min(quadCount, modules::StereoLanes::maxLanes / 4) : std::min(quadCount, 1);
}

void VCF::clearUndefinedQuads() {
    for (int q = 0; q < quadsToCheck; ++q) {
        // All four lanes at once: a NaN or an infinity fails the comparison.
        const __m128 y = _mm_load_ps(lastFiltered[q]);
        if (_mm_movemask_ps(_mm_cmplt_ps(zazivi::simd::abs(y), _mm_set1_ps(INFINITY))) == 0xf) continue;
        auto& s = quads[q];
        for (auto& r : s.R) r = _mm_setzero_ps();
        for (int l = 0; l < 4; ++l)
            std::fill(std::begin(delayLines[4 * q + l]), std::end(delayLines[4 * q + l]), 0.f);
        std::fill(std::begin(lastFiltered[q]), std::end(lastFiltered[q]), 0.f);
    }
    quadsToCheck = runningQuads();
}

void VCF::resetFilterRegisters() {
    for (Maker& mk : makers) mk.Reset();
    for (int q = 0; q < maxQuads; ++q) {
        auto& s = quads[q];
        for (auto& c : s.C) c = _mm_setzero_ps();
        for (auto& r : s.R) r = _mm_setzero_ps();
        for (int l = 0; l < 4; ++l) {
            s.delayBuffer[l] = delayLines[4 * q + l];
            // A lane no voice sits in is never read; the units skip its per-lane work (the
            // OXBOW's arctangent, the comb's line). A new stacking resets these flags.
            s.active[l] = voiceSlots[4 * q + l].quad >= 0 ? -1 : 0;
            s.writePos[l] = 0;
        }
    }
    // The controls start where the block would take them, without a ramp.
    for (int c = 0; c < maxChannels; ++c) {
        controlTargets(c, preGain.current[c], postGain.current[c], mix.current[c]);
        preGain.step[c] = postGain.step[c] = mix.step[c] = 0.f;
    }
}

namespace {
/** Four vectors into `to`, each only in the lanes of `keep` unless every lane is kept. */
[[gnu::always_inline]] inline void storeLanes(__m128* to, __m128 a, __m128 b, __m128 c, __m128 d, __m128 keep,
                                              bool all) {
    if (all) {
        to[0] = a;
        to[1] = b;
        to[2] = c;
        to[3] = d;
        return;
    }
    to[0] = zazivi::simd::select(keep, a, to[0]);
    to[1] = zazivi::simd::select(keep, b, to[1]);
    to[2] = zazivi::simd::select(keep, c, to[2]);
    to[3] = zazivi::simd::select(keep, d, to[3]);
}
}  // namespace

void VCF::makeCoefficients(int type, int subtype) {
    static_assert(vlk::filters::n_cm_coeffs == 8, "two groups of four coefficients");
    bool made[maxChannels]{};
    // Voice v lies in lane v % 4 of quad v / 4. A lane without a voice keeps its coefficients.
    for (int q = 0; q < quadCount; ++q) {
        auto& state = quads[q];
        Maker* lanes[4] = {};
        bool makes = false;
        Maker* last = nullptr;
        for (int lane = 0; lane < 4; ++lane) {
            const int v = 4 * q + lane;
            if (v >= voiceCount || voiceSlots[v].quad < 0) continue;
            lanes[lane] = last = &makers[voiceChannel[v]];
            makes |= !made[voiceChannel[v]];
        }
        if (!last) continue;
        if (makes) {
            // The ramp of a channel made here starts from where its first lane's coefficients
            // stand now: each lane's as two rows of four (moves alone).
            __m128 rows[2][4];
            for (int h = 0; h < 2; ++h) {
                __m128 r0 = state.C[4 * h], r1 = state.C[4 * h + 1], r2 = state.C[4 * h + 2],
                       r3 = state.C[4 * h + 3];
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                rows[h][0] = r0;
                rows[h][1] = r1;
                rows[h][2] = r2;
                rows[h][3] = r3;
            }
            for (int lane = 0; lane < 4; ++lane) {
                if (!lanes[lane]) continue;
                const int c = voiceChannel[4 * q + lane];
                if (made[c]) continue;
                Maker& mk = *lanes[lane];
                _mm_storeu_ps(&mk.C[0], rows[0][lane]);
                _mm_storeu_ps(&mk.C[4], rows[1][lane]);
                const float cutoff = 12.f * (modAssist.values[FREQUENCY][c] + 5.f) - 69.f;
                // Not limited, but for the LP Oxbow 24 dB at the edge of its loop's stability;
                // fmax takes a resonance of no number as that edge there, and as 0 elsewhere.
                float resonance = modAssist.values[RESONANCE][c];
                if (type == vlk::filters::fut_oxbow_4pole)
                    resonance = std::fmin(std::fmax(resonance, oxbow24Least), oxbow24Most);
                else if (std::isnan(resonance))
                    resonance = 0.f;
                mk.MakeCoeffs(cutoff, resonance, static_cast<vlk::filters::FilterType>(type), subtype,
                              storage, false);
                made[c] = true;
            }
        }
        alignas(16) int32_t live[4];
        for (int lane = 0; lane < 4; ++lane) {
            live[lane] = lanes[lane] ? -1 : 0;
            if (!lanes[lane]) lanes[lane] = last;  // any maker: the lane is kept below
        }
        const __m128 keepNew = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(live)));
        const bool full = live[0] & live[1] & live[2] & live[3];
        // Each group of four coefficients of the four lanes' makers, turned into four vectors of
        // four lanes (moves alone).
        for (int h = 0; h < 2; ++h) {
            __m128 c0 = _mm_loadu_ps(&lanes[0]->C[4 * h]), c1 = _mm_loadu_ps(&lanes[1]->C[4 * h]),
                   c2 = _mm_loadu_ps(&lanes[2]->C[4 * h]), c3 = _mm_loadu_ps(&lanes[3]->C[4 * h]);
            _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
            storeLanes(&state.C[4 * h], c0, c1, c2, c3, keepNew, full);
            __m128 d0 = _mm_loadu_ps(&lanes[0]->dC[4 * h]), d1 = _mm_loadu_ps(&lanes[1]->dC[4 * h]),
                   d2 = _mm_loadu_ps(&lanes[2]->dC[4 * h]), d3 = _mm_loadu_ps(&lanes[3]->dC[4 * h]);
            _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
            storeLanes(&state.dC[4 * h], d0, d1, d2, d3, keepNew, full);
        }
        state.sampleRate = last->sampleRate;
        state.sampleRateInv = last->sampleRateInv;
    }
}

// The display follows a stored channel only while that channel is in play.
void VCF::publishShown(int channelsInPlay) {
    int ch = displayPolyChannel.load(std::memory_order_relaxed);
    if (ch < 0 || ch >= channelsInPlay) ch = 0;
    shownModulation.publish(modAssist, ch);
}

void VCF::blockUpdate(int chL, int chR) {
    clearUndefinedQuads();
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    publishShown(std::max({1, chL, chR}));

    const int type = currentType();
    const int subtypeValue = roundedWithin(params[VCF_SUBTYPE].getValue(), -1, 255);
    if (type != lastType || subtypeValue != lastSubtype) resetFilterRegisters();
    int subtype = subtypeValue;
    if (subtype < 0 || subtype >= vlk::filters::fut_subcount[type]) {
        subtype = 0;
        params[VCF_SUBTYPE].setValue(0.f);
    }
    lastType = static_cast<uint8_t>(type);
    lastSubtype = static_cast<uint8_t>(subtype);
    lastSubtypeForType[type] = subtype;
    filterUnit = vlk::filters::GetQFPtrFilterUnit(static_cast<vlk::filters::FilterType>(type), subtype);
    if (!filterUnit) filterUnit = &VCF::dupInToOut;

    const int keyL = chL > 0 ? chL : -1;
    const int keyR = chR > 0 ? chR : -1;
    if (keyL != leftChannelKey || keyR != rightChannelKey) {
        leftChannelKey = keyL;
        rightChannelKey = keyR;
        restackSIMD();
    }
    outputs[OUTPUT_L].setChannels(std::max(1, chL));
    outputs[OUTPUT_R].setChannels(std::max(1, chR));

    makeCoefficients(type, subtype);

    for (int g = 0; g < maxChannels; g += 4) {
        const __m128 pre = _mm_max_ps(_mm_load_ps(&modAssist.values[PREFILTER_GAIN][g]), _mm_setzero_ps());
        const __m128 post = _mm_max_ps(_mm_load_ps(&modAssist.values[GAIN][g]), _mm_setzero_ps());
        const __m128 w = _mm_load_ps(&modAssist.values[MIX][g]);
        const __m128 targets[3] = {_mm_mul_ps(_mm_mul_ps(pre, pre), pre),
                                   _mm_mul_ps(_mm_mul_ps(post, post), post),
                                   _mm_and_ps(w, _mm_cmpord_ps(w, w))};
        Smoothed* controls[3] = {&preGain, &postGain, &mix};
        for (int k = 0; k < 3; ++k) {
            // A control that ramped to no number (a target modulated to an infinity) starts again
            // from its new target: a ramp from it would stay no number for good.
            __m128 current = _mm_load_ps(&controls[k]->current[g]);
            const __m128 finite = _mm_cmplt_ps(zazivi::simd::abs(current), _mm_set1_ps(INFINITY));
            current = zazivi::simd::select(finite, current, targets[k]);
            _mm_store_ps(&controls[k]->current[g], current);
            _mm_store_ps(&controls[k]->step[g], _mm_mul_ps(_mm_sub_ps(targets[k], current), kBlockInv));
        }
    }
    blockPos = 0;
}

__m128 VCF::runQuad(int q, __m128 x, __m128 pre, __m128 post, __m128 wet) {
    const __m128 filtered = filterUnit(&quads[q], _mm_mul_ps(x, pre));
    _mm_store_ps(lastFiltered[q], filtered);
    const __m128 y = _mm_mul_ps(filtered, post);
    const __m128 dry = _mm_mul_ps(_mm_sub_ps(kOne, wet), x);
    return _mm_mul_ps(kOutputScale, _mm_add_ps(_mm_mul_ps(wet, y), dry));
}

void VCF::process(const ProcessArgs&) {
    vlk::plugininfra::cpufeatures::FPUStateGuard fpuGuard;
    const int chL = inputs[INPUT_L].getChannels();
    const int chR = inputs[INPUT_R].getChannels();
    if (blockPos >= blockSize) blockUpdate(chL, chR);

    const auto stepControls = [this](int groups) {
        for (Smoothed* s : {&preGain, &postGain, &mix})
            for (int g = 0; g < 4 * groups; g += 4)
                _mm_store_ps(&s->current[g],
                             _mm_add_ps(_mm_load_ps(&s->current[g]), _mm_load_ps(&s->step[g])));
    };
    // Ports carry at most four channels, so one group is the usual case: its loop folds away.
    if (steppedGroups == 1)
        stepControls(1);
    else
        stepControls(steppedGroups);

    if (stereoStack && leftChannelKey == 1 && rightChannelKey == 1) {
        const __m128 x = _mm_mul_ps(
            kInputScale, _mm_setr_ps(inputs[INPUT_L].getVoltage(0), inputs[INPUT_R].getVoltage(0), 0.f, 0.f));
        const __m128 out = runQuad(0, x, _mm_set1_ps(preGain.current[0]), _mm_set1_ps(postGain.current[0]),
                                   _mm_set1_ps(mix.current[0]));
        outputs[OUTPUT_L].setVoltage(zazivi::simd::lane(out, 0), 0);
        outputs[OUTPUT_R].setVoltage(zazivi::simd::lane(out, 1), 0);
    } else if (stereoStack) {
        modules::StereoLanes io;
        io.gather(inputs[INPUT_L], leftChannelKey, inputs[INPUT_R], rightChannelKey);
        for (int q = 0; q < std::min(quadCount, modules::StereoLanes::maxLanes / 4); ++q) {
            alignas(16) float pre[4], post[4], wet[4];
            for (int l = 0; l < 4; ++l) {
                const int c = voiceChannel[4 * q + l];
                pre[l] = preGain.current[c];
                post[l] = postGain.current[c];
                wet[l] = mix.current[c];
            }
            const __m128 x = _mm_mul_ps(kInputScale, _mm_load_ps(&io.lanes[4 * q]));
            _mm_store_ps(&io.lanes[4 * q],
                         runQuad(q, x, _mm_load_ps(pre), _mm_load_ps(post), _mm_load_ps(wet)));
        }
        io.scatter(outputs[OUTPUT_L], outputs[OUTPUT_R]);
    } else if (quadCount > 0) {
        auto& input = inputs[monoSide == 0 ? INPUT_L : INPUT_R];
        auto& output = outputs[monoSide == 0 ? OUTPUT_L : OUTPUT_R];
        const int n = std::min(voiceCount, rack::engine::PORT_MAX_CHANNELS);
        alignas(16) float out[4];
        // A port carries at most four channels, so one quad holds them all.
        const __m128 x = _mm_mul_ps(kInputScale, modules::portLanes(input, n));
        _mm_store_ps(out, runQuad(0, x, _mm_load_ps(&preGain.current[0]), _mm_load_ps(&postGain.current[0]),
                                  _mm_load_ps(&mix.current[0])));
        for (int c = 0; c < n; ++c) output.setVoltage(out[c], c);
    }
    ++blockPos;
}

json_t* VCF::makeModuleSpecificJson() {
    json_t* j = json_object();
    json_object_set_new(j, "displayPolyChannel", json_integer(displayPolyChannel.load()));
    return j;
}

void VCF::readModuleSpecificJson(json_t* modJ) {
    json_t* d = json_object_get(modJ, "displayPolyChannel");
    if (!d || !json_is_integer(d)) return;
    displayPolyChannel.store(static_cast<int>(json_integer_value(d)));
}

}  // namespace vlk::brevoqz_rack::vcf
