// Cost of the VCO modules per host sample, outputs patched: each model's voice against a Faust
// standard-library peer run at twice the rate into the same half-band filter (order 6, steep), the
// Classic VCO at 1, 4 and 16 channels (16 = four modules of four) as a share of one patch's budget
// per sample (20.8 us at 48 kHz), the longest call of the Korrel VCO's first second against its usual
// block, and the size of every module.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vco/VCO.h"
#include "filters/HalfRateFilter.h"

#if BREVO_FAUST_PEERS
#include "FaustPeerBase.h"
// clang-format off
#include "classic_saw.h"
#include "classic_square.h"
#include "fm2_pm.h"
#include "fm3_pm.h"
#include "modern_saw3.h"
#include "snh_noise.h"
// clang-format on
#endif

using namespace vlk::brevoqz_rack;

namespace {

constexpr double kBudgetNs = 1e9 / 48000.0;

rack::plugin::Plugin benchPlugin;

/** A module of type N as the host runs it: outputs patched, `channels` voices on V/Oct. */
template <int N>
std::unique_ptr<vco::VCO<N>> makeModule(int channels) {
    benchPlugin.slug = "BrevoQZRack";
    benchPlugin.path = BREVO_BENCH_PLUGIN_DIR;
    pluginInstance = &benchPlugin;
    auto m = std::make_unique<vco::VCO<N>>();
    m->inputs[vco::VCO<N>::PITCH_CV].setChannels(channels);
    m->outputs[0].setChannels(1);
    m->outputs[1].setChannels(1);
    return m;
}

template <int N>
void runModule(benchmark::State& state, int channels, int modules) {
    std::vector<std::unique_ptr<vco::VCO<N>>> ms;
    for (int i = 0; i < modules; ++i) ms.push_back(makeModule<N>(channels));
    rack::engine::Module::ProcessArgs args{};
    args.sampleRate = 48000.f;
    args.sampleTime = 1.f / 48000.f;
    for (auto& m : ms) m->process(args);
    for (auto _ : state) {
        for (auto& m : ms) m->process(args);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

#if BREVO_FAUST_PEERS
/** One or more Faust peers summed at twice the rate, halved by the VCO's filter. */
template <typename... Peers>
void runPeers(benchmark::State& state) {
    std::tuple<Peers...> peers;
    std::apply([](auto&... p) { (p.init(96000), ...); }, peers);
    vlk::filters::HalfRate::HalfRateFilter filter(6, true);
    alignas(16) float L[16], R[16], tmp[16];
    float* outs[1] = {tmp};
    int pos = 8;
    for (auto _ : state) {
        if (pos >= 8) {
            std::fill(std::begin(L), std::end(L), 0.f);
            std::apply(
                [&](auto&... p) {
                    ((p.compute(16, nullptr, outs),
                      [&] {
                          for (int i = 0; i < 16; ++i) L[i] += tmp[i];
                      }()),
                     ...);
                },
                peers);
            std::copy(std::begin(L), std::end(L), R);
            filter.process_block_D2(L, R, 16);
            pos = 0;
        }
        benchmark::DoNotOptimize(L[pos++]);
    }
    state.SetItemsProcessed(state.iterations());
}
#endif

/** The Korrel VCO's first second at its lowest note (Pitch -5, V/Oct -2 V), as the host runs it:
 * four voices from the start, or one voice for half a second and then four. Each voice starts one to
 * two of its cycles (0.49 s each) in. Prints the longest call that starts voices (the first, and the
 * one where the count rises) against the median call that makes a block of four voices in the second
 * half, and the longest of the other calls. The machine's own pauses land on single calls: the
 * longest calls are the least over several fresh modules, the usual block the median. */
// The calls apart, so that an instruction count (valgrind --tool=callgrind, inclusive cost per call of
// each) tells them apart too.
[[gnu::noipa]] void korrelStartCall(rack::engine::Module& m, const rack::engine::Module::ProcessArgs& a) {
    m.process(a);
}
[[gnu::noipa]] void korrelFirstCallOfOne(rack::engine::Module& m,
                                         const rack::engine::Module::ProcessArgs& a) {
    m.process(a);
}
[[gnu::noipa]] void korrelRiseCall(rack::engine::Module& m, const rack::engine::Module::ProcessArgs& a) {
    m.process(a);
}
[[gnu::noipa]] void korrelBlockCall(rack::engine::Module& m, const rack::engine::Module::ProcessArgs& a) {
    m.process(a);
}
[[gnu::noipa]] void korrelOtherCall(rack::engine::Module& m, const rack::engine::Module::ProcessArgs& a) {
    m.process(a);
}

void reportKorrelStarts() {
    using K = vco::VCO<ot_korrel>;
    rack::engine::Module::ProcessArgs args{};
    args.sampleRate = 48000.f;
    args.sampleTime = 1.f / 48000.f;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (int firstVoices : {4, 1}) {
        std::vector<double> starts, usual, others;
        for (int run = 0; run < 9; ++run) {
            auto m = makeModule<ot_korrel>(1);
            m->params[K::PITCH].setValue(-5.f);
            for (auto& out : m->outputs) out.channels = 1;  // patched
            // The cable as the host patches it: channels first, then the port event.
            auto& vOct = m->inputs[K::PITCH_CV];
            vOct.channels = static_cast<uint8_t>(firstVoices);
            m->onPortChange({true, rack::engine::Port::INPUT, K::PITCH_CV});
            for (int c = 0; c < 4; ++c) vOct.voltages[c] = -2.f;
            std::vector<double> blocks;
            double start = 0.0, other = 0.0;
            for (int k = 0; k < 48000; ++k) {
                if (k == 24000) vOct.channels = 4;
                const bool starts = k == 0 || (k == 24000 && firstVoices == 1);
                const bool block = k % 8 == 0 && k > 24000;
                const auto t0 = std::chrono::steady_clock::now();
                if (k == 24000 && starts)
                    korrelRiseCall(*m, args);
                else if (starts && firstVoices == 1)
                    korrelFirstCallOfOne(*m, args);
                else if (starts)
                    korrelStartCall(*m, args);
                else if (block)
                    korrelBlockCall(*m, args);
                else
                    korrelOtherCall(*m, args);
                const auto t1 = std::chrono::steady_clock::now();
                const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
                if (starts)
                    start = std::max(start, us);
                else
                    other = std::max(other, us);
                if (block) blocks.push_back(us);
            }
            starts.push_back(start);
            usual.push_back(median(blocks));
            others.push_back(other);
        }
        std::printf(
            "Korrel VCO, %s: longest start call %.1f us, usual block call %.2f us, ratio %.1f (longest other "
            "call %.1f us)\n",
            firstVoices == 4 ? "four voices from the start" : "one voice, four from 0.5 s",
            *std::min_element(starts.begin(), starts.end()), median(usual),
            *std::min_element(starts.begin(), starts.end()) / median(usual),
            *std::min_element(others.begin(), others.end()));
    }
}

/** Keeps each run's ns per sample to print the ratios and budget shares after the table. */
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> nsPerSample;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) nsPerSample[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("VCO/Classic", [](benchmark::State& s) { runModule<ot_classic>(s, 1, 1); });
    benchmark::RegisterBenchmark("VCO/Modern", [](benchmark::State& s) { runModule<ot_modern>(s, 1, 1); });
    benchmark::RegisterBenchmark("VCO/Wavetable",
                                 [](benchmark::State& s) { runModule<ot_wavetable>(s, 1, 1); });
    benchmark::RegisterBenchmark("VCO/Window", [](benchmark::State& s) { runModule<ot_window>(s, 1, 1); });
    benchmark::RegisterBenchmark("VCO/FM2", [](benchmark::State& s) { runModule<ot_FM2>(s, 1, 1); });
    benchmark::RegisterBenchmark("VCO/FM3", [](benchmark::State& s) { runModule<ot_FM3>(s, 1, 1); });
    benchmark::RegisterBenchmark("VCO/SHNoise", [](benchmark::State& s) { runModule<ot_shnoise>(s, 1, 1); });
    benchmark::RegisterBenchmark("Classic/channels:4",
                                 [](benchmark::State& s) { runModule<ot_classic>(s, 4, 1); });
    benchmark::RegisterBenchmark("Classic/channels:16",
                                 [](benchmark::State& s) { runModule<ot_classic>(s, 4, 4); });
#if BREVO_FAUST_PEERS
    benchmark::RegisterBenchmark("Peer/os.sawtooth+os.square", runPeers<ClassicSawPeer, ClassicSquarePeer>);
    benchmark::RegisterBenchmark("Peer/modern_saw3", runPeers<ModernSaw3Peer>);
    benchmark::RegisterBenchmark("Peer/pm2.os.osc", runPeers<FM2PhaseModPeer>);
    benchmark::RegisterBenchmark("Peer/pm3.os.osc", runPeers<FM3PhaseModPeer>);
    benchmark::RegisterBenchmark("Peer/no.noise.ba.sAndH", runPeers<SHNoisePeer>);
#endif
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    reportKorrelStarts();
    auto& ns = reporter.nsPerSample;
    auto ratio = [&](const char* ours, const char* peer) {
        if (ns.count(ours) && ns.count(peer) && ns[peer] > 0)
            std::printf("%-22s / %-30s %6.2fx (goal <= 1.5x)\n", ours, peer, ns[ours] / ns[peer]);
    };
    ratio("VCO/Classic", "Peer/os.sawtooth+os.square");
    ratio("VCO/Wavetable", "Peer/os.sawtooth+os.square");
    ratio("VCO/Window", "Peer/os.sawtooth+os.square");
    ratio("VCO/Modern", "Peer/modern_saw3");
    ratio("VCO/FM2", "Peer/pm2.os.osc");
    ratio("VCO/FM3", "Peer/pm3.os.osc");
    ratio("VCO/SHNoise", "Peer/no.noise.ba.sAndH");
    for (const char* n : {"VCO/Classic", "Classic/channels:4", "Classic/channels:16"})
        if (ns.count(n))
            std::printf("%-22s %8.1f ns per sample, %5.2f%% of %.1f ns\n", n, ns[n],
                        100.0 * ns[n] / kBudgetNs, kBudgetNs);
    std::printf(
        "sizeof VCO<Classic> %zu, VCO<Wavetable> %zu, VCO<Alias> %zu bytes; each oscillator buffer %zu "
        "bytes\n",
        sizeof(vco::VCO<ot_classic>), sizeof(vco::VCO<ot_wavetable>), sizeof(vco::VCO<ot_alias>),
        oscillator_buffer_size);
    return 0;
}
