#pragma once
// Effect type 22: the granular and spectral texture processor at its own 32 kHz rate, reached
// through two sample-rate converters. Each host block is converted down; every 8 converted frames
// make one processor block; the fully wet result is converted back up into a ring that the effect
// reads 8 frames a block and mixes with the dry signal.
#include <cstdint>
#include <memory>

#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/grain/GranularProcessor.h"
#include "effects/BlockRamp.h"

struct SRC_STATE_tag;

class FogwenEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_fogwen, "Fogwen", "Fogwen"};
    enum Slot {
        Mode,
        Quality,
        Position,
        Size,
        Pitch,
        Density,
        Texture,
        Spread,
        Freeze,
        Feedback,
        Reverb,
        Mix
    };
    static constexpr size_t kLargeBlockBytes = 118784;
    static constexpr size_t kSmallBlockBytes = 65408;
    static constexpr int kRingFrames = 512;
    static constexpr int kProcessorRate = 32000;

    FogwenEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);
    ~FogwenEffect() override;

    const char* get_effectname() override { return "Fogwen"; }
    void init() override;
    void init_ctrltypes() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return -1; }
    void process(float* dataL, float* dataR) override;
    void suspend() override { init(); }

    // Written by the FX module before each block; with accumulateTriggers set the module ORs new
    // edges in and the effect clears the flag once the processor has taken it.
    bool pendingTrigger{false};
    bool accumulateTriggers{false};

    // How far the ring's writer runs ahead of its reader, in frames.
    int ring_distance() const { return ring_distance_; }
    const grainfx::GranularProcessor& processor() const { return *processor_; }

  private:
    struct Frame {
        float l, r;
    };
    // The ring's positions stay in 0..kRingFrames - 1, so a mask wraps them.
    static constexpr int kRingMask = kRingFrames - 1;
    static_assert((kRingFrames & kRingMask) == 0, "the ring wraps by masking");
    int RunProcessor(const Frame* converted, int n, Frame* staged);
    void WriteParameters();
    void ReadWetBlock(float* wetL, float* wetR);

    vlk::effects::core::BlockRamp mix_;
    std::unique_ptr<uint8_t[]> large_block_;
    std::unique_ptr<uint8_t[]> small_block_;
    std::unique_ptr<grainfx::GranularProcessor> processor_;
    SRC_STATE_tag* down_{nullptr};
    SRC_STATE_tag* up_{nullptr};

    Frame ring_[kRingFrames]{};
    int read_{0};
    int write_{1};
    int ring_distance_{1};
    int started_distance_{0};
    Frame pending_[8]{};
    int pending_count_{0};
    int fill_count_{0};
    bool started_{false};
};
