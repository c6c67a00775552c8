#pragma once
// Knob and CV conditioning of the granular modules, run once per engine block, and the knob
// quantities they share; the recorders' lit buttons take the same state-text quantity.
#include "common/TableIndex.hpp"

#include <rack.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace copperlad_rivor {

// The pitch knob's semitone curve: plateaus at 0, +-1, +-3, +-4, +-7, +-12, +-24 joined by
// smoothsteps over the last two thirds of each step.
inline float PitchKnobSemitones(float x) {
    static const float kPitchKnobSemitones[8] = {0.0f, 1.0f, 3.0f, 4.0f, 7.0f, 12.0f, 24.0f, 24.0f};
    x = std::clamp(x, 0.0f, 1.0f);
    float s = x < 0.5f ? -1.0f : 1.0f;
    float b = std::fabs((2.0f * x - 1.0f) * 6.0f);
    // b lies in [0, 6] here, or is NaN (which the clamp passes), taken to the first entry.
    int i = static_cast<int>(std::isnan(b) ? 0.0f : b);
    float f = (b - 0.33333334f - static_cast<float>(i)) * 1.5f;
    if (f < 0.0f) return s * kPitchKnobSemitones[i];
    return s * (kPitchKnobSemitones[i] +
                f * f * (3.0f - 2.0f * f) * (kPitchKnobSemitones[i + 1] - kPitchKnobSemitones[i]));
}

inline bool IsFinite(float x) {
    return std::fabs(x) <= std::numeric_limits<float>::max();
}

struct KnobReader {
    enum Response { LINEAR = 0, BIPOLAR = 1, PITCH = 2 };
    int response = LINEAR;
    float coefficient = 0.05f;
    float smoothed = 0.0f;
    bool primed = false;
    float held = 0.0f;
    float hysteresis = 0.0f;

    float Read(float x) {
        float result;
        if (!IsFinite(x)) {
            if (response == BIPOLAR) {
                result = 0.0f;
                return Settle(result);
            }
            x = 0.5f;
        }
        if (response == BIPOLAR) {
            // A dead zone around the centre and a quadratic rise to exactly +-1 at the ends.
            float y = x - 0.5f;
            result = std::fabs(y) < 0.03f ? 0.0f : y * 4.255319f * (std::fabs(y) - 0.03f);
        } else if (response == PITCH) {
            result = PitchKnobSemitones(x);
        } else {
            result = x;
        }
        return Settle(result);
    }

  private:
    float Settle(float result) {
        if (!primed) {
            held = smoothed = result;
            primed = true;
        } else {
            smoothed += coefficient * (result - smoothed);
        }
        if (hysteresis == 0.0f)
            held = smoothed;
        else if (smoothed - held > hysteresis)
            held = smoothed - hysteresis;
        else if (smoothed - held < -hysteresis)
            held = smoothed + hysteresis;
        return held;
    }
};

struct CvReader {
    float coefficient = 0.5f;
    float minimum = -1.0f;
    float maximum = 1.0f;
    float smoothed = 0.0f;
    float output = 0.0f;

    float Read(float input) {
        if (!IsFinite(input)) input = 0.0f;
        smoothed += coefficient * (input - smoothed);
        output = std::clamp(smoothed, minimum, maximum);
        return output;
    }
};

// A quantity that also carries a state text (installed by the module, read by whoever shows it).
template <class TBase>
struct LitButtonQuantity : TBase {
    std::function<std::string()> stateText;
};

// The pitch knob shown and typed in semitones on its curve.
struct PitchParamQuantity : rack::engine::ParamQuantity {
    float getDisplayValue() override { return PitchKnobSemitones(getValue()); }
    std::string getDisplayValueString() override {
        float v = getDisplayValue();
        float m = std::round(v);
        char text[32];
        if (std::fabs(v - m) <= 0.05f)
            std::snprintf(text, sizeof(text), "%d", static_cast<int>(m));
        else
            std::snprintf(text, sizeof(text), "%.1f", v);
        return text;
    }
    std::string getUnit() override { return " st"; }
    void setDisplayValue(float t) override {
        t = std::clamp(t, -24.0f, 24.0f);
        // h: the smallest position reaching t; l: the largest not passing it. A plateau value
        // lands in the middle of its plateau.
        float low = 0.0f, high = 1.0f;
        for (int i = 0; i < 40; ++i) {
            float mid = (low + high) / 2.0f;
            if (PitchKnobSemitones(mid) < t)
                low = mid;
            else
                high = mid;
        }
        float h = high;
        low = 0.0f, high = 1.0f;
        for (int i = 0; i < 40; ++i) {
            float mid = (low + high) / 2.0f;
            if (t < PitchKnobSemitones(mid))
                high = mid;
            else
                low = mid;
        }
        float l = low;
        setValue(h <= l ? (h + l) / 2.0f : h);
    }
};

}  // namespace copperlad_rivor
