#include "granular/host/EngineHost.hpp"

#include "common/Random.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace copperlad_rivor {

namespace {
constexpr uint32_t kBlock = 262144;
constexpr uint32_t kFreezeBuffer = 2 * kBlock + 260096;  // byte offset of the shared freeze buffer
constexpr uint32_t kFreezeBytes = 2048;
constexpr uint32_t kGroups = 87381;
constexpr uint32_t kUnitsPerStep = 2048;

uint32_t TotalUnits(uint8_t media) {
    switch (media) {
        case 0:
            return 786432 + 1 + 393216 + 1;
        case 1:
        case 2:
            return 262143 + 1 + 262143 + 1;
        default:
            return 393216 + 1 + 196608 + 1;
    }
}
}  // namespace

EngineHost::EngineHost() {
    input_converter_.Reset(host_rate_, host_rate_);
    output_converter_.Reset(host_rate_, host_rate_);
}

EngineHost::~EngineHost() = default;

bool EngineHost::Init(rivor::Processor::ModeLock lock, bool reverb, float host_rate) {
    processor_.reset(new (std::nothrow) rivor::Processor());
    memory_.reset(new (std::nothrow) uint8_t[kMemoryBytes]);
    reverb_buffer_.reset(new (std::nothrow) uint16_t[kReverbWords]);
    if (!processor_ || !memory_ || !reverb_buffer_) {
        processor_.reset();
        memory_.reset();
        reverb_buffer_.reset();
        return false;
    }
    std::memset(reverb_buffer_.get(), 0, sizeof(uint16_t) * kReverbWords);
    uint8_t* blocks[3] = {memory_.get(), memory_.get() + kBlock, memory_.get() + 2 * kBlock};
    processor_->Init(blocks, reverb_buffer_.get());
    processor_->mode_lock = lock;
    processor_->reverb_enabled = reverb;
    host_rate_ = host_rate;
    Reconfigure(true, true);
    return true;
}

float EngineHost::GainDb(float gain) {
    return gain < 0.000001f ? -120.0f : 20.0f * std::log10(gain);
}

GainControl::SoftClippingMode EngineHost::SoftClipping() const {
    if (active_quality_ == QUALITY_SUNNY_TAPE) return GainControl::SOFT_CLIPPING_DRIVE;
    if (active_quality_ == QUALITY_SCORCHED_CASSETTE) return GainControl::SOFT_CLIPPING_FULL;
    return GainControl::SOFT_CLIPPING_OFF;
}

void EngineHost::Reconfigure(bool restart_gain, bool take_quality) {
    if (take_quality) active_quality_ = requested_quality_;
    mono_ = !(left_connected_ && right_connected_);
    uint8_t media =
        active_quality_ >= 1 && active_quality_ <= 3 ? static_cast<uint8_t>(3 - active_quality_) : 3;
    processor_->Configure(static_cast<rivor::Processor::Media>(media), mono_, false);
    clear_progress_ = 0;
    engine_rate_ = rivor::Processor::EngineRate(processor_->media);
    block_size_ = static_cast<uint32_t>(engine_rate_ * 0.00025f);
    gain_control_.Init(engine_rate_, SoftClipping(), restart_gain);
    clear_steps_left_ = kClearSteps;
    buffer_silent_ = true;
    grain_capture_.primed = false;
    ResetStreams();
}

void EngineHost::SetHostRate(float rate) {
    if (rate == host_rate_) return;
    host_rate_ = rate;
    if (processor_) ResetStreams();
}

void EngineHost::ResetStreams() {
    input_converter_.Reset(host_rate_, engine_rate_);
    output_converter_.Reset(engine_rate_, host_rate_);
    block_fill_ = 0;
    std::memset(clock_delay_, 0, sizeof(clock_delay_));
    clock_write_index_ = 0;
    clock_flags_state_ = 0;
    queue_read_ = queue_write_ = 0;
    primed_ = false;
    // The host samples that one engine block spans, plus room for the converters' timing.
    prime_target_ =
        static_cast<uint32_t>(std::ceil(static_cast<double>(block_size_) * host_rate_ / engine_rate_));
    if (!input_converter_.bypass() || !output_converter_.bypass()) prime_target_ += 2;
}

void EngineHost::ConvertInput(float left, float right, const HostFrameIn& in, ControlSource* source) {
    input_converter_.Write({left, right});
    while (input_converter_.CanRead()) {
        auto frame = input_converter_.Read();
        TakeEngineFrame(frame[0], frame[1], in, source);
    }
}

void EngineHost::RunBlock(ControlSource* source) {
    const uint32_t n = block_size_;
    bool any_freeze = std::any_of(block_freeze_, block_freeze_ + n, [](bool b) { return b; });
    bool mono_now = !(left_connected_ && right_connected_);
    if (mono_now != mono_) {
        Reconfigure(true, !any_freeze);
        return;
    }
    if (requested_quality_ != active_quality_ && !any_freeze) {
        Reconfigure(false, true);
        return;
    }
    BlockControls controls{};
    if (source) source->ReadControls(&controls);
    if (clear_request_) {
        clear_request_ = false;
        ClearBuffer();
    }
    if (gain_reset_request_) {
        gain_reset_request_ = false;
        gain_control_.Init(engine_rate_, SoftClipping(), true);
    }
    uint8_t flags[kMaxBlock];
    const uint8_t* gate_flags = nullptr;
    if (controls.clock_patched) {
        // The clock is heard ten blocks late, which lines it up with the converted audio.
        for (uint32_t i = 0; i < n; ++i) {
            clock_delay_[clock_write_index_] = block_clock_[i];
            bool high = clock_delay_[static_cast<uint8_t>(clock_write_index_ - 10 * n)] != 0;
            ++clock_write_index_;
            bool was_high = (clock_flags_state_ & rivor::GATE_FLAG_HIGH) != 0;
            flags[i] = high ? (was_high ? 1 : 3) : (was_high ? 4 : 0);
            clock_flags_state_ = flags[i];
        }
        gate_flags = flags;
    } else {
        clock_flags_state_ = 0;
    }
    rivor::Frame<float> gained[kMaxBlock];
    gain_control_.Process(clear_steps_left_ == 0, controls.manual_gain, !left_connected_, !right_connected_,
                          block_in_, gained, n);
    if (clear_steps_left_ > 0) {
        --clear_steps_left_;
        ClearMemoryStep(clear_steps_left_ == 0);
        for (uint32_t i = 0; i < n; ++i) PushOutputFrame(0.0f, 0.0f, 0.0f);
        return;
    }
    if (!any_freeze && buffer_silent_) {
        for (uint32_t i = 0; i < n; ++i)
            if (gained[i].l != 0.0f || gained[i].r != 0.0f) buffer_silent_ = false;
    }
    if (tape_hiss_ && active_quality_ == QUALITY_SCORCHED_CASSETTE) {
        // About -72 dB of uniform noise, recorded with the input.
        for (uint32_t i = 0; i < n; ++i) {
            for (float* v : {&gained[i].l, &gained[i].r}) {
                *v += static_cast<float>(static_cast<int32_t>(copperlad::xorshift32(hiss_state_))) * 0x1p-43f;
            }
        }
    }
    controls.mix.output_flag = false;
    rivor::Frame<float> output[kMaxBlock];
    processor_->Process(controls.seed_button, gate_flags, block_freeze_, controls.modulated,
                        controls.parameters, controls.mix, gained, output, n);
    switch (processor_->media) {
        case 0:
            active_grains_ = processor_->layout_8_bit_24k.player().active_count();
            break;
        case 1:
            active_grains_ = processor_->layout_12_bit_48k.player().active_count();
            break;
        case 2:
            active_grains_ = processor_->layout_12_bit_32k.player().active_count();
            break;
        default:
            active_grains_ = processor_->layout_16_bit_48k.player().active_count();
            break;
    }
    grain_capture_.AfterBlock(*processor_, engine_rate_);
    for (uint32_t i = 0; i < n; ++i) {
        auto limit = [](float x) { return Finite(x) ? std::clamp(x, -1.0f, 0.9999990f) : 0.0f; };
        bool gate = i < 32 && processor_->trigger_flags[i];
        PushOutputFrame(limit(output[i].l), limit(output[i].r), gate ? 1.0f : 0.0f);
    }
}

void EngineHost::PushOutputFrame(float left, float right, float gate) {
    if (output_converter_.bypass()) {
        QueueOutputFrame(left, right, gate);
        return;
    }
    output_converter_.Write({left, right, gate});
    while (output_converter_.CanRead()) {
        auto frame = output_converter_.Read();
        if (!QueueOutputFrame(frame[0], frame[1], frame[2])) return;
    }
}

bool EngineHost::QueueOutputFrame(float left, float right, float gate) {
    if ((queue_write_ + 1) % kQueueFrames == queue_read_) return false;  // full: drop, never block
    output_queue_[queue_write_][0] = left;
    output_queue_[queue_write_][1] = right;
    output_queue_[queue_write_][2] = gate;
    queue_write_ = (queue_write_ + 1) % kQueueFrames;
    return true;
}

void EngineHost::ClearBuffer() {
    switch (processor_->media) {
        case 0:
            processor_->layout_8_bit_24k.ClearBuffer();
            break;
        case 1:
            processor_->layout_12_bit_48k.ClearBuffer();
            break;
        case 2:
            processor_->layout_12_bit_32k.ClearBuffer();
            break;
        default:
            processor_->layout_16_bit_48k.ClearBuffer();
            break;
    }
    buffer_silent_ = true;
    grain_capture_.primed = false;
}

// One unit of the clearing sequence of the current media: the mono line's storage, the freeze
// buffer, the stereo line's storage, the freeze buffer again.
// The units of the clear in order: the first region's, the freeze buffer, the second region's and the
// freeze buffer again. A region's unit k covers `bytes` bytes at byte k * bytes of its group's block
// (k / perGroup), so the units of one group lie side by side and a run of them is one fill.
void EngineHost::ClearUnits(uint32_t begin, uint32_t end) {
    struct Region {
        uint32_t units, perGroup, bytes;
        uint8_t value;
    };
    Region regions[2];
    switch (processor_->media) {
        case 0:
            regions[0] = {786432, 0x40000, 1, 0xFF};
            regions[1] = {393216, 0x20000, 2, 0xFF};
            break;
        case 1:
        case 2:
            regions[0] = {262143, kGroups, 3, 0};
            regions[1] = {262143, kGroups, 3, 0};
            break;
        default:
            regions[0] = {393216, 0x20000, 2, 0};
            regions[1] = {196608, 0x10000, 4, 0};
            break;
    }
    uint8_t* m = memory_.get();
    uint32_t first = 0;  // the region's first unit
    for (const Region& r : regions) {
        const uint32_t to = std::min(end, first + r.units);
        for (uint32_t u = std::max(begin, first); u < to;) {
            const uint32_t k = u - first, group = k / r.perGroup, inGroup = k % r.perGroup;
            const uint32_t run = std::min(to - u, r.perGroup - inGroup);
            std::memset(m + group * kBlock + inGroup * r.bytes, r.value, size_t(run) * r.bytes);
            u += run;
        }
        first += r.units;
        if (begin <= first && first < end) std::memset(m + kFreezeBuffer, 0, kFreezeBytes);
        ++first;
    }
}

void EngineHost::ClearMemoryStep(bool last) {
    uint32_t total = TotalUnits(processor_->media);
    if (clear_progress_ >= total) return;
    uint32_t end = last ? total : std::min(clear_progress_ + kUnitsPerStep, total);
    ClearUnits(clear_progress_, end);
    clear_progress_ = end;
}

}  // namespace copperlad_rivor
