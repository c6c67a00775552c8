#pragma once
// Spring Reverb (effect type 27): the spring reverb processor fed the slot once per block and
// cross-faded with the dry signal.

#include <cstdint>

#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/kest/SpringReverbProc.h"
#include "effects/BlockRamp.h"

namespace kestdsp {

class SpringReverbEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_spring_reverb, "Spring Reverb", "Spring Reverb"};
    enum Param { Size, Decay, Reflections, HFDamping, Spin, Chaos, Knock, Mix };

    SpringReverbEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);
    /** The same with the processor's random start value given, so a run repeats. */
    SpringReverbEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, uint32_t seed);

    const char* get_effectname() override { return "Spring Reverb"; }
    void init() override;
    void prepareBuffers() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    SpringReverbProc proc;
    vlk::effects::core::BlockRamp mix_ramp;
    alignas(16) float wet_left[block_size]{};
    alignas(16) float wet_right[block_size]{};
};

}  // namespace kestdsp
