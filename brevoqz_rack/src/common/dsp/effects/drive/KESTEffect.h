#pragma once
// KEST (effect type 18): a one-sided waveshaping compressor. Samples of one polarity past the
// threshold have their excess divided by the ratio, at four times the sample rate; a makeup gain and
// a dry/wet mix follow.

#include <memory>

#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/kest/KestBlocks.h"
#include "effects/BlockRamp.h"
#include "filters/HalfRateFilter.h"

namespace kestdsp {

class KESTEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_kest, "KEST", "KEST"};
    enum Param { Threshold, Ratio, Flip, Mix };
    using HalfRate = vlk::filters::HalfRate::HalfRateFilter;
    using Smoother = SmoothedValue<float, ValueSmoothingTypes::Multiplicative>;
    static constexpr int smoothing_steps = 200;

    KESTEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "KEST"; }
    void init() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    alignas(16) float dry_left[block_size]{};
    alignas(16) float dry_right[block_size]{};
    vlk::effects::core::BlockRamp gain_ramp;
    vlk::effects::core::BlockRamp mix_ramp;
    std::unique_ptr<HalfRate> upsamplers[2];
    std::unique_ptr<HalfRate> downsamplers[2];
    alignas(16) float os_left[4 * block_size]{};
    alignas(16) float os_right[4 * block_size]{};
    Smoother threshold_smoother{1.f};
    Smoother ratio_smoother{1.f};

  private:
    void update_parameters();
};

}  // namespace kestdsp
