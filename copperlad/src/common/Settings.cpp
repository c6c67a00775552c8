#include "common/Settings.hpp"

#include "common/Finite.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace shapes {

using copperlad::finiteOr0;

double treat(double x, Treat t, double f) {
    // tanh(1.5) and its reciprocal: soft clip maps +-1 onto +-1 and is flat beyond.
    constexpr double kTanh15 = 0.9051482536448664;
    constexpr double kInvTanh15 = 1.104791392982512;
    switch (t) {
        case TREAT_FIT:
            return f > 1.0 ? x / f : x;
        case TREAT_CLIP:
            return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
        case TREAT_SOFT_CLIP: {
            double c = std::tanh(1.5 * x);
            if (c < -kTanh15) return -1.0;
            if (c > kTanh15) return 1.0;
            return c * kInvTanh15;
        }
        case TREAT_FOLD: {
            double a = 0.25 + 0.25 * x;
            double fr = a - std::floor(a);
            return fr < 0.5 ? 4.0 * fr - 1.0 : 3.0 - 4.0 * fr;
        }
        case TREAT_WRAP: {
            double b = 0.5 + 0.5 * x;
            return 2.0 * (b - std::floor(b)) - 1.0;
        }
    }
    return x;
}

float rangeVolts(double v, int32_t range) {
    double volts = 5.0 * v;
    switch (range) {
        case RANGE_UNIPOLAR_10:
            volts = 5.0 + 5.0 * v;
            break;
        case RANGE_UNIPOLAR_5:
            volts = 2.5 + 2.5 * v;
            break;
        case RANGE_BIPOLAR_10:
            volts = 10.0 * v;
            break;
        default:
            break;
    }
    float out = static_cast<float>(volts);
    return finiteOr0(out);
}

}  // namespace shapes

namespace shapeui {

using copperlad::finiteOr0;

namespace {

int32_t indexOf(const auto& table, auto value, int32_t fallback) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == value) return static_cast<int32_t>(i);
    return fallback;
}

}  // namespace

void Settings::setDefaults() {
    range.store(0, std::memory_order_relaxed);
    treat.store(0, std::memory_order_relaxed);
    slewMs.store(0.f, std::memory_order_relaxed);
    pulsesPerCycle.store(4, std::memory_order_relaxed);
}

void Settings::toJson(json_t* root) const {
    json_object_set_new(root, "range", json_integer(range.load(std::memory_order_relaxed)));
    json_object_set_new(root, "treat", json_integer(treat.load(std::memory_order_relaxed)));
    json_object_set_new(root, "slewMs", json_real(slewMs.load(std::memory_order_relaxed)));
    json_object_set_new(root, "pulsesPerCycle", json_integer(pulsesPerCycle.load(std::memory_order_relaxed)));
}

void Settings::fromJson(const json_t* root) {
    // Integers are compared unsigned, so a negative value falls back like one too large.
    auto unsignedAt = [&](const char* key, uint64_t limit) -> int32_t {
        const json_t* j = json_object_get(root, key);
        if (!json_is_integer(j)) return 0;
        auto u = static_cast<uint64_t>(json_integer_value(j));
        return u > limit ? 0 : static_cast<int32_t>(u);
    };
    range.store(unsignedAt("range", 3), std::memory_order_relaxed);
    treat.store(unsignedAt("treat", 4), std::memory_order_relaxed);

    float slew = 0.f;
    const json_t* s = json_object_get(root, "slewMs");
    if (json_is_number(s)) {
        float v = static_cast<float>(json_number_value(s));
        if (v == 2.f || v == 5.f || v == 20.f) slew = v;
    }
    slewMs.store(slew, std::memory_order_relaxed);

    int32_t pulses = 4;
    const json_t* p = json_object_get(root, "pulsesPerCycle");
    if (json_is_integer(p)) {
        json_int_t v = json_integer_value(p);
        if (v >= 1 && v <= 96) pulses = validPulses(static_cast<int32_t>(v));
    }
    pulsesPerCycle.store(pulses, std::memory_order_relaxed);
}

int32_t validPulses(int32_t n) {
    return indexOf(kPulseChoices, n, -1) >= 0 ? n : 4;
}

float OutputSlew::process(float target, float slewMs, float sampleRate) {
    if (slewMs != coefficientMs_ || sampleRate != coefficientRate_) {
        slew_.coefficient = copperlad::slewCoefficient(slewMs, sampleRate);
        coefficientMs_ = slewMs;
        coefficientRate_ = sampleRate;
    }
    slew_.value = finiteOr0(slew_.step(target));
    return slew_.value;
}

void appendSettingsMenu(rack::ui::Menu* menu, rack::engine::Module* module, Settings* settings) {
    (void)module;
    menu->addChild(rack::createIndexSubmenuItem(
        "Output range", {"+-5 V", "+-10 V", "0-5 V", "0-10 V"},
        [settings]() -> size_t {
            return indexOf(kRangeChoices, settings->range.load(std::memory_order_relaxed), 0);
        },
        [settings](size_t i) {
            if (i < kRangeChoices.size()) settings->range.store(kRangeChoices[i], std::memory_order_relaxed);
        }));
    menu->addChild(rack::createIndexSubmenuItem(
        "When out of range", {"Fit", "Clip", "Soft clip", "Fold", "Wrap"},
        [settings]() -> size_t {
            return static_cast<size_t>(settings->treat.load(std::memory_order_relaxed));
        },
        [settings](size_t i) {
            if (i < 5) settings->treat.store(static_cast<int32_t>(i), std::memory_order_relaxed);
        }));
    menu->addChild(rack::createIndexSubmenuItem(
        "Slew", {"Off", "2 ms", "5 ms", "20 ms"},
        [settings]() -> size_t {
            return indexOf(kSlewMs, settings->slewMs.load(std::memory_order_relaxed), 0);
        },
        [settings](size_t i) {
            if (i < kSlewMs.size()) settings->slewMs.store(kSlewMs[i], std::memory_order_relaxed);
        }));
    menu->addChild(createPulsesMenuItem(module, &settings->pulsesPerCycle));
}

rack::ui::MenuItem* createPulsesMenuItem(rack::engine::Module* module, std::atomic<int32_t>* setting) {
    (void)module;
    return rack::createIndexSubmenuItem(
        "Clock pulses per cycle", {"1", "2", "4", "8", "16", "24", "32", "48", "96"},
        [setting]() -> size_t {
            return static_cast<size_t>(indexOf(kPulseChoices, setting->load(std::memory_order_relaxed), 2));
        },
        [setting](size_t i) {
            if (i < kPulseChoices.size()) setting->store(kPulseChoices[i], std::memory_order_relaxed);
        });
}

std::string BpmQuantity::getDisplayValueString() {
    return rack::string::f("%.2f", bpmOf(getValue()));
}

BpmQuantity* configBpm(rack::engine::Module* module, int index) {
    BpmQuantity* q = module->configParam<BpmQuantity>(index, 20.f, 300.f, 120.f, "Tempo", " BPM");
    if (!q) return nullptr;
    q->resetEnabled = true;
    q->smoothEnabled = false;
    q->snapEnabled = false;
    q->randomizeEnabled = false;
    module->params[index].setValue(120.f);
    return q;
}

double bpmOf(float value) {
    // fminf returns the other operand for NaN, so a NaN tempo reads as the maximum.
    float clamped = std::fmax(std::fmin(value, 300.f), 20.f);
    return std::round(static_cast<double>(clamped) * 100.0) * 0.01;
}

}  // namespace shapeui
