#pragma once
// 2x sample-rate conversion by a polyphase IIR half-band low-pass: two chains of second-order
// allpass sections, one stereo signal through both chains in one four-lane operation.
#include <zazivi/simd.hpp>

namespace vlk::filters::HalfRate {

class alignas(16) HalfRateFilter {
  public:
    static constexpr int kMaxStages = 6;
    /** Samples per call (per channel) that the work buffer holds. */
    static constexpr int kMaxBlock = 256;

    /** M allpass stages per chain (order 2M; kept in 1..6); steep picks the coefficient family. The
     * default, order 12 steep, is the effects'. */
    HalfRateFilter(int M = 6, bool steep = true);

    /** Loads the coefficients for the current M and steep, clamping M into 1..6 first. */
    void load_coefficients();
    /** Zeroes the delay state. */
    void reset();

    /** Halves the rate: n input samples per channel give n / 2; null outputs overwrite the inputs.
     * Only the state the halved output depends on is kept (chain A at odd samples, chain B at even
     * ones), apart from the other calls' state: a filter that halves is not used at the same rate or
     * to double. */
    void process_block_D2(float* L, float* R, int n, float* outL = nullptr, float* outR = nullptr);
    /** Doubles the rate: n output samples per channel from n / 2 inputs. */
    void process_block_U2(const float* L, const float* R, float* outL, float* outR, int n);
    /** The same, with every value below 1e-16 in size flushed to zero where it enters the state
     * (inputs and section outputs). A signal that falls silent decays through the state into the
     * denormal range, where ARM's four lanes flush and x86's do not; flushed, every operand and
     * result stays 0 or normal, so both targets compute the same numbers. */
    void process_block_U2_flushing_tiny(const float* L, const float* R, float* outL, float* outR, int n);
    /** Filters n samples per channel in place at the same rate. */
    void process_block(float* L, float* R, int n);

    // Lanes: (A_j, B_j, A_j, B_j); a working vector holds (left, left, right, right), so lane 0 is
    // left through chain A, lane 1 left through chain B, lanes 2 and 3 the same for right.
    __m128 coefficients[kMaxStages];
    __m128 x0[kMaxStages], x1[kMaxStages], y0[kMaxStages], y1[kMaxStages];
    /** Halving's own state, a vector per section: each lane the last input and output of the parity
     * it reads (odd samples through chain A, even ones through chain B). */
    __m128 halvingX[kMaxStages], halvingY[kMaxStages];
    /** Chain B's last output, (B left, B left, B right, B right): the delayed branch. */
    __m128 old_out;
    __m128 output_scale;
    int M;
    bool steep;

  private:
    template <bool FlushTiny>
    void runAllpassCascade(__m128* work, int vectors);
    /** process_block_U2, flushing tiny values where FlushTiny says so. */
    template <bool FlushTiny>
    void doubleRate(const float* L, const float* R, float* outL, float* outR, int n);
    /** Whether the odd samples' doubling state is all +0, as it stays while the filter only doubles. */
    bool oddDoublingStateIsZero() const;
    /** doubleRate when oddDoublingStateIsZero(). */
    template <bool FlushTiny>
    void doubleEvenSamples(const float* L, const float* R, float* outL, float* outR, int n);
    /** Chain A now plus chain B one sample earlier, scaled; carries old_out across calls. */
    void combineDelayedBranch(const __m128* work, float* outL, float* outR, int n);
};

}  // namespace vlk::filters::HalfRate
