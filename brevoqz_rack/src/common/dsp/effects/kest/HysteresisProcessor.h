#pragma once
// The magnetic hysteresis of tape: the Jiles-Atherton magnetisation M under a field H, integrated
// per sample at four times the sample rate by one of four solvers, then a makeup gain and a DC
// blocker. Both channels run through the same steps (lane 0 left, lane 1 right).

#include <cstdint>
#include <memory>

#include "BrevoStorage.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/kest/KestBlocks.h"
#include "filters/HalfRateFilter.h"

namespace kestdsp {

namespace HysteresisOps {

inline constexpr double alpha = 0.0016;

/** The model constants and the values of the last evaluation, per lane where they vary. */
struct HysteresisState {
    double M_s{1.0}, a{0.25}, k{0.47875}, c{0.17}, nc{0.83};
    double M_s_oa{4.0}, M_s_oa_talpha{0.0064}, M_s_oa_tc{0.68}, M_s_oa_tc_talpha{0.001088};
    double M_s_oaSq_tc_talpha{0.004352}, M_s_oaSq_tc_talphaSq{6.9632e-6};

    double Q{0}, coth{0}, Mdiff{0}, L_prime{0}, kap1{0}, f1Denom{0}, f1{0}, f2{0}, f3{0};
    bool nearZero{false};
};

/** dM/dt at (M, H, dH/dt); leaves the evaluation's values in the state. */
double hysteresisFunc(double M, double H, double H_d, HysteresisState& s);
/** d(dM/dt)/dM from the state of the last evaluation, whose result was f. */
double hysteresisFuncPrime(double H_d, double f, const HysteresisState& s);

}  // namespace HysteresisOps

class HysteresisProcessing {
  public:
    static constexpr int lanes = 2;

    void reset();
    void setSampleRate(double newFs);
    void cook(float drive, float width, float sat);
    /** The field derivative of a lane from its new field. */
    double deriv(int lane, double H) const;
    /** One step of a lane with the given solver; returns M. */
    double solve(int lane, int solver, double H, double H_d);
    /** Takes the lane's step: a runaway or undefined magnetisation restarts it from rest. */
    double settle(int lane, double M, double H, double H_d);

    double fs{48000.0};
    double T{1.0 / 48000.0};
    double Talpha{1.0 / 48000.0 / 1.9};
    double upperLim{20.0};
    double M_n1[lanes]{}, H_n1[lanes]{}, H_d_n1[lanes]{};
    HysteresisOps::HysteresisState state[lanes];

  private:
    double rk2(int lane, double H, double H_d);
    double rk4(int lane, double H, double H_d);
    double newton(int lane, int iterations, double H, double H_d);
};

class HysteresisProcessor {
  public:
    using HalfRate = vlk::filters::HalfRate::HalfRateFilter;
    using Biquad = EffectBiquad;
    using Linear = SmoothedValue<float, ValueSmoothingTypes::Linear>;
    static constexpr int block_size = 8;
    static constexpr int max_solver = 3;
    /** The DC blocker's Q: its alpha is sin(omega) / 1.414, not / sqrt(2). */
    static constexpr double kDcBlockerQ = 0.707;

    HysteresisProcessor();

    void reset(double sampleRate);
    void set_params(float drive, float sat, float bias);
    /** Indices past the last solver (a stored deform type may carry one) take the last. */
    void set_solver(int index);
    void process_block(float* left, float* right);

    Linear drive_smoother{0.f}, width_smoother{0.f}, sat_smoother{0.f};
    SmoothedValue<float, ValueSmoothingTypes::Multiplicative> makeup_smoother{1.f};
    HysteresisProcessing model;
    uint8_t solver{0};
    std::unique_ptr<HalfRate> upsamplers[2];
    std::unique_ptr<HalfRate> downsamplers[2];
    alignas(16) float os_left[4 * block_size]{};
    alignas(16) float os_right[4 * block_size]{};
    Biquad dc_blocker{nullptr};
};

}  // namespace kestdsp
