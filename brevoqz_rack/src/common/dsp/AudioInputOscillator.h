#pragma once
// Oscillator type 4: the outside audio input (held by the storage at the oscillator rate) as an
// oscillator, balanced and scaled, in scene B optionally mixed with scene A's output, then through
// the Low Cut and High Cut pair. Ignores pitch, drift and FM.
#include "Oscillator.h"
#include "OscillatorCutFilters.h"
#include "PatchStorageTypes.h"

class AudioInputOscillator : public Oscillator {
  public:
    enum Params {
        audioin_channel = 0,
        audioin_gain,
        audioin_sceneAchannel,
        audioin_sceneAgain,
        audioin_sceneAmix,
        audioin_lowcut,
        audioin_highcut
    };

    AudioInputOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);
    ~AudioInputOscillator() override;

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes(int scene, int oscnum) override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;
    bool allow_display() override { return false; }
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    void applyFilter();

    bool is_in_scene_b{false};
    OscillatorCutFilters cut;

  private:
    float value(int i) const { return paramValues[slotStorage->param[i].id].f; }
    void resetCuts();
};
