#include "StringEngine.h"

#include <algorithm>

#include "Resources.h"
#include "Voice.h"

namespace mvoice {

void StringEngine::Init(dsputil::BufferAllocator* allocator) {
    temp_buffer_ = allocator->Allocate<float>(Voice::kMaxBlockSize);
    for (auto& v : voice_) v.Init(allocator);
    std::fill(f0_, f0_ + kNumStrings, 0.01f);
    active_string_ = kNumStrings - 1;
    f0_delay_ = allocator->Allocate<float>(kHistorySize);
    std::fill(f0_delay_, f0_delay_ + kHistorySize, 0.f);
    f0_delay_write_position_ = 0;
}

void StringEngine::Reset() {
    std::fill(f0_delay_, f0_delay_ + kHistorySize, 0.f);
    f0_delay_write_position_ = 0;
    for (auto& v : voice_) v.Reset();
}

void StringEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                          bool*) {
    if (parameters.trigger & TRIGGER_RISING_EDGE) {
        f0_[active_string_] = f0_delay_[(f0_delay_write_position_ + kHistoryDelay) % kHistorySize];
        active_string_ = (active_string_ + 1) % kNumStrings;
    }
    const float f0 = NoteFrequency(parameters.note);
    f0_[active_string_] = f0;
    f0_delay_[f0_delay_write_position_] = f0;
    f0_delay_write_position_ = (f0_delay_write_position_ + kHistorySize - 1) % kHistorySize;

    std::fill(out, out + size, 0.f);
    std::fill(aux, aux + size, 0.f);
    for (int i = 0; i < kNumStrings; ++i) {
        const bool active = i == active_string_;
        voice_[i].Render((parameters.trigger & TRIGGER_UNPATCHED) && active,
                         (parameters.trigger & TRIGGER_RISING_EDGE) && active, parameters.accent, f0_[i],
                         parameters.harmonics, parameters.timbre * parameters.timbre, parameters.morph,
                         temp_buffer_, out, aux, size);
    }
}

}  // namespace mvoice
