#pragma once
// Tazmel: a stereo, polyphonic multimode filter (lowpass, bandpass, highpass and a mix) in four
// characters of one nonlinear circuit.
#include "filters/TzmFilter.hpp"
#include "filters/TzmQuadUpsampler.hpp"
#include "plugin.hpp"

#include <array>
#include <atomic>
#include <cstdint>

class Tazmel : public rack::engine::Module {
  public:
    enum ParamIds {
        FREQUENCY_PARAM,
        RESONANCE_PARAM,
        DRIVE_PARAM,
        MIX_PARAM,
        FREQUENCY_CV_PARAM,
        RESONANCE_CV_PARAM,
        DRIVE_CV_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        AUDIO_L_INPUT,
        AUDIO_R_INPUT,
        FREQUENCY_CV_INPUT,
        RESONANCE_CV_INPUT,
        DRIVE_CV_INPUT,
        MIX_CV_INPUT,
        NUM_INPUTS
    };
    enum OutputIds {
        MIX_L_OUTPUT,
        MIX_R_OUTPUT,
        HIGHPASS_L_OUTPUT,
        HIGHPASS_R_OUTPUT,
        BANDPASS_L_OUTPUT,
        BANDPASS_R_OUTPUT,
        LOWPASS_L_OUTPUT,
        LOWPASS_R_OUTPUT,
        NUM_OUTPUTS
    };
    enum Character : int32_t { BRITISH = 0, GERMAN = 1, BRITISH_CLASSIC = 2, GERMAN_CLASSIC = 3 };
    static constexpr int kMaxVoices = 16;

    // The seven smoothed controls of a voice, in this order.
    enum Control { G, K, RES, DRIVE, B0, B1, A1, NUM_CONTROLS };

    struct Voice {
        tzm::Channel left, right;
        std::array<float, NUM_CONTROLS> value{};
        std::array<float, NUM_CONTROLS> coef{};
        std::array<float, NUM_CONTROLS> target{};
        float osRate = 192000.f;
        // The values are a fixed point of their step, bit for bit, for the present targets and
        // coefficients: the steps are skipped until one of those moves. A control at 0 settles on
        // a denormal, where every step is slow.
        bool settled = false;
    };

    /** b0, b1, a1 of the resonance coupling at network position r, for the 4x rate osRate. */
    static tzm::H1Coeffs network(float r, float osRate, float* r1 = nullptr, float* sum = nullptr,
                                 float* prod = nullptr);

    Tazmel();
    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    void onReset(const ResetEvent& e) override;

    template <bool classic>
    void modulateImpl();

    /** Makes the next sample run a control update and clears the left envelopes. */
    void characterChanged();

    // Written by the menu and state loading; read by the audio thread.
    std::atomic<int32_t> character{BRITISH};
    std::atomic<bool> oscPitchCorrected{false};
    std::atomic<bool> characterDirty{false};
    int32_t panelTheme = 0;

    const Voice& voice(int i) const { return voices_[i]; }
    int activeVoices() const { return activeVoices_; }
    /** The cutoff the voicing used for voice i at the last control update (Hz). */
    float usedCutoff(int i) const { return usedCutoff_[i]; }

  private:
    enum Side { LEFT, RIGHT, NUM_SIDES };
    static constexpr int kQuads = kMaxVoices / 4;

    // Voice i's four samples at the 4x rate are [side][i / 4][t][i % 4].
    using Upsampled = float[NUM_SIDES][kQuads][4][4];
    using VoiceResults = std::array<tzm::Channel::Results, kMaxVoices>;

    /** Where the sample's results go: the output masks of the two sides (1 << tzm::Channel::Output)
     * and whether the right side runs; without it the left mask holds the right outputs too. */
    struct Routing {
        int leftMask, rightMask;
        bool rightPatched;
        int sides() const { return rightPatched ? 2 : 1; }
    };
    class FilterLanes;

    /** Takes a character change from the panel or the saved state: the next control update runs now. */
    void takeCharacterChange();
    /** The voices of this sample, starting those that were not running; every output follows. */
    int startVoices();
    /** The dither, and for the British character the noise, added to every input this sample. */
    float inputOffset(int32_t character);
    Routing outputRouting() const;
    /** Steps every voice's smoothed controls and up-samples its host samples (drive times input,
     * plus offset). */
    void upsample(int n, bool rightPatched, float offset, Upsampled& ups);
    /** The filtering and the outputs of the sample for one voice with the left input alone: its
     * outputs patched as in mask, the character's gains and whether it tracks the level. */
    void processMono(const Upsampled& ups, int mask, float gain, float hpGain, bool track);
    /** Hands the filters of every voice's sides and their 4x-rate samples to `lanes`, four a chunk. */
    void addFilters(int n, int sides, const Upsampled& ups, FilterLanes& lanes);
    /** Down-samples the lanes' results of every voice's sides into `results`, and follows the left
     * lowpass levels where the character tracks them. */
    void finishVoices(int n, const Routing& routing, float gain, float hpGain, bool track,
                      const FilterLanes& lanes, VoiceResults (&results)[NUM_SIDES]);
    void writeOutputs(int n, const VoiceResults& left, const VoiceResults& right);
    void defaultControls(Voice& v);
    /** Clears voice i's channels and its lanes of the up-sampling, as a voice that starts. */
    void resetVoice(int i);
    /** Clears one side of voice i: its channel and its lane of that side's up-sampling. */
    void resetSide(int i, Side side);
    float cv(int input, int voice) const;

    std::array<Voice, kMaxVoices> voices_;
    // The up-sampling of voices 4q .. 4q + 3 of a side, voice 4q + j in lane j.
    std::array<std::array<tzm::QuadUpsampler, NUM_SIDES>, kQuads> upsamplers_;
    std::array<float, kMaxVoices> usedCutoff_{};
    int32_t activeVoices_ = 1;
    int32_t controlInterval_ = 100;
    int32_t controlCounter_ = 100;
    float sampleRate_ = 44100.f;
    float mixValue_ = 0.5f, mixCoef_ = 0.0045f, mixTarget_ = 0.5f;
    bool mixSettled_ = false;  // as Voice::settled, for the mix
    float ditherLevel_ = 1e-4f;
    uint32_t noiseState_ = 625341585u;
};

extern rack::plugin::Model* modelTazmel;
