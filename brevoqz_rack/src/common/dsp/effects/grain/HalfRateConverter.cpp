#include "HalfRateConverter.h"

#include <algorithm>

namespace grainfx {
namespace {
constexpr float kHalf[23] = {
    -0.000692860689f, -0.00589468284f, 0.000439390395f, 0.00535201002f,  0.00183357554f, -0.00710385293f,
    -0.00527557777f,  0.00799905974f,  0.0102987969f,   -0.00719112577f, -0.0167576335f, 0.00362826604f,
    0.0242374931f,    0.00402032677f,  -0.0320882276f,  -0.0177551694f,  0.0394741222f,  0.0420061089f,
    -0.0455367863f,   -0.0927061811f,  0.0495244227f,   0.315786928f,    0.452803224f};
}  // namespace

// Symmetric: entry 44 - i is entry i.
const float src_filter_1x_2_45[45] = {
    kHalf[0],  kHalf[1],  kHalf[2],  kHalf[3],  kHalf[4],  kHalf[5],  kHalf[6],  kHalf[7],  kHalf[8],
    kHalf[9],  kHalf[10], kHalf[11], kHalf[12], kHalf[13], kHalf[14], kHalf[15], kHalf[16], kHalf[17],
    kHalf[18], kHalf[19], kHalf[20], kHalf[21], kHalf[22], kHalf[21], kHalf[20], kHalf[19], kHalf[18],
    kHalf[17], kHalf[16], kHalf[15], kHalf[14], kHalf[13], kHalf[12], kHalf[11], kHalf[10], kHalf[9],
    kHalf[8],  kHalf[7],  kHalf[6],  kHalf[5],  kHalf[4],  kHalf[3],  kHalf[2],  kHalf[1],  kHalf[0]};

void HalfRateConverter::Init() {
    std::copy(src_filter_1x_2_45, src_filter_1x_2_45 + kTaps, coefficients_);
    std::fill(history_, history_ + 2 * kTaps, FloatFrame{0.f, 0.f});
    position_ = kTaps - 1;
}

void HalfRateConverter::Down(const FloatFrame* in, FloatFrame* out, int n) {
    for (int i = 0; i + 1 < n; i += 2) {
        Push(in[i]);
        Push(in[i + 1]);
        const FloatFrame* h = history_ + position_ + 1;
        FloatFrame y{0.f, 0.f};
        for (int j = 0; j < kTaps; ++j) {
            y.l += coefficients_[j] * h[j].l;
            y.r += coefficients_[j] * h[j].r;
        }
        *out++ = y;
    }
}

void HalfRateConverter::Up(const FloatFrame* in, FloatFrame* out, int n) {
    for (int i = 0; i < n; ++i) {
        Push(in[i]);
        const FloatFrame* h = history_ + position_ + 1;
        for (int phase = 0; phase < 2; ++phase) {
            FloatFrame y{0.f, 0.f};
            for (int j = phase; j < kTaps; j += 2) {
                y.l += coefficients_[j] * h[(j - phase) / 2].l;
                y.r += coefficients_[j] * h[(j - phase) / 2].r;
            }
            *out++ = {2.f * y.l, 2.f * y.r};
        }
    }
}

}  // namespace grainfx
