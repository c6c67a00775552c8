#include "quadad/QuadAD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

namespace vlk::brevoqz_rack::quadad {

std::string QuadAD::ADParamQuantity::getDisplayValueString() {
    const double t = std::pow(2.0, static_cast<double>(getValue()));
    if (t < 1.0) return fmt::format("{:6.1f}ms", t * 1000.0);
    return fmt::format("{:6.3f}s", t);
}

void QuadAD::ADParamQuantity::setDisplayValueString(std::string s) {
    const double x = std::strtod(s.c_str(), nullptr);
    // Only "ms" names a unit; without it a number above 8 is read as milliseconds (8 s is near the top
    // of the range, 8 ms near its bottom), so "20s" is 20 ms.
    const bool millis = s.find("ms") != std::string::npos || x > 8.0;
    if (!(x > 0.0)) {
        setValue(getMinValue());
        return;
    }
    const float v = static_cast<float>(millis ? std::log2(x / 1000.0) : std::log2(x));
    setValue(std::clamp(v, getMinValue(), getMaxValue()));
}

QuadAD::QuadAD() {
    std::fill(&triggers[0][0], &triggers[0][0] + nADs * maxChannels, modules::ThreeStateTrigger::UNSET);
    std::fill(&linkTriggers[0][0], &linkTriggers[0][0] + nADs * maxChannels,
              modules::ThreeStateTrigger::UNSET);
    {
        CreateLockGuard lock;
        setupBrevoCommon(false, false);
    }
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    for (auto& row : envelopes)
        for (auto& env : row) env = std::make_unique<Envelope>(storage);

    for (int i = 0; i < nADs; ++i) {
        const std::string n = std::to_string(i + 1), next = std::to_string((i + 1) % 4 + 1);
        configParam<ADParamQuantity>(ATTACK_0 + i, minTime, maxTime, -5.f, "Attack " + std::to_string(i), "");
        configParam<ADParamQuantity>(DECAY_0 + i, minTime, maxTime, -5.f, "Decay " + std::to_string(i), "");
        configSwitch(MODE_0 + i, 0, 1, 0, "Mode", {"Digital", "Analog"});
        configSwitch(A_SHAPE_0 + i, 0, 2, 1, "Attack Curve", {"Faster", "Standard", "Slower"});
        configSwitch(D_SHAPE_0 + i, 0, 2, 1, "Decay Curve", {"Faster", "Standard", "Slower"});
        configSwitch(ADAR_0 + i, 0, 1, 0, "AD vs AR", {"AD", "AR"});
        configSwitch(LINK_0 + i, -1, 1, 0, "Link " + n + " EOC to " + next + " Attack",
                     {"Cycle", "Off", "On"});
        configSwitch(SUM_0 + i, 0, 1, 0, "Sum " + n + " ENV to " + next + " Output", {"Off", "On"});
    }
    for (int t = 0; t < 8; ++t) {
        for (int m = 0; m < 4; ++m) {
            const std::string name =
                fmt::format("Mod {} to {} {}", m + 1, t < 4 ? "Attack" : "Decay", t < 4 ? t + 1 : t - 3);
            configParam(depthParamId(t, m), -1, 1, 0, name, "%", 0, 100);
        }
    }
    for (int i = 0; i < nADs; ++i) {
        configInput(TRIGGER_0 + i, "Trigger/Gate " + std::to_string(i));
        configOutput(OUTPUT_0 + i, "ENV " + std::to_string(i));
        configBypass(TRIGGER_0 + i, OUTPUT_0 + i);
    }
    for (int k = 0; k < 4; ++k) configInput(MOD_INPUT_0 + k, "Mod " + std::to_string(k));

    modAssist.initialize(this);
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    shownModulation.publish(modAssist);
    snapCalculatedNames();
}

QuadAD::~QuadAD() {
    for (int i = nADs - 1; i >= 0; --i)
        for (auto& env : envelopes[i]) env.reset();
}

float QuadAD::modulationDisplayValue(int paramId) {
    if (paramId < 0 || paramId >= 8) return 0.f;
    return modAssist.shownValue(paramId);
}

Parameter* QuadAD::brevoDisplayParameterForParamId(int paramId) {
    // One flushed line on standard output, as the engine's other diagnostics.
    std::printf("QuadAD::brevoDisplayParameterForParamId: no engine parameter for %d\n", paramId);
    std::fflush(stdout);
    return nullptr;
}

json_t* QuadAD::makeModuleSpecificJson() {
    json_t* o = json_object();
    json_object_set_new(o, "attackFromZero", json_boolean(attackFromZero.load()));
    return o;
}

void QuadAD::readModuleSpecificJson(json_t* modJ) {
    if (json_t* a = json_object_get(modJ, "attackFromZero")) attackFromZero.store(json_is_true(a));
}

void QuadAD::resolveLinks(const int v[nADs], int target[nADs], bool targeted[nADs], int mask[nADs]) {
    for (int i = 0; i < nADs; ++i) {
        target[i] = -1;
        targeted[i] = false;
        mask[i] = 0;
    }
    for (int i = 0; i < nADs; ++i) {
        if (v[i] == LINK_ON) {
            target[i] = (i + 1) % nADs;
            targeted[(i + 1) % nADs] = true;
        } else if (v[i] == LINK_CYCLE) {
            // Back to the first envelope of the unbroken run of On links that ends here.
            int s = i, j = (i + 3) % nADs;
            while (j != i && v[j] == LINK_ON) {
                s = j;
                j = (j + 3) % nADs;
            }
            target[i] = s;
            targeted[i] = true;
            targeted[s] = true;
        }
    }
    // Envelopes joined by forward links, in either direction and transitively, form one chain.
    int group[nADs] = {0, 1, 2, 3};
    bool linked[nADs] = {};
    auto root = [&](int k) {
        while (group[k] != k) k = group[k];
        return k;
    };
    for (int i = 0; i < nADs; ++i) {
        const int next = (i + 1) % nADs;
        if (target[i] != next) continue;
        linked[i] = linked[next] = true;
        group[root(i)] = root(next);
    }
    for (int e = 0; e < nADs; ++e) {
        if (!linked[e]) continue;
        for (int k = 0; k < nADs; ++k)
            if (linked[k] && root(k) == root(e)) mask[e] |= 1 << k;
    }
}

void QuadAD::controlBlock() {
    blockPos = 0;
    for (int k = 0; k < nADs; ++k) sumIntoOutput[k] = params[SUM_0 + (k + 3) % nADs].getValue() > 0.5f;
    // With every Sum on the outputs would feed each other in a ring and grow without bound: the
    // ring is opened where output 4 comes back into output 1 (the one Sum the panel does not show).
    if (sumIntoOutput[0] && sumIntoOutput[1] && sumIntoOutput[2] && sumIntoOutput[3])
        sumIntoOutput[0] = false;

    int v[nADs];
    bool changed = false;
    for (int i = 0; i < nADs; ++i) {
        v[i] = std::clamp(modules::nearestInt(params[LINK_0 + i].getValue()), -1, 1);
        changed = changed || v[i] != lastLinkValues[i];
    }
    if (changed) {
        std::copy(v, v + nADs, lastLinkValues);
        resolveLinks(v, linkTarget, linkTargeted, chainMask);
        anyLinkActive = std::any_of(v, v + nADs, [](int x) { return x != LINK_OFF; });
    }

    nChan = 1;
    for (int i = 0; i < nADs; ++i) {
        envelopeChannels[i] = std::max(1, inputs[TRIGGER_0 + i].getChannels());
        nChan = std::max(nChan, envelopeChannels[i]);
    }
    if (anyLinkActive)
        for (int& n : envelopeChannels) n = nChan;

    for (auto& row : linkSignal) std::fill(std::begin(row), std::end(row), 0.f);
    for (int i = 0; i < nADs; ++i) {
        const int o = linkTarget[i];
        if (o < 0) continue;
        for (int c = 0; c < maxChannels; ++c)
            linkSignal[o][c] += envelopes[i][c]->stageCode == basic_blocks::modulators::s_eoc ? 1.f : 0.f;
    }
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    shownModulation.publish(modAssist);
}

void QuadAD::startAttack(int e, int c) {
    float start = 0.f;
    const bool fromZero = attackFromZero.load();
    if (!fromZero) start = std::max(0.f, envelopes[e][c]->level);
    for (int k = 0; k < nADs; ++k) {
        if (k == e || !(chainMask[e] & (1 << k))) continue;
        Envelope& other = *envelopes[k][c];
        if (!fromZero) start = std::max(start, other.level);
        // Silenced at once: idle, output 0, no end of cycle.
        other.stageCode = basic_blocks::modulators::s_complete;
        other.level = other.levelCubed = other.rampEnd = 0.f;
        other.rampIndex = blockSize;
        other.endCountdown = 0;
        other.capValue = other.capPrevious = 0.f;
        other.discharging = false;
    }
    const bool digital = params[MODE_0 + e].getValue() < 0.5f;
    const int attackShape = static_cast<int>(params[A_SHAPE_0 + e].getValue());
    envelopes[e][c]->startAttack(start, attackShape, digital, params[ADAR_0 + e].getValue() > 0.5f);
    gated[e][c] = true;
}

void QuadAD::processEnvelope(int e) {
    auto& in = inputs[TRIGGER_0 + e];
    auto& out = outputs[OUTPUT_0 + e];
    if (in.getChannels() == 0 && !linkTargeted[e] && !sumIntoOutput[e] && linkTarget[e] < 0) {
        out.setChannels(1);
        out.setVoltage(0.f, 0);
        return;
    }
    const int n = envelopeChannels[e];
    out.setChannels(std::min(n, rack::engine::PORT_MAX_CHANNELS));
    const int attackShape = static_cast<int>(params[A_SHAPE_0 + e].getValue());
    const int decayShape = static_cast<int>(params[D_SHAPE_0 + e].getValue());
    const int previous = (e + 3) % nADs;
    for (int c = 0; c < n; ++c) {
        const float v = in.getVoltage(c);
        bool fire = modules::ThreeStateTrigger::process(triggers[e][c], v);
        const float u = linkTargeted[e] && linkSignal[e][c] > 0.f ? 10.f : 0.f;
        fire = modules::ThreeStateTrigger::process(linkTriggers[e][c], u) || fire;
        if (fire) startAttack(e, c);
        if (gated[e][c] && v < 1.f) gated[e][c] = false;
        Envelope& env = *envelopes[e][c];
        env.processScaledAD(modAssist.values[ATTACK_0 + e][c], modAssist.values[DECAY_0 + e][c], attackShape,
                            decayShape, gated[e][c]);
        float o = 10.f * env.level;
        if (sumIntoOutput[e]) o += outputValues[previous][c];
        outputValues[e][c] = o;
        if (c < rack::engine::PORT_MAX_CHANNELS) out.setVoltage(o, c);
    }
}

void QuadAD::process(const ProcessArgs&) {
    if (blockPos == blockSize) controlBlock();
    for (int e = 0; e < nADs; ++e) processEnvelope(e);
    ++blockPos;
}

}  // namespace vlk::brevoqz_rack::quadad
