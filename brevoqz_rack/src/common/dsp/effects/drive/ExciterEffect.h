#pragma once
// Exciter (effect type 19): the driven input high-passed at a tone-dependent corner and saturated by
// a tanh whose amount follows an envelope of the high band, at twice the sample rate, then added to
// the dry signal.

#include <limits>
#include <memory>

#include "PatchStorageTypes.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/kest/KestBlocks.h"
#include "effects/BlockRamp.h"
#include "filters/HalfRateFilter.h"

namespace kestdsp {

class ExciterEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_exciter, "Exciter", "Exciter"};
    enum Param { Drive, Tone, Attack, Release, Mix };
    using HalfRate = vlk::filters::HalfRate::HalfRateFilter;
    using Biquad = EffectBiquad;
    /** The high-pass's Q: its alpha is sin(omega) / 1.4142, not / sqrt(2). */
    static constexpr double kHighPassQ = 0.7071;

    ExciterEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Exciter"; }
    void init() override;
    void restartAfterNonFinite() override;
    void init_ctrltypes() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    /** The detector's times in ms for the Attack and Release values. */
    float attack_ms() const;
    float release_ms() const;

    std::unique_ptr<HalfRate> upsampler;
    std::unique_ptr<HalfRate> downsampler;
    alignas(16) float os_left[2 * block_size]{};
    alignas(16) float os_right[2 * block_size]{};
    Biquad highpass;
    LevelDetector detector;
    vlk::effects::core::BlockRamp mix_ramp;
    vlk::effects::core::BlockRamp gain_ramp;
    alignas(16) float dry_left[block_size]{};
    alignas(16) float dry_right[block_size]{};

  private:
    /** The inputs of the last block's library calls and what they gave: a knob that has not moved
     * would ask for the same cosine, sine and powers again. */
    struct Memo {
        static constexpr float none = std::numeric_limits<float>::quiet_NaN();
        float tone{none}, sampleRate{none};
        float toneGain{0.f};
        float drive{none}, drivePower{0.f};
        float attack{none}, attackExponent{none};
        float release{none}, releaseExponent{none};
    } memo;

    void update_parameters();
    float exponent(int param) const { return fx_storage->p[param].display_info.exponent_scale; }
};

}  // namespace kestdsp
