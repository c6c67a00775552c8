#pragma once
// A plucked or bowed string: a noise burst or sparse dust, low-passed, excites a delay-line loop with
// a damping filter. The loop has two flavours of non-linearity: a curved bridge that shortens the
// loop as the string swings wide, and dispersion through an all-pass in a second, shorter line.
#include <cstdint>

#include "dsputil/BufferAllocator.h"
#include "basic_blocks/dsp/DcBlocker.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

enum StringNonLinearity { STRING_NON_LINEARITY_CURVED_BRIDGE = 0, STRING_NON_LINEARITY_DISPERSION = 1 };

class String {
  public:
    static constexpr uint32_t kDelayLineSize = 1024;
    static constexpr uint32_t kStretchLineSize = 256;

    // Takes and clears both delay lines (4,096 and 1,024 bytes).
    void Init(dsputil::BufferAllocator* allocator);
    // Silences the string but keeps its loop length, which the next block glides from.
    void Reset();
    // non_linearity: at or below 0 a curved bridge of amount -non_linearity, above 0 dispersion.
    // Adds size samples to out; reads size samples of in. 1 <= size <= Voice::kMaxBlockSize.
    void Process(float f0, float non_linearity, float brightness, float damping, const float* in, float* out,
                 unsigned size);

  private:
    template <StringNonLinearity kNonLinearity>
    void ProcessInternal(float f0, float non_linearity, float brightness, float damping, const float* in,
                         float* out, unsigned size);

    int32_t write_position_;
    float* delay_line_;
    int32_t stretch_write_position_;
    float* stretch_line_;
    dsputil::StateVariableFilter damping_filter_;
    vlk::basic_blocks::dsp::DcBlocker<> dc_blocker_;
    float delay_;  // loop length in samples of the string's own rate
    float dispersion_noise_;
    float curved_bridge_;
    float src_phase_;      // resampling phase, in samples of the string's rate
    float out_sample_[2];  // the last two loop outputs, newest first
};

class StringVoice {
  public:
    void Init(dsputil::BufferAllocator* allocator);
    void Reset() { string_.Reset(); }
    // sustain bows the string with dust; trigger plucks it. temp: scratch of at least size floats;
    // 1 <= size <= Voice::kMaxBlockSize.
    // Adds the string to out and the excitation to aux.
    void Render(bool sustain, bool trigger, float accent, float f0, float structure, float brightness,
                float damping, float* temp, float* out, float* aux, unsigned size);

  private:
    dsputil::StateVariableFilter excitation_filter_;
    String string_;
    uint32_t remaining_noise_samples_;
};

// Sparse random impulses: each sample is a fresh draw u, kept as scale x (u / density) x accent when
// it falls below density, else 0.
void RenderDust(float density, float scale, float accent, float* out, unsigned size);

}  // namespace mvoice
