#include "dsp/effects/grain/FogwenEffect.h"

#include <algorithm>
#include <cmath>

#include <samplerate.h>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "Parameter.h"
#include "ParameterHooks.h"
#include "basic_blocks/dsp/Clamp.h"

namespace {

constexpr int kMaxConverted = 64;  // frames per conversion: host rates up to 256 kHz
constexpr const char* groupLabels[] = {"Configuration", "Grain", "Playback", "Output"};
constexpr int groupRows[] = {1, 7, 21, 27};

// The slot a parameter of a Fogwen slot lives in, or null.
const FxStorage* slotOf(const Parameter* p) {
    if (!p || !p->storage || p->ctrlgroup != group_fx) return nullptr;
    if (p->ctrlgroup_entry < 0 || p->ctrlgroup_entry >= n_fx_slots) return nullptr;
    return &p->storage->getPatch().fx_slots[p->ctrlgroup_entry];
}

// The names and polarity of Size, Density and Texture follow the slot's Mode. The texts are
// fixed, so every caller on any thread may keep them.
struct DynTexDynamicNameBip : public ParameterDynamicNameFunction, public ParameterDynamicBoolFunction {
    static constexpr const char* names[4][3] = {{"Size", "Density", "Texture"},
                                                {"Size", "Diffusion", "Filter"},
                                                {"Size", "Diffusion", "Filter"},
                                                {"Warp", "Smear", "Texture"}};
    static constexpr bool bipolar[4][3] = {
        {false, true, false}, {false, false, true}, {false, false, true}, {false, true, true}};

    // Row of the tables for the parameter (0 Size, 1 Density, 2 Texture) and its slot's mode.
    static bool locate(const Parameter* p, int& row, int& mode) {
        const FxStorage* slot = slotOf(p);
        if (!slot) return false;
        const long index = p - &slot->p[0];
        row = index == FogwenEffect::Size      ? 0
              : index == FogwenEffect::Density ? 1
              : index == FogwenEffect::Texture ? 2
                                               : -1;
        mode = slot->p[FogwenEffect::Mode].loadValue().i;
        return row >= 0 && mode >= 0 && mode < 4;
    }
    const char* getName(const Parameter* p) const override {
        int row, mode;
        if (!locate(p, row, mode)) return p ? p->display_name : "";
        return names[mode][row];
    }
    bool getValue(const Parameter* p) const override {
        int row, mode;
        return locate(p, row, mode) && bipolar[mode][row];
    }
};

struct SpreadDeactivator : public ParameterDynamicDeactivationFunction {
    bool getValue(const Parameter* p) const override {
        const FxStorage* slot = slotOf(p);
        return slot && slot->p[FogwenEffect::Mode].value.i != 0;
    }
};

DynTexDynamicNameBip dynTexHook;
SpreadDeactivator spreadHook;

using vlk::basic_blocks::dsp::clampNanLow;

int16_t toShort(float x) {
    return static_cast<int16_t>(static_cast<int>(clampNanLow(x, -1.f, 1.f) * 32767.f));
}

}  // namespace

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S fogwenSlots[] = {val(0, "Mode", ctl_granular_mode, 1, 0.f),
                             val(1, "Quality", ctl_granular_quality, 1, 0.f),
                             val(2, "Position", ctl_percent, 3, 0.f),
                             val(3, "Size", ctl_percent_bipolar_dynamic, 3, 0.5f, true),
                             val(4, "Pitch", ctl_granular_pitch, 3, 0.f),
                             val(5, "Density", ctl_percent_bipolar_dynamic, 3, 0.f),
                             val(6, "Texture", ctl_percent_bipolar_dynamic, 3, 0.f),
                             val(7, "Spread", ctl_percent, 3, 0.f),
                             val(8, "Freeze", ctl_off_on, 5, 0.f),
                             val(9, "Feedback", ctl_percent, 5, 0.f),
                             val(10, "Reverb", ctl_percent, 7, 0.f),
                             val(11, "Mix", ctl_percent, 7, 0.5f, true)};
}  // namespace

FogwenEffect::FogwenEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(fogwenSlots)),
      large_block_(new uint8_t[kLargeBlockBytes]()),
      small_block_(new uint8_t[kSmallBlockBytes]()),
      processor_(std::make_unique<grainfx::GranularProcessor>()) {
    processor_->Init(large_block_.get(), kLargeBlockBytes, small_block_.get(), kSmallBlockBytes);
    int error = 0;
    down_ = src_new(SRC_SINC_FASTEST, 2, &error);
    if (error) down_ = src_delete(down_);
    error = 0;
    up_ = src_new(SRC_SINC_FASTEST, 2, &error);
    if (error) up_ = src_delete(up_);
}

FogwenEffect::~FogwenEffect() {
    if (down_) src_delete(down_);
    if (up_) src_delete(up_);
}

void FogwenEffect::init() {
    mix_.setInstant(1.f);
    std::fill(std::begin(ring_), std::end(ring_), Frame{0.f, 0.f});
    read_ = 0;
    write_ = 1;
    ring_distance_ = 1;
    fill_count_ = 0;
    started_ = false;
}

void FogwenEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    auto& p = fx_storage->p;
    for (int i : {Size, Density, Texture}) {
        p[i].dynamic_name = &dynTexHook;
        p[i].dynamic_bipolar = &dynTexHook;
    }
    p[Spread].dynamic_deactivation = &spreadHook;
}

const char* FogwenEffect::group_label(int id) {
    return id >= 0 && id < 4 ? groupLabels[id] : nullptr;
}

int FogwenEffect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? groupRows[id] : 0;
}

void FogwenEffect::WriteParameters() {
    grainfx::Parameters& p = *processor_->mutable_parameters();
    p.position = clampNanLow(*param_float[Position], 0.f, 1.f);
    p.size = clampNanLow(*param_float[Size], 0.f, 1.f);
    p.pitch = clampNanLow(*param_float[Pitch], -48.f, 48.f);
    p.density = clampNanLow((*param_float[Density] + 1.f) * 0.5f, 0.f, 1.f);
    p.texture = clampNanLow((*param_float[Texture] + 1.f) * 0.5f, 0.f, 1.f);
    p.dry_wet = 1.f;
    p.stereo_spread = clampNanLow(*param_float[Spread], 0.f, 1.f);
    p.feedback = clampNanLow(*param_float[Feedback], 0.f, 1.f);
    p.reverb = clampNanLow(*param_float[Reverb], 0.f, 1.f);
    p.freeze = p.gate = *param_float[Freeze] > 0.5f;
    p.trigger = pendingTrigger;
    if (accumulateTriggers) pendingTrigger = false;
}

// Runs as many processor blocks as the pending and new frames fill; keeps the rest pending.
int FogwenEffect::RunProcessor(const Frame* converted, int n, Frame* staged) {
    int blocks = 0, used = 0;
    while (pending_count_ + (n - used) >= 8) {
        grainfx::ShortFrame in[8], out[8];
        int k = 0;
        for (; k < pending_count_; ++k) in[k] = {toShort(pending_[k].l), toShort(pending_[k].r)};
        for (; k < 8; ++k, ++used) in[k] = {toShort(converted[used].l), toShort(converted[used].r)};
        pending_count_ = 0;
        WriteParameters();
        processor_->Prepare();
        processor_->Process(in, out, 8);
        for (int i = 0; i < 8; ++i)
            staged[8 * blocks + i] = {static_cast<float>(out[i].l) / 32767.f,
                                      static_cast<float>(out[i].r) / 32767.f};
        ++blocks;
    }
    for (; used < n; ++used) pending_[pending_count_++] = converted[used];
    return blocks;
}

void FogwenEffect::ReadWetBlock(float* wetL, float* wetR) {
    const float rate = storage->sampleRate;
    const int threshold =
        8 * std::max(static_cast<int>(std::ceil(rate / static_cast<float>(kProcessorRate))), 2);
    if (fill_count_ > threshold && !started_) {
        started_ = true;
        started_distance_ = ring_distance_;
    }
    const int step = started_ ? 1 : 0;
    for (int k = 0; k < 8; ++k) {
        const Frame& f = ring_[(read_ + k * step) & kRingMask];
        wetL[k] = f.l;
        wetR[k] = f.r;
    }
    read_ = (read_ + 8 * step) & kRingMask;
    ring_distance_ -= 8 * step;
    // The writer moves by what the up converter gives, 8 frames a block on average. Should the two
    // drift apart (a changed rate, a failed or capped conversion) until the reader would meet
    // unwritten or overwritten frames, put the reader back at the distance the ring started with.
    if (started_ && (ring_distance_ < 8 || ring_distance_ > kRingFrames - 8)) {
        read_ = ((write_ - started_distance_) % kRingFrames + kRingFrames) % kRingFrames;
        ring_distance_ = started_distance_;
    }
}

void FogwenEffect::process(float* dataL, float* dataR) {
    if (!down_ || !up_) return;
    const float rate = storage->sampleRate;

    Frame input[8];
    for (int i = 0; i < 8; ++i) input[i] = {dataL[i], dataR[i]};
    Frame converted[kMaxConverted];
    SRC_DATA down{};
    down.data_in = &input[0].l;
    down.input_frames = 8;
    down.data_out = &converted[0].l;
    down.output_frames = kMaxConverted;
    down.end_of_input = 0;
    down.src_ratio = static_cast<double>(static_cast<float>(kProcessorRate) * (1.f / rate));
    // A failed conversion gives nothing: its counts are not to be trusted.
    const int n = src_process(down_, &down) == 0 ? static_cast<int>(down.output_frames_gen) : 0;

    if (n > 0) {
        const int mode = std::clamp(*param_int[Mode], 0, 3);
        const int quality = *param_int[Quality];
        processor_->set_playback_mode(static_cast<uint8_t>(mode));
        processor_->set_num_channels(2 - (quality & 1));
        processor_->set_low_fidelity(quality >= 2);

        Frame staged[kMaxConverted];
        const int blocks = RunProcessor(converted, n, staged);
        if (blocks > 0) {
            Frame upsampled[kMaxConverted];
            SRC_DATA up{};
            up.data_in = &staged[0].l;
            up.input_frames = 8 * blocks;
            up.data_out = &upsampled[0].l;
            up.output_frames = kMaxConverted;
            up.end_of_input = 0;
            up.src_ratio = static_cast<double>(rate * (1.f / static_cast<float>(kProcessorRate)));
            const int produced = src_process(up_, &up) == 0 ? static_cast<int>(up.output_frames_gen) : 0;
            if (!started_) fill_count_ += produced;
            for (int i = 0; i < produced; ++i) {
                ring_[write_] = upsampled[i];
                write_ = (write_ + 1) & kRingMask;
            }
            ring_distance_ += produced;
        }
    }

    float wetL[8], wetR[8];
    ReadWetBlock(wetL, wetR);
    mix_.setTargetSmoothed(clampNanLow(*param_float[Mix], 0.f, 1.f));
    for (int i = 0; i < 8; ++i) {
        const float m = mix_.ramp[i];
        dataL[i] = dataL[i] * (1.f - m) + wetL[i] * m;
        dataR[i] = dataR[i] * (1.f - m) + wetR[i] * m;
    }
}
