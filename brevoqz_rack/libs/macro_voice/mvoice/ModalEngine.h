#pragma once
// Engine 12 ("Modal Resonator"): one struck or bowed modal voice whose structure follows harmonics
// slowly (1% per block), so a jump of the control moves the partials smoothly.
#include "Engine.h"
#include "ModalVoice.h"

namespace mvoice {

class ModalEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    // Silences the modes and the excitation.
    void Reset() override { voice_.Init(); }
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    ModalVoice voice_;
    float* temp_buffer_;  // 24 floats from the voice's allocator
    float harmonics_lp_;
};

}  // namespace mvoice
