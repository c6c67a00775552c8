#include "HysteresisProcessor.h"

#include <algorithm>
#include <cmath>

namespace kestdsp {

namespace HysteresisOps {

namespace {
int sign(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

/** A rational tanh, exact enough inside the clamp of +-5.7. */
double tanhApprox(double q) {
    const double x = std::clamp(q, -5.7, 5.7);
    const double x2 = x * x;
    return x * (2027025.0 + x2 * (270270.0 + x2 * (6930.0 + 36.0 * x2))) /
           (2027025.0 + x2 * (945945.0 + x2 * (51975.0 + x2 * (630.0 + x2))));
}
}  // namespace

double hysteresisFunc(double M, double H, double H_d, HysteresisState& s) {
    s.Q = (1.0 / s.a) * (H + alpha * M);
    s.coth = 1.0 / tanhApprox(s.Q);
    s.nearZero = s.Q > -0.001 && s.Q < 0.001;
    // Each choice below is made before the other branch is computed: at Q = 0 the far branch is
    // infinite and must not reach the result.
    const double L = s.nearZero ? s.Q / 3.0 : s.coth - 1.0 / s.Q;
    s.Mdiff = s.M_s * L - M;
    const double delta = H_d >= 0 ? 1.0 : -1.0;
    s.kap1 = sign(delta) == sign(s.Mdiff) ? s.nc : 0.0;
    s.L_prime = s.nearZero ? 1.0 / 3.0 : 1.0 / (s.Q * s.Q) - s.coth * s.coth + 1.0;
    s.f1Denom = (s.nc * delta) * s.k - alpha * s.Mdiff;
    s.f1 = s.kap1 * s.Mdiff / s.f1Denom;
    s.f2 = s.M_s_oa_tc * s.L_prime;
    s.f3 = 1.0 - s.M_s_oa_tc_talpha * s.L_prime;
    return H_d * (s.f1 + s.f2) / s.f3;
}

double hysteresisFuncPrime(double H_d, double f, const HysteresisState& s) {
    const double L_prime2 =
        s.nearZero ? -2.0 * s.Q / 15.0 : 2.0 * s.coth * (s.coth * s.coth - 1.0) - 2.0 / (s.Q * s.Q * s.Q);
    const double Mdiff2 = s.M_s_oa_talpha * s.L_prime - 1.0;
    const double f1p = s.kap1 * (Mdiff2 / s.f1Denom + alpha * s.Mdiff * Mdiff2 / (s.f1Denom * s.f1Denom));
    const double f2p = s.M_s_oaSq_tc_talpha * L_prime2;
    const double f3p = -s.M_s_oaSq_tc_talphaSq * L_prime2;
    return H_d * (f1p + f2p) / s.f3 - f * f3p / s.f3;
}

}  // namespace HysteresisOps

void HysteresisProcessing::reset() {
    for (int l = 0; l < lanes; ++l) {
        M_n1[l] = H_n1[l] = H_d_n1[l] = 0.0;
        state[l].coth = 0.0;
        state[l].nearZero = false;
    }
}

void HysteresisProcessing::setSampleRate(double newFs) {
    fs = newFs;
    T = 1.0 / fs;
    Talpha = T / 1.9;
}

void HysteresisProcessing::cook(float drive, float width, float sat) {
    using HysteresisOps::alpha;
    const double Ms = 0.5 + 1.5 * (1.0 - static_cast<double>(sat));
    const double a = Ms / (0.01 + 6.0 * static_cast<double>(drive));
    const double c = std::sqrt(1.0 - static_cast<double>(width)) - 0.01;
    upperLim = 20.0;
    for (auto& s : state) {
        s.M_s = Ms;
        s.a = a;
        s.c = c;
        s.k = 0.47875;
        s.nc = 1.0 - c;
        s.M_s_oa = Ms / a;
        s.M_s_oa_talpha = s.M_s_oa * alpha;
        s.M_s_oa_tc = s.M_s_oa * c;
        s.M_s_oa_tc_talpha = s.M_s_oa_tc * alpha;
        s.M_s_oaSq_tc_talpha = s.M_s_oa_tc_talpha / a;
        s.M_s_oaSq_tc_talphaSq = s.M_s_oaSq_tc_talpha * alpha;
    }
}

double HysteresisProcessing::deriv(int lane, double H) const {
    static const double dAlpha = 0.75;
    static const double dSum = 1.0 + dAlpha;
    return (dSum / T) * (H - H_n1[lane]) - dAlpha * H_d_n1[lane];
}

double HysteresisProcessing::rk2(int l, double H, double H_d) {
    using HysteresisOps::hysteresisFunc;
    const double k1 = T * hysteresisFunc(M_n1[l], H_n1[l], H_d_n1[l], state[l]);
    const double k2 =
        T * hysteresisFunc(M_n1[l] + k1 / 2.0, (H + H_n1[l]) / 2.0, (H_d + H_d_n1[l]) / 2.0, state[l]);
    return M_n1[l] + k2;
}

double HysteresisProcessing::rk4(int l, double H, double H_d) {
    using HysteresisOps::hysteresisFunc;
    static const double oneSixth = 1.0 / 6.0;
    static const double oneThird = 1.0 / 3.0;
    const double Hm = (H + H_n1[l]) / 2.0, H_dm = (H_d + H_d_n1[l]) / 2.0;
    const double k1 = T * hysteresisFunc(M_n1[l], H_n1[l], H_d_n1[l], state[l]);
    const double k2 = T * hysteresisFunc(M_n1[l] + k1 / 2.0, Hm, H_dm, state[l]);
    const double k3 = T * hysteresisFunc(M_n1[l] + k2 / 2.0, Hm, H_dm, state[l]);
    const double k4 = T * hysteresisFunc(M_n1[l] + k3, H, H_d, state[l]);
    return (((k4 * oneSixth + k3 * oneThird) + k2 * oneThird) + k1 * oneSixth) + M_n1[l];
}

double HysteresisProcessing::newton(int l, int iterations, double H, double H_d) {
    using namespace HysteresisOps;
    const double fp = hysteresisFunc(M_n1[l], H_n1[l], H_d_n1[l], state[l]);
    double M = M_n1[l];
    for (int i = 0; i < iterations; ++i) {
        const double fM = hysteresisFunc(M, H, H_d, state[l]);
        const double fPrime = hysteresisFuncPrime(H_d, fM, state[l]);
        M = M - (M - M_n1[l] - Talpha * (fM + fp)) / (1.0 - Talpha * fPrime);
    }
    return M;
}

double HysteresisProcessing::solve(int lane, int solver, double H, double H_d) {
    switch (solver) {
        case 0:
            return rk2(lane, H, H_d);
        case 1:
            return rk4(lane, H, H_d);
        case 2:
            return newton(lane, 4, H, H_d);
        default:
            return newton(lane, 8, H, H_d);
    }
}

double HysteresisProcessing::settle(int lane, double M, double H, double H_d) {
    // A runaway either way, or an undefined value, restarts the lane from rest; a negative runaway
    // left alone would end as NaN in the filters after it.
    if (std::isnan(M) || M > upperLim || M < -upperLim) {
        M = 0.0;
        H_d = 0.0;
    }
    M_n1[lane] = M;
    H_n1[lane] = H;
    H_d_n1[lane] = H_d;
    return M;
}

HysteresisProcessor::HysteresisProcessor() {
    for (auto* set : {&upsamplers, &downsamplers})
        for (auto& f : *set) f = std::make_unique<HalfRate>(3, false);
}

void HysteresisProcessor::reset(double sampleRate) {
    for (auto* s : {&drive_smoother, &width_smoother, &sat_smoother}) s->reset(500);
    makeup_smoother.reset(500);
    for (auto* set : {&upsamplers, &downsamplers})
        for (auto& f : *set) f->reset();
    std::fill(std::begin(os_left), std::end(os_left), 0.f);
    std::fill(std::begin(os_right), std::end(os_right), 0.f);

    // A gentle high-pass at about 5.6 Hz, taking effect at once.
    dc_blocker.reset();
    dc_blocker.coeff_HP(35.0 / sampleRate, kDcBlockerQ);

    // The model's constants are left as they are: only a ramp cooks them, so targets that never
    // move from the construction values keep the construction constants.
    model.setSampleRate(sampleRate);
    model.reset();
}

void HysteresisProcessor::set_params(float drive, float sat, float bias) {
    const float width = 1.f - bias;
    const float makeup = (1.f + 0.6f * width) / (0.5f + 1.5f * (1.f - sat));
    drive_smoother.setTargetValue(drive);
    sat_smoother.setTargetValue(sat);
    width_smoother.setTargetValue(width);
    makeup_smoother.setTargetValue(makeup);
}

void HysteresisProcessor::set_solver(int index) {
    solver = static_cast<uint8_t>(index & 0xff);
    if (solver > max_solver) solver = max_solver;
}

void HysteresisProcessor::process_block(float* left, float* right) {
    const bool ramping =
        drive_smoother.isSmoothing() || width_smoother.isSmoothing() || sat_smoother.isSmoothing();
    std::copy_n(left, block_size, os_left);
    std::copy_n(right, block_size, os_right);
    // Two interpolation stages, each halving the level: the model sees a quarter of the input.
    upsamplers[0]->process_block_U2(os_left, os_right, os_left, os_right, 2 * block_size);
    upsamplers[1]->process_block_U2(os_left, os_right, os_left, os_right, 4 * block_size);

    const int chosen = solver;
    for (int i = 0; i < 4 * block_size; ++i) {
        if (ramping) {
            const float drive = drive_smoother.getNextValue();
            const float sat = sat_smoother.getNextValue();
            const float width = width_smoother.getNextValue();
            model.cook(drive, width, sat);
        }
        const double makeup = makeup_smoother.getNextValue();
        float* out[2] = {&os_left[i], &os_right[i]};
        for (int l = 0; l < HysteresisProcessing::lanes; ++l) {
            const double H = *out[l];
            const double H_d = model.deriv(l, H);
            const double M = model.settle(l, model.solve(l, chosen, H, H_d), H, H_d);
            *out[l] = static_cast<float>(M * makeup);
        }
    }

    downsamplers[1]->process_block_D2(os_left, os_right, 4 * block_size);
    downsamplers[0]->process_block_D2(os_left, os_right, 2 * block_size);
    std::copy_n(os_left, block_size, left);
    std::copy_n(os_right, block_size, right);
    dc_blocker.process_block(left, right);
}

}  // namespace kestdsp
