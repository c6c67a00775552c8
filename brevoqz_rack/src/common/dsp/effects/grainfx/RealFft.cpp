#include "RealFft.h"

#include <cstdlib>

#include <kiss_fftr.h>

namespace grainfx {

RealFft::~RealFft() {
    kiss_fftr_free(forward_);
    kiss_fftr_free(inverse_);
    std::free(scratch_);
}

bool RealFft::Init() {
    if (!forward_) forward_ = kiss_fftr_alloc(kSize, 0, nullptr, nullptr);
    if (!inverse_) inverse_ = kiss_fftr_alloc(kSize, 1, nullptr, nullptr);
    if (!scratch_) scratch_ = static_cast<float*>(std::calloc(kSize / 2 + 1, sizeof(kiss_fft_cpx)));
    return ready();
}

namespace {
kiss_fft_cpx* bins(float* scratch) {
    return reinterpret_cast<kiss_fft_cpx*>(scratch);
}
}  // namespace

void RealFft::Direct(const float* in, float* out) {
    constexpr int32_t half = kSize / 2;
    kiss_fft_cpx* x = bins(scratch_);
    kiss_fftr(forward_, in, x);
    // KissFFT's bins are sums against exp(-i theta): the sine sums are minus their imaginary parts.
    out[0] = x[0].r;
    out[half] = x[half].r;
    for (int32_t k = 1; k < half; ++k) {
        out[k] = x[k].r;
        out[half + k] = -x[k].i;
    }
}

void RealFft::Inverse(const float* in, float* out) {
    constexpr int32_t half = kSize / 2;
    kiss_fft_cpx* x = bins(scratch_);
    x[0] = {in[0], 0.f};
    x[half] = {in[half], 0.f};
    for (int32_t k = 1; k < half; ++k) x[k] = {in[k], -in[half + k]};
    kiss_fftri(inverse_, x, out);
}

}  // namespace grainfx
