#include "RealFft.h"

#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

namespace grainfx {

bool RealFft::Init() {
    if (ready()) return true;
    try {
        // The angles are computed in double and rounded once, so both targets hold the same bits.
        rotation_.resize(kHalf / 2);
        for (int32_t j = 0; j < kHalf / 2; ++j) {
            const double a = 2 * std::numbers::pi * j / kHalf;
            rotation_[j] = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
        }
        split_.resize(kHalf / 2 + 1);
        for (int32_t k = 0; k <= kHalf / 2; ++k) {
            const double a = 2 * std::numbers::pi * k / kSize;
            split_[k] = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
        }
        reversed_.resize(kHalf);
        constexpr int32_t kBits = std::countr_zero(static_cast<uint32_t>(kHalf));
        for (int32_t n = 0; n < kHalf; ++n) {
            uint32_t r = 0;
            for (int32_t b = 0; b < kBits; ++b)
                r |= ((static_cast<uint32_t>(n) >> b) & 1u) << (kBits - 1 - b);
            reversed_[n] = static_cast<uint16_t>(r);
        }
        work_.resize(kHalf);
    } catch (const std::bad_alloc&) {
        work_.clear();
    }
    return ready();
}

void RealFft::Transform(bool inverse) {
    Complex* x = work_.data();
    for (int32_t n = 0; n < kHalf; ++n) {
        const int32_t r = reversed_[n];
        if (r > n) std::swap(x[n], x[r]);
    }
    const float sign = inverse ? -1.f : 1.f;
    for (int32_t span = 1, stride = kHalf / 2; span < kHalf; span *= 2, stride /= 2) {
        for (int32_t start = 0; start < kHalf; start += 2 * span) {
            for (int32_t j = 0; j < span; ++j) {
                const Complex w{rotation_[j * stride].r, sign * rotation_[j * stride].i};
                Complex& a = x[start + j];
                Complex& b = x[start + j + span];
                const Complex t{b.r * w.r - b.i * w.i, b.r * w.i + b.i * w.r};
                b = {a.r - t.r, a.i - t.i};
                a = {a.r + t.r, a.i + t.i};
            }
        }
    }
}

// The even samples ride in the real parts and the odd ones in the imaginary parts of a transform
// half as long; the two interleaved spectra are then taken apart and joined.
void RealFft::Direct(const float* in, float* out) {
    Complex* z = work_.data();
    for (int32_t n = 0; n < kHalf; ++n) z[n] = {in[2 * n], in[2 * n + 1]};
    Transform(false);
    out[0] = z[0].r + z[0].i;
    out[kHalf] = z[0].r - z[0].i;
    for (int32_t k = 1; k <= kHalf / 2; ++k) {
        const Complex p = z[k], q = z[kHalf - k];
        // Even part e = (p + conj q) / 2, odd part o = (p - conj q) / 2i.
        const Complex e{0.5f * (p.r + q.r), 0.5f * (p.i - q.i)};
        const Complex o{0.5f * (p.i + q.i), -0.5f * (p.r - q.r)};
        const Complex w = split_[k];
        const Complex t{o.r * w.r - o.i * w.i, o.r * w.i + o.i * w.r};
        // X[k] = e + w o, X[N/2 - k] = conj(e - w o); the sine sums are minus the imaginary parts.
        out[k] = e.r + t.r;
        out[kHalf + k] = -(e.i + t.i);
        if (k != kHalf / 2) {
            out[kHalf - k] = e.r - t.r;
            out[kSize - k] = e.i - t.i;
        }
    }
}

void RealFft::Inverse(const float* in, float* out) {
    Complex* z = work_.data();
    auto bin = [in](int32_t k) {
        if (k == 0) return Complex{in[0], 0.f};
        if (k == kHalf) return Complex{in[kHalf], 0.f};
        return Complex{in[k], -in[kHalf + k]};
    };
    for (int32_t k = 0; k <= kHalf / 2; ++k) {
        const Complex p = bin(k), q = bin(kHalf - k);
        // 2e = p + conj q, 2o = (p - conj q) conj(w); z = 2e + 2i o.
        const Complex e{p.r + q.r, p.i - q.i};
        const Complex d{p.r - q.r, p.i + q.i};
        const Complex w = split_[k];
        const Complex o{d.r * w.r + d.i * w.i, d.i * w.r - d.r * w.i};
        z[k] = {e.r - o.i, e.i + o.r};
        if (k != 0 && k != kHalf / 2) z[kHalf - k] = {e.r + o.i, -e.i + o.r};
    }
    Transform(true);
    for (int32_t n = 0; n < kHalf; ++n) {
        out[2 * n] = z[n].r;
        out[2 * n + 1] = z[n].i;
    }
}

}  // namespace grainfx
