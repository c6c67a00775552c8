#include "VintageLadder.h"

#include "ModelFilterUnits.h"
#include "basic_blocks/dsp/PadeApproximants.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::filters::VintageLadder {

namespace {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::set;
using vlk::basic_blocks::mechanics::sub;

/** Cubic soft clip with saturation level 3: 3 (u - u^3 / 3), u = clamp(v / 3, -1, 1). */
__m128 clip3(__m128 v) {
    const __m128 third = set(1.f / 3.f);
    const __m128 u = zazivi::simd::clamp(mul(v, third), set(-1.f), set(1.f));
    return mul(set(3.f), sub(u, mul(mul(mul(u, u), u), third)));
}

struct Stages {
    __m128 s[4];
};

Stages derivative(const Stages& st, __m128 u, __m128 w, __m128 k, __m128 g) {
    const __m128 c0 = clip3(st.s[0]), c1 = clip3(st.s[1]), c2 = clip3(st.s[2]), c3 = clip3(st.s[3]);
    const __m128 drive = clip3(sub(u, mul(k, sub(st.s[3], mul(g, u)))));
    return {{mul(w, sub(drive, c0)), mul(w, sub(c0, c1)), mul(w, sub(c1, c2)), mul(w, sub(c2, c3))}};
}

Stages offset(const Stages& st, const Stages& d, __m128 h) {
    Stages r;
    for (int i = 0; i < 4; ++i) r.s[i] = add(st.s[i], mul(h, d.s[i]));
    return r;
}

constexpr float kThermal = 0.014285714f;  // 1/70
constexpr float kInvThermal = 70.f;

}  // namespace

namespace RK {

__m128 process(QuadFilterUnitState* f, __m128 in) {
    const __m128 h = mul(set(f->sampleRateInv), set(0.25f));  // four substeps per sample
    const __m128 halfH = mul(h, set(0.5f)), sixthH = mul(h, set(1.f / 6.f));
    Stages st{{f->R[0], f->R[1], f->R[2], f->R[3]}};
    __m128 out[4];
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k <= 2; ++k) f->C[k] = add(f->C[k], mul(f->dC[k], set(0.25f)));
        const __m128 w = f->C[0], k = f->C[1], g = f->C[2];
        const __m128 u = j == 0 ? in : _mm_setzero_ps();  // the input enters once per sample
        const Stages k1 = derivative(st, u, w, k, g);
        const Stages k2 = derivative(offset(st, k1, halfH), u, w, k, g);
        const Stages k3 = derivative(offset(st, k2, halfH), u, w, k, g);
        const Stages k4 = derivative(offset(st, k3, h), u, w, k, g);
        for (int i = 0; i < 4; ++i) {
            const __m128 sum =
                add(add(add(k1.s[i], mul(set(2.f), k2.s[i])), mul(set(2.f), k3.s[i])), k4.s[i]);
            st.s[i] = add(st.s[i], mul(sixthH, sum));
        }
        out[j] = st.s[3];
    }
    for (int i = 0; i < 4; ++i) f->R[i] = st.s[i];
    return mul(set(1.5f), sub(add(out[3], mul(set(0.57315916f), out[2])), mul(set(0.0636844f), out[0])));
}

}  // namespace RK

namespace Huov {

__m128 process(QuadFilterUnitState* f, __m128 in) {
    using basic_blocks::dsp::expPade;
    using basic_blocks::dsp::tanhPade;
    const __m128 thermal = set(kThermal);
    __m128 y[4], t[3], d[4];
    for (int i = 0; i < 3; ++i) t[i] = f->R[4 + i];
    for (int i = 0; i < 4; ++i) d[i] = f->R[7 + i];
    __m128 d4 = f->R[11], d5 = f->R[12];
    for (int sub2 = 0; sub2 < 2; ++sub2) {
        const __m128 fc = f->C[2], r = f->C[1];
        for (int k = 0; k <= 3; ++k) f->C[k] = add(f->C[k], mul(f->dC[k], set(0.5f)));
        const __m128 g = f->C[3];
        const __m128 fc2 = mul(fc, fc), fc3 = mul(fc2, fc);
        const __m128 fcr =
            add(sub(add(mul(set(1.873f), fc3), mul(set(0.4995f), fc2)), mul(set(0.649f), fc)), set(0.9988f));
        const __m128 acr = add(add(mul(set(-3.9364f), fc2), mul(set(1.8409f), fc)), set(0.9968f));
        const __m128 q = mul(mul(set(4.f), r), acr);
        const __m128 tune =
            mul(sub(set(1.f), expPade(mul(mul(set(-2.f * 3.14159265f), mul(fc, set(0.5f))), fcr))),
                set(kInvThermal));
        const __m128 v = sub(in, mul(q, sub(d5, mul(g, in))));
        y[0] = add(d[0], mul(tune, sub(tanhPade(mul(v, thermal)), t[0])));
        d[0] = y[0];
        t[0] = tanhPade(mul(y[0], thermal));
        y[1] = add(d[1], mul(tune, sub(t[0], t[1])));
        d[1] = y[1];
        t[1] = tanhPade(mul(y[1], thermal));
        y[2] = add(d[2], mul(tune, sub(t[1], t[2])));
        d[2] = y[2];
        t[2] = tanhPade(mul(y[2], thermal));
        y[3] = add(d[3], mul(tune, sub(t[2], tanhPade(mul(d[3], thermal)))));
        d[3] = y[3];
        d5 = mul(set(0.5f), add(y[3], d4));
        d4 = y[3];
    }
    for (int i = 0; i < 4; ++i) f->R[i] = y[i];
    for (int i = 0; i < 3; ++i) f->R[4 + i] = t[i];
    for (int i = 0; i < 4; ++i) f->R[7 + i] = d[i];
    f->R[11] = d4;
    f->R[12] = d5;
    return d5;
}

}  // namespace Huov

}  // namespace vlk::filters::VintageLadder
