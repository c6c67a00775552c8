#pragma once
// Engine 11 ("Inharmonic String"): three plucked or bowed strings taken in turn, so that a new pluck
// does not cut the previous one. A string that is left keeps ringing at the note it had 14 blocks
// before the trigger that moved on, which keeps a note change just before the trigger off it.
#include <cstdint>

#include "Engine.h"
#include "StringVoice.h"

namespace mvoice {

class StringEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    // Clears the note history and silences the strings.
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    static constexpr int kNumStrings = 3;
    static constexpr uint32_t kHistorySize = 16;
    static constexpr uint32_t kHistoryDelay = 14;  // blocks

    StringVoice voice_[kNumStrings];
    float f0_[kNumStrings];
    uint32_t f0_delay_write_position_;
    float* f0_delay_;  // the note frequency of each of the last 16 blocks, newest at the write position + 1
    int active_string_;
    float* temp_buffer_;  // 24 floats from the voice's allocator
};

}  // namespace mvoice
