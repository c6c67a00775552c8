#pragma once
// Tazmel's core: a state-variable filter in which every stage is nonlinear (a summing amplifier
// with two unequal soft rails, tanh transconductors, integrators that saturate near the rails,
// and a diode-loaded resonance coupling), solved per step by a predictor and damped Newton steps.
// `Channel` runs it at four times the host rate behind halfband interpolators and decimators.
#include "filters/Halfband.hpp"

#include <array>
#include <cstdint>

namespace tzm {

/** One voicing of the circuit. */
struct Constants {
    float scale;               // C0: transconductor scale S
    float lowpassWeight;       // C1
    float totalWeight;         // C2
    float classicCutoffScale;  // C3
    float railPositive;        // C4
    float railNegative;        // C5
    float amplifierGain;       // C6
    float outputGain;          // C7
    float driveScale;          // C8
    float nodeScale;           // C9
    float slopeNegative;       // C10: for z <= 0
    float slopePositive;       // C11: for z > 0
};

extern const Constants kBritishNew;
extern const Constants kBritish;
extern const Constants kGermanNew;
extern const Constants kGerman;

/** First-order coupling filter, transposed direct form: u = b0 m + q; q = b1 m - a1 u. */
struct H1Coeffs {
    float b0, b1, a1;
};

struct Outputs3 {
    float lowpass, bandpass, highpass;
};

float tanhApprox(float t);
/** tanh(t) / t. */
float tanhRatio(float t);

class TzmFilter {
  public:
    const Constants* constants = &kGerman;
    float dcCoef = 0.0007199484f;
    float s1 = 0.f, s2 = 0.f;
    float couplingState = 0.f;
    float dcLevel = 0.f;
    float highpass = 0.f;
    float bandpass = 0.f;
    float diodeVoltage = 0.f;
    float sum = 0.f;
    float ratioHigh = 1.f;
    float ratioBand = 1.f;
    float diodeCurrent = 0.f;

    Outputs3 process(float x, float g, const H1Coeffs& h, float k);
    void reset();
    /** Switches the voicing; the stored ratios follow the new transconductor scale. */
    void setConstants(const Constants* c);
    bool finite() const;
};

class Channel {
  public:
    enum Output { LOWPASS, BANDPASS, HIGHPASS, MIX, NUM_OUTPUTS };
    using Results = std::array<float, NUM_OUTPUTS>;

    TzmFilter filter;
    float envelope = 0.f;

    Results process(float x, float g, const H1Coeffs& h, float k, int mask, float mix, float gain,
                    float hpGain, bool track);
    /** The steps of process for callers that run the filters themselves: the four samples at the
     * 4x rate for the host sample x, then the host-rate outputs of the filter's four results. */
    void upsample(float x, int mask, std::array<float, 4>& xs);
    Results finish(const std::array<Outputs3, 4>& r, int mask, float mix, float gain, float hpGain,
                   bool track);
    void reset();
    void setSampleRate(float fs);

  private:
    void clearResampling();
    void clearStarted(int mask);
    static float mixOf(const Outputs3& r, float mix, float hpGain);
    Results downsample(const std::array<Outputs3, 4>& r, int mask, float mix, float gain, float hpGain);

    copperlad::HalfbandUp<24> up1_;
    copperlad::HalfbandUp<8> up2_;
    // The four outputs are down-sampled together, one per lane (lowpass, bandpass, highpass, mix).
    copperlad::HalfbandDown4<8> down2_;
    copperlad::HalfbandDown4<24> down1_;
    __m128 dcLevel_ = _mm_setzero_ps();
    float dcCoef_ = 0.001f;
    int lastMask_ = 0;
    float envelopeCoef_ = 0.00042f;
};

}  // namespace tzm
