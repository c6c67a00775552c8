#include "FrameTransformation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GrainSupport.h"

namespace grainfx {

namespace {
// n draws of the shared generator, one per bin, handed to draw(k, word) in order. They are taken a
// chunk at a time, one update of the generator each rather than one per bin.
template <typename Draw>
void ForEachDraw(int32_t n, Draw draw) {
    constexpr int32_t kChunk = 256;
    uint32_t words[kChunk];
    for (int32_t first = 0; first < n; first += kChunk) {
        const int32_t count = std::min(kChunk, n - first);
        dsputil::Random::GetWords(words, static_cast<unsigned>(count));
        for (int32_t i = 0; i < count; ++i) draw(first + i, words[i]);
    }
}
}  // namespace

const float kWarpPolynomials[6][4] = {{10.5882f, -14.8824f, 5.29412f, 0.f},
                                      {-7.3333f, 9.f, -1.79167f, 0.125f},
                                      {0.f, 0.f, 1.f, 0.f},
                                      {0.f, 0.5f, 0.5f, 0.f},
                                      {-7.3333f, 9.5f, -2.416667f, 0.25f},
                                      {-7.3333f, 9.5f, -2.416667f, 0.25f}};

void FrameTransformation::Init(float* memory, int32_t fft_size, int32_t num_textures) {
    fft_size_ = fft_size;
    size_ = fft_size / 2 - kHighFrequencyTruncation;
    num_textures_ = num_textures - 1;
    for (int32_t i = 0; i < num_textures_; ++i) textures_[i] = memory + i * size_;
    for (int32_t i = num_textures_; i < kMaxTextures; ++i) textures_[i] = nullptr;
    float* last = memory + num_textures_ * size_;
    phase_ = reinterpret_cast<uint16_t*>(last);
    phase_delta_ = reinterpret_cast<int16_t*>(phase_ + size_);
    glitch_algorithm_ = 0;
    // The phases too: the memory held recordings in the other modes, not angles.
    std::memset(memory, 0, static_cast<size_t>(num_textures * size_) * sizeof(float));
}

void FrameTransformation::Process(const Parameters& parameters, float* fft_out, float* ifft_in) {
    const int32_t half = fft_size_ / 2;
    fft_out[0] = 0.f;
    fft_out[half] = 0.f;
    const bool glitch = parameters.gate;
    const float ratio = SemitonesToRatio(parameters.pitch);
    if (!parameters.freeze) {
        RectangularToPolar(fft_out);
        StoreMagnitudes(fft_out, parameters.position, parameters.spectral.refresh_rate);
    }
    ReplayMagnitudes(ifft_in, parameters.position);
    WarpMagnitudes(ifft_in, fft_out, parameters.spectral.warp);
    ShiftMagnitudes(fft_out, ifft_in, ratio);
    if (glitch) AddGlitch(ifft_in);
    QuantizeMagnitudes(ifft_in, parameters.spectral.quantization);
    SetPhases(ifft_in, parameters.spectral.phase_randomization, ratio);

    for (int32_t k = 1; k < size_; ++k) {
        const float magnitude = ifft_in[k];
        const uint32_t phase = static_cast<uint32_t>(static_cast<int32_t>(ifft_in[half + k])) & 0xFFFF;
        const uint32_t index = phase >> 6;
        ifft_in[k] = magnitude * lut_sin[index + 256];
        ifft_in[half + k] = magnitude * lut_sin[index];
    }
    std::fill(ifft_in + size_, ifft_in + half, 0.f);
    std::fill(ifft_in + half + size_, ifft_in + fft_size_, 0.f);
    // A gate that opens plays an algorithm chosen beforehand and keeps it while open.
    if (!glitch) glitch_algorithm_ = static_cast<uint8_t>(RandomWord() & 3);
    ifft_in[0] = 0.f;
    ifft_in[half] = 0.f;
}

void FrameTransformation::RectangularToPolar(float* fft_data) {
    const int32_t half = fft_size_ / 2;
    const int16_t* atan = dsputil::atan_lut.data();
    for (int32_t k = 1; k < size_; ++k) {
        const float re = fft_data[k];
        const float im = fft_data[half + k];
        const float q = re * re + im * im;
        uint32_t angle = 0;
        if (q == 0.f) {
            fft_data[k] = 0.f;
        } else {
            const float inverse = FastInverseSqrt(q);
            fft_data[k] = q * inverse;
            const float abs_re = std::fabs(re), abs_im = std::fabs(im);
            // The estimate of 1/r may overshoot by a hair: keep the index on the table.
            auto entry = [&](float x) {
                const float i = 512.f * x * inverse + 0.5f;
                return static_cast<int32_t>(atan[i >= 512.f ? 512 : static_cast<int32_t>(i)]);
            };
            const int32_t a = abs_re < abs_im ? 16384 - entry(abs_re) : entry(abs_im);
            int32_t turned;
            if (re >= 0.f)
                turned = im >= 0.f ? a : -a;
            else
                turned = im >= 0.f ? 32768 - a : 32768 + a;
            angle = static_cast<uint32_t>(turned) & 0xFFFF;
        }
        phase_delta_[k] = static_cast<int16_t>(static_cast<uint16_t>(angle - phase_[k]));
        phase_[k] = static_cast<uint16_t>(angle);
    }
}

void FrameTransformation::Pair(float position, float*& a, float*& b, float& fraction) const {
    const float f = static_cast<float>(num_textures_ - 1) * position;
    const int32_t i = static_cast<int32_t>(f);
    fraction = f - static_cast<float>(i);
    a = textures_[i];
    b = textures_[std::min(i + 1, num_textures_ - 1)];
}

void FrameTransformation::StoreMagnitudes(const float* m, float position, float feedback) {
    float *a, *b, fraction;
    Pair(position, a, b, fraction);
    const float ga = 1.f - fraction, gb = fraction;
    if (feedback >= 0.5f) {
        const float r = 2.f * (feedback - 0.5f);
        if (r < 0.5f) {
            for (int32_t k = 0; k < size_; ++k) {
                a[k] += (1.f - r) * ga * (m[k] - a[k]);
                b[k] += (1.f - r) * gb * (m[k] - b[k]);
            }
        } else {
            const float t = 0.5f + 0.7f * (r - 0.5f);
            const float g = 0.5f + 2.f * (t - 0.5f) * (t - 0.5f);
            for (int32_t k = 0; k < size_; ++k) {
                a[k] = a[k] * (1.f - (1.f - t) * ga) + ga * g * m[k];
                b[k] = b[k] * (1.f - (1.f - t) * gb) + gb * g * m[k];
            }
        }
    } else {
        const float p = 2.f * feedback;
        const uint32_t threshold = static_cast<uint16_t>(static_cast<uint32_t>(p * p * 65535.f));
        ForEachDraw(size_, [a, b, m, ga, gb, threshold](int32_t k, uint32_t word) {
            if ((word >> 16) > threshold) return;
            a[k] += ga * (m[k] - a[k]);
            b[k] += gb * (m[k] - b[k]);
        });
    }
}

void FrameTransformation::ReplayMagnitudes(float* g, float position) {
    float *a, *b, fraction;
    Pair(position, a, b, fraction);
    for (int32_t k = 0; k < size_; ++k) g[k] = a[k] + fraction * (b[k] - a[k]);
}

void FrameTransformation::WarpMagnitudes(const float* source, float* destination, float warp) {
    const float x = 4.f * warp;
    const int32_t row = std::clamp(static_cast<int32_t>(x), 0, 4);
    const float f = x - static_cast<float>(row);
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = kWarpPolynomials[row][i] + f * (kWarpPolynomials[row + 1][i] - kWarpPolynomials[row][i]);
    for (int32_t k = 1; k < size_; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(size_);
        const float y = ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
        const float p = y * static_cast<float>(size_);
        const int32_t i = static_cast<int32_t>(p);
        const float r = p - static_cast<float>(i);
        destination[k] = source[i] + r * (source[i + 1] - source[i]);
    }
}

void FrameTransformation::ShiftMagnitudes(const float* source, float* destination, float ratio) {
    float* scratch = destination + size_;
    if (ratio == 1.f) {
        std::copy(source, source + size_, scratch);
    } else if (ratio > 1.f) {
        for (int32_t k = 1; k < size_; ++k) {
            const float s = 1.f + static_cast<float>(k - 1) / ratio;
            const int32_t i = static_cast<int32_t>(s);
            const float r = s - static_cast<float>(i);
            scratch[k] = source[i] + r * (source[i + 1] - source[i]);
        }
    } else {
        std::fill(scratch, scratch + size_, 0.f);
        for (int32_t k = 1; k < size_; ++k) {
            const float s = 1.f + static_cast<float>(k - 1) * ratio;
            const int32_t j = static_cast<int32_t>(s);
            const float r = s - static_cast<float>(j);
            scratch[j] += (1.f - r) * source[k];
            scratch[j + 1] += r * source[k];
        }
    }
    std::copy(scratch, scratch + size_, destination);
}

void FrameTransformation::AddGlitch(float* x) {
    switch (glitch_algorithm_) {
        case 0: {  // hold
            float held = 0.f;
            for (int32_t k = 0; k < size_; ++k) {
                if ((RandomWord() & 15) == 0)
                    held = x[k];
                else
                    x[k] = held;
                held *= 1.01f;
            }
            break;
        }
        case 1: {  // alias shift
            const float factor = 1.f + 0.25f * static_cast<float>(RandomWord() & 7);
            float s = 0.f;
            for (int32_t k = 0; k < size_; ++k) {
                s += factor;
                if (s >= static_cast<float>(size_)) s = 0.f;
                x[k] = x[static_cast<int32_t>(s)];
            }
            break;
        }
        case 2: {  // swap peaks
            x[std::max_element(x, x + size_) - x] = 0.f;
            x[std::max_element(x, x + size_) - x] *= 8.f;
            break;
        }
        default: {  // nasty high-pass
            for (int32_t k = 0; k < size_; ++k)
                if ((RandomWord() & 15) == 0) x[k] *= static_cast<float>(k) / 16.f;
            break;
        }
    }
}

void FrameTransformation::QuantizeMagnitudes(float* m, float quantization) {
    if (quantization <= 0.48f) {
        const float u = 2.f * quantization;
        const float scale = SemitonesToRatio(-108.f * (1.f - u * u)) * 0.5f / static_cast<float>(fft_size_);
        for (int32_t k = 0; k < size_; ++k) m[k] = std::trunc(m[k] * scale) / scale;
    } else if (quantization >= 0.52f) {
        const float peak = *std::max_element(m, m + size_);
        const float e = 2.f * (quantization - 0.52f);
        for (int32_t k = 1; k < size_; ++k) {
            const float x = m[k] / (peak + 0.0001f);
            const float w = 1.f - x;
            m[k] = (x + e * (4.f * x * w * w * w - x)) * peak;
        }
    }
}

void FrameTransformation::SetPhases(float* destination, float phase_randomization, float ratio) {
    const int32_t half = fft_size_ / 2;
    for (int32_t k = 0; k < size_; ++k) {
        destination[half + k] = static_cast<float>(phase_[k]);
        const uint16_t advance = static_cast<uint16_t>(phase_delta_[k]);
        phase_[k] =
            static_cast<uint16_t>(phase_[k] + static_cast<uint32_t>(static_cast<float>(advance) * ratio));
    }
    const float r = (phase_randomization - 0.05f) * 1.06f;
    int32_t amount = 0;
    if (r >= 0.f) {
        const float c = std::min(r, 1.f);
        amount = static_cast<int32_t>(c * c * 32768.f);
    }
    // One draw per bin even at amount 0: the sequence others see does not depend on the setting.
    // At amount 0 nothing is added (+0 to phases that are never -0).
    float* phases = destination + half;
    ForEachDraw(size_, [&](int32_t k, uint32_t word) {
        if (amount != 0) phases[k] += static_cast<float>((amount * (static_cast<int32_t>(word) >> 16)) >> 14);
    });
}

}  // namespace grainfx
