#pragma once
// The stereo texture processor behind the Fogwen effect: it records its input into memory its
// owner lends and plays it back in one of four modes (grains, aligned-window pitch shifting, a
// looping delay, spectral freezing), then adds feedback, diffusion, pitch shifting, filtering,
// reverb and a dry/wet mix. It runs on 16-bit stereo frames at 32 kHz (16 kHz inside at low
// fidelity), allocates nothing after Init, and belongs to the audio thread.
#include <cstddef>
#include <cstdint>

#include "AlignedWindowPlayer.h"
#include "AllpassDiffuser.h"
#include "AudioBuffer.h"
#include "Correlator.h"
#include "DualTapPitchShifter.h"
#include "GrainSupport.h"
#include "GranularSamplePlayer.h"
#include "HalfRateConverter.h"
#include "LoopPlayer.h"
#include "Parameters.h"
#include "PhaseVocoder.h"
#include "Reverb.h"

namespace grainfx {

enum PlaybackMode : uint8_t {
    PLAYBACK_MODE_GRANULAR,
    PLAYBACK_MODE_STRETCH,
    PLAYBACK_MODE_LOOPING_DELAY,
    PLAYBACK_MODE_SPECTRAL,
    PLAYBACK_MODE_LAST
};

class GranularProcessor {
  public:
    static constexpr int kMaxBlockSize = 32;
    // The smallest workspace that holds the diffuser, the reverb and the pitch shifter.
    static constexpr size_t kMinWorkspace =
        AllpassDiffuser::kBytes + Reverb::kBytes + static_cast<size_t>(DualTapPitchShifter::kBytes);

    void Init(void* large_buffer, size_t large_buffer_size, void* small_buffer, size_t small_buffer_size);

    void set_playback_mode(uint8_t mode) {
        playback_mode_ = mode < PLAYBACK_MODE_LAST ? mode : static_cast<uint8_t>(PLAYBACK_MODE_GRANULAR);
    }
    uint8_t playback_mode() const { return playback_mode_; }
    // Bit 0: one channel; 2 and 3: low fidelity (8-bit mu-law recording at half rate).
    void set_quality(int quality) {
        set_num_channels((quality & 1) ? 1 : 2);
        set_low_fidelity(quality >= 2);
    }
    void set_num_channels(int32_t n) {
        reset_buffers_ = reset_buffers_ || n != num_channels_;
        num_channels_ = n;
    }
    void set_low_fidelity(bool low) {
        reset_buffers_ = reset_buffers_ || low != low_fidelity_;
        low_fidelity_ = low;
    }
    Parameters* mutable_parameters() { return &parameters_; }

    // Before every Process: lays memory out when needed and runs the bounded background work of
    // the pitch-shifter and spectral modes.
    void Prepare();
    // n <= 32, and even at low fidelity.
    void Process(const ShortFrame* input, ShortFrame* output, int n);

    // What the last layout gave, for the owner's checks: recording length per channel (0 in the
    // spectral mode), stored textures per channel (spectral mode only) and whether it all fitted.
    int32_t recording_size() const;
    int32_t num_textures() const {
        return playback_mode_ == PLAYBACK_MODE_SPECTRAL ? phase_vocoder_.num_textures() : 0;
    }
    bool layout_fits() const { return layout_fits_; }
    int32_t num_channels() const { return num_channels_; }
    bool low_fidelity() const { return low_fidelity_; }

  private:
    bool LayOut();
    void ProcessGranular(FloatFrame* input, FloatFrame* output, int n);
    void ResetFilters();

    uint8_t playback_mode_{0};
    uint8_t previous_playback_mode_{PLAYBACK_MODE_LAST};
    int32_t num_channels_{2};
    bool low_fidelity_{false};
    bool reset_buffers_{true};
    bool layout_fits_{false};
    float freeze_lp_{0.f};
    float dry_wet_{0.f};

    void* buffer_[2]{};
    size_t buffer_size_[2]{};

    Correlator correlator_;
    GranularSamplePlayer player_;
    AlignedWindowPlayer ws_player_;
    LoopPlayer looper_;
    PhaseVocoder phase_vocoder_;

    AllpassDiffuser diffuser_;
    Reverb reverb_;
    DualTapPitchShifter pitch_shifter_;

    TwoPoleFilter fb_filter_[2];
    TwoPoleFilter hp_filter_[2];
    TwoPoleFilter lp_filter_[2];

    AudioBuffer<RESOLUTION_8_BIT_MU_LAW> buffer_8_[2];
    AudioBuffer<RESOLUTION_16_BIT> buffer_16_[2];

    FloatFrame in_[kMaxBlockSize]{};
    FloatFrame in_downsampled_[kMaxBlockSize / 2]{};
    FloatFrame out_downsampled_[kMaxBlockSize / 2]{};
    FloatFrame out_[kMaxBlockSize]{};
    FloatFrame fb_[kMaxBlockSize]{};

    int16_t tail_buffer_[2][kFadeTailLength]{};

    Parameters parameters_{};

    HalfRateConverter src_down_;
    HalfRateConverter src_up_;
};

}  // namespace grainfx
