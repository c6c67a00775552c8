#pragma once
// Binds one granular processor to a module that works one sample at a time: quality to media,
// rate conversion in and out, gathering of host samples into quarter-millisecond engine blocks,
// the block run, and an output queue that plays the bursts back at a fixed latency.
#include "common/Frame.hpp"
#include "granular/engine/Parameters.hpp"
#include "granular/engine/Processor.hpp"
#include "granular/host/GainControl.hpp"
#include "granular/host/GrainCapture.hpp"
#include "common/Resampler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace copperlad_rivor {

enum Quality : uint8_t {
    QUALITY_BRIGHT_DIGITAL = 0,
    QUALITY_COLD_DIGITAL = 1,
    QUALITY_SUNNY_TAPE = 2,
    QUALITY_SCORCHED_CASSETTE = 3,
};

struct BlockControls {
    rivor::Parameters parameters;
    rivor::ModulatedParameter modulated;
    rivor::Processor::MixParameters mix;
    rivor::SeedButtonState seed_button;
    bool clock_patched;
    uint8_t manual_gain;  // 0 automatic, else the manual gain code 1..255
};

// What the engine host asks of its module once per engine block, on the audio thread.
class ControlSource {
  public:
    virtual void ReadControls(BlockControls* controls) = 0;

  protected:
    ~ControlSource() = default;
};

struct HostFrameIn {
    float left;  // engine units: 1.0 is 5 V
    float right;
    bool freeze;
    bool clock;
};

struct HostFrameOut {
    float left;
    float right;
    bool gate;
};

class EngineHost {
  public:
    static constexpr uint32_t kMemoryBytes = 786432;
    static constexpr uint32_t kReverbWords = 32768;
    static constexpr uint32_t kMaxBlock = 12;  // 48000 Hz x 0.00025
    static constexpr uint32_t kQueueFrames = 4096;
    static constexpr uint32_t kClearSteps = 1000;

    EngineHost();
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    bool Init(rivor::Processor::ModeLock lock, bool reverb, float host_rate);
    void SetQuality(Quality quality) { requested_quality_ = quality; }
    void SetInputs(bool left_connected, bool right_connected) {
        left_connected_ = left_connected;
        right_connected_ = right_connected;
    }
    void SetHostRate(float rate);
    void set_tape_hiss(bool on) { tape_hiss_ = on; }
    float gain_db() const { return GainDb(gain()); }
    float gain() const { return gain_control_.gain(); }
    static float GainDb(float gain);
    void Reconfigure(bool restart_gain, bool take_quality);
    void ResetStreams();
    HostFrameOut Process(const HostFrameIn& in, ControlSource* source) {
        HostFrameOut out;
        Process(in, source, out);
        return out;
    }
    // The same sample written into `out`, the form the audio path uses: this small struct
    // returned by value is put together on the stack and read back whole, which stalls the store
    // forwarding once per sample. Inline, as the module calls it every sample and most samples
    // only gather one frame and take one from the queue.
    void Process(const HostFrameIn& in, ControlSource* source, HostFrameOut& out) {
        out = {0.0f, 0.0f, false};
        if (!processor_) return;
        // A gate high for any host sample between two engine frames is seen by the next frame.
        if (in.freeze) freeze_latch_ = true;
        if (in.clock) clock_latch_ = true;
        const float left = Finite(in.left) ? in.left : 0.0f;
        const float right = Finite(in.right) ? in.right : 0.0f;
        // At equal rates the converter hands each frame straight back, so it is not asked.
        if (input_converter_.bypass())
            TakeEngineFrame(left, right, in, source);
        else
            ConvertInput(left, right, in, source);
        uint32_t queued = (queue_write_ - queue_read_) % kQueueFrames;
        if (!primed_) {
            if (queued < prime_target_) return;
            primed_ = true;
        } else if (queued == 0) {
            // Ran dry: wait for a whole prime target again rather than playing frames one by one.
            primed_ = false;
            return;
        }
        const float* frame = output_queue_[queue_read_];
        queue_read_ = (queue_read_ + 1) % kQueueFrames;
        out.left = std::clamp(frame[0], -1.0f, 1.0f);
        out.right = std::clamp(frame[1], -1.0f, 1.0f);
        out.gate = frame[2] > 0.5f;
    }

    void RequestClear() { clear_request_ = true; }
    void RequestGainReset() { gain_reset_request_ = true; }

    const rivor::Processor* processor() const { return processor_.get(); }
    bool buffer_silent() const { return buffer_silent_; }
    uint32_t active_grains() const { return active_grains_; }
    float engine_rate() const { return engine_rate_; }
    uint32_t block_size() const { return block_size_; }
    uint32_t prime_target() const { return prime_target_; }
    uint32_t clear_steps_left() const { return clear_steps_left_; }
    uint32_t clear_progress() const { return clear_progress_; }
    Quality active_quality() const { return active_quality_; }
    bool mono() const { return mono_; }
    GrainCapture& grain_capture() { return grain_capture_; }
    const uint8_t* memory() const { return memory_.get(); }

  private:
    static bool Finite(float x) { return std::fabs(x) <= std::numeric_limits<float>::max(); }
    // One frame at the engine rate into the block being gathered; a full block runs.
    void TakeEngineFrame(float left, float right, const HostFrameIn& in, ControlSource* source) {
        block_in_[block_fill_] = {left, right};
        block_freeze_[block_fill_] = freeze_latch_;
        block_clock_[block_fill_] = clock_latch_;
        freeze_latch_ = in.freeze;
        clock_latch_ = in.clock;
        if (++block_fill_ >= block_size_) {
            block_fill_ = 0;
            RunBlock(source);
        }
    }
    // The input through the rate converter, each frame it gives taken as above.
    void ConvertInput(float left, float right, const HostFrameIn& in, ControlSource* source);
    void RunBlock(ControlSource* source);
    void PushOutputFrame(float left, float right, float gate);
    // False when the queue is full and the frame is dropped.
    bool QueueOutputFrame(float left, float right, float gate);
    void ClearMemoryStep(bool last);
    void ClearBuffer();
    // Units begin..end of the stepwise clear, in the order the steps take them.
    void ClearUnits(uint32_t begin, uint32_t end);
    GainControl::SoftClippingMode SoftClipping() const;

    std::unique_ptr<rivor::Processor> processor_;
    std::unique_ptr<uint8_t[]> memory_;
    std::unique_ptr<uint16_t[]> reverb_buffer_;
    GainControl gain_control_;
    Resampler<2, 0> input_converter_;
    Resampler<2, 1> output_converter_;
    float host_rate_ = 48000.0f;
    float engine_rate_ = 48000.0f;
    uint32_t block_size_ = 12;
    Quality active_quality_ = QUALITY_BRIGHT_DIGITAL;
    Quality requested_quality_ = QUALITY_BRIGHT_DIGITAL;
    bool left_connected_ = false;
    bool right_connected_ = false;
    bool mono_ = true;
    rivor::Frame<float> block_in_[kMaxBlock] = {};
    bool block_freeze_[kMaxBlock] = {};
    bool block_clock_[kMaxBlock] = {};
    uint32_t block_fill_ = 0;
    bool freeze_latch_ = false;
    bool clock_latch_ = false;
    uint8_t clock_delay_[256] = {};
    uint8_t clock_write_index_ = 0;
    uint8_t clock_flags_state_ = 0;
    uint32_t clear_steps_left_ = 0;
    uint32_t clear_progress_ = 0;
    bool tape_hiss_ = true;
    uint32_t hiss_state_ = 0x2545F491;
    bool clear_request_ = false;
    bool gain_reset_request_ = false;
    bool buffer_silent_ = true;
    uint32_t active_grains_ = 0;
    GrainCapture grain_capture_;
    float output_queue_[kQueueFrames][3] = {};
    uint32_t queue_read_ = 0;
    uint32_t queue_write_ = 0;
    bool primed_ = false;
    uint32_t prime_target_ = 12;
};

}  // namespace copperlad_rivor
