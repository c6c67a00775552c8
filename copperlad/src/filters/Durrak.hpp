#pragma once
// Durrak: a stereo, polyphonic multimode filter (lowpass, bandpass, highpass, notch, peak) in two
// voicings, with vintage drift and 2x or 4x oversampling.
#include "filters/DurrakCore.hpp"
#include "filters/DurrakLanes.hpp"
#include "plugin.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace durrak {

struct Channel {
    enum Control { G, RES, DRIVE, OUT_GAIN, FINAL_GAIN, NUM_CONTROLS };
    Side left, right;
    std::array<float, NUM_CONTROLS> value{0.0245f, 1.02f, 0.25f, 1.f, 1.f};
    std::array<float, NUM_CONTROLS> coef{};
    std::array<float, NUM_CONTROLS> target{0.0245f, 1.02f, 0.25f, 1.f, 1.f};
    float rightRatio = 1.f;

    void reset();
};

/** Cents added to the New voicing's cutoff, from the knob position x (log2 Hz), resonance r and the
 * oversampled rate. */
float newVoicingCents(float x, float r, float fsOS);
/** The New voicing's damping against resonance, before the cutoff-dependent part. */
float newVoicingTaper(float r);

}  // namespace durrak

class Durrak : public rack::engine::Module {
  public:
    enum ParamIds {
        CUTOFF_PARAM,
        RESONANCE_PARAM,
        DRIVE_PARAM,
        MODE_PARAM,
        CUTOFF_CV_PARAM,
        RESONANCE_CV_PARAM,
        DRIVE_CV_PARAM,
        AMP_DRIVE_PARAM,
        AMP_DRIVE_CV_PARAM,
        MODE_CV_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        AUDIO_L_INPUT,
        AUDIO_R_INPUT,
        CUTOFF_CV_INPUT,
        RESONANCE_CV_INPUT,
        DRIVE_CV_INPUT,
        AMP_DRIVE_CV_INPUT,
        MODE_CV_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { AUDIO_L_OUTPUT, AUDIO_R_OUTPUT, NUM_OUTPUTS };
    static constexpr int kMaxChannels = 16;

    Durrak();
    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    void onReset(const ResetEvent& e) override;

    template <bool New>
    void modulateImpl();
    /** Every channel's sides for one sample, their outputs written. */
    template <bool New>
    void processSides(int n, bool rightPatched);

    /** Makes the next sample run a control update. */
    void requestControlUpdate() { controlRequested.store(true, std::memory_order_release); }

    // Written by the menu and state loading; read by the audio thread.
    std::atomic<bool> vintageDrift{true};
    std::atomic<bool> newVoicing{true};
    std::atomic<int32_t> oversample{2};
    std::atomic<bool> controlRequested{false};

    const durrak::Channel& channel(int i) const { return channels_[i]; }
    int activeChannels() const { return activeChannels_; }
    int activeOversample() const { return activeOversample_; }
    const durrak::TapMix& tapMix() const { return mix_; }
    int controlInterval() const { return controlInterval_; }

  private:
    float cv(int input, int channel) const;
    void stepDrift(uint32_t& state, float& value);

    std::array<durrak::Channel, kMaxChannels> channels_;
    // The decimator rings of full groups of four sides, group g's in heldRings_[g].
    std::array<durrak::HeldRings, kMaxChannels / 2> heldRings_;
    int32_t activeChannels_ = 1;
    uint32_t driftRngL_ = 0xB617A01u;
    float driftL_ = 0.f;
    uint32_t driftRngR_ = 0xB617A02u;
    float driftR_ = 0.f;
    int32_t activeOversample_ = 2;
    int32_t controlInterval_ = 110;
    int32_t controlCounter_ = 110;
    float sampleRate_ = 44100.f;
    float denormalOffset_ = 1e-9f;
    durrak::TapMix mix_;
    float fadeStep_ = 200.f / 44100.f;
};

extern rack::plugin::Model* modelDurrak;
