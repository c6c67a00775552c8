#include "filters/TzmLanes.hpp"

#include "filters/TzmStep.hpp"

#include <cstddef>
#include <iterator>

namespace tzm {

namespace {

using namespace steps;

/** Two lane groups' values, side by side in every operation: their chains of dependent operations
 * then advance together, each one's operations where the other's wait, rather than one group's whole
 * phase after the other's. A test of "every lane" or "no lane" asks it of both groups together; each
 * group then takes the same values as alone, since a branch taken where a group alone would skip it
 * only computes values that its selects discard. */
using V2 = Groups<2>;

/** Two groups' structs of V fields as one struct of V2 fields, and back. */
template <template <int> class S>
[[gnu::always_inline]] inline S<2> pair(const S<1>& a, const S<1>& b) {
    constexpr size_t n = sizeof(S<1>) / sizeof(V);
    static_assert(sizeof(S<2>) == n * sizeof(V2));
    S<2> out;
    const V* va = reinterpret_cast<const V*>(&a);
    const V* vb = reinterpret_cast<const V*>(&b);
    V2* vo = reinterpret_cast<V2*>(&out);
    for (size_t i = 0; i < n; ++i) vo[i] = {va[i], vb[i]};
    return out;
}

template <template <int> class S>
[[gnu::always_inline]] inline void unpair(const S<2>& in, S<1>& a, S<1>& b) {
    constexpr size_t n = sizeof(S<1>) / sizeof(V);
    const V2* vi = reinterpret_cast<const V2*>(&in);
    V* va = reinterpret_cast<V*>(&a);
    V* vb = reinterpret_cast<V*>(&b);
    for (size_t i = 0; i < n; ++i) {
        va[i] = vi[i].v[0];
        vb[i] = vi[i].v[1];
    }
}

// A filter's state fields lie one after another in State's order, so four filters' states are read
// and written as three blocks of four fields each, turned between filters and fields by transposes.
constexpr size_t kStateOffsets[] = {
    offsetof(TzmFilter, dcCoef),        offsetof(TzmFilter, s1),           offsetof(TzmFilter, s2),
    offsetof(TzmFilter, couplingState), offsetof(TzmFilter, dcLevel),      offsetof(TzmFilter, highpass),
    offsetof(TzmFilter, bandpass),      offsetof(TzmFilter, diodeVoltage), offsetof(TzmFilter, sum),
    offsetof(TzmFilter, ratioHigh),     offsetof(TzmFilter, ratioBand),    offsetof(TzmFilter, diodeCurrent)};
constexpr bool stateIsContiguous() {
    for (size_t i = 0; i < std::size(kStateOffsets); ++i)
        if (kStateOffsets[i] != kStateOffsets[0] + i * sizeof(float)) return false;
    return true;
}
static_assert(stateIsContiguous() && sizeof(State<1>) == std::size(kStateOffsets) * sizeof(V));

float* stateOf(TzmFilter* f) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(f) + kStateOffsets[0]);
}

[[gnu::always_inline]] inline State<1> load(const std::array<TzmFilter*, 4>& f) {
    State<1> s;
    V* v = &s.dcCoef;
    for (int block = 0; block < 3; ++block) {
        V r0 = _mm_loadu_ps(stateOf(f[0]) + 4 * block), r1 = _mm_loadu_ps(stateOf(f[1]) + 4 * block);
        V r2 = _mm_loadu_ps(stateOf(f[2]) + 4 * block), r3 = _mm_loadu_ps(stateOf(f[3]) + 4 * block);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        v[4 * block] = r0;
        v[4 * block + 1] = r1;
        v[4 * block + 2] = r2;
        v[4 * block + 3] = r3;
    }
    return s;
}

[[gnu::always_inline]] inline void store(const std::array<TzmFilter*, 4>& f, const State<1>& s) {
    const V* v = &s.dcCoef;
    for (int block = 0; block < 3; ++block) {
        V r0 = v[4 * block], r1 = v[4 * block + 1], r2 = v[4 * block + 2], r3 = v[4 * block + 3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(stateOf(f[0]) + 4 * block, r0);
        _mm_storeu_ps(stateOf(f[1]) + 4 * block, r1);
        _mm_storeu_ps(stateOf(f[2]) + 4 * block, r2);
        _mm_storeu_ps(stateOf(f[3]) + 4 * block, r3);
    }
}

[[gnu::always_inline]] inline Params<1> paramsOf(const LaneInputs& in, const Voicing<1>& c) {
    return steps::paramsOf(c, in.g, in.k, in.b0, in.b1, in.a1);
}

void putOut(V l, V m, V h, int t, LaneResults& out) {
    out.lowpass[t] = l;
    out.bandpass[t] = m;
    out.highpass[t] = h;
}

// The steps are inlined into their callers whole, LaneOps' operations included: the compiler then
// keeps a step's vectors in registers from one operation to the next.
[[gnu::flatten]] void runGroup(LaneGroup& group) {
    State<1> s = load(group.filters);
    const Voicing<1> c = voicingOf<V>(*group.filters[0]->constants);
    const Params<1> p = paramsOf(group.in, c);
    for (int t = 0; t < 4; ++t) {
        V l, m, h;
        step(c, s, p, group.in.x[t], l, m, h);
        putOut(l, m, h, t, group.out);
    }
    store(group.filters, s);
}

/** Whether groups run two side by side. An out-of-order core overlaps the two groups' chains of
 * dependent operations, which takes much less time than one group after the other. An armv7 core
 * has 16 quad registers, which two groups' values do not fit, and the pair takes a rare side (the
 * diode's series, a knee, a division) wherever a lane of either group needs it: there the pair runs
 * about a tenth more instructions and a third more divisions than the two groups alone. */
#if defined(__ARM_NEON)
constexpr bool kPairGroups = false;
#else
constexpr bool kPairGroups = true;
#endif

/** Two groups over their four samples each, their steps side by side. */
[[gnu::flatten]] void runGroups(LaneGroup& a, LaneGroup& b) {
    State<1> sa = load(a.filters), sb = load(b.filters);
    const Voicing<1> ca = voicingOf<V>(*a.filters[0]->constants), cb = voicingOf<V>(*b.filters[0]->constants);
    State<2> s = pair(sa, sb);
    const Voicing<2> c = pair(ca, cb);
    const Params<2> p = pair(paramsOf(a.in, ca), paramsOf(b.in, cb));
    for (int t = 0; t < 4; ++t) {
        V2 l, m, h;
        step(c, s, p, V2{a.in.x[t], b.in.x[t]}, l, m, h);
        putOut(l.v[0], m.v[0], h.v[0], t, a.out);
        putOut(l.v[1], m.v[1], h.v[1], t, b.out);
    }
    unpair(s, sa, sb);
    store(a.filters, sa);
    store(b.filters, sb);
}

}  // namespace

void processLanes(const std::array<TzmFilter*, 4>& filters, const std::array<LaneInput, 4>& in,
                  std::array<std::array<Outputs3, 4>, 4>& out) {
    LaneGroup group{filters, {}, {}};
    const auto lanesOf = [&in](auto field) {
        return _mm_setr_ps(field(in[0]), field(in[1]), field(in[2]), field(in[3]));
    };
    for (int t = 0; t < 4; ++t) group.in.x[t] = lanesOf([t](const LaneInput& i) { return i.x[t]; });
    group.in.g = lanesOf([](const LaneInput& i) { return i.g; });
    group.in.k = lanesOf([](const LaneInput& i) { return i.k; });
    group.in.b0 = lanesOf([](const LaneInput& i) { return i.h.b0; });
    group.in.b1 = lanesOf([](const LaneInput& i) { return i.h.b1; });
    group.in.a1 = lanesOf([](const LaneInput& i) { return i.h.a1; });
    processLanes(std::span(&group, 1));
    alignas(16) float l[4], m[4], h[4];
    for (int t = 0; t < 4; ++t) {
        _mm_store_ps(l, group.out.lowpass[t]);
        _mm_store_ps(m, group.out.bandpass[t]);
        _mm_store_ps(h, group.out.highpass[t]);
        for (int i = 0; i < 4; ++i) out[i][t] = {l[i], m[i], h[i]};
    }
}

void processLanes(std::span<LaneGroup> groups) {
    size_t g = 0;
    if constexpr (kPairGroups)
        for (; g + 2 <= groups.size(); g += 2) runGroups(groups[g], groups[g + 1]);
    for (; g < groups.size(); ++g) runGroup(groups[g]);
}

}  // namespace tzm
