#include "filters/DurrakLanes.hpp"

namespace durrak {

namespace {

// Several groups of four filters are stepped together: a step is one long chain of dependent
// divisions, and the other groups' steps fill the time the processor would spend waiting on it.

constexpr float DurrakFilter::*kFields[] = {
    &DurrakFilter::limit,   &DurrakFilter::band, &DurrakFilter::low, &DurrakFilter::gainBand,
    &DurrakFilter::gainLow, &DurrakFilter::bias, &DurrakFilter::leak};
static_assert(sizeof(FilterLanes<float>) == sizeof(kFields) / sizeof(kFields[0]) * sizeof(float));
// The fields a step writes come first; the rest are controls it only reads, not stored back.
constexpr int kSteppedFields = 3;

template <size_t G, class L>
void load(const std::array<LaneGroup*, G>& groups, FilterLanes<L>& s) {
    L* w = &s.limit;
    for (auto field : kFields) {
        for (size_t g = 0; g < G; ++g) {
            const auto& f = groups[g]->filters;
            put(*w, g, gatherLanes(f[0]->*field, f[1]->*field, f[2]->*field, f[3]->*field));
        }
        ++w;
    }
}

template <size_t G, class L>
void store(const std::array<LaneGroup*, G>& groups, const FilterLanes<L>& s) {
    const L* w = &s.limit;
    for (int k = 0; k < kSteppedFields; ++k) {
        const auto field = kFields[k];
        for (size_t g = 0; g < G; ++g) {
            const auto& f = groups[g]->filters;
            scatterLanes(part(*w, g), f[0]->*field, f[1]->*field, f[2]->*field, f[3]->*field);
        }
        ++w;
    }
}

/** n steps of the groups' filters, their controls g and res in lanes. */
template <bool New, size_t G, class L>
LANES_INLINE void stepGroups(const std::array<LaneGroup*, G>& groups, int n, const L& g, const L& res) {
    FilterLanes<L> s;
    load(groups, s);
    for (int t = 0; t < n; ++t) {
        L x;
        for (size_t j = 0; j < G; ++j) put(x, j, groups[j]->xs[t]);
        const Outputs<L> r = filterStep<New>(s, x, g, res);
        for (size_t j = 0; j < G; ++j) {
            LaneOutputs& o = groups[j]->out[t];
            _mm_store_ps(o.low.data(), part(r.low, j));
            _mm_store_ps(o.band.data(), part(r.band, j));
            _mm_store_ps(o.high.data(), part(r.high, j));
        }
    }
    store(groups, s);
}

template <bool New, size_t G>
void runGroups(const std::array<LaneGroup*, G>& groups, int n) {
    Lanes<G> g, res;
    for (size_t j = 0; j < G; ++j) {
        const auto& in = groups[j]->in;
        put(g, j, gatherLanes(in[0].g, in[1].g, in[2].g, in[3].g));
        put(res, j, gatherLanes(in[0].res, in[1].res, in[2].res, in[3].res));
    }
    stepGroups<New>(groups, n, g, res);
}

}  // namespace

template <bool New>
void processLanes(std::span<LaneGroup> groups, int n) {
    size_t g = 0;
#if !defined(__ARM_NEON) || defined(__SSE2__)
    for (; g + 2 <= groups.size(); g += 2) runGroups<New, 2>({&groups[g], &groups[g + 1]}, n);
#endif
    for (; g < groups.size(); ++g) runGroups<New, 1>({&groups[g]}, n);
}

template void processLanes<true>(std::span<LaneGroup>, int);
template void processLanes<false>(std::span<LaneGroup>, int);

namespace {

/** Four sides' fields, lane i side i, for the steps written over sides in lanes. */
struct FourSides {
    const std::array<Side*, 4>& sides;

    LANES_INLINE V get(float Side::*field) const {
        return gatherLanes(sides[0]->*field, sides[1]->*field, sides[2]->*field, sides[3]->*field);
    }
    LANES_INLINE void set(float Side::*field, V v) const {
        scatterLanes(v, sides[0]->*field, sides[1]->*field, sides[2]->*field, sides[3]->*field);
    }
    LANES_INLINE int ampActiveBits() const {
        int bits = 0;
        for (int i = 0; i < 4; ++i) bits |= sides[i]->ampActive ? 1 << i : 0;
        return bits;
    }
    LANES_INLINE bool anyAmpActive() const { return ampActiveBits() != 0; }
    LANES_INLINE V ampActive() const {
        const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
        return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(ampActiveBits()), bit), bit));
    }
    LANES_INLINE void setAmpActive(V active) const {
        const int bits = _mm_movemask_ps(active);
        for (int i = 0; i < 4; ++i) sides[i]->ampActive = (bits >> i) & 1;
    }
};

}  // namespace

void HeldRings::take(const std::array<Side*, 4>& sides) {
    release();
    for (Side* s : sides) s->releaseRings();
    sides_ = sides;
    transfer<true>(rings13, &Side::rings13);
    transfer<true>(rings9, &Side::rings9);
    for (Side* s : sides) s->ringsHeldBy = this;
    holding_ = true;
}

void HeldRings::release() {
    if (!holding_) return;
    transfer<false>(rings13, &Side::rings13);
    transfer<false>(rings9, &Side::rings9);
    for (Side* s : sides_) s->ringsHeldBy = nullptr;
    holding_ = false;
}

template <bool ToLanes, int N>
void HeldRings::transfer(DecimRings<N, 1>& lanes, DecimRings<N> Side::*rings) {
    // Both copies of a ring start at position 0, newest first: the same samples back from the
    // newest as before.
    for (int m = 0; m < 3; ++m) {
        if (ToLanes) {
            const std::array<const float*, 4> from = {
                (sides_[0]->*rings).newest(m), (sides_[1]->*rings).newest(m), (sides_[2]->*rings).newest(m),
                (sides_[3]->*rings).newest(m)};
            for (int k = 0; k < N; ++k)
                lanes.ring[m][k] = lanes.ring[m][k + N] =
                    gatherLanes(from[0][k], from[1][k], from[2][k], from[3][k]);
        } else {
            const V* from = lanes.newest(m);
            for (int i = 0; i < 4; ++i) {
                float(&to)[2 * N] = (sides_[i]->*rings).ring[m];
                for (int k = 0; k < N; ++k) to[k] = to[k + N] = zazivi::simd::lane(from[k], i);
            }
        }
    }
    if (ToLanes) {
        lanes.pos = 0;
    } else {
        for (Side* s : sides_) (s->*rings).pos = 0;
    }
}

namespace {

/** The four sides' output from their filters' results: through the decimators held in lanes, then
 * shaped; outGain and finalGain in lanes. */
template <bool New, class L>
L finishLanes(HeldRings& held, const FourSides& sides, int oversample, const LaneGroup& results,
              const L& outGain, const L& finalGain, const TapMix& mix) {
    std::array<Outputs<L>, 4> steps;
    const int n = oversample == 4 ? 4 : 2;
    for (int t = 0; t < n; ++t)
        steps[t] = {_mm_load_ps(results.out[t].low.data()), _mm_load_ps(results.out[t].band.data()),
                    _mm_load_ps(results.out[t].high.data())};
    const Outputs<L> d = decimate(held.rings13, held.rings9, oversample, steps, mixOutputs<New>(mix));
    return shape<New>(sides, d, outGain, finalGain, mix);
}

}  // namespace

template <bool New>
void finishFour(HeldRings& held, const std::array<Side*, 4>& sides, int oversample, const LaneGroup& results,
                std::span<const float, 4> outGain, std::span<const float, 4> finalGain, const TapMix& mix,
                std::span<float, 4> y) {
    held.hold(sides);
    _mm_storeu_ps(y.data(),
                  finishLanes<New>(held, FourSides{sides}, oversample, results, _mm_loadu_ps(outGain.data()),
                                   _mm_loadu_ps(finalGain.data()), mix));
}

template void finishFour<true>(HeldRings&, const std::array<Side*, 4>&, int, const LaneGroup&,
                               std::span<const float, 4>, std::span<const float, 4>, const TapMix&,
                               std::span<float, 4>);
template void finishFour<false>(HeldRings&, const std::array<Side*, 4>&, int, const LaneGroup&,
                                std::span<const float, 4>, std::span<const float, 4>, const TapMix&,
                                std::span<float, 4>);

}  // namespace durrak
