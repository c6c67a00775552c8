#pragma once
// The audio path of one storage media: feedback mixed into the input, limited and (in the lower
// resolutions) saturated, recorded with the freeze handling, read back by the grain player or the
// multitap delay, and filtered into the next sample's feedback.
#include "granular/engine/DelayController.hpp"
#include "granular/engine/DelayLine.hpp"
#include "common/Frame.hpp"
#include "granular/engine/GranularPlayer.hpp"
#include "granular/engine/MultitapDelay.hpp"
#include "granular/engine/Parameters.hpp"
#include "granular/engine/SampleRateConverter.hpp"
#include "granular/engine/StateVariableFilter.hpp"
#include "granular/engine/Tables.hpp"
#include "granular/engine/TriggerGenerator.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace rivor {

inline constexpr uint32_t kBlockSize = 262144;
inline constexpr uint32_t kNumBlocks = 3;
// The freeze buffer: the last 2048 bytes of the third block, shared by every line.
inline constexpr uint32_t kFreezeBufferOffset = 260096;

template <Resolution resolution, int32_t stereo_length, int rate_ratio>
class GranularProcessor {
  public:
    using StereoLine = DelayLine<resolution, stereo_length, 2, kBlockSize, kNumBlocks>;
    using MonoLine = DelayLine<resolution, stereo_length * 2, 1, kBlockSize, kNumBlocks>;

    static constexpr float kDrive = resolution == RESOLUTION_16_BIT   ? 1.0f
                                    : resolution == RESOLUTION_12_BIT ? 1.3f
                                                                      : 1.75f;
    static constexpr float kFeedbackSmoothing = resolution == RESOLUTION_16_BIT   ? 0.999f
                                                : resolution == RESOLUTION_12_BIT ? 0.9f
                                                                                  : 0.75f;

    void Init(uint8_t* const* blocks, float inside_rate) {
        auto* freeze = reinterpret_cast<Frame<float>*>(blocks[2] + kFreezeBufferOffset);
        stereo_line_.Init(blocks, freeze);
        stereo_line_.Clear();
        mono_line_.Init(blocks, freeze);
        mono_line_.Clear();
        player_.Init(inside_rate);
        multitap_.Init();
        feedback_amount_ = pitch_ratio_ = tone_ = 0.0f;
        feedback_left_ = feedback_right_ = 0.0f;
        delay_mode_used_ = false;
        last_delay_output_ = {};
        // A 40 Hz high-pass keeps offsets out of the feedback.
        float g = std::tan(3.14159265358979f * 40.0f / inside_rate);
        feedback_filter_left_ = {g, 2.0f, 1.0f / (1.0f + g * (g + 2.0f)), 0.0f, 0.0f};
        feedback_filter_right_ = feedback_filter_left_;
        pitch_walk_.Init(0.2f / inside_rate);
        limiter_ = {0.5f, 0.5f, 1.0f / inside_rate, 0.95f};
        if constexpr (rate_ratio == 2) {
            for (int c = 0; c < 2; ++c) {
                decimators_[c].Init();
                interpolators_[c].Init();
            }
        }
    }

    // The configuration's reset: lines (cleared or only reset), idle grains, multitap phases.
    void Reset(bool clear) {
        if (clear) {
            stereo_line_.Clear();
            mono_line_.Clear();
        } else {
            stereo_line_.Reset();
            mono_line_.Reset();
        }
        player_.ResetSlots();
        multitap_.ResetPhases();
    }

    // A "Clear buffer" request: both lines cleared, every grain idle, the multitap silent.
    void ClearBuffer() {
        stereo_line_.Clear();
        mono_line_.Clear();
        player_.ResetSlots();
        multitap_.Clear();
    }

    void ProcessInternal(const TriggerGenerator::Output* triggers, const DelayController::Output* delays,
                         const bool* freeze, const Parameters& parameters, float feedback, bool mono,
                         const Frame<float>* input, Frame<float>* output, size_t size) {
        if (size == 0) return;
        const float n = static_cast<float>(size);
        float pitch_target = copperlad_dsputil::SemitonesToRatio(
            parameters.pitch.value(&pitch_walk_, static_cast<uint32_t>(size), 24.0f, false));
        float tone_target = 0.5f + 0.5f * parameters.size.amount;
        if (parameters.size.cv_patched) tone_target += parameters.size.cv;
        tone_target = std::clamp(tone_target, 0.0f, 1.0f);
        float feedback_step = (feedback - feedback_amount_) / n;
        float pitch_step = (pitch_target - pitch_ratio_) / n;
        float tone_step = (tone_target - tone_) / n;
        const float k = delays == nullptr ? 3.0f : 1.5f;

        if (delays == nullptr && triggers != nullptr && player_.active_count() >= kMinGrainsForBlock &&
            feedback_amount_ == 0.0f && feedback_step == 0.0f &&
            TryGrainBlock(triggers, freeze, parameters, mono, feedback_step, k, input, output, size))
            return;
        for (size_t i = 0; i < size; ++i) {
            Frame<float> x = FeedAndLimit(input[i], feedback_step, k);
            output[i] = {0.0f, 0.0f};
            if (mono) {
                mono_line_.Write(x, freeze[i]);
                Render(mono_line_, triggers, delays, parameters, pitch_step, tone_step, i, output);
            } else {
                stereo_line_.Write(x, freeze[i]);
                Render(stereo_line_, triggers, delays, parameters, pitch_step, tone_step, i, output);
            }
            FilterFeedback(output[i]);
        }
    }

    // One block at the engine rate; the half-rate layout converts to and from its inside rate.
    void Process(const TriggerGenerator::Output* triggers, const DelayController::Output* delays,
                 const bool* freeze, const Parameters& parameters, float feedback, bool mono,
                 const Frame<float>* input, Frame<float>* output, size_t size) {
        if constexpr (rate_ratio == 1) {
            ProcessInternal(triggers, delays, freeze, parameters, feedback, mono, input, output, size);
            delay_mode_used_ = delays != nullptr;
            if (delays && size > 0) last_delay_output_ = delays[size - 1];
        } else {
            constexpr size_t kChunk = 64;
            for (size_t done = 0; done < size; done += kChunk) {
                size_t n = std::min(kChunk, size - done);
                ProcessHalfRate(triggers ? triggers + done : nullptr, delays ? delays + done : nullptr,
                                freeze + done, parameters, feedback, mono, input + done, output + done, n);
            }
        }
    }

    const StereoLine& stereo_line() const { return stereo_line_; }
    const MonoLine& mono_line() const { return mono_line_; }
    StereoLine& stereo_line() { return stereo_line_; }
    MonoLine& mono_line() { return mono_line_; }
    const DelayGranularPlayer& player() const { return player_; }
    DelayGranularPlayer& player() { return player_; }
    const MultitapDelay& multitap() const { return multitap_; }
    bool delay_mode_used() const { return delay_mode_used_; }
    const DelayController::Output& last_delay_output() const { return last_delay_output_; }
    float feedback_amount() const { return feedback_amount_; }

  private:
    struct Limiter {
        float stage_1;
        float stage_2;
        float release;
        float threshold;
    };

    static constexpr size_t kMaxGrainBlock = 64;
    static constexpr uint32_t kMinGrainsForBlock = 8;

    // The input with the feedback mixed in, limited and (below 16 bits) saturated: what is recorded.
    Frame<float> FeedAndLimit(const Frame<float>& in, float feedback_step, float k) {
        feedback_amount_ += feedback_step;
        float gain = resolution == RESOLUTION_16_BIT ? feedback_amount_ * feedback_amount_ * k
                                                     : feedback_amount_ * k / kDrive;
        Frame<float> x{in.l + gain * feedback_left_, in.r + gain * feedback_right_};
        float peak = std::min(std::max(std::fabs(x.l), std::fabs(x.r)), 40.0f);
        limiter_.stage_1 += (peak - limiter_.stage_1) * (peak > limiter_.stage_1 ? 0.1f : limiter_.release);
        limiter_.stage_2 += (limiter_.stage_1 - limiter_.stage_2) *
                            (limiter_.stage_1 > limiter_.stage_2 ? 0.5f : limiter_.release);
        if (limiter_.stage_2 > limiter_.threshold) {
            float scale = limiter_.threshold / limiter_.stage_2;
            x.l *= scale;
            x.r *= scale;
        }
        if constexpr (resolution != RESOLUTION_16_BIT) {
            x.l = in.l + feedback_amount_ * (Saturate(x.l) - in.l);
            x.r = in.r + feedback_amount_ * (Saturate(x.r) - in.r);
        }
        return x;
    }

    // The next sample's feedback from this sample's output.
    void FilterFeedback(const Frame<float>& out) {
        float hp_l = FeedbackHighPass(feedback_filter_left_, out.l);
        float hp_r = FeedbackHighPass(feedback_filter_right_, out.r);
        feedback_left_ += (hp_l - feedback_left_) * kFeedbackSmoothing;
        feedback_right_ += (hp_r - feedback_right_) * kFeedbackSmoothing;
    }

    // With no feedback the recorded input still adds the (finite) feedback times zero, which can
    // only turn an input of -0 into +0 or not, by the feedback's sign; such a block takes the
    // sample by sample path.
    static bool HasNegativeZero(const Frame<float>* input, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            if (std::bit_cast<uint32_t>(input[i].l) == 0x80000000u ||
                std::bit_cast<uint32_t>(input[i].r) == 0x80000000u)
                return true;
        }
        return false;
    }

    // Without feedback the recording does not hang on what the grains play, so the block is
    // recorded first and the grains then play it grain by grain. That costs a little per sample, so
    // it is for blocks that start with several grains sounding. Out of line, so that the sample by
    // sample path is compiled as if alone. False where the block must go sample by sample.
    [[gnu::noinline]] bool TryGrainBlock(const TriggerGenerator::Output* triggers, const bool* freeze,
                                         const Parameters& parameters, bool mono, float feedback_step,
                                         float k, const Frame<float>* input, Frame<float>* output,
                                         size_t size) {
        if (size > kMaxGrainBlock || !std::isfinite(feedback_left_) || !std::isfinite(feedback_right_) ||
            HasNegativeZero(input, size))
            return false;
        if (mono) {
            if (mono_line_.recorded_count() != MonoLine::kLength) return false;
            ProcessGrainBlock(mono_line_, triggers, freeze, parameters, feedback_step, k, input, output,
                              size);
        } else {
            if (stereo_line_.recorded_count() != StereoLine::kLength) return false;
            ProcessGrainBlock(stereo_line_, triggers, freeze, parameters, feedback_step, k, input, output,
                              size);
        }
        return true;
    }

    // A granular block without feedback: every frame recorded first, then the grains read the
    // line as it stood at each of their samples. Only the frames this block wrote after a sample
    // differ from then, at the line's oldest end; a read that may reach them is put together from
    // the frames as they were.
    template <typename Line>
    void ProcessGrainBlock(Line& line, const TriggerGenerator::Output* triggers, const bool* freeze,
                           const Parameters& parameters, float feedback_step, float k,
                           const Frame<float>* input, Frame<float>* output, size_t size) {
        constexpr int32_t kLength = Line::kLength;
        DelayGranularPlayer::LineMoment moments[kMaxGrainBlock];
        int32_t written[kMaxGrainBlock];
        Frame<float> replaced[kMaxGrainBlock];
        for (size_t i = 0; i < size; ++i) {
            Frame<float> x = FeedAndLimit(input[i], feedback_step, k);
            written[i] = -1;
            if (!freeze[i]) {
                written[i] = line.write_position();
                replaced[i] = line.Load(written[i]);
            }
            line.Write(x, freeze[i]);
            moments[i] = {line.newest(), line.frozen() ? 0 : 1024, line.frozen()};
            output[i] = {0.0f, 0.0f};
        }
        // The frames written after sample i lie at most size - 1 frames from the oldest end.
        const int32_t safe_delay = kLength - static_cast<int32_t>(size) - 2;
        auto read = [&line, &written, &replaced, safe_delay, size](int32_t newest, int32_t position,
                                                                   size_t i) -> Frame<float> {
            if ((position >> 10) < safe_delay) return line.ReadHermiteFrom(newest, position);
            int32_t first = newest + (position >> 10);
            Frame<float> x[4];
            for (int32_t m = 0; m < 4; ++m) {
                int32_t index = first + m;
                while (index >= kLength) index -= kLength;
                x[m] = line.Load(index);
                for (size_t j = i + 1; j < size; ++j) {
                    if (written[j] == index) x[m] = replaced[j];
                }
            }
            return Line::InterpolateFrames(x, static_cast<float>(position & 1023) * (1.0f / 1024.0f));
        };
        player_.RenderBlock(line, triggers, parameters, moments, read, output, size);
        for (size_t i = 0; i < size; ++i) FilterFeedback(output[i]);
    }

    // The feedback filter's high-pass output. At rest and fed silence (no grain or tap sounding)
    // it would only compute zeros: its states are set to the +0 the computation leaves instead.
    // The test is on the bits, all three +0 or -0, which is cheaper than three comparisons.
    static float FeedbackHighPass(StateVariableFilter& f, float in) {
        const uint32_t bits = std::bit_cast<uint32_t>(in) | std::bit_cast<uint32_t>(f.state_1) |
                              std::bit_cast<uint32_t>(f.state_2);
        if ((bits << 1) == 0) {
            f.state_1 = f.state_2 = 0.0f;
            return 0.0f;
        }
        return f.Process(in).hp;
    }

    // A rational approximation of tanh of the driven value.
    static float Saturate(float x) {
        float y = kDrive * x;
        if (y < -3.0f) return -1.0f;
        if (y > 3.0f) return 1.0f;
        return y * (27.0f + y * y) / (27.0f + 9.0f * y * y);
    }

    template <typename Line>
    void Render(const Line& line, const TriggerGenerator::Output* triggers,
                const DelayController::Output* delays, const Parameters& parameters, float pitch_step,
                float tone_step, size_t i, Frame<float>* output) {
        if (triggers) player_.Render(line, triggers[i], parameters, &output[i]);
        if (delays) {
            pitch_ratio_ += pitch_step;
            tone_ += tone_step;
            multitap_.Render(line, delays[i], pitch_ratio_, tone_, &output[i]);
        }
    }

    void ProcessHalfRate(const TriggerGenerator::Output* triggers, const DelayController::Output* delays,
                         const bool* freeze, const Parameters& parameters, float feedback, bool mono,
                         const Frame<float>* input, Frame<float>* output, size_t n) {
        const size_t m = n / 2;
        bool inside_freeze[32];
        TriggerGenerator::Output inside_triggers[32];
        DelayController::Output inside_delays[32];
        float channel_in[64], channel_out[64];
        Frame<float> inside_in[32], inside_out[32];
        for (size_t j = 0; j < m; ++j) {
            inside_freeze[j] = freeze[2 * j] || freeze[2 * j + 1];
            if (triggers) {
                const TriggerGenerator::Output& a = triggers[2 * j];
                const TriggerGenerator::Output& b = triggers[2 * j + 1];
                TriggerGenerator::Output& t = inside_triggers[j];
                t.trigger = a.trigger || b.trigger;
                t.gate = a.gate || b.gate;
                t.regularity = a.regularity;
                t.subsample_offset = a.trigger ? a.subsample_offset / 2.0f
                                               : (b.trigger ? 0.5f + b.subsample_offset / 2.0f : 0.0f);
                t.phase = 0.0f;
            }
            if (delays) {
                inside_delays[j] = delays[2 * j];
                for (DelayController::Tap& tap : inside_delays[j].taps) tap.delay /= 2;
            }
        }
        for (int c = 0; c < 2; ++c) {
            for (size_t i = 0; i < n; ++i) channel_in[i] = c == 0 ? input[i].l : input[i].r;
            decimators_[c].Process(channel_in, channel_out, n);
            for (size_t j = 0; j < m; ++j) (c == 0 ? inside_in[j].l : inside_in[j].r) = channel_out[j];
        }
        ProcessInternal(triggers ? inside_triggers : nullptr, delays ? inside_delays : nullptr, inside_freeze,
                        parameters, feedback, mono, inside_in, inside_out, m);
        delay_mode_used_ = delays != nullptr;
        if (delays && m > 0) last_delay_output_ = inside_delays[m - 1];
        for (int c = 0; c < 2; ++c) {
            for (size_t j = 0; j < m; ++j) channel_in[j] = c == 0 ? inside_out[j].l : inside_out[j].r;
            interpolators_[c].Process(channel_in, channel_out, m);
            for (size_t i = 0; i < 2 * m; ++i) (c == 0 ? output[i].l : output[i].r) = channel_out[i];
        }
    }

    DelayGranularPlayer player_;
    MultitapDelay multitap_;
    StereoLine stereo_line_;
    MonoLine mono_line_;
    copperlad_dsputil::Decimator decimators_[rate_ratio == 2 ? 2 : 1];
    copperlad_dsputil::SampleRateConverter<copperlad_dsputil::SAMPLE_RATE_CONVERSION_UP, 2l, 48l>
        interpolators_[rate_ratio == 2 ? 2 : 1];
    float feedback_amount_ = 0.0f;
    float pitch_ratio_ = 0.0f;
    float tone_ = 0.0f;
    float feedback_left_ = 0.0f;
    float feedback_right_ = 0.0f;
    bool delay_mode_used_ = false;
    DelayController::Output last_delay_output_{};
    StateVariableFilter feedback_filter_left_{};
    StateVariableFilter feedback_filter_right_{};
    mutable RandomWalkModulation pitch_walk_;
    Limiter limiter_{0.5f, 0.5f, 0.0f, 0.95f};
};

}  // namespace rivor
