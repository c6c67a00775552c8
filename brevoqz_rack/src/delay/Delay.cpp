#include "delay/Delay.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <zazivi/simd.hpp>

#include "BrevoQZ.h"
#include "delay/DelayWidget.h"
#include "framework/ParamQuantities.h"
#include "framework/TempoSyncSupport.h"
#include "delay/DelayLineSupport.h"

namespace vlk::brevoqz_rack::delay {

namespace {
constexpr double kPi = 3.141592653589793;
}  // namespace

Delay::Delay() {
    setupBrevoCommon(false, false);
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam<DelayTimeParamQuantity>(TIME_L, -6.643856f, 3.321928f, 0.f, "Left Delay");
    configParam<DelayTimeParamQuantity>(TIME_R, -6.643856f, 3.321928f, 0.f, "Right Delay");
    configParam(TIME_TWEAK, -1.f, 1.f, 0.f, "Time Tweak", "%", 0.f, 2.f);
    configParam(FEEDBACK, 0.f, 1.f, 0.5f, "Feedback", "%", 0.f, 100.f);
    configParam(CROSSFEED, 0.f, 1.f, 0.f, "CrossFeed", "%", 0.f, 100.f);
    configParam<modules::MidiNoteParamQuantity<69>>(LOCUT, -60.f, 70.f, -60.f, "LoCut");
    configParam<modules::MidiNoteParamQuantity<69>>(HICUT, -60.f, 70.f, 70.f, "HiCut");
    configParam<QuadRateParamQuantity>(MOD_RATE, 0.f, 4.f, 2.f, "ModRate");
    configParam(MOD_DEPTH, 0.f, 1.f, 0.f, "ModDepth", "%", 0.f, 100.f);
    configParam(MIX, 0.f, 1.f, 1.f, "Mix", "%", 0.f, 100.f);
    for (int p = 0; p < numModulated; ++p)
        for (int j = 0; j < 4; ++j)
            configParamNoRand(FIRST_DEPTH + 4 * p + j, -1.f, 1.f, 0.f,
                              "Mod " + std::to_string(j + 1) + " to " + paramQuantities[p]->getLabel(), "%",
                              0.f, 100.f);
    configParamNoRand(CLIP_MODE, 0.f, 3.f, 3.f, "Clip Mode");
    configInput(INPUT_L, "Left");
    configInput(INPUT_R, "Right");
    configInput(CLOCK_IN, "Clock/BPM");
    for (int j = 0; j < 4; ++j) configInput(MOD_INPUT + j, "Mod " + std::to_string(j + 1));
    configOutput(OUTPUT_L, "Left");
    configOutput(OUTPUT_R, "Right");

    lineL = std::make_unique<Line>(storage->sincTable12Narrow);
    lineR = std::make_unique<Line>(storage->sincTable12Narrow);
    hiCut = std::make_unique<Filter>(storage);
    loCut = std::make_unique<Filter>(storage);

    for (int p = 0; p < numModulated; ++p) {
        span[p] = paramQuantities[p]->maxValue - paramQuantities[p]->minValue;
        spanInv[p] = 1.f / span[p];
    }
    readDepths();
    configBypass(INPUT_L, OUTPUT_L);
    configBypass(INPUT_R, OUTPUT_R);
}

void Delay::moduleSpecificSampleRateChange() {
    clockProc.setSampleRate(APP && APP->engine ? APP->engine->getSampleRate() : storage->sampleRate);
}

json_t* Delay::makeModuleSpecificJson() {
    json_t* j = json_object();
    json_object_set_new(j, "clockStyle", json_integer(clockProc.clockStyle.load()));
    return j;
}

void Delay::readModuleSpecificJson(json_t* modJ) {
    if (json_t* s = json_object_get(modJ, "clockStyle"))
        clockProc.clockStyle = static_cast<decltype(clockProc)::ClockStyle>(json_integer_value(s) & 0xff);
}

float Delay::lineReadLength(float samples) {
    // The twelve sinc taps reach 6 samples either side of the length; read before the write, every
    // tap must fall on a sample written 1 to lineLength samples ago.
    return delay::clampNanLow(samples, sincReach, lineLength - sincReach);
}

void Delay::readDepths() {
    // A depth is a function of its knob's bits alone.
    if (!depthKnobs.moved([this](int p, int j) { return params[FIRST_DEPTH + 4 * p + j].getValue(); }))
        return;
    for (int p = 0; p < numModulated; ++p)
        for (int j = 0; j < 4; ++j) depth[j][p] = span[p] * depthKnobs.value(p, j);
}

void Delay::blockStep() {
    readDepths();
    blockPos = 0;
    // Rounded half away from zero; anything beyond a byte's reach is no clipper.
    const float clipValue = params[CLIP_MODE].getValue();
    clipMode = clipValue > -0.5f && clipValue < 255.5f ? static_cast<uint8_t>(std::lround(clipValue))
                                                       : static_cast<uint8_t>(NO_CLIP);

    const double hiOmega = omegaForNote(*storage, values[HICUT]);
    if (hiCutDesign.moved(*hiCut, hiOmega)) {
        hiCut->coeff_LP_decramped(hiOmega, loopFilterQ);
        hiCutRests = false;
    }
    const double loOmega = omegaForNote(*storage, values[LOCUT]);
    if (loCutDesign.moved(*loCut, loOmega)) {
        loCut->coeff_HP(loOmega, loopFilterQ);
        loCutRests = false;
    }
    // Once at rest, the coefficients stay so for the block and beyond, until the next design.
    if (!hiCutRests) hiCutRests = hiCut->coefficients_rest();
    if (!loCutRests) loCutRests = loCut->coefficients_rest();

    const float rate = std::clamp(values[MOD_RATE], 0.f, 4.f);
    lfoPhase += 8.f * rate * rate / storage->sampleRate;
    if (lfoPhase > 1.f) lfoPhase -= 1.f;
    const auto target = static_cast<float>(std::sin(2 * kPi * lfoPhase));
    lfoStep = (target - lfoValue) / 8.f;

    if (tempoSyncActive.load(std::memory_order_relaxed)) {
        syncedTimeL = temposync_support::roundTemposync(params[TIME_L].getValue());
        syncedTimeR = temposync_support::roundTemposync(params[TIME_R].getValue());
    }
}

void Delay::process(const ProcessArgs&) {
    if (inputs[CLOCK_IN].getChannels() == 0)
        clockProc.disconnect(this);
    else
        clockProc.process(this, CLOCK_IN);
    if (blockPos == 8) blockStep();

    bool anyModulation = false;
    for (int j = 0; j < 4; ++j) anyModulation |= inputs[MOD_INPUT + j].getChannels() > 0;
    if (anyModulation) {
        float m[4];
        for (int j = 0; j < 4; ++j) {
            const auto& in = inputs[MOD_INPUT + j];
            m[j] = (in.getChannels() > 0 ? in.getVoltage(0) : 0.f) * 0.1f;
        }
        // Four parameters at a time, each summed from 0 in input order.
        for (int p = 0; p < paddedModulated; p += 4) {
            __m128 mod = _mm_setzero_ps();
            for (int j = 0; j < 4; ++j)
                mod = _mm_add_ps(mod, _mm_mul_ps(_mm_load_ps(&depth[j][p]), _mm_set1_ps(m[j])));
            _mm_store_ps(&modValues[p], mod);
        }
        const rack::engine::Param* knobs = params.data();
#pragma GCC unroll 10
        for (int p = 0; p < numModulated; ++p) {
            shownMod[p].store(modValues[p], std::memory_order_relaxed);
            values[p] = knobs[p].getValue() + modValues[p];
        }
        modulationZeroed = false;
    } else {
        // With nothing patched every amount is 0, stored once until a modulation input is patched;
        // adding it still turns a knob's -0 into +0.
        if (!modulationZeroed) {
            for (int p = 0; p < numModulated; ++p) {
                modValues[p] = 0.f;
                shownMod[p].store(0.f, std::memory_order_relaxed);
            }
            modulationZeroed = true;
        }
        // Unrolled: the loop's own counting cost as much as the copies.
#pragma GCC unroll 10
        for (int p = 0; p < numModulated; ++p) values[p] = params[p].getValue() + 0.f;
    }

    const double inL = 0.2 * inputs[INPUT_L].getVoltageSum();
    const double inR = inputs[INPUT_R].getChannels() > 0 ? 0.2 * inputs[INPUT_R].getVoltageSum() : inL;
    lfoValue += lfoStep;
    const double k = 12 * (1 + 0.02 * values[TIME_TWEAK] + 0.005 * values[MOD_DEPTH] * lfoValue);
    const float sr = storage->sampleRate;
    float dL, dR;
    if (tempoSyncActive.load(std::memory_order_relaxed)) {
        const float scale = sr * storage->tempoSyncRatioInv;
        dL = scale * pitchL.of(*storage, static_cast<float>((syncedTimeL + modValues[TIME_L]) * k));
        dR = scale * pitchR.of(*storage, static_cast<float>((syncedTimeR + modValues[TIME_R]) * k));
    } else {
        dL = sr * pitchL.of(*storage, static_cast<float>(values[TIME_L] * k));
        dR = sr * pitchR.of(*storage, static_cast<float>(values[TIME_R] * k));
    }
    const float rL = clip(clipMode, lineL->read(readL.of(*lineL, dL)));
    const float rR = clip(clipMode, lineR->read(readR.of(*lineR, dR)));

    // Neither feedback is limited: modulated past 1 the loop gains on every pass, up to the clipper's
    // level, or without bound with no clipper (until the lines restart below).
    const float fb = values[FEEDBACK], cf = values[CROSSFEED];
    auto wL = static_cast<float>(static_cast<double>(fb * rL) + inL + static_cast<double>(cf * rR));
    auto wR = static_cast<float>(static_cast<double>(fb * rR) + inR + static_cast<double>(cf * rL));
    if (hiCutRests)
        hiCut->process_sample_at_rest(wL, wR);
    else
        hiCut->process_block(&wL, &wR);
    if (loCutRests)
        loCut->process_sample_at_rest(wL, wR);
    else
        loCut->process_block(&wL, &wR);
    lineL->write(wL);
    lineR->write(wR);

    // The mix is not limited either: past 1 it takes the dry signal away from a louder wet one.
    const float mix = values[MIX];
    const auto outL = static_cast<float>(5 * (static_cast<double>(mix * rL) + (1 - mix) * inL));
    const auto outR = static_cast<float>(5 * (static_cast<double>(mix * rR) + (1 - mix) * inR));
    if (std::isfinite(wL) && std::isfinite(wR) && std::isfinite(outL) && std::isfinite(outR)) [[likely]] {
        outputs[OUTPUT_L].setVoltage(outL);
        outputs[OUTPUT_R].setVoltage(outR);
    } else {
        restartAfterNonFinite();
    }
    ++blockPos;
}

void Delay::restartAfterNonFinite() {
    // What went into the lines or out of the module was no number (or an infinity: an open loop
    // grown past the float range, or a bad input or modulation): it would circulate in the lines and
    // the loop filters for good. Both start again from silence, and this sample leaves silent.
    lineL->clear();
    lineR->clear();
    for (Filter* f : {hiCut.get(), loCut.get()}) f->s1[0] = f->s1[1] = f->s2[0] = f->s2[1] = 0;
    outputs[OUTPUT_L].setVoltage(0.f);
    outputs[OUTPUT_R].setVoltage(0.f);
}

// ---- quantities

std::string Delay::DelayTimeParamQuantity::getDisplayValueString() {
    auto* d = dynamic_cast<Delay*>(module);
    if (!d) return "ERROR";
    if (d->tempoSyncActive.load(std::memory_order_relaxed))
        return temposync_support::temposyncLabel(getValue(), false);
    const float sr = d->storage->sampleRate;
    const float n = std::min(std::max(d->storage->note_to_pitch_ignoring_tuning(12.f * getValue()) * sr, 0.f),
                             static_cast<float>(lineLength));
    return fmt::format("{:7.3f} s", n / sr);
}

void Delay::DelayTimeParamQuantity::setDisplayValue(float v) {
    setValue(std::log2(std::max(v, 0.00001f)));
}

std::string Delay::QuadRateParamQuantity::getDisplayValueString() {
    const float v = getValue();
    return fmt::format("{:6.2f} Hz", v * v);
}

void Delay::QuadRateParamQuantity::setDisplayValue(float v) {
    setValue(std::sqrt(std::max(v, 0.f)));
}

}  // namespace vlk::brevoqz_rack::delay
