#pragma once
// The output settings block and the tempo quantity the shape generators and recorders share.
#include "common/OnePoleSlew.hpp"

#include <rack.hpp>

#include <jansson.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace shapes {

/** Output voltage range; each value names how a treated value v becomes volts. */
enum Range : int32_t {
    RANGE_BIPOLAR_5 = 0,    // 5 v
    RANGE_UNIPOLAR_10 = 1,  // 5 + 5 v
    RANGE_UNIPOLAR_5 = 2,   // 2.5 + 2.5 v
    RANGE_BIPOLAR_10 = 3,   // 10 v
};

/** What happens to values outside -1..+1. */
enum Treat : int32_t {
    TREAT_FIT = 0,
    TREAT_CLIP = 1,
    TREAT_SOFT_CLIP = 2,
    TREAT_FOLD = 3,
    TREAT_WRAP = 4,
};

/** The treated value; `f` divides under "Fit" (the measured peak, or 1 for nothing to fit). */
double treat(double x, Treat t, double f);

/** Volts of a treated value in a range; a non-finite result is 0 V. */
float rangeVolts(double v, int32_t range);

}  // namespace shapes

namespace shapeui {

inline constexpr std::array<int32_t, 4> kRangeChoices = {0, 3, 2, 1};
inline constexpr std::array<float, 4> kSlewMs = {0.f, 2.f, 5.f, 20.f};
inline constexpr std::array<int32_t, 9> kPulseChoices = {1, 2, 4, 8, 16, 24, 32, 48, 96};

/** The output settings of one module. The menu writes them and the audio thread reads them, so
 * each is a relaxed atomic: a reader sees either the old or the new choice, never a torn one. */
struct Settings {
    std::atomic<int32_t> range{0};
    std::atomic<int32_t> treat{0};
    std::atomic<float> slewMs{0.f};
    std::atomic<int32_t> pulsesPerCycle{4};

    void setDefaults();
    void toJson(json_t* root) const;
    void fromJson(const json_t* root);
};

/** `n` when it is one of the pulse choices, else 4. */
int32_t validPulses(int32_t n);

/** One-pole output slew; the coefficient follows the setting and the sample rate. */
class OutputSlew {
  public:
    float process(float target, float slewMs, float sampleRate);
    void reset(float value = 0.f) { slew_.value = value; }

  private:
    copperlad::OnePoleSlew<float> slew_;
    float coefficientMs_ = -1.f;
    float coefficientRate_ = -1.f;
};

void appendSettingsMenu(rack::ui::Menu* menu, rack::engine::Module* module, Settings* settings);
rack::ui::MenuItem* createPulsesMenuItem(rack::engine::Module* module, std::atomic<int32_t>* setting);

struct BpmQuantity : rack::engine::ParamQuantity {
    std::string getDisplayValueString() override;
};

/** Makes parameter `index` the tempo knob (20..300 BPM, default 120, never randomised). */
BpmQuantity* configBpm(rack::engine::Module* module, int index);

/** The tempo a knob value stands for: clamped to 20..300 (NaN reads as 300), to 0.01 BPM. */
double bpmOf(float value);

}  // namespace shapeui
