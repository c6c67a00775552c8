#pragma once
// Audio Input (effect type 29): the slot's signal replaced by, or blended with, a mix of the engine's
// audio input, the effect's own input and, in a scene insert slot, the other scene's output. Each
// source has a channel selector, a balance-style pan and a level; a mid/side width and a dry/wet mix
// follow.

#include <memory>

#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

class AudioInputEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_audio_input, "Audio Input", "Audio In"};
    enum Param {
        AudioChannel,
        AudioPan,
        AudioLevel,
        EffectChannel,
        EffectPan,
        EffectLevel,
        SceneChannel,
        ScenePan,
        SceneLevel,
        Width,
        Mix
    };

    /** A gain ramped across each block; its first target after init is taken without a ramp. */
    struct SourceGain {
        vlk::effects::core::BlockRamp ramp;
        bool first_run{true};
        void set(float x) {
            if (first_run) {
                ramp.setInstant(x);
                first_run = false;
            } else {
                ramp.setTarget(x);
            }
        }
    };
    /** Per source: channel-left, channel-right, left-to-left, right-to-right, left-to-right,
     *  right-to-left and level gains. */
    struct Source {
        SourceGain gain[7];
        /** One stereo block in place: channel selector c, pan p, level d in dB. */
        void apply(BrevoStorage* storage, float* left, float* right, float c, float p, float d);
    };

    AudioInputEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    void init() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    /** The scene whose output a slot takes: the other scene for insert slots, -1 for sends and
     *  global slots. */
    static int scene_source(int fxslot);

    vlk::effects::core::BlockRamp width_ramp, mix_ramp;
    Source effect_input, audio_input, scene_input;
    // The other scene's output blocks, held from init on.
    std::shared_ptr<float> scene_left, scene_right;

  private:
    int source_scene;
};
