// Cost of the VCF and Waveshaper modules per host sample, through their whole audio path (block
// work, modulation, smoothing, the stacked four-lane units): each VCF model at 4 channels (one quad
// of 4 lanes) beside the Faust filter of the same response for 4 channels, each waveshape at 4
// channels beside ef.cubicnl and the matching antialiased aa.* function, both modules at 1 and 4
// channels, and the bytes of each module.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "FaustPeers.h"
#include "RatioReporter.h"
#include "vcf/VCF.h"
#include "dsputil/Random.h"
#include "waveshaper/Waveshaper.h"
#include "filters/FilterTypeNames.h"

using namespace vlk::brevoqz_rack;
using vlk::filters::FilterType;

namespace {

rack::plugin::Plugin benchPlugin;

/** Four channels of a slow, busy test signal in volts, 4096 samples long. */
const std::vector<float>& testSignal() {
    static const std::vector<float> s = [] {
        std::vector<float> v(4096);
        uint32_t x = 12345;
        for (size_t i = 0; i < v.size(); ++i) {
            x = dsputil::Random::Step(x);
            v[i] = 5.f * std::sin(0.031f * static_cast<float>(i)) +
                   (static_cast<float>(x >> 8) / 16777216.f - 0.5f);
        }
        return v;
    }();
    return s;
}

/** A module as the host runs it: outputs patched, the Left input carrying `channels`. */
template <class M>
std::unique_ptr<M> makeModule(int channels) {
    benchPlugin.slug = "BrevoQZRack";
    benchPlugin.path = BREVO_BENCH_PLUGIN_DIR;
    pluginInstance = &benchPlugin;
    auto m = std::make_unique<M>();
    m->inputs[0].channels = static_cast<uint8_t>(channels);
    m->outputs[0].channels = 1;
    m->outputs[1].channels = 1;
    return m;
}

template <class M>
void runModule(benchmark::State& state, M& m, int channels) {
    rack::engine::Module::ProcessArgs args{};
    args.sampleRate = 48000.f;
    args.sampleTime = 1.f / 48000.f;
    const std::vector<float>& s = testSignal();
    int position = 0;
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c) m.inputs[0].voltages[c] = s[(position + 97 * c) & 4095];
        m.process(args);
        benchmark::DoNotOptimize(m.outputs[0].voltages);
        position = (position + 1) & 4095;
    }
    state.counters["samples"] = 1;
}

void vcfBenchmark(benchmark::State& state, int type, int subtype, int channels) {
    auto m = makeModule<vcf::VCF>(channels);
    m->params[vcf::VCF::VCF_TYPE].setValue(static_cast<float>(type));
    m->params[vcf::VCF::VCF_SUBTYPE].setValue(static_cast<float>(subtype));
    m->params[vcf::VCF::RESONANCE].setValue(0.5f);
    runModule(state, *m, channels);
}

void waveshaperBenchmark(benchmark::State& state, int type, int channels, bool cuts) {
    auto m = makeModule<waveshaper::Waveshaper>(channels);
    m->params[waveshaper::Waveshaper::WSHP_TYPE].setValue(static_cast<float>(type));
    m->params[waveshaper::Waveshaper::DRIVE].setValue(6.f);
    m->params[waveshaper::Waveshaper::LOWCUT_ENABLED].setValue(cuts ? 1.f : 0.f);
    m->params[waveshaper::Waveshaper::HIGHCUT_ENABLED].setValue(cuts ? 1.f : 0.f);
    runModule(state, *m, channels);
}

/** A Faust peer run 8 samples at a time on four channels, reported per sample. */
void peerBenchmark(benchmark::State& state, const std::string& name) {
    auto peer = brevobench::makePeer(name);
    float inBuf[4][8], outBuf[4][8];
    float* in[4] = {inBuf[0], inBuf[1], inBuf[2], inBuf[3]};
    float* out[4] = {outBuf[0], outBuf[1], outBuf[2], outBuf[3]};
    int position = 0;
    for (auto _ : state) {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 8; ++i) inBuf[c][i] = 0.2f * testSignal()[(position + i + 97 * c) & 4095];
        peer->compute(8, in, out);
        benchmark::DoNotOptimize(outBuf);
        position = (position + 8) & 4095;
    }
    state.counters["samples"] = 8;
}

/** The Faust filter with the VCF model's response and order; the nearest one where none has it. */
std::string filterPeer(int type, int subtype) {
    using namespace vlk::filters;
    switch (type) {
        case fut_lp12:
            return subtype == 0 ? "StateVariablePeer" : "Lowpass2Peer";
        case fut_lp24:
            return "Lowpass4Peer";
        case fut_hp12:
            return subtype == 0 ? "StateVariablePeer" : "Highpass2Peer";
        case fut_hp24:
            return "Highpass4Peer";
        case fut_bp12:
        case fut_bp24:
        case fut_notch12:
        case fut_notch24:
            return "StateVariablePeer";
        case fut_apf:
        case fut_cutoffwarp_ap:
        case fut_reswarp_ap:
            return "AllpassPeer";
        case fut_comb_pos:
        case fut_comb_neg:
            return "CombPeer";
        case fut_snh:
            return "SampleAndHoldPeer";
        case fut_k35_lp:
            return "Korg35LowPeer";
        case fut_k35_hp:
            return "Korg35HighPeer";
        case fut_diode_ladder:
            return "DiodeLadderPeer";
        case fut_oxbow_2pole_lp:
        case fut_oxbow_2pole_hp:
        case fut_oxbow_2pole_n:
        case fut_oxbow_2pole_bp:
            return "OberheimPeer";
        default:  // the four-pole ladders, the warp types and the tri-pole: the nearest four-pole
            return "MoogLadderPeer";
    }
}

/** The antialiased Faust function nearest the waveshape's family. */
std::string antialiasedPeer(int type) {
    using namespace vlk::waveshapers;
    if (type == wst_hard || type == wst_digital || (type >= wst_fwrectify && type <= wst_softrect))
        return "HardClipPeer";
    if (type == wst_soft || type == wst_asym || type == wst_medium || type == wst_ojd ||
        (type >= wst_fuzz && type <= wst_fuzzsoftedge))
        return "Tanh1Peer";
    return "AntialiasedSinePeer";
}

/** The subtypes whose unit costs differ: the biquad sets beside the state-variable ones, and the
 * warp types' one to four stages. */
std::vector<int> costSubtypes(int type) {
    using namespace vlk::filters;
    switch (type) {
        case fut_lp12:
        case fut_lp24:
        case fut_hp12:
        case fut_hp24:
        case fut_bp12:
        case fut_bp24:
            return {0, 1};
        case fut_cutoffwarp_lp:
        case fut_cutoffwarp_hp:
        case fut_cutoffwarp_n:
        case fut_cutoffwarp_bp:
        case fut_cutoffwarp_ap:
        case fut_reswarp_lp:
        case fut_reswarp_hp:
        case fut_reswarp_n:
        case fut_reswarp_bp:
        case fut_reswarp_ap:
            return {0, 1, 2, 3};
        default:
            return {0};
    }
}

using brevobench::RatioReporter;

struct Pairing {
    std::string ours;
    std::vector<std::string> peers;
};

void printRatios(const RatioReporter& r, const std::vector<Pairing>& pairs) {
    std::printf("\n%-52s %9s  %-22s %9s %6s\n", "module, 4 channels", "ns/sample", "peer (4 channels)",
                "ns/sample", "ratio");
    int misses = 0, measured = 0;
    for (const Pairing& p : pairs) {
        const auto o = r.nsPerSample.find(p.ours);
        if (o == r.nsPerSample.end()) continue;
        for (const std::string& peer : p.peers) {
            const auto q = r.nsPerSample.find("peer/" + peer);
            if (q == r.nsPerSample.end()) continue;
            const double ratio = o->second / q->second;
            ++measured;
            if (ratio > 1.0) ++misses;
            std::printf("%-52s %9.2f  %-22s %9.2f %6.2f%s\n", p.ours.c_str(), o->second, peer.c_str(),
                        q->second, ratio, ratio > 1.0 ? " *" : "");
        }
    }
    std::printf("%d of %d comparisons above their peer (marked *)\n", misses, measured);
    std::printf("\n%-52s %9s\n", "modules at 1 and 4 channels", "ns/sample");
    for (const auto& [name, ns] : r.nsPerSample)
        if (name.rfind("module/", 0) == 0) std::printf("%-52s %9.2f\n", name.c_str(), ns);
}

void printSizes() {
    std::printf("\nbytes of each module\n");
    auto line = [](const char* what, size_t bytes) { std::printf("  %-52s %9zu\n", what, bytes); };
    line("VCF (32 lanes of 4108 floats included)", sizeof(vcf::VCF));
    line("  of which the delay lines", sizeof(vcf::VCF::delayLines));
    line("Waveshaper", sizeof(waveshaper::Waveshaper));
    line("  + 32 cut filters on the heap", 32 * sizeof(waveshaper::Waveshaper::Biquad));
    brevobench::startCountingAllocations();
    { auto m = makeModule<vcf::VCF>(1); }
    line("VCF: peak heap while one is made (storage included)", brevobench::peakAllocatedBytes());
    brevobench::startCountingAllocations();
    { auto m = makeModule<waveshaper::Waveshaper>(1); }
    line("Waveshaper: peak heap while one is made (storage included)", brevobench::peakAllocatedBytes());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<Pairing> pairs;
    for (int type = 0; type < vlk::filters::num_filter_types; ++type) {
        for (int s : costSubtypes(type)) {
            std::string name = std::string("vcf/") + vlk::filters::filter_type_names[type];
            if (vlk::filters::fut_subcount[type] > 0)
                name += " / " + vlk::filters::filterSubtypeLabel(FilterType(type), s);
            benchmark::RegisterBenchmark(name.c_str(), vcfBenchmark, type, s, 4);
            if (type != 0) pairs.push_back({name, {filterPeer(type, s)}});
        }
    }
    for (int type = 0; type < vlk::waveshapers::n_ws_types; ++type) {
        const std::string name = std::string("waveshaper/") + vlk::waveshapers::wst_names[type];
        benchmark::RegisterBenchmark(name.c_str(), waveshaperBenchmark, type, 4, false);
        if (type != 0) pairs.push_back({name, {"CubicNonlinearityPeer", antialiasedPeer(type)}});
    }
    for (int channels : {1, 4}) {
        const std::string n = std::to_string(channels);
        benchmark::RegisterBenchmark(("module/VCF, LP Oxbow 24 dB, " + n + " ch").c_str(), vcfBenchmark,
                                     int(vlk::filters::fut_oxbow_4pole), 3, channels);
        benchmark::RegisterBenchmark(("module/Waveshaper, OJD, " + n + " ch").c_str(), waveshaperBenchmark,
                                     int(vlk::waveshapers::wst_ojd), channels, false);
        benchmark::RegisterBenchmark(("module/Waveshaper, OJD, both cuts on, " + n + " ch").c_str(),
                                     waveshaperBenchmark, int(vlk::waveshapers::wst_ojd), channels, true);
    }
    for (const std::string& peer : brevobench::peerNames())
        benchmark::RegisterBenchmark(("peer/" + peer).c_str(), peerBenchmark, peer);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter, pairs);
    printSizes();
    benchmark::Shutdown();
}
