#include "granular/engine/SampleRateConverter.hpp"

#include <cstring>

namespace copperlad_dsputil {

const float kInterpolationEvenBranch[24] = {
    -0.000428745756f, 0.000710005232f,  0.000402758043f, -0.00389307225f, 0.0101993484f,  -0.0172765944f,
    0.0200119484f,    -0.010838679f,    -0.018213911f,   0.0740434453f,   -0.168337673f,  0.391006142f,
    0.767409205f,     -0.0238531344f,   -0.0560482852f,  0.0667104274f,   -0.0516449586f, 0.0292900354f,
    -0.0102754897f,   -0.000969438814f, 0.00484391581f,  -0.00427178014f, 0.00224717753f, -0.000822648697f};

const float kDecimationKernel[24] = {
    -0.00021437288f, -0.00041132435f, 0.00035500262f, 0.0011235888f,   0.00020137902f, -0.0021358901f,
    -0.0019465361f,  0.0024219579f,   0.0050996742f,  -0.00048471941f, -0.0086382972f, -0.0051377448f,
    0.010005974f,    0.014645018f,    -0.0054193395f, -0.025822479f,   -0.0091069555f, 0.033355214f,
    0.037021723f,    -0.028024143f,   -0.084168836f,  -0.011926567f,   0.19550307f,    0.38370460f};

void SampleRateConverter<SAMPLE_RATE_CONVERSION_UP, 2l, 48l>::Init() {
    std::memset(history_, 0, sizeof(history_));
}

void SampleRateConverter<SAMPLE_RATE_CONVERSION_UP, 2l, 48l>::Process(const float* in, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        std::memmove(history_ + 1, history_, sizeof(float) * 23);
        history_[0] = in[i];
        float even = 0.0f, odd = 0.0f;
        for (int k = 0; k < 24; ++k) {
            even += kInterpolationEvenBranch[k] * history_[k];
            odd += kInterpolationEvenBranch[23 - k] * history_[k];
        }
        out[2 * i] = even;
        out[2 * i + 1] = odd;
    }
}

void Decimator::Init() {
    std::memset(history_, 0, sizeof(history_));
}

void Decimator::Process(const float* in, float* out, size_t n) {
    for (size_t j = 0; j + 1 < n; j += 2) {
        std::memmove(history_ + 2, history_, sizeof(float) * 46);
        history_[1] = in[j];
        history_[0] = in[j + 1];
        // y = sum c[k] (x[2j + 1 - k] + x[2j + 1 - (47 - k)]): history_[k] is x[2j + 1 - k].
        float y = 0.0f;
        for (int k = 0; k < 24; ++k) y += kDecimationKernel[k] * (history_[k] + history_[47 - k]);
        out[j / 2] = y;
    }
}

}  // namespace copperlad_dsputil
