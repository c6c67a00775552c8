#pragma once
// The whole granular delay and looper engine: four memory layouts (one per storage media), the
// trigger generator, the delay controller, tape wow and flutter, the reverb and two limiters.
#include "granular/engine/DelayController.hpp"
#include "common/Frame.hpp"
#include "granular/engine/GranularProcessor.hpp"
#include "granular/engine/Parameters.hpp"
#include "granular/engine/SizedReverb.hpp"
#include "granular/engine/TriggerGenerator.hpp"

#include <cstddef>
#include <cstdint>

namespace rivor {

class Processor {
  public:
    enum Media : uint8_t {
        MEDIA_8_BIT_24K = 0,
        MEDIA_12_BIT_48K_HALF_RATE = 1,
        MEDIA_12_BIT_32K = 2,
        MEDIA_16_BIT_48K = 3,
    };
    enum ModeLock : uint8_t {
        MODE_LOCK_NONE = 0,
        MODE_LOCK_GRANULAR = 1,
        MODE_LOCK_DELAY = 2,
    };
    struct MixParameters {
        float feedback = 0.0f;
        float dry_wet = 0.0f;
        float reverb = 0.0f;
        bool output_flag = false;
    };

    static constexpr size_t kMaxBlock = 64;

    // Engine rate of each media.
    static float EngineRate(uint8_t media);

    void Init(uint8_t* const* blocks, uint16_t* reverb_buffer);
    void Configure(Media media, bool mono, bool clear);
    void Process(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze,
                 ModulatedParameter& modulated, Parameters& parameters, MixParameters& mix,
                 const Frame<float>* input, Frame<float>* output, size_t size);

    // Granular players and lines of the current media, for the host's grain count and capture.
    int32_t max_delay() const { return delay_controller.max_delay; }

    GranularProcessor<RESOLUTION_16_BIT, 192000, 1> layout_16_bit_48k;
    GranularProcessor<RESOLUTION_12_BIT, 256000, 1> layout_12_bit_32k;
    GranularProcessor<RESOLUTION_12_BIT, 256000, 2> layout_12_bit_48k;
    GranularProcessor<RESOLUTION_8_BIT_MU_LAW, 384000, 1> layout_8_bit_24k;
    TriggerGenerator trigger_generator;
    DelayController delay_controller;
    uint8_t media = MEDIA_16_BIT_48K;
    uint8_t mode_lock = MODE_LOCK_NONE;
    bool trigger_flags[32] = {};
    bool reverb_enabled = true;
    bool mono = false;
    float mode_crossfade = -1.5f;
    float dry_gain = 0.0f;
    float wet_gain = 0.0f;

    struct WowRing {
        int32_t write_index;
        int32_t unused;
        float samples[128];
    };
    struct WowOscillator {
        float phase;
        float increment;
    };
    float wow_rate = 1.0f / 24000.0f;
    float wow_delay = 0.0f;
    float wow_depth = 1.0f;
    float wow_smoothing = 0.95f;
    float wow_slow_increment = 1.0f / 24000.0f * 0.125f;
    float wow_filtered[2] = {};
    WowOscillator wow_oscillators[3] = {};
    WowRing wow_rings[2] = {};

    SizedReverb reverb;

    struct Limiter {
        float fast;
        float slow;
        float release;
        float threshold;
        void Process(Frame<float>* frames, size_t size);
    };
    Limiter limiters[2] = {};

  private:
    void ProcessBlock(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze,
                      ModulatedParameter& modulated, Parameters& parameters, MixParameters& mix,
                      const Frame<float>* input, Frame<float>* output, size_t size);
    void DryCopy(const Frame<float>* input, Frame<float>* dry, size_t size) const;
    void WowAndFlutter(Frame<float>* frames, size_t size);
};

}  // namespace rivor
