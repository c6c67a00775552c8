#pragma once
// KQ31Filter: a stereo, polyphonic highpass into lowpass with drive, in four revisions.
#include "common/OnePoleSlew.hpp"
#include "filters/ClassicStage.hpp"
#include "filters/SoftCore.hpp"
#include "plugin.hpp"

#include <array>
#include <atomic>
#include <cstdint>

class KQ31Filter : public rack::engine::Module {
  public:
    enum ParamIds {
        LP_CUTOFF_PARAM,
        LP_RESONANCE_PARAM,
        HP_CUTOFF_PARAM,
        HP_RESONANCE_PARAM,
        DRIVE_PARAM,
        LP_CV_PARAM,
        HP_CV_PARAM,
        TOTAL_CV_PARAM,
        TOTAL_PARAM,
        DRIVE_CV_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        AUDIO_L_INPUT,
        AUDIO_R_INPUT,
        LP_CV_INPUT,
        HP_CV_INPUT,
        TOTAL_CV_INPUT,
        DRIVE_CV_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { AUDIO_L_OUTPUT, AUDIO_R_OUTPUT, NUM_OUTPUTS };

    enum FilterMode : int32_t { OTA_CLASSIC = 0, KORG35_CLASSIC = 1, OTA = 2, KORG35 = 3 };
    static constexpr int kMaxVoices = 16;

    using Smoother = copperlad::OnePoleSlew<float>;
    /** The smoothers' coefficient until a sample rate sets it. */
    static constexpr float kInitialSmoothing = 0.0045f;

    struct VoiceBlock {
        kq31::KQ31Filter leftLp, leftHp, rightLp, rightHp;
        // gLp, gHp, rLp, rHp; in the current family the last two carry kLp and kHp.
        std::array<Smoother, 4> smooth{{{kInitialSmoothing, 0.0491f},
                                        {kInitialSmoothing, 0.0079f},
                                        {kInitialSmoothing, 0.25f},
                                        {kInitialSmoothing, 0.25f}}};
        std::array<float, 4> target{0.0491f, 0.0079f, 0.25f, 0.25f};
        int32_t lastMode = OTA;
        bool snapPending = false;
        bool ranCurrent = false;
        bool firstTick = true;
        float coreRate = 48000.f;
        bool coreKorg = false;
        bool coreLimit = true;
        kq31::SoftCore left, right;

        void clearState();
    };

    KQ31Filter();
    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    void onReset(const ResetEvent& e) override;

    void modulate();
    float processSide(kq31::KQ31Filter& first, kq31::KQ31Filter& second, float x, float gHp, float gLp,
                      float kHp, float kLp) const;

    // Written by the menu and state loading, read by the audio thread at every sample.
    std::atomic<int32_t> filterMode{OTA};
    std::atomic<uint8_t> limitResonanceOption{0};
    std::atomic<int32_t> quality{1};

    /** How the cores of one sample run (see processCurrent), kept while the cores' coefficients
     * and the voices and sides in use stay: the checks cost more than the bookkeeping. */
    struct LanePlan {
        uint64_t generation = 0;
        uint32_t key = 0;
        bool valid = false;
        int32_t eights = 0;  // groups of eight cores, from the first
        uint32_t fours = 0;  // bit g: group of four g after them runs in lanes
    };

    const VoiceBlock& voice(int i) const { return voices_[i]; }
    int activeVoices() const { return activeVoices_; }
    int oversampling() const { return oversampling_; }

  private:
    static bool classic(int32_t mode) { return mode == OTA_CLASSIC || mode == KORG35_CLASSIC; }
    void bringIntoUse(VoiceBlock& v);
    void processClassic(int n, bool rightPatched);
    /** The current revisions' cores of every voice and side, k the drive. */
    void processCurrent(int n, bool rightPatched, float k, int32_t q);
    void modulateDrive(int32_t mode);
    void applyOversampling(int32_t oversampling);
    /** Clears states gone non-finite or left by a change of family, and sets up the current cores. */
    void prepareVoice(VoiceBlock& v, int32_t mode, uint8_t limit);
    /** The smoothers' targets of voice i from the knobs and CVs; a snap where one is pending. */
    void setVoiceTargets(VoiceBlock& v, int i, int32_t mode, float rLp, float rHp);
    void setCoreOversampling(VoiceBlock& v);
    float cv(int input, int voice) const;

    std::array<VoiceBlock, kMaxVoices> voices_;
    // The oversampling histories of the current revisions' cores, four at a time, while they run
    // in full groups.
    std::array<kq31::LaneOversampling, kMaxVoices / 2> heldLanes_;
    // The groups' constants in lanes, valid while coreGeneration_ stays: it counts every change of
    // a core's coefficients.
    std::array<kq31::KeptShape, kMaxVoices / 2> keptShapes_;
    uint64_t coreGeneration_ = 0;
    LanePlan lanePlan_;
    int32_t activeVoices_ = 1;
    int32_t oversampling_ = 2;
    int32_t modInterval_ = 100;
    int32_t modCountdown_ = 100;
    float sampleRate_ = 44100.f;
    Smoother gD_{kInitialSmoothing, 1.f}, level_{kInitialSmoothing, 1.f}, clipLevel_{kInitialSmoothing, 1.f};
    float gDTarget_ = 1.f, levelTarget_ = 1.f, clipLevelTarget_ = 1.f;
    kq31::ClassicDrive drive_;
    int32_t seenQuality_ = 1;
    int32_t seenMode_ = OTA;
    uint8_t seenLimit_ = 0;
};

extern rack::plugin::Model* modelKQ31Filter;
