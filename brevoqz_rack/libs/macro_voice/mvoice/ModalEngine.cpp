#include "ModalEngine.h"

#include <algorithm>

#include "Resources.h"
#include "Voice.h"

namespace mvoice {

void ModalEngine::Init(dsputil::BufferAllocator* allocator) {
    temp_buffer_ = allocator->Allocate<float>(Voice::kMaxBlockSize);
    harmonics_lp_ = 0.f;
    Reset();
}

void ModalEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                         bool*) {
    std::fill(out, out + size, 0.f);
    std::fill(aux, aux + size, 0.f);
    harmonics_lp_ += 0.01f * (parameters.harmonics - harmonics_lp_);
    voice_.Render(parameters.trigger & TRIGGER_UNPATCHED, parameters.trigger & TRIGGER_RISING_EDGE,
                  parameters.accent, NoteFrequency(parameters.note), harmonics_lp_, parameters.timbre,
                  parameters.morph, temp_buffer_, out, aux, size);
}

}  // namespace mvoice
