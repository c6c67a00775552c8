// Nanoseconds per sample of every filter type and subtype and every waveshape at four lanes, the
// half-rate, biquad, envelope and LFO blocks and one response plot, beside the Faust peers of the
// same job for four channels; then the ratios and the bytes of each record and table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "FaustPeers.h"
#include "RatioReporter.h"
#include "basic_blocks/modulators/ADAREnvelope.h"
#include "basic_blocks/modulators/ADSREnvelope.h"
#include "basic_blocks/modulators/DAHDEnvelope.h"
#include "basic_blocks/modulators/SimpleLFO.h"
#include "filters/BiquadFilter.h"
#include "filters/FilterCoefficientMaker.h"
#include "filters/FilterPlotter.h"
#include "filters/FilterTypeNames.h"
#include "filters/HalfRateFilter.h"
#include "filters/utilities/SincTable.h"
#include "waveshapers/QuadWaveshaper.h"
#include "waveshapers/WaveshaperTables.h"
#include "waveshapers/WaveshaperTypeNames.h"

namespace {

using namespace vlk::filters;
using namespace vlk::waveshapers;

constexpr int kBlock = 8;
constexpr float kRate = 48000.f;

BrevoStorage& storage() {
    static BrevoStorage s{[] {
        BrevoStorageConfig c;
        c.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
        return c;
    }()};
    return s;
}

/** A test signal: a slow sweep of a few tones, so the filters and shapes do real work. */
const std::vector<float>& signal() {
    static const std::vector<float> s = [] {
        std::vector<float> v(4096);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i] = 0.6f * std::sin(0.013f * i) + 0.3f * std::sin(0.17f * i) + 0.1f * std::sin(1.3f * i);
        }
        return v;
    }();
    return s;
}

// --- filters: the unit per sample plus MakeCoeffs every block, one maker for the four lanes ---

struct FilterRun {
    QuadFilterUnitState state{};
    std::vector<float> lines[4];
    FilterCoefficientMaker<BrevoStorage> maker;
    FilterUnitFn unit;
    FilterType type;
    FilterSubType subtype;

    FilterRun(FilterType t, FilterSubType s) : type(t), subtype(s) {
        for (int i = 0; i < 4; ++i) {
            lines[i].assign(comb_line_length + comb_line_tail, 0.f);
            state.delayBuffer[i] = lines[i].data();
            state.active[i] = -1;
        }
        state.sampleRate = maker.sampleRate = kRate;
        state.sampleRateInv = maker.sampleRateInv = 1.f / kRate;
        unit = GetQFPtrFilterUnit(t, s);
    }

    void block(int position, float cutoff) {
        for (int k = 0; k < n_cm_coeffs; ++k) maker.C[k] = zazivi::simd::lane(state.C[k], 0);
        maker.MakeCoeffs(cutoff, 0.6f, type, subtype, &storage(), false);
        for (int k = 0; k < n_cm_coeffs; ++k) {
            state.C[k] = _mm_set1_ps(maker.C[k]);
            state.dC[k] = _mm_set1_ps(maker.dC[k]);
        }
        const float* x = signal().data() + position;
        for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(unit(&state, _mm_set1_ps(x[i])));
    }
};

void filterBenchmark(benchmark::State& st, FilterType type, FilterSubType subtype) {
    auto run = std::make_unique<FilterRun>(type, subtype);
    int position = 0, n = 0;
    for (auto _ : st) {
        run->block(position, -10.f + 0.001f * (n++ & 1023));
        position = (position + kBlock) & 4095;
    }
    st.counters["samples"] = kBlock;
}

// --- waveshapes: one kernel call per sample of four lanes ---

void waveshapeBenchmark(benchmark::State& st, WaveshaperType type) {
    QuadWaveshaperState ws;
    ws.reset();
    const QuadWaveshaperPtr kernel = GetQuadWaveshaper(type);
    const __m128 drive = _mm_set1_ps(1.7f);
    int position = 0;
    for (auto _ : st) {
        const float* x = signal().data() + position;
        for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(kernel(&ws, _mm_set1_ps(x[i]), drive));
        position = (position + kBlock) & 4095;
    }
    st.counters["samples"] = kBlock;
}

// --- the peers: a block of 8 samples of four channels ---

void peerBenchmark(benchmark::State& st, const std::string& name) {
    auto peer = brevobench::makePeer(name);
    float inBuf[4][kBlock], outBuf[4][kBlock];
    float* in[4] = {inBuf[0], inBuf[1], inBuf[2], inBuf[3]};
    float* out[4] = {outBuf[0], outBuf[1], outBuf[2], outBuf[3]};
    int position = 0;
    for (auto _ : st) {
        for (int c = 0; c < 4; ++c) std::copy_n(signal().data() + position, kBlock, inBuf[c]);
        peer->compute(kBlock, in, out);
        benchmark::DoNotOptimize(outBuf);
        position = (position + kBlock) & 4095;
    }
    st.counters["samples"] = kBlock;
}

// --- the other blocks ---

void halfRateDown(benchmark::State& st) {
    HalfRate::HalfRateFilter f(6, true);
    alignas(16) float L[16], R[16];
    for (auto _ : st) {
        std::copy_n(signal().data(), 16, L);
        std::copy_n(signal().data() + 16, 16, R);
        f.process_block_D2(L, R, 16);
        benchmark::DoNotOptimize(L);
    }
    st.counters["samples"] = 8;  // per output sample
}

void halfRateUp(benchmark::State& st) {
    HalfRate::HalfRateFilter f(6, true);
    alignas(16) float oL[16], oR[16];
    for (auto _ : st) {
        f.process_block_U2(signal().data(), signal().data() + 8, oL, oR, 16);
        benchmark::DoNotOptimize(oL);
    }
    st.counters["samples"] = 16;
}

void biquad(benchmark::State& st) {
    using Biquad = Biquad::BiquadFilter<BrevoStorage, 8u, Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;
    Biquad f(&storage());
    float L[8], R[8];
    int n = 0;
    for (auto _ : st) {
        f.coeff_LP(f.omega_for_hz(1000.0 + (n++ & 255)), 0.707);
        std::copy_n(signal().data(), 8, L);
        std::copy_n(signal().data() + 8, 8, R);
        f.process_block(L, R);
        benchmark::DoNotOptimize(L);
    }
    st.counters["samples"] = 8;
}

void adsr(benchmark::State& st) {
    using ADSR = vlk::basic_blocks::modulators::ADSREnvelope<BrevoStorage, 8,
                                                             vlk::basic_blocks::modulators::TenSecondRange>;
    ADSR env(&storage());
    int n = 0;
    for (auto _ : st) {
        if ((n++ & 4095) == 0) env.startAttack(0.f, 1, true);
        for (int i = 0; i < 8; ++i) env.process(0.3f, 0.3f, 0.5f, 0.3f, 0, 1, 2, (n & 2048) == 0);
        benchmark::DoNotOptimize(env.level);
    }
    st.counters["samples"] = 8;
}

void lfo(benchmark::State& st) {
    vlk::basic_blocks::modulators::SimpleLFO<BrevoStorage, 8> l(&storage(), 42);
    int shape = 0;
    for (auto _ : st) {
        l.process_block(2.f, 0.3f, (shape++ >> 10) & 7, false);
        benchmark::DoNotOptimize(l.blockOutput);
    }
    st.counters["samples"] = 8;
}

void plotter(benchmark::State& st) {
    for (auto _ : st)
        benchmark::DoNotOptimize(brevo::calculateFilterResponseCurve(fut_lp24, 0, 0.f, 0.5f, 1.f));
    st.counters["samples"] = 1;  // the whole curve (reported in ns)
}

// --- which peer does the same job ---

std::string peerOfFilter(int type, int subtype) {
    const int sections = (subtype & 3) + 1;
    switch (type) {
        case fut_lp12:
        case fut_lp24:
        case fut_hp12:
        case fut_hp24:
        case fut_bp12:
        case fut_bp24:
            if (subtype == 0) return "StateVariablePeer";
            return (type == fut_lp24 || type == fut_hp24 || type == fut_bp24) ? "Tf2x2Peer" : "Tf2x1Peer";
        case fut_notch12:
        case fut_apf:
            return "Tf2x1Peer";
        case fut_notch24:
            return "Tf2x2Peer";
        case fut_legacy_ladder:
        case fut_vintage_ladder:
        case fut_oxbow_4pole:
        case fut_tripole:
            return "MoogLadderPeer";
        case fut_comb_pos:
        case fut_comb_neg:
            return "CombPeer";
        case fut_snh:
            return "SampleAndHoldPeer";
        case fut_oxbow_2pole_lp:
        case fut_oxbow_2pole_hp:
        case fut_oxbow_2pole_n:
        case fut_oxbow_2pole_bp:
            return "OberheimPeer";
        case fut_k35_lp:
            return "Korg35LowPeer";
        case fut_k35_hp:
            return "Korg35HighPeer";
        case fut_diode_ladder:
            return "DiodeLadderPeer";
        default:  // the warp types: as many sections as the subtype has
            return "Tf2x" + std::to_string(sections) + "Peer";
    }
}

std::string peerOfWaveshape(int type) {
    if (type >= wst_fwrectify && type <= wst_softrect) return "HardClipPeer";
    if (type >= wst_singlefold && type <= wst_westfold) return "Tanh1Peer";
    return "CubicNonlinearityPeer";
}

std::string filterName(int type, int subtype) {
    std::string name = std::string("filter/") + filter_type_names[type];
    if (fut_subcount[type] > 0) name += " / " + filterSubtypeLabel(FilterType(type), subtype);
    return name;
}

using brevobench::RatioReporter;

struct Pairing {
    std::string ours, peer;
};

void printRatios(const RatioReporter& reporter, const std::vector<Pairing>& pairs) {
    std::printf("\n%-62s %10s %10s %7s  %s\n", "block (4 lanes)", "ns/sample", "peer", "ratio", "peer name");
    int misses = 0, measured = 0;
    for (const Pairing& p : pairs) {
        const auto o = reporter.nsPerSample.find(p.ours);
        const auto q = reporter.nsPerSample.find("peer/" + p.peer);
        if (o == reporter.nsPerSample.end() || q == reporter.nsPerSample.end()) continue;
        const double ratio = o->second / q->second;
        ++measured;
        if (ratio > 1.0) ++misses;
        std::printf("%-62s %10.2f %10.2f %7.2f%s %s\n", p.ours.c_str(), o->second, q->second, ratio,
                    ratio > 1.0 ? "*" : " ", p.peer.c_str());
    }
    std::printf("%d of %d above their peer (marked *)\n", misses, measured);
    std::printf("\n%-62s %10s\n", "blocks without a peer", "ns/sample");
    for (const char* prefix : {"half-rate/", "biquad/", "envelope/", "lfo/", "plotter/"}) {
        for (const auto& [name, ns] : reporter.nsPerSample) {
            if (name.rfind(prefix, 0) == 0) std::printf("%-62s %10.2f\n", name.c_str(), ns);
        }
    }
}

void printSizes() {
    std::printf("\nbytes of each record and table\n");
    auto line = [](const char* what, size_t bytes) { std::printf("  %-52s %9zu\n", what, bytes); };
    line("QuadFilterUnitState", sizeof(QuadFilterUnitState));
    line("  + four comb lines", 4 * (comb_line_length + comb_line_tail) * sizeof(float));
    line("FilterCoefficientMaker<BrevoStorage>", sizeof(FilterCoefficientMaker<BrevoStorage>));
    line("HalfRateFilter", sizeof(HalfRate::HalfRateFilter));
    line("BiquadFilter<BrevoStorage, 8>",
         sizeof(Biquad::BiquadFilter<BrevoStorage, 8u, Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>));
    line("QuadWaveshaperState", sizeof(QuadWaveshaperState));
    using namespace vlk::basic_blocks::modulators;
    line("ADSREnvelope<BrevoStorage, 8, TenSecondRange>",
         sizeof(ADSREnvelope<BrevoStorage, 8, TenSecondRange>));
    line("DAHDEnvelope<BrevoStorage, 8, TenSecondRange>",
         sizeof(DAHDEnvelope<BrevoStorage, 8, TenSecondRange>));
    line("ADAREnvelope<BrevoStorage, 8, TenSecondRange>",
         sizeof(ADAREnvelope<BrevoStorage, 8, TenSecondRange>));
    line("SimpleLFO<BrevoStorage, 8>", sizeof(SimpleLFO<BrevoStorage, 8>));
    line("SincTable (globalSincTable, and one per storage)", sizeof(utilities::SincTable));
    line("WaveshaperTables (globalWaveshaperTables)", sizeof(WaveshaperTables));
    // Five tables of 1025 floats and eleven of 2049, plus the three folders.
    line("table-evaluated shapes' private tables", (5 * 1025 + 11 * 2049) * sizeof(float));
    brevobench::startCountingAllocations();
    benchmark::DoNotOptimize(brevo::calculateFilterResponseCurve(fut_comb_pos, 0, 0.f, 0.5f, 1.f));
    line("response plot: peak heap of one call", brevobench::peakAllocatedBytes());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<Pairing> pairs;
    for (int type = 1; type < num_filter_types; ++type) {
        const int count = std::max(1, fut_subcount[type]);
        for (int s = 0; s < count; ++s) {
            if (!GetQFPtrFilterUnit(FilterType(type), s)) continue;
            const std::string name = filterName(type, s);
            benchmark::RegisterBenchmark(name.c_str(), filterBenchmark, FilterType(type), s);
            pairs.push_back({name, peerOfFilter(type, s)});
        }
    }
    for (int type = 1; type < n_ws_types; ++type) {
        const std::string name = std::string("waveshape/") + wst_names[type];
        benchmark::RegisterBenchmark(name.c_str(), waveshapeBenchmark, WaveshaperType(type));
        pairs.push_back({name, peerOfWaveshape(type)});
    }
    for (const std::string& peer : brevobench::peerNames()) {
        benchmark::RegisterBenchmark(("peer/" + peer).c_str(), peerBenchmark, peer);
    }
    benchmark::RegisterBenchmark("half-rate/D2 M6 steep", halfRateDown);
    benchmark::RegisterBenchmark("half-rate/U2 M6 steep", halfRateUp);
    benchmark::RegisterBenchmark("biquad/LP, new coefficients every block", biquad);
    benchmark::RegisterBenchmark("envelope/ADSR digital", adsr);
    benchmark::RegisterBenchmark("lfo/SimpleLFO", lfo);
    benchmark::RegisterBenchmark("plotter/one response curve (ms)", plotter)->Unit(benchmark::kMillisecond);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter, pairs);
    printSizes();
    benchmark::Shutdown();
    return 0;
}
