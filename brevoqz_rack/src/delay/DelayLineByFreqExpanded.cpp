#include "delay/DelayLineByFreqExpanded.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "BrevoQZ.h"
#include "delay/DelayLineByFreqExpandedWidget.h"

namespace vlk::brevoqz_rack::delay {

DelayLineByFreqExpanded::DelayLineByFreqExpanded() {
    setupBrevoCommon(false, false);
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam(VOCT_CENTER, -5.f, 5.f, 0.f, "V/Oct Center");
    configParam(CORRECTION, 0.f, 20.f, 1.f, "Sample Correction")->snapEnabled = true;
    for (int c = 0; c < tunedChannels; ++c) {
        lineL[c] = std::make_unique<Line>(storage->sincTable12Narrow);
        lineR[c] = std::make_unique<Line>(storage->sincTable12Narrow);
    }
    configParam(FINE_LEFT, -100.f, 100.f, 0.f, "Fine Left Tune", " Cents");
    configParam(FINE_RIGHT, -100.f, 100.f, 0.f, "Fine Right Tune", " Cents");
    configParam<FBAttenPQ>(FEEDBACK_LEVEL, 0.f, 1.f, 0.98f, "Feedback Level");
    params[FEEDBACK_LEVEL].setValue(0.98f);
    configParam(LP_OFFSET, -80.f, 30.f, 30.f, "LP Cutoff to Pitch Offset", " Semitones");
    configParam(HP_OFFSET, -110.f, 0.f, -110.f, "HP Cutoff to Pitch Offset", " Semitones");
    configParam(FILTER_MIX, 0.f, 1.f, 1.f, "Signal/Filter Wet/Dry Mix");
    configOnOff(LP_ON, 0.f, "LowPass Filter Active");
    configOnOff(HP_ON, 0.f, "HighPass Filter Active");
    configSwitch(FEEDBACK_RANGE, 0.f, 1.f, 0.f, "Feedback Range",
                 {"Compact Range (90-100% for Waveguide)", "Full range (0-100%)"});
    configSwitch(CLAMP, 0.f, 2.f, 1.f, "Clamp Beeavior",
                 {"Hard Clamp @ +/-20V", "Hard Clamp @ +/- 10V", "Hard Clamp @ +/- 5V"});
    for (int p = 0; p < numModulated; ++p)
        for (int m = 0; m < 4; ++m)
            configParamNoRand(depthParamId(p, m), -1.f, 1.f, 0.f,
                              "Mod " + std::to_string(m + 1) + " to " + paramQuantities[p]->getLabel(), "%",
                              0.f, 100.f);
    configInput(INPUT_L, "Left");
    configInput(INPUT_R, "Right");
    configInput(INPUT_VOCT, "Delay Time as Frequency in v/oct");
    configInput(FEEDBACK_L, "Feedback Left");
    configInput(FEEDBACK_R, "Feedback Right");
    configInput(NOISE_LEVEL, "Noise Source Amplitude");
    for (int m = 0; m < 4; ++m) configInput(MOD_INPUT + m, "Mod " + std::to_string(m + 1));
    configOutput(OUTPUT_L, "Out Left");
    configOutput(OUTPUT_R, "Out Right");
    configBypass(INPUT_L, OUTPUT_L);
    configBypass(INPUT_R, OUTPUT_R);

    noiseGen.seed(static_cast<uint32_t>(storage->rand_u32() % 2147483647u));
    for (int c = 0; c < tunedChannels; ++c) {
        lpFilters[c] = std::make_unique<Filter>(storage);
        hpFilters[c] = std::make_unique<Filter>(storage);
    }
    modAssist.initialize(this);
}

void DelayLineByFreqExpanded::moduleSpecificSampleRateChange() {
    const double sr = APP && APP->engine ? APP->engine->getSampleRate() : storage->sampleRate;
    meterDecay = static_cast<float>(std::exp(-50.26548245743669 / sr));
}

float DelayLineByFreqExpanded::feedbackGain(float level, bool compact) {
    float x = level;
    if (compact) x = std::clamp(compactBase + compactSpan * level, 0.f, 1.f);
    const float r = 1.f - x;
    return 1.f - r * r;
}

float DelayLineByFreqExpanded::pitchNote(int c) const {
    return 12.f * (modAssist.values[VOCT_CENTER][c] + 5.f) + 12.f * slotVoltage(inputs[INPUT_VOCT], c);
}

void DelayLineByFreqExpanded::setFilterTargets(Filter& f, double note, bool lowPass) {
    const double omega = omegaForNote(*storage, static_cast<float>(note));
    if (lowPass)
        f.coeff_LP_decramped(omega, loopFilterQ);
    else
        f.coeff_HP(omega, loopFilterQ);
}

void DelayLineByFreqExpanded::blockStep() {
    const int n = std::max(
        {1, inputs[INPUT_L].getChannels(), inputs[INPUT_R].getChannels(), inputs[INPUT_VOCT].getChannels()});
    nChannels.store(std::min(n, tunedChannels), std::memory_order_relaxed);
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);

    // Whole selections only; a value from a patch outside them keeps the level in force.
    const float sel = params[CLAMP].getValue();
    if (sel >= 0.f && sel < 1.f)
        clampLevel = 20.f;
    else if (sel >= 1.f && sel < 2.f)
        clampLevel = 10.f;
    else if (sel >= 2.f && sel < 3.f)
        clampLevel = 5.f;

    const bool lp = params[LP_ON].getValue() > 0.5f, hp = params[HP_ON].getValue() > 0.5f;
    if (lp != lpOn) {
        for (auto& f : lpFilters) f->reset();
        lpOn = lp;
    }
    if (hp != hpOn) {
        for (auto& f : hpFilters) f->reset();
        hpOn = hp;
    }
    const int nc = nChannels.load(std::memory_order_relaxed);
    for (int c = 0; c < nc; ++c) {
        const float note = pitchNote(c);
        if (lpOn) setFilterTargets(*lpFilters[c], double(note) + modAssist.values[LP_OFFSET][c], true);
        if (hpOn) setFilterTargets(*hpFilters[c], double(note) + modAssist.values[HP_OFFSET][c], false);
    }
    blockPos = 0;
}

void DelayLineByFreqExpanded::process(const ProcessArgs&) {
    if (blockPos == 8)
        blockStep();
    else
        modAssist.updateValues(this);

    const int nc = nChannels.load(std::memory_order_relaxed);
    outputs[OUTPUT_L].setChannels(nc);
    outputs[OUTPUT_R].setChannels(nc);
    const bool compact = params[FEEDBACK_RANGE].getValue() <= 0.5f;
    const rack::engine::Input& rightIn = inputs[INPUT_R].isConnected() ? inputs[INPUT_R] : inputs[INPUT_L];
    const rack::engine::Input& rightFb =
        inputs[FEEDBACK_R].isConnected() ? inputs[FEEDBACK_R] : inputs[FEEDBACK_L];
    const bool noisePatched = inputs[NOISE_LEVEL].isConnected();
    const double sr = storage->sampleRate;
    const float correction = params[CORRECTION].getValue();
    const auto& v = modAssist.values;

    for (int c = 0; c < nc; ++c) {
        const double note = pitchNote(c);
        const double pL =
            storage->note_to_pitch_inv_ignoring_tuning(static_cast<float>(note + 0.01 * v[FINE_LEFT][c])) /
            noteZeroHz;
        const double pR =
            storage->note_to_pitch_inv_ignoring_tuning(static_cast<float>(note + 0.01 * v[FINE_RIGHT][c])) /
            noteZeroHz;
        const float dL = clampNanLow(static_cast<float>(sr * pL - correction), 12.f, maxDelay);
        const float dR = clampNanLow(static_cast<float>(sr * pR - correction), 12.f, maxDelay);
        const float g = feedbackGain(v[FEEDBACK_LEVEL][c], compact);

        const float rL = lineL[c]->read(dL);
        const float rR = lineR[c]->read(dR);
        float fL = spreadVoltage(inputs[FEEDBACK_L], c) * g;
        float fR = spreadVoltage(rightFb, c) * g;
        const auto a = static_cast<float>(inputs[NOISE_LEVEL].getVoltage(c) * 0.1);
        if (a > 0.00001f && noisePatched) {
            fL += noiseGen.nextIn(-1.f, 1.f) * a;
            fR += noiseGen.nextIn(-1.f, 1.f) * a;
        }
        if (lpOn || hpOn) {
            float wetL = fL, wetR = fR;
            if (lpOn) lpFilters[c]->process_block(&wetL, &wetR);
            if (hpOn) hpFilters[c]->process_block(&wetL, &wetR);
            const float m = v[FILTER_MIX][c];
            const float m3 = m * m * m;
            fL = (1 - m3) * fL + m3 * wetL;
            fR = (1 - m3) * fR + m3 * wetR;
        }
        const float sL = std::clamp(spreadVoltage(inputs[INPUT_L], c) + fL, -clampLevel, clampLevel);
        const float sR = std::clamp(spreadVoltage(rightIn, c) + fR, -clampLevel, clampLevel);
        lineL[c]->write(finiteOrZero(sL));
        lineR[c]->write(finiteOrZero(sR));

        if (blockPos == 0) {
            const float level = std::fabs(rL) + std::fabs(rR);
            const float kept = meterDecay * meterLevels[c].load(std::memory_order_relaxed);
            meterLevels[c].store(std::min(std::max(level, kept), 10.f), std::memory_order_relaxed);
        }
        outputs[OUTPUT_L].setVoltage(rL, c);
        outputs[OUTPUT_R].setVoltage(rR, c);
    }
    ++blockPos;
}

// ---- the feedback level's quantity

std::string DelayLineByFreqExpanded::FBAttenPQ::getDisplayValueString() {
    if (!module || paramId < 0) return "";
    const bool compact = module->params[FEEDBACK_RANGE].getValue() <= 0.5f;
    const float g = feedbackGain(getValue(), compact);
    if (!(g >= 0.0001f)) return "-inf dB";
    return fmt::format("{:.4} dB", 6.02f * std::log2(g));
}

void DelayLineByFreqExpanded::FBAttenPQ::setDisplayValueString(std::string s) {
    if (s.find("-inf") != std::string::npos) {
        setValue(0.f);
        return;
    }
    if (!module) return;
    const double d = std::strtod(s.c_str(), nullptr);
    const double b = std::pow(2.0, d / 6.02);
    // A gain above 0 dB has no level: it is taken as full gain.
    double c = b >= 1.0 ? 1.0 : 1.0 - std::sqrt(1.0 - b);
    if (module->params[FEEDBACK_RANGE].getValue() <= 0.5f) c = (c - 0.6702132821083069) / 0.3297867178916931;
    setValue(static_cast<float>(c));
}

}  // namespace vlk::brevoqz_rack::delay
