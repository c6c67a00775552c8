#pragma once
// Oscillator type 7: windowed grains of the slot's wavetable. Each unison voice runs a phase across
// one of the storage's window shapes; when it wraps, a grain starts and latches its frames and
// formant. The window gives the pitch, the formant moves the wave inside it. Integer fixed point:
// 16.16 phases, 16-bit tables, 8-tap interpolation.
#include <cstdint>

#include "Oscillator.h"
#include "ParameterChoiceNames.h"
#include "OscillatorCutFilters.h"
#include "OscillatorUtilities.h"
#include "PatchStorageTypes.h"

class WindowOscillator : public Oscillator {
  public:
    enum Params {
        win_morph = 0,
        win_formant,
        win_window,
        win_lowcut,
        win_highcut,
        win_unison_detune,
        win_unison_voices
    };
    static constexpr int max_unison = 16;
    // The sixteenth voice is never rendered.
    static constexpr int rendered_unison = 15;

    WindowOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    void applyFilter();

    template <bool FM, bool Full>
    void ProcessWindowOscs(bool stereo);

    // nearbyintf to 32 bits; NaN and values outside the range give INT32_MIN (the SSE result).
    static int32_t roundToInt32(float x);
    // Mip level for a 16.16 increment scaled as the reader needs: floor(log2 x) - 16, at least 0.
    static int mipLevelOf(int64_t x, int maxLevel);

    alignas(16) int32_t sum_left[16]{};
    alignas(16) int32_t sum_right[16]{};
    uint32_t window_pos[max_unison]{};
    int32_t window_ratio[max_unison]{};
    int32_t frame_a[max_unison]{};
    int32_t frame_b[max_unison]{};
    int32_t formant_mul[max_unison]{};
    uint8_t pan_gain[max_unison][2]{};
    Brevo::Oscillator::DriftLFO<> drift_sources[max_unison];
    int32_t fm_ratio[max_unison][16]{};
    OscillatorCutFilters cut;
    OnePoleSmoother<double> fm_depth[max_unison];
    OnePoleSmoother<float> morph;
    float out_attenuation{0};
    float detune_step{1};
    float detune_start{0};
    int voice_count{1};

  private:
    float value(int i) const { return paramValues[slotStorage->param[i].id].f; }
    bool renderable() const;
};
