#include "filters/SoftCore.hpp"

#include "filters/LaneOps.hpp"
#include "filters/SoftCoreSteps.hpp"

#include <algorithm>
#include <cstddef>

namespace kq31 {

namespace {

using namespace lanes;

template <class T>
V gather(SoftCore* const* c, T&& field) {
    return _mm_setr_ps(field(*c[0]), field(*c[1]), field(*c[2]), field(*c[3]));
}

}  // namespace

bool SoftCore::canRunTogether(std::span<SoftCore* const> cores) {
    for (const SoftCore* c : cores)
        if (c->korg35 != cores[0]->korg35 || c->clipInside != cores[0]->clipInside ||
            c->activeOversampling_ != cores[0]->activeOversampling_)
            return false;
    return true;
}

bool SoftCore::canRunFour(const std::array<SoftCore*, 4>& cores) {
    return canRunTogether(cores);
}

namespace {

template <int G>
struct Section {
    Lanes<G> s1, s2, v;
};

/** The constants of G groups: each group's from its own LaneShape. */
template <int G>
struct Shapes {
    const LaneShape* of[G];
    LANES_INLINE Lanes<G> operator()(V LaneShape::*field) const {
        Lanes<G> r;
        for (int g = 0; g < G; ++g) put(r, g, of[g]->*field);
        return r;
    }
};

/** What G groups' stages read and carry, group by group in each value. */
template <int G>
using Stages = steps::Stages<Shapes<G>, Section<G>>;

}  // namespace

/** What four cores' stages read and carry, one core per lane: a lone group steps on it in place. */
struct SoftCore::LaneGroup {
    LaneShape own;  // the constants when none are kept
    Stages<1> st;
    // Where several groups stepping as one read and write the sections (hp s1, s2, v, lp s1, s2,
    // v) instead of in st: the holder's lanes, so they need no copy there, or `spare`.
    V* sections = nullptr;
    V spare[6];
};

void SoftCore::gatherShape(LaneShape& sh, SoftCore* const* cores) {
    sh.satGain = gather(cores, [](const SoftCore& c) { return c.satGain_; });
    sh.asym = gather(cores, [](const SoftCore& c) { return c.asym_; });
    sh.quartic = gather(cores, [](const SoftCore& c) { return c.quartic_; });
    sh.bandMix = gather(cores, [](const SoftCore& c) { return c.voicing.bandMix; });
    // Only what the group's family and clip read; the rest stays unset.
    if (cores[0]->korg35) {
        sh.korgBias = gather(cores, [](const SoftCore& c) { return c.korgBias_; });
        sh.korgGain = gather(cores, [](const SoftCore& c) { return c.korgGain_; });
        sh.korgGainInv = gather(cores, [](const SoftCore& c) { return c.korgGainInv_; });
        sh.korgBiasSigmoid = gather(cores, [](const SoftCore& c) { return c.korgBiasSigmoid_; });
        sh.korgSlopeInv = gather(cores, [](const SoftCore& c) { return c.korgSlopeInv_; });
        sh.korgThreshold = gather(cores, [](const SoftCore& c) { return c.korgThreshold_; });
        sh.korgSpan = gather(cores, [](const SoftCore& c) { return c.korgSpan_; });
        sh.korgSpanInv = gather(cores, [](const SoftCore& c) { return c.korgSpanInv_; });
    } else {
        sh.outLevel = gather(cores, [](const SoftCore& c) { return c.outLevel_; });
        sh.outLevelInv = gather(cores, [](const SoftCore& c) { return c.outLevelInv_; });
    }
    if (cores[0]->clipInside) {
        sh.clipScale = gather(cores, [](const SoftCore& c) { return c.clipScale; });
        sh.clipScaleInv = gather(cores, [](const SoftCore& c) { return c.clipScaleInv; });
        sh.clipThreshold = gather(cores, [](const SoftCore& c) { return c.clipThreshold; });
    }
}

void SoftCore::gatherGroup(LaneGroup& gr, SoftCore* const* cores, const LaneStage* const* in) {
    gr.st.hp = {gather(cores, [](const SoftCore& c) { return c.hp_.s1; }),
                gather(cores, [](const SoftCore& c) { return c.hp_.s2; }),
                gather(cores, [](const SoftCore& c) { return c.hp_.v; })};
    gr.st.lp = {gather(cores, [](const SoftCore& c) { return c.lp_.s1; }),
                gather(cores, [](const SoftCore& c) { return c.lp_.s2; }),
                gather(cores, [](const SoftCore& c) { return c.lp_.v; })};
    gatherCoefs(gr, in);
}

void SoftCore::gatherCoefs(LaneGroup& gr, const LaneStage* const* in) {
    // A core's four coefficients lie side by side: four loads turned into one vector each.
    static_assert(offsetof(LaneStage, kHp) == offsetof(LaneStage, gHp) + sizeof(float) &&
                  offsetof(LaneStage, gLp) == offsetof(LaneStage, gHp) + 2 * sizeof(float) &&
                  offsetof(LaneStage, kLp) == offsetof(LaneStage, gHp) + 3 * sizeof(float));
    const V hp01 = _mm_unpacklo_ps(_mm_loadu_ps(&in[0]->gHp), _mm_loadu_ps(&in[1]->gHp));
    const V hp23 = _mm_unpacklo_ps(_mm_loadu_ps(&in[2]->gHp), _mm_loadu_ps(&in[3]->gHp));
    const V lp01 = _mm_unpackhi_ps(_mm_loadu_ps(&in[0]->gHp), _mm_loadu_ps(&in[1]->gHp));
    const V lp23 = _mm_unpackhi_ps(_mm_loadu_ps(&in[2]->gHp), _mm_loadu_ps(&in[3]->gHp));
    Stages<1>& st = gr.st;
    st.gHp = _mm_movelh_ps(hp01, hp23);
    st.gLp = _mm_movelh_ps(lp01, lp23);
    st.kHp = steps::resonanceOf(_mm_movehl_ps(hp23, hp01));
    st.kLp = steps::resonanceOf(_mm_movehl_ps(lp23, lp01));
    st.hpSolve = steps::solveOf(st.gHp, st.kHp);
    st.lpSolve = steps::solveOf(st.gLp, st.kLp);
}

void SoftCore::scatterGroup(const LaneGroup& gr, SoftCore* const* cores) {
    alignas(16) float v[6][4];
    _mm_store_ps(v[0], gr.st.hp.s1);
    _mm_store_ps(v[1], gr.st.hp.s2);
    _mm_store_ps(v[2], gr.st.hp.v);
    _mm_store_ps(v[3], gr.st.lp.s1);
    _mm_store_ps(v[4], gr.st.lp.s2);
    _mm_store_ps(v[5], gr.st.lp.v);
    for (int i = 0; i < 4; ++i) {
        cores[i]->hp_ = {v[0][i], v[1][i], v[2][i]};
        cores[i]->lp_ = {v[3][i], v[4][i], v[5][i]};
    }
}

template <int G>
void SoftCore::stageLanes(SoftCore* const* cores, const LaneStage* const* in, int n, const LaneSamples* xs,
                          LaneSamples* ys) {
    stageLanes<G>(cores, in, n, xs, ys, nullptr, 0);
}

template <int G>
void SoftCore::stageLanes(SoftCore* const* cores, const LaneStage* const* in, int n, const LaneSamples* xs,
                          LaneSamples* ys, KeptShape* kept, uint64_t generation) {
    // The sections are read from the cores themselves.
    for (int i = 0; i < 4 * G; ++i) cores[i]->releaseLanes();
    stageGroups<G>(nullptr, cores, in, n, xs, ys, kept, generation);
}

template <int G>
void SoftCore::stageHeldGroups(LaneOversampling* held, SoftCore* const* cores, const LaneStage* const* in,
                               int n, const LaneSamples* xs, LaneSamples* ys, KeptShape* kept,
                               uint64_t generation) {
    stageGroups<G>(held, cores, in, n, xs, ys, kept, generation);
}

template <int G>
void SoftCore::stageGroups(LaneOversampling* held, SoftCore* const* cores, const LaneStage* const* in, int n,
                           const LaneSamples* xs, LaneSamples* ys, KeptShape* kept, uint64_t generation) {
    std::array<LaneGroup, G> groups;
    for (int g = 0; g < G; ++g) {
        SoftCore* const* four = cores + 4 * g;
        if (!kept) {
            gatherShape(groups[g].own, four);
            groups[g].st.sh.of[0] = &groups[g].own;
        } else {
            KeptShape& k = kept[g];
            if (!k.holds(four, generation)) {
                gatherShape(k.shape, four);
                k.cores = {four[0], four[1], four[2], four[3]};
                k.generation = generation;
                k.valid = true;
            }
            groups[g].st.sh.of[0] = &k.shape;
        }
        LaneGroup& gr = groups[g];
        if (held) {
            V* v = held[g].sections_;
            if (G == 1) {
                gr.st.hp = {v[0], v[1], v[2]};
                gr.st.lp = {v[3], v[4], v[5]};
            }
            gr.sections = v;
            gatherCoefs(gr, in + 4 * g);
        } else {
            gatherGroup(gr, four, in + 4 * g);
            gr.sections = gr.spare;
            const V v[6] = {gr.st.hp.s1, gr.st.hp.s2, gr.st.hp.v, gr.st.lp.s1, gr.st.lp.s2, gr.st.lp.v};
            std::copy(v, v + 6, gr.spare);
        }
    }
    // One loop per family and clip, so neither is tested inside it.
    if (cores[0]->korg35)
        cores[0]->clipInside ? stepGroups<G, true, true>(groups.data(), n, xs, ys)
                             : stepGroups<G, true, false>(groups.data(), n, xs, ys);
    else
        cores[0]->clipInside ? stepGroups<G, false, true>(groups.data(), n, xs, ys)
                             : stepGroups<G, false, false>(groups.data(), n, xs, ys);
    for (int g = 0; g < G; ++g) {
        if (!held) {
            LaneGroup& gr = groups[g];
            if (G > 1) {
                gr.st.hp = {gr.spare[0], gr.spare[1], gr.spare[2]};
                gr.st.lp = {gr.spare[3], gr.spare[4], gr.spare[5]};
            }
            scatterGroup(gr, cores + 4 * g);
            continue;
        }
        held[g].finiteKnown_ = false;
        if (G > 1) continue;  // stepped in place
        const Stages<1>& st = groups[g].st;
        V* v = held[g].sections_;
        v[0] = st.hp.s1;
        v[1] = st.hp.s2;
        v[2] = st.hp.v;
        v[3] = st.lp.s1;
        v[4] = st.lp.s2;
        v[5] = st.lp.v;
    }
}

template <int G, bool Korg, bool Clip>
void SoftCore::stepGroups(LaneGroup* groups, int n, const LaneSamples* xs, LaneSamples* ys) {
    // A lone group steps on its own values in place. Several groups' steps are independent: run as
    // one, operation by operation, one group's divisions and chains of dependent steps overlap the
    // other's instead of each waiting on its own.
    if constexpr (G == 1) {
        for (int t = 0; t < n; ++t) ys[0][t] = steps::step(groups[0].st, xs[0][t], Korg, Clip);
        return;
    }
    Stages<G> st;
    for (int g = 0; g < G; ++g) {
        const Stages<1>& gr = groups[g].st;
        st.sh.of[g] = gr.sh.of[0];
        const V* v = groups[g].sections;
        put(st.hp.s1, g, v[0]);
        put(st.hp.s2, g, v[1]);
        put(st.hp.v, g, v[2]);
        put(st.lp.s1, g, v[3]);
        put(st.lp.s2, g, v[4]);
        put(st.lp.v, g, v[5]);
        put(st.gHp, g, gr.gHp);
        put(st.gLp, g, gr.gLp);
        put(st.kHp, g, gr.kHp);
        put(st.kLp, g, gr.kLp);
        put(st.hpSolve.gk, g, gr.hpSolve.gk);
        put(st.hpSolve.w, g, gr.hpSolve.w);
        put(st.lpSolve.gk, g, gr.lpSolve.gk);
        put(st.lpSolve.w, g, gr.lpSolve.w);
    }
    for (int t = 0; t < n; ++t) {
        Lanes<G> x;
        for (int g = 0; g < G; ++g) put(x, g, xs[g][t]);
        const Lanes<G> y = steps::step(st, x, Korg, Clip);
        for (int g = 0; g < G; ++g) ys[g][t] = part(y, g);
    }
    for (int g = 0; g < G; ++g) {
        V* v = groups[g].sections;
        v[0] = part(st.hp.s1, g);
        v[1] = part(st.hp.s2, g);
        v[2] = part(st.hp.v, g);
        v[3] = part(st.lp.s1, g);
        v[4] = part(st.lp.s2, g);
        v[5] = part(st.lp.v, g);
    }
}

template void SoftCore::stageLanes<1>(SoftCore* const*, const LaneStage* const*, int, const LaneSamples*,
                                      LaneSamples*);
template void SoftCore::stageLanes<2>(SoftCore* const*, const LaneStage* const*, int, const LaneSamples*,
                                      LaneSamples*);
template void SoftCore::stageLanes<1>(SoftCore* const*, const LaneStage* const*, int, const LaneSamples*,
                                      LaneSamples*, KeptShape*, uint64_t);
template void SoftCore::stageLanes<2>(SoftCore* const*, const LaneStage* const*, int, const LaneSamples*,
                                      LaneSamples*, KeptShape*, uint64_t);
template void SoftCore::stageHeldGroups<1>(LaneOversampling*, SoftCore* const*, const LaneStage* const*, int,
                                           const LaneSamples*, LaneSamples*, KeptShape*, uint64_t);
template void SoftCore::stageHeldGroups<2>(LaneOversampling*, SoftCore* const*, const LaneStage* const*, int,
                                           const LaneSamples*, LaneSamples*, KeptShape*, uint64_t);

namespace {

/** The stages of G groups from and into one array of samples per core. */
template <int G>
void stageCores(SoftCore* const* cores, const SoftCore::LaneStage* in, int n, std::array<float, 8>* out) {
    std::array<LaneSamples, G> xs{}, ys{};
    std::array<const SoftCore::LaneStage*, 4 * G> ins;
    for (int i = 0; i < 4 * G; ++i) ins[i] = in + i;
    for (int g = 0; g < G; ++g)
        for (int t = 0; t < n; ++t) {
            const SoftCore::LaneStage* s = in + 4 * g;
            xs[g][t] = _mm_setr_ps(s[0].x[t], s[1].x[t], s[2].x[t], s[3].x[t]);
        }
    SoftCore::stageLanes<G>(cores, ins.data(), n, xs.data(), ys.data());
    for (int g = 0; g < G; ++g)
        for (int t = 0; t < n; ++t) {
            alignas(16) float y[4];
            _mm_store_ps(y, ys[g][t]);
            for (int i = 0; i < 4; ++i) out[4 * g + i][t] = y[i];
        }
}

}  // namespace

void SoftCore::stageFour(const std::array<SoftCore*, 4>& cores, const std::array<LaneStage, 4>& in, int n,
                         std::array<std::array<float, 8>, 4>& out) {
    stageCores<1>(cores.data(), in.data(), n, out.data());
}

void SoftCore::stageEight(const std::array<SoftCore*, 8>& cores, const std::array<LaneStage, 8>& in, int n,
                          std::array<std::array<float, 8>, 8>& out) {
    stageCores<2>(cores.data(), in.data(), n, out.data());
}

}  // namespace kq31

namespace kq31 {

void SoftCore::releaseLanes() {
    if (heldBy_) heldBy_->release();
}

void LaneOversampling::take(const std::array<SoftCore*, 4>& cores) {
    release();
    for (SoftCore* c : cores) c->releaseLanes();
    cores_ = cores;
    transfer<true>();
    ditherOn_ =
        _mm_castsi128_ps(_mm_setr_epi32(-int32_t(cores[0]->dither != 0), -int32_t(cores[1]->dither != 0),
                                        -int32_t(cores[2]->dither != 0), -int32_t(cores[3]->dither != 0)));
    anyDither_ = (cores[0]->dither | cores[1]->dither | cores[2]->dither | cores[3]->dither) != 0;
    for (int i = 3; i >= 0; --i) {
        cores[i]->heldBy_ = this;
        cores[i]->heldLane_ = i;
    }
    holding_ = true;
    finiteKnown_ = false;
}

void LaneOversampling::release() {
    if (!holding_) return;
    transfer<false>();
    for (SoftCore* c : cores_) c->heldBy_ = nullptr;
    holding_ = false;
}

template <bool ToLanes>
void LaneOversampling::transfer() {
    const auto each = [this](auto ring) {
        return std::array{ring(*cores_[0]), ring(*cores_[1]), ring(*cores_[2]), ring(*cores_[3])};
    };
    // The states beside the histories, in the order of sections_, then lastInput_, ditherSign_, dc_.
    const auto states = [](SoftCore& c) {
        return std::array<float*, 12>{&c.hp_.s1, &c.hp_.s2, &c.hp_.v,      &c.lp_.s1,
                                      &c.lp_.s2, &c.lp_.v,  &c.lastInput_, &c.ditherSign_,
                                      &c.dc_.x1, &c.dc_.y1, &c.dc_.z1,     &c.dc_.z2};
    };
    V* const lanes[12] = {&sections_[0], &sections_[1], &sections_[2], &sections_[3],
                          &sections_[4], &sections_[5], &lastInput_,   &ditherSign_,
                          &dc_.x1,       &dc_.y1,       &dc_.z1,       &dc_.z2};
    if (ToLanes) {
        const std::array<std::array<float*, 12>, 4> of = {states(*cores_[0]), states(*cores_[1]),
                                                          states(*cores_[2]), states(*cores_[3])};
        for (size_t k = 0; k < 12; ++k) *lanes[k] = _mm_setr_ps(*of[0][k], *of[1][k], *of[2][k], *of[3][k]);
        dcCoefs_.r = gather(cores_.data(), [](const SoftCore& c) { return c.dcCoefs_.r; });
        dcCoefs_.b0 = gather(cores_.data(), [](const SoftCore& c) { return c.dcCoefs_.b0; });
        dcCoefs_.b1 = gather(cores_.data(), [](const SoftCore& c) { return c.dcCoefs_.b1; });
        dcCoefs_.b2 = gather(cores_.data(), [](const SoftCore& c) { return c.dcCoefs_.b2; });
        dcCoefs_.a1 = gather(cores_.data(), [](const SoftCore& c) { return c.dcCoefs_.a1; });
        dcCoefs_.a2 = gather(cores_.data(), [](const SoftCore& c) { return c.dcCoefs_.a2; });
    } else {
        for (int i = 0; i < 4; ++i) {
            if (std::find(cores_.begin(), cores_.begin() + i, cores_[i]) != cores_.begin() + i) continue;
            const std::array<float*, 12> to = states(*cores_[i]);
            for (size_t k = 0; k < 12; ++k) *to[k] = zazivi::simd::lane(*lanes[k], i);
        }
    }
    transfer<ToLanes>(outerUp_, each([](SoftCore& c) { return &c.outerUp_.ring(); }));
    transfer<ToLanes>(outerDownB_, each([](SoftCore& c) { return &c.outerDown_.ringB(); }));
    transfer<ToLanes>(outerDownA_, each([](SoftCore& c) { return &c.outerDown_.ringA(); }));
    for (int l = 0; l < 2; ++l) {
        transfer<ToLanes>(innerUp_[l], each([l](SoftCore& c) { return &c.innerUp_[l].ring(); }));
        transfer<ToLanes>(innerDownB_[l], each([l](SoftCore& c) { return &c.innerDown_[l].ringB(); }));
        transfer<ToLanes>(innerDownA_[l], each([l](SoftCore& c) { return &c.innerDown_[l].ringA(); }));
    }
}

template <bool ToLanes, int M>
void LaneOversampling::transfer(Ring<M>& ring, const std::array<copperlad::HalfbandRing<M>*, 4>& cores) {
    if (ToLanes) {
        ring.fill([&cores](int j) {
            return _mm_setr_ps(cores[0]->back(j), cores[1]->back(j), cores[2]->back(j), cores[3]->back(j));
        });
        return;
    }
    // Oldest first, so each core's ring ends with the same values back from its newest; a core
    // filling several lanes takes its values once.
    for (int i = 0; i < 4; ++i) {
        if (std::find(cores.begin(), cores.begin() + i, cores[i]) != cores.begin() + i) continue;
        cores[i]->clear();
        for (int j = M - 1; j >= 0; --j) cores[i]->push(zazivi::simd::lane(ring.back(j), i));
    }
}

void LaneOversampling::findFinite() {
    // The states SoftCore::stateFinite tests.
    const V* const s = sections_;
    finite_ = static_cast<uint32_t>(_mm_movemask_ps(
        steps::allFinite(lastInput_, s[0], s[1], s[2], s[3], s[4], s[5], dc_.x1, dc_.y1, dc_.z1, dc_.z2)));
    finiteKnown_ = true;
}

void LaneOversampling::flushDenormals(const SoftCore& core) {
    alignas(16) float v[10][4];
    V* const lanes[10] = {&sections_[0], &sections_[1], &sections_[2], &sections_[3], &sections_[4],
                          &sections_[5], &dc_.x1,       &dc_.y1,       &dc_.z1,       &dc_.z2};
    for (int k = 0; k < 10; ++k) _mm_store_ps(v[k], *lanes[k]);
    const int first = core.heldLane_;
    std::array<float, 10> own;
    std::array<float*, 10> states;
    for (int k = 0; k < 10; ++k) {
        own[k] = v[k][first];
        states[k] = &own[k];
    }
    SoftCore::flushStates(states.data(), 10, core.limitResonance != 0);
    for (int i = 0; i < 4; ++i)
        if (cores_[i] == &core)
            for (int k = 0; k < 10; ++k) v[k][i] = own[k];
    for (int k = 0; k < 10; ++k) *lanes[k] = _mm_load_ps(v[k]);
    finiteKnown_ = false;
}

V LaneOversampling::dcAndShelf(V y) {
    finiteKnown_ = false;
    return steps::dcAndShelf(y, dc_, dcCoefs_);
}

LaneOversampling::LaneOversampling()
    : outer_(copperlad::spreadOverLanes(copperlad::kOuterKernel)),
      inner_(copperlad::spreadOverLanes(copperlad::kInnerKernel)) {}

template <int G>
int LaneOversampling::upsample(LaneOversampling* const* held, int n, const V* x, LaneSamples* xs) {
    switch (n) {
        case 1:
            for (int g = 0; g < G; ++g) xs[g][0] = x[g];
            return 1;
        case 4:
            return upsampleLevels<G, 1>(held, x, xs);
        case 8:
            return upsampleLevels<G, 2>(held, x, xs);
        default:
            return upsampleLevels<G, 0>(held, x, xs);
    }
}

template <int G>
void LaneOversampling::downsample(LaneOversampling* const* held, int n, const LaneSamples* ys, V* out) {
    switch (n) {
        case 1:
            for (int g = 0; g < G; ++g) out[g] = ys[g][0];
            return;
        case 4:
            return downsampleLevels<G, 1>(held, ys, out);
        case 8:
            return downsampleLevels<G, 2>(held, ys, out);
        default:
            return downsampleLevels<G, 0>(held, ys, out);
    }
}

template <int G, int Levels>
int LaneOversampling::upsampleLevels(LaneOversampling* const* holders, const V* x, LaneSamples* xs) {
    // The holders in locals: every vector store may alias memory, so what is read through the
    // caller's array would be loaded again after it.
    LaneOversampling* held[G];
    for (int g = 0; g < G; ++g) held[g] = holders[g];
    const LaneOversampling& k = *held[0];  // every holder has the same kernels
    Ring<24>* outer[G];
    V in[G], first[G], second[G];
    for (int g = 0; g < G; ++g) outer[g] = &held[g]->outerUp_;
    copperlad::halfbandUp<24, G>(k.outer_, set(SoftCore::kOuterUpCentre), outer, x, first, second);
    // Each stage writes into the other of two buffers, so that the last writes into xs.
    LaneSamples spare[G];
    const auto buffer = [&](int stage) { return (Levels - stage) % 2 == 0 ? xs : spare; };
    for (int g = 0; g < G; ++g) {
        buffer(0)[g][0] = first[g];
        buffer(0)[g][1] = second[g];
    }
    int count = 2;
    for (int level = 0; level < Levels; ++level) {
        const LaneSamples* from = buffer(level);
        LaneSamples* next = buffer(level + 1);
        Ring<8>* inner[G];
        for (int g = 0; g < G; ++g) inner[g] = &held[g]->innerUp_[level];
        for (int t = 0; t < count; ++t) {
            for (int g = 0; g < G; ++g) in[g] = from[g][t];
            copperlad::halfbandUp<8, G>(k.inner_, set(SoftCore::kInnerUpCentre), inner, in, first, second);
            for (int g = 0; g < G; ++g) {
                next[g][2 * t] = first[g];
                next[g][2 * t + 1] = second[g];
            }
        }
        count *= 2;
    }
    return count;
}

template <int G, int Levels>
void LaneOversampling::downsampleLevels(LaneOversampling* const* holders, const LaneSamples* ys, V* out) {
    // In locals, as in upsampleLevels.
    LaneOversampling* held[G];
    for (int g = 0; g < G; ++g) held[g] = holders[g];
    const LaneOversampling& k = *held[0];
    V a[G], b[G], s[G];
    // The first stage reads ys, the others the halves the one before wrote in place.
    LaneSamples v[G];
    const LaneSamples* from = ys;
    int count = 2 << Levels;
    for (int level = Levels - 1; level >= 0; --level) {
        count /= 2;
        Ring<4>* ringsA[G];
        Ring<8>* ringsB[G];
        for (int g = 0; g < G; ++g) {
            ringsA[g] = &held[g]->innerDownA_[level];
            ringsB[g] = &held[g]->innerDownB_[level];
        }
        for (int t = 0; t < count; ++t) {
            for (int g = 0; g < G; ++g) {
                a[g] = from[g][2 * t];
                b[g] = from[g][2 * t + 1];
            }
            copperlad::halfbandDown<8, G>(k.inner_, ringsA, ringsB, a, b, s);
            for (int g = 0; g < G; ++g) v[g][t] = s[g];
        }
        from = v;
    }
    Ring<12>* ringsA[G];
    Ring<24>* ringsB[G];
    for (int g = 0; g < G; ++g) {
        ringsA[g] = &held[g]->outerDownA_;
        ringsB[g] = &held[g]->outerDownB_;
        a[g] = from[g][0];
        b[g] = from[g][1];
    }
    copperlad::halfbandDown<24, G>(k.outer_, ringsA, ringsB, a, b, out);
}

template int LaneOversampling::upsample<1>(LaneOversampling* const*, int, const V*, LaneSamples*);
template int LaneOversampling::upsample<2>(LaneOversampling* const*, int, const V*, LaneSamples*);
template void LaneOversampling::downsample<1>(LaneOversampling* const*, int, const LaneSamples*, V*);
template void LaneOversampling::downsample<2>(LaneOversampling* const*, int, const LaneSamples*, V*);

}  // namespace kq31
