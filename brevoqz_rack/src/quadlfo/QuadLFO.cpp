#include "quadlfo/QuadLFO.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <fmt/core.h>

#include "framework/TempoSyncSupport.h"

namespace vlk::brevoqz_rack::quadlfo {

namespace {
constexpr float oneHertz = 5.f / 13.f;  // rate 13 x - 5 = 0: 1 Hz
constexpr float twoHertz = 7.f / 13.f;

QuadLFO* owner(rack::engine::ParamQuantity* q) {
    return dynamic_cast<QuadLFO*>(q->module);
}

using modules::nearestInt;

int modeOf(QuadLFO* m) {
    return m ? static_cast<uint8_t>(nearestInt(m->params[QuadLFO::INTERPLAY_MODE].getValue())) : 0;
}

/** The number at the start of a text; 0 when there is none or it is out of range. */
double leadingNumber(const char* s) {
    char* end = nullptr;
    errno = 0;
    const double x = std::strtod(s, &end);
    if (end == s || errno == ERANGE || !std::isfinite(x)) return 0.0;
    return x;
}

std::string frequencyText(float x, bool tempoSync) {
    const float rate = 13.f * x - 5.f;
    if (tempoSync) return temposync_support::temposyncLabel(rate - 1.f, true);
    const double f = std::pow(2.0, static_cast<double>(rate));
    return f < 10.0 ? fmt::format("{:.2f} Hz", f) : fmt::format("{:.1f} Hz", f);
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Knob quantities

std::string QuadLFO::RateQuantity::getCalculatedName() {
    auto* m = owner(this);
    const int mode = modeOf(m);
    const std::string n = std::to_string(paramId + 1);
    if (!m || mode == INDEPENDENT) return "Rate " + n;
    if (mode == SPREAD) {
        static const char* names[4] = {"Rate Base", "Phase Base", "Deform Base", "Amplitude Base"};
        return names[std::clamp(paramId, 0, 3)];
    }
    if (mode > SPREAD) return "FIXME";
    if (paramId == 0) return "Rate";
    if (mode == RATIO) return "Frequency Ratio " + n;
    if (mode == QUADRATURE) return "Amplitude " + n;
    return "Phase Offset " + n;
}

float QuadLFO::RateQuantity::getDefaultValue() {
    auto* m = owner(this);
    return m ? m->rateDefault(paramId) : oneHertz;
}

std::string QuadLFO::RateQuantity::getDisplayValueString() {
    auto* m = owner(this);
    if (!m) return "ERROR";
    const int mode = modeOf(m);
    const float v = getValue();
    const bool sync = m->tempoSyncActive;
    switch (mode) {
        case INDEPENDENT:
            return frequencyText(v, false);
        case RATIO:
        case QUADRATURE:
        case PHASE_OFFSET:
            if (paramId == 0) return frequencyText(v, sync);
            if (mode == QUADRATURE) return fmt::format("{}%", nearestInt(100.0 * v));
            if (mode == PHASE_OFFSET) return fmt::format("{:.1f}{}", 360.f * v, "\u00b0");
            {
                const int k = ratioStep(v), q = std::clamp(k, 0, 23);
                if (k == 12) return "x1";
                if (k <= 11) {
                    const int d = static_cast<int>(ratioRates[11 - q]);
                    return d == 0 ? "x1" : fmt::format("/{}", d);
                }
                return fmt::format("x{}", static_cast<int>(ratioRates[q - 13]));
            }
        case SPREAD: {
            auto base = [m](int p) { return m->params[p].getValue(); };
            switch (paramId) {
                case 0:
                    return sync ? frequencyText(v, true) : frequencyText(base(0), false);
                case 1:
                    return fmt::format("{:.1f}{}", 360.f * base(1), "\u00b0");
                case 2:
                    return fmt::format("{:.2f}", 2.f * base(2) - 1.f);
                case 3:
                    return fmt::format("{:.2f}", base(3));
                default:
                    return "ERROR";
            }
        }
        default:
            return fmt::format("{:f}", v);
    }
}

void QuadLFO::RateQuantity::setDisplayValueString(std::string s) {
    auto* m = owner(this);
    const int mode = modeOf(m);
    const double x = leadingNumber(s.c_str());
    auto set = [this](double v, double lo, double hi) {
        setValue(static_cast<float>(std::clamp(v, lo, hi)));
    };
    if (mode == INDEPENDENT || (paramId == 0 && mode <= SPREAD)) {
        if (x < 0) {
            setValue(oneHertz);
            return;
        }
        const double v = (std::log2(x) + 5.0) / 13.0;  // log2 0 is -inf: the minimum
        set(v, getMinValue(), getMaxValue());
        return;
    }
    switch (mode) {
        case RATIO: {
            double sign = 1, r = x;
            if (!s.empty() && (s[0] == '/' || s[0] == 'x')) {
                sign = s[0] == '/' ? -1 : 1;
                r = leadingNumber(s.c_str() + 1);
            }
            if (std::fabs(r - 1) < 0.1) {
                setValue(0.5f);
                return;
            }
            int e = 0;
            for (int i = 1; i < 12; ++i)
                if (std::fabs(ratioRates[i] - r) < std::fabs(ratioRates[e] - r)) e = i;
            const double v = sign > 0 ? (e + 12) / 22.0 : (e == 11 ? 1.0 : (10 - e) / 22.0);
            set(v, 0, 1);
            return;
        }
        case QUADRATURE:
            set(x / 100, getMinValue(), getMaxValue());
            return;
        case PHASE_OFFSET:
            set(x / 360, getMinValue(), getMaxValue());
            return;
        case SPREAD:
            if (paramId == 1) set(x / 360, 0, 1);
            if (paramId == 2) set((x + 1) / 2, -1, 1);
            if (paramId == 3) set(x, 0, 1);
            return;
        default:
            setValue(0.f);
    }
}

std::string QuadLFO::DeformQuantity::getCalculatedName() {
    auto* m = owner(this);
    if (m && modeOf(m) == SPREAD) {
        static const char* names[4] = {"Rate Spread", "Phase Spread", "Deform Spread", "Amplitude Spread"};
        return names[std::clamp(paramId - 4, 0, 3)];
    }
    return "Deform " + std::to_string(paramId - 3);
}

std::string QuadLFO::DeformQuantity::getDisplayValueString() {
    auto* m = owner(this);
    if (!m) return "ERROR";
    const float v = getValue();
    if (modeOf(m) == SPREAD && paramId == 4) {
        if (v == 0.f) return "x 1";
        const double u = std::pow(2.0, 3.0 * v);
        return u > 1 ? fmt::format("x {:.2f}", u) : fmt::format("/ {:.2f}", 1 / u);
    }
    if (modeOf(m) == SPREAD && paramId == 5) return fmt::format("{:.1f}{}", 270.f * v, "\u00b0");
    return fmt::format("{:.2f}", v);
}

void QuadLFO::DeformQuantity::setDisplayValueString(std::string s) {
    auto* m = owner(this);
    if (!m || modeOf(m) != SPREAD || (paramId != 4 && paramId != 5)) {
        rack::engine::ParamQuantity::setDisplayValueString(s);
        return;
    }
    if (paramId == 5) {
        setValue(static_cast<float>(std::clamp(leadingNumber(s.c_str()) / 270.0, 0.0, 1.0)));
        return;
    }
    double sign = 1, f;
    if (!s.empty() && (s[0] == 'x' || s[0] == '/')) {
        sign = s[0] == '/' ? -1 : 1;
        f = leadingNumber(s.c_str() + 1);
    } else {
        char* end = nullptr;
        f = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || !std::isfinite(f)) {
            setValue(0.f);
            return;
        }
    }
    setValue(static_cast<float>(sign * std::log2(std::clamp(f, 1.0, 8.0)) / 3.0));
}

std::string QuadLFO::TriggerPortInfo::getName() {
    auto* m = dynamic_cast<QuadLFO*>(module);
    if (!m || m->publishedMode() == INDEPENDENT) return "Trigger " + std::to_string(portId + 1);
    static const char* names[4] = {"Trigger", "Clock", "Freeze", "Reverse"};
    return names[std::clamp(portId, 0, 3)];
}

// ------------------------------------------------------------------------------------------------
// Module

QuadLFO::QuadLFO() {
    tempoSyncActive.owner = this;
    std::fill(&triggers[0][0], &triggers[0][0] + nLFOs * maxChannels, modules::ThreeStateTrigger::UNSET);
    {
        CreateLockGuard lock;
        setupBrevoCommon(false, false);
    }
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    for (int i = 0; i < nLFOs; ++i) {
        configParam<RateQuantity>(RATE_0 + i, 0, 1, oneHertz, "", "");
        configParam<DeformQuantity>(DEFORM_0 + i, -1, 1, 0, "", "");
        for (int p : {RATE_0 + i, DEFORM_0 + i}) {
            paramQuantities[p]->displayPrecision = 5;
            params[p].setValue(paramQuantities[p]->getDefaultValue());
        }
        configSwitch(
            SHAPE_0 + i, 0, 7, 0, "Shape " + std::to_string(i + 1),
            {"Sine", "Ramp Up", "Ramp Down", "Triangle", "Pulse", "Random", "S&H", "Random Trigger"});
        configSwitch(BIPOLAR_0 + i, 0, 1, 1, "Bipolar " + std::to_string(i + 1), {"Uni", "Bi"});
    }
    for (int i = 0; i < nLFOs; ++i)
        configInput<TriggerPortInfo>(TRIGGER_0 + i, "Trigger " + std::to_string(i + 1));
    for (int i = 0; i < 4; ++i) configInput(MOD_INPUT_0 + i, "Mod " + std::to_string(i + 1));
    for (int p = 0; p < 8; ++p) {
        for (int m = 0; m < 4; ++m) {
            auto* q = configParamNoRand<modules::ModulateFromToParamQuantity>(depthParamId(p, m), -1.f, 1.f,
                                                                              0.f, "Mod", "%", 0.f, 100.f);
            q->fromIndex = m;
            q->toParamId = p;
        }
    }
    configSwitch(INTERPLAY_MODE, 0, 4, 0, "LFO Inter-operation Mode",
                 {"Independent", "Rate Ratio", "Quadrature", "Phase Offset", "Entangled"});
    modAssist.initialize(this);
    modAssist.updateValues(this);
    shownModulation.publish(modAssist);
    for (int k = 0; k < nLFOs; ++k) {
        configOutput(OUTPUT_0 + k, "LFO " + std::to_string(k + 1));
        for (auto& lfo : lfos[k]) lfo = std::make_unique<LFO>(storage, storage->rand_int_dist(storage->rng));
    }
    resetInteractionType(0);
    snapCalculatedNames();
}

QuadLFO::~QuadLFO() = default;

void QuadLFO::moduleSpecificSampleRateChange() {
    clockProc.setSampleRate(storage->sampleRate);
}

bool QuadLFO::isBipolar(int paramId) {
    const int mode = modeOf(this);
    if (paramId >= DEFORM_0 && paramId < DEFORM_0 + 4) return true;
    if (mode == RATIO && paramId >= 1 && paramId <= 3) return true;
    return mode == SPREAD && paramId == 2;
}

float QuadLFO::modulationDisplayValue(int paramId) {
    if (paramId < 0 || paramId >= 8) return 0.f;
    return modAssist.shownAmount(paramId, 0);
}

json_t* QuadLFO::makeModuleSpecificJson() {
    json_t* o = json_object();
    json_object_set_new(o, "clockStyle", json_integer(clockProc.clockStyle.load()));
    json_object_set_new(o, "forcePolyphony", json_integer(forcePolyphony.load()));
    return o;
}

void QuadLFO::readModuleSpecificJson(json_t* modJ) {
    if (json_t* c = json_object_get(modJ, "clockStyle"))
        clockProc.clockStyle = static_cast<modules::ClockProcessor<QuadLFO>::ClockStyle>(
            static_cast<uint8_t>(json_integer_value(c)));
    json_t* f = json_object_get(modJ, "forcePolyphony");
    forcePolyphony =
        f ? static_cast<int32_t>(std::clamp<json_int_t>(json_integer_value(f), -1, 1 << 20)) : -1;
}

float QuadLFO::rateDefault(int paramId) const {
    const int mode = appliedMode.load();
    if (paramId == 0) return mode != INDEPENDENT && tempoSyncActive ? twoHertz : oneHertz;
    switch (mode) {
        case RATIO:
            return 0.5f;
        case QUADRATURE:
            return 1.f;
        case PHASE_OFFSET:
            return 0.25f * static_cast<float>(paramId);
        case SPREAD:
            return 0.5f * static_cast<float>(paramId - 1);
        default:
            return oneHertz;
    }
}

void QuadLFO::resetInteractionType(int mode) {
    for (auto& row : lfos)
        for (auto& lfo : row)
            if (lfo) lfo->outputScale = 1.f;
    appliedMode.store(mode);
}

int QuadLFO::ratioStep(float v) {
    return nearestInt(23.0 * static_cast<double>(v) + 0.5);
}

float QuadLFO::ratioOctaves(int k) {
    const int q = std::clamp(k, 0, 23);
    if (k == 12) return 0.f;
    if (k < 12) {
        const float d = RateQuantity::ratioRates[11 - q];
        return d == 0.f ? 0.f : -std::log2(d);
    }
    return std::log2(RateQuantity::ratioRates[q - 13]);
}

float QuadLFO::rateOf(float knob) const {
    return 13.f * knob - 5.f;
}

float QuadLFO::syncedRate(float knob) const {
    const float r = rateOf(knob);
    if (!tempoSyncActive) return r;
    return temposync_support::roundTemposync(r - 1.f) + std::log2(storage->tempoSyncRatio);
}

bool QuadLFO::detectTrigger(int row, int c) {
    const auto& in = inputs[TRIGGER_0 + row];
    return in.isConnected() && modules::ThreeStateTrigger::process(triggers[row][c], in.getPolyVoltage(c));
}

bool QuadLFO::frozen(int c) const {
    const auto& in = inputs[TRIGGER_0 + 2];
    return in.isConnected() && in.getPolyVoltage(c) > 2.f;
}

bool QuadLFO::holdIfFrozen(LFO& lfo, int c) const {
    if (!frozen(c)) return false;
    std::fill(std::begin(lfo.blockOutput), std::end(lfo.blockOutput), lfo.blockEndValue);
    return true;
}

bool QuadLFO::reversed(int c) const {
    const auto& in = inputs[TRIGGER_0 + 3];
    return in.isConnected() && in.getPolyVoltage(c) > 2.f;
}

void QuadLFO::processIndependent() {
    for (int i = 0; i < nLFOs; ++i) {
        const int shape = nearestInt(params[SHAPE_0 + i].getValue());
        for (int c = 0; c < nChan[i]; ++c) {
            LFO& lfo = *lfos[i][c];
            if (detectTrigger(i, c)) lfo.resetCycle();
            lfo.process_block(rateOf(modAssist.values[RATE_0 + i][c]), modAssist.values[DEFORM_0 + i][c],
                              shape, false);
        }
    }
}

void QuadLFO::processLinkedFirst(int shape0) {
    for (int c = 0; c < nChan[0]; ++c) {
        trigger[c] = detectTrigger(0, c);
        LFO& lfo = *lfos[0][c];
        if (holdIfFrozen(lfo, c)) continue;
        if (trigger[c]) lfo.resetCycle();
        lfo.process_block(syncedRate(modAssist.values[RATE_0][c]), modAssist.values[DEFORM_0][c], shape0,
                          reversed(c));
    }
}

void QuadLFO::processRatio() {
    for (int i = 1; i < nLFOs; ++i) {
        const int shape = nearestInt(params[SHAPE_0 + i].getValue());
        for (int c = 0; c < nChan[i]; ++c) {
            LFO& lfo = *lfos[i][c];
            if (holdIfFrozen(lfo, c)) continue;
            const float rate = syncedRate(modAssist.values[RATE_0][c]) +
                               ratioOctaves(ratioStep(modAssist.values[RATE_0 + i][c]));
            if (trigger[c]) lfo.resetCycle();
            lfo.process_block(rate, modAssist.values[DEFORM_0 + i][c], shape, reversed(c));
        }
    }
}

void QuadLFO::processShifted(bool quadrature) {
    for (int i = 1; i < nLFOs; ++i) {
        const int shape = nearestInt(params[SHAPE_0 + i].getValue());
        for (int c = 0; c < nChan[i]; ++c) {
            LFO& lfo = *lfos[i][c];
            if (holdIfFrozen(lfo, c)) continue;
            const float v = modAssist.values[RATE_0 + i][c];
            if (quadrature) lfo.outputScale = v;
            lfo.shiftPhaseOffset(quadrature ? 0.25f * static_cast<float>(i) : v);
            // Reset after the shift: a triggered LFO restarts with LFO 1 and takes its offset again
            // at the next block.
            if (trigger[c]) lfo.resetCycle();
            lfo.process_block(syncedRate(modAssist.values[RATE_0][c]), modAssist.values[DEFORM_0 + i][c],
                              shape, reversed(c));
        }
    }
}

void QuadLFO::processSpreadLFOs() {
    const auto& v = modAssist.values;
    for (int j = 0; j < nLFOs; ++j) {
        const int shape = nearestInt(params[SHAPE_0 + j].getValue());
        const float fj = static_cast<float>(j);
        for (int c = 0; c < nChan[j]; ++c) {
            if (j == 0) trigger[c] = detectTrigger(0, c);
            LFO& lfo = *lfos[j][c];
            if (holdIfFrozen(lfo, c)) continue;
            const float rate = syncedRate(v[0][c]) + fj * v[4][c];
            float target = v[1][c], deform = 2 * v[2][c] - 1, amplitude = 2 * v[3][c] - 1;
            if (j > 0) {
                double a = static_cast<double>(v[5][c]) * 0.25 * j;
                if (a > 1) a -= 1;
                if (a < 0) a += 1;
                target = static_cast<float>(v[1][c] + a);
                deform = std::clamp(fj * v[6][c] / 3 + deform, -1.f, 1.f);
                amplitude = std::clamp(fj * v[7][c] / 3 + amplitude, -1.f, 1.f);
            }
            // Here the reset comes first: a trigger applies the phase target in the same block.
            if (trigger[c]) lfo.resetCycle();
            lfo.shiftPhaseOffset(target);
            lfo.outputScale = amplitude;
            lfo.process_block(rate, deform, shape, reversed(c));
        }
    }
}

void QuadLFO::process(const ProcessArgs&) {
    const int mode = nearestInt(params[INTERPLAY_MODE].getValue());
    currentMode = mode;
    if (mode != INDEPENDENT && inputs[TRIGGER_0 + 1].isConnected())
        clockProc.process(this, TRIGGER_0 + 1);
    else
        clockProc.disconnect(this);

    if (blockPos == blockSize) {
        blockPos = 0;
        if (mode != lastInteractionType) resetInteractionType(mode);
        lastInteractionType = mode;

        // A stored count above the 16 rows of LFOs is taken as 16.
        const int forced = std::min(forcePolyphony.load(), static_cast<int32_t>(maxChannels));
        if (forced >= 1) {
            std::fill(nChan, nChan + nLFOs, forced);
            maxChan = forced;
        } else if (mode != INDEPENDENT) {
            std::fill(nChan, nChan + nLFOs, std::max(1, inputs[TRIGGER_0].getChannels()));
            maxChan = nChan[0];
        } else {
            maxChan = 1;
            for (int i = 0; i < nLFOs; ++i) {
                nChan[i] = std::max(1, inputs[TRIGGER_0 + i].getChannels());
                maxChan = std::max(maxChan, nChan[i]);
            }
        }
        for (int i = 0; i < nLFOs; ++i) {
            outputs[OUTPUT_0 + i].setChannels(nChan[i]);
            const bool uni = params[BIPOLAR_0 + i].getValue() < 0.5f ||
                             nearestInt(params[SHAPE_0 + i].getValue()) == LFO::RANDOM_TRIGGER;
            unipolarOffset[i] = uni ? 1.f : 0.f;
        }
        modAssist.setupMatrix(this);
        modAssist.updateValues(this);
        shownModulation.publish(modAssist);

        switch (mode) {
            case INDEPENDENT:
                processIndependent();
                break;
            case RATIO:
                processLinkedFirst(nearestInt(params[SHAPE_0].getValue()));
                processRatio();
                break;
            case QUADRATURE:
            case PHASE_OFFSET:
                processLinkedFirst(nearestInt(params[SHAPE_0].getValue()));
                processShifted(mode == QUADRATURE);
                break;
            case SPREAD:
                processSpreadLFOs();
                break;
            default:
                break;
        }
    }
    for (int i = 0; i < nLFOs; ++i) {
        const int n = std::min(nChan[i], rack::engine::PORT_MAX_CHANNELS);
        for (int c = 0; c < n; ++c)
            outputs[OUTPUT_0 + i].setVoltage((lfos[i][c]->blockOutput[blockPos] + unipolarOffset[i]) * 5.f,
                                             c);
    }
    ++blockPos;
}

}  // namespace vlk::brevoqz_rack::quadlfo
