#include "GranularProcessor.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "dsputil/BufferAllocator.h"

namespace grainfx {

void GranularProcessor::Init(void* large_buffer, size_t large_buffer_size, void* small_buffer,
                             size_t small_buffer_size) {
    buffer_[0] = large_buffer;
    buffer_[1] = small_buffer;
    buffer_size_[0] = large_buffer_size;
    buffer_size_[1] = small_buffer_size;
    num_channels_ = 2;
    low_fidelity_ = false;
    src_down_.Init();
    src_up_.Init();
    for (int c = 0; c < 2; ++c) {
        fb_filter_[c].Init();
        hp_filter_[c].Init();
        lp_filter_[c].Init();
    }
    previous_playback_mode_ = PLAYBACK_MODE_LAST;
    reset_buffers_ = true;
    layout_fits_ = false;
    dry_wet_ = 0.f;
    // The spectral mode's transform plans, made once here rather than on the audio thread.
    phase_vocoder_.InitFft();
}

void GranularProcessor::ResetFilters() {
    for (int c = 0; c < 2; ++c) {
        fb_filter_[c].Init();
        hp_filter_[c].Init();
        lp_filter_[c].Init();
    }
}

int32_t GranularProcessor::recording_size() const {
    if (!layout_fits_ || playback_mode_ == PLAYBACK_MODE_SPECTRAL) return 0;
    return low_fidelity_ ? buffer_8_[0].size() : buffer_16_[0].size();
}

bool GranularProcessor::LayOut() {
    parameters_.freeze = false;
    void* recording[2]{};
    size_t recording_bytes[2]{};
    void* workspace;
    size_t workspace_bytes;
    if (num_channels_ == 1) {
        recording[0] = buffer_[0];
        recording_bytes[0] = buffer_size_[0];
        workspace = buffer_[1];
        workspace_bytes = buffer_size_[1];
    } else {
        if (buffer_size_[0] < buffer_size_[1]) return false;
        recording[0] = buffer_[0];
        recording_bytes[0] = buffer_size_[1];
        recording[1] = buffer_[1];
        recording_bytes[1] = buffer_size_[1];
        workspace = static_cast<uint8_t*>(buffer_[0]) + buffer_size_[1];
        workspace_bytes = buffer_size_[0] - buffer_size_[1];
    }
    if (!workspace || workspace_bytes < kMinWorkspace) return false;

    dsputil::BufferAllocator allocator(workspace, workspace_bytes);
    void* diffuser = allocator.Allocate(AllpassDiffuser::kBytes);
    void* reverb = allocator.Allocate(Reverb::kBytes);
    // The pitch shifter's ring lies over both correlator arrays: no mode uses both.
    const size_t shared = allocator.free();
    auto* source = allocator.Allocate<uint32_t>(AlignedWindowPlayer::kSourceWords);
    auto* destination = allocator.Allocate<uint32_t>(AlignedWindowPlayer::kDestinationWords);
    if (!diffuser || !reverb || !source || !destination ||
        shared < static_cast<size_t>(DualTapPitchShifter::kBytes))
        return false;
    diffuser_.Init(diffuser);
    reverb_.Init(reverb);
    pitch_shifter_.Init(source);
    correlator_.Init(source, destination);

    if (playback_mode_ == PLAYBACK_MODE_SPECTRAL)
        return phase_vocoder_.Init(recording, recording_bytes, lut_sine_window_4096.data(), RealFft::kSize,
                                   num_channels_);

    for (int c = 0; c < num_channels_; ++c) {
        if (!recording[c] || recording_bytes[c] < 64) return false;
        if (low_fidelity_)
            buffer_8_[c].Init(recording[c], recording_bytes[c], tail_buffer_[c]);
        else
            buffer_16_[c].Init(recording[c], recording_bytes[c], tail_buffer_[c]);
    }
    int32_t max_grains, threshold;
    if (num_channels_ == 2) {
        max_grains = low_fidelity_ ? 46 : 32;
        threshold = low_fidelity_ ? 34 : 24;
    } else {
        max_grains = low_fidelity_ ? 57 : 40;
        threshold = low_fidelity_ ? 42 : 30;
    }
    player_.Init(num_channels_, max_grains, threshold);
    ws_player_.Init(&correlator_, num_channels_);
    looper_.Init(num_channels_);
    return true;
}

void GranularProcessor::Prepare() {
    const bool benign_change = playback_mode_ != PLAYBACK_MODE_SPECTRAL &&
                               previous_playback_mode_ != PLAYBACK_MODE_SPECTRAL &&
                               previous_playback_mode_ != PLAYBACK_MODE_LAST;
    if (reset_buffers_ || (playback_mode_ != previous_playback_mode_ && !benign_change)) {
        layout_fits_ = LayOut();
        previous_playback_mode_ = playback_mode_;
        reset_buffers_ = false;
    } else if (playback_mode_ != previous_playback_mode_) {
        ResetFilters();
        pitch_shifter_.Clear();
        previous_playback_mode_ = playback_mode_;
    }
    if (!layout_fits_) return;

    if (playback_mode_ == PLAYBACK_MODE_SPECTRAL) {
        phase_vocoder_.Buffer();
    } else if (playback_mode_ == PLAYBACK_MODE_STRETCH) {
        if (!ws_player_.correlator_loaded()) {
            if (low_fidelity_)
                ws_player_.FillCorrelator(buffer_8_);
            else
                ws_player_.FillCorrelator(buffer_16_);
        }
        const int32_t steps = correlator_.size() / 4 + 16;
        for (int32_t i = 0; i < steps && !correlator_.done(); ++i) correlator_.EvaluateNextCandidate();
    }
}

void GranularProcessor::Process(const ShortFrame* input, ShortFrame* output, int n) {
    if (reset_buffers_ || previous_playback_mode_ != playback_mode_ || !layout_fits_ || n > kMaxBlockSize) {
        std::fill(output, output + std::min(n, kMaxBlockSize), ShortFrame{0, 0});
        return;
    }
    for (int i = 0; i < n; ++i) {
        in_[i].l = static_cast<float>(input[i].l) / 32768.f;
        in_[i].r = static_cast<float>(input[i].r) / 32768.f;
    }
    if (num_channels_ == 1)
        for (int i = 0; i < n; ++i) in_[i].l = in_[i].r = (in_[i].l + in_[i].r) * 0.5f;

    const Parameters& p = parameters_;
    freeze_lp_ += 0.0005f * ((p.freeze ? 1.f : 0.f) - freeze_lp_);

    const float sample_rate = low_fidelity_ ? 16000.f : 32000.f;
    const float feedback = p.feedback;
    const float cutoff = (20.f + 100.f * feedback * feedback) / sample_rate;
    fb_filter_[0].SetFQ<kFilterTan>(cutoff, 1.f);
    fb_filter_[1].SetGR(fb_filter_[0].g(), fb_filter_[0].r());
    const float fb_gain = feedback * (1.f - freeze_lp_);
    for (int i = 0; i < n; ++i) {
        const float fl = fb_filter_[0].Process(fb_[i].l).hp;
        const float fr = fb_filter_[1].Process(fb_[i].r).hp;
        in_[i].l += fb_gain * (SoftSaturate(fb_gain * 1.4f * fl + in_[i].l) - in_[i].l);
        in_[i].r += fb_gain * (SoftSaturate(fb_gain * 1.4f * fr + in_[i].r) - in_[i].r);
    }

    if (low_fidelity_) {
        const int half = n / 2;
        src_down_.Down(in_, in_downsampled_, n);
        ProcessGranular(in_downsampled_, out_downsampled_, half);
        src_up_.Up(out_downsampled_, out_, half);
    } else {
        ProcessGranular(in_, out_, n);
    }

    if (playback_mode_ != PLAYBACK_MODE_SPECTRAL) {
        float amount = p.density;
        if (playback_mode_ == PLAYBACK_MODE_GRANULAR)
            amount = p.texture > 0.75f ? 4.f * (p.texture - 0.75f) : 0.f;
        diffuser_.set_amount(amount);
        diffuser_.Process(out_, n);
    }
    if (playback_mode_ == PLAYBACK_MODE_LOOPING_DELAY && (!p.freeze || looper_.synchronized())) {
        pitch_shifter_.set_ratio(SemitonesToRatio(p.pitch));
        pitch_shifter_.set_size(p.size);
        pitch_shifter_.Process(out_, n);
    }
    if (playback_mode_ == PLAYBACK_MODE_STRETCH || playback_mode_ == PLAYBACK_MODE_LOOPING_DELAY) {
        const float texture = p.texture;
        float lp = texture < 0.5f ? 0.5f * SemitonesToRatio((texture - 0.5f) * 216.f) : 0.5f;
        float hp = texture < 0.5f ? 0.25f * SemitonesToRatio(-108.f)
                                  : 0.25f * SemitonesToRatio((texture - 1.f) * 216.f);
        lp = std::min(lp, 0.499f);
        hp = std::min(hp, 0.499f);
        lp_filter_[0].SetFQ<kFilterTan>(lp, 1.f + 3.f * (1.f - feedback) * (0.5f - lp));
        lp_filter_[1].SetGR(lp_filter_[0].g(), lp_filter_[0].r());
        hp_filter_[0].SetFQ<kFilterTan>(hp, 1.f);
        hp_filter_[1].SetGR(hp_filter_[0].g(), hp_filter_[0].r());
        for (int i = 0; i < n; ++i) out_[i].l = lp_filter_[0].Process(out_[i].l).lp;
        for (int i = 0; i < n; ++i) out_[i].r = lp_filter_[1].Process(out_[i].r).lp;
        for (int i = 0; i < n; ++i) out_[i].l = hp_filter_[0].Process(out_[i].l).hp;
        for (int i = 0; i < n; ++i) out_[i].r = hp_filter_[1].Process(out_[i].r).hp;
    }

    // The reverb is not fed back.
    std::copy(out_, out_ + n, fb_);

    const float reverb = std::clamp(0.95f * p.reverb + feedback * (2.f - feedback) * freeze_lp_, 0.f, 1.f);
    reverb_.set_amount(reverb * 0.54f);
    reverb_.set_diffusion(0.7f);
    reverb_.set_time(0.35f + 0.63f * reverb);
    reverb_.set_input_gain(0.2f);
    reverb_.set_lp(0.6f + 0.37f * feedback);
    reverb_.Process(out_, n);

    auto fade = [](const std::array<float, 17>& table, float x) {
        return x >= 16.f ? table[16] : interpolate(table, std::max(x, 0.f));
    };
    // The mix settles on its target and then keeps its bits: the fades are read again only when
    // it moves.
    uint32_t faded = 0;
    float fade_in = 0.f, fade_out = 0.f;
    for (int i = 0; i < n; ++i) {
        dry_wet_ += (p.dry_wet - dry_wet_) / static_cast<float>(n);
        if (i == 0 || std::bit_cast<uint32_t>(dry_wet_) != faded) {
            faded = std::bit_cast<uint32_t>(dry_wet_);
            fade_in = fade(lut_xfade_in, dry_wet_ * 16.f);
            fade_out = fade(lut_xfade_out, dry_wet_ * 16.f);
        }
        const float l =
            0.5f * (1.2f * fade_in * out_[i].l + fade_out * static_cast<float>(input[i].l) / 32768.f);
        const float r =
            0.5f * (1.2f * fade_in * out_[i].r + fade_out * static_cast<float>(input[i].r) / 32768.f);
        output[i].l = clip16(SoftSaturate(l) * 32768.f);
        output[i].r = clip16(SoftSaturate(r) * 32768.f);
    }
}

void GranularProcessor::ProcessGranular(FloatFrame* input, FloatFrame* output, int n) {
    Parameters& p = parameters_;
    float* out = reinterpret_cast<float*>(output);
    if (playback_mode_ != PLAYBACK_MODE_SPECTRAL) {
        for (int c = 0; c < num_channels_; ++c) {
            const float* in = reinterpret_cast<const float*>(input) + c;
            if (low_fidelity_)
                buffer_8_[c].Record(in, n, !p.freeze);
            else
                buffer_16_[c].Record(in, n, !p.freeze);
        }
    }
    auto play = [&](auto& player) {
        if (low_fidelity_)
            player.Play(buffer_8_, p, out, n);
        else
            player.Play(buffer_16_, p, out, n);
    };
    switch (playback_mode_) {
        case PLAYBACK_MODE_GRANULAR: {
            const float d = p.density;
            p.granular.overlap = d >= 0.53f ? (d - 0.53f) * 2.12f : d <= 0.47f ? (0.47f - d) * 2.12f : 0.f;
            p.granular.use_deterministic_seed = d < 0.5f;
            p.granular.window_shape = p.texture < 0.75f ? p.texture * 1.333f : 1.f;
            play(player_);
            break;
        }
        case PLAYBACK_MODE_STRETCH:
            play(ws_player_);
            break;
        case PLAYBACK_MODE_LOOPING_DELAY:
            play(looper_);
            break;
        default: {
            p.spectral.quantization = p.texture;
            p.spectral.refresh_rate = 0.01f + 0.99f * p.density;
            const float warp = p.size - 0.5f;
            p.spectral.warp = 4.f * warp * warp * warp + 0.5f;
            const float randomization = p.density - 0.5f;
            p.spectral.phase_randomization =
                std::clamp(4.2f * randomization * randomization - 0.05f, 0.f, 1.f);
            phase_vocoder_.Process(p, input, output, n);
            if (num_channels_ == 1)
                for (int i = 0; i < n; ++i) output[i].r = output[i].l;
            break;
        }
    }
}

}  // namespace grainfx
