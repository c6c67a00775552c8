// Cost per host sample (48000 Hz) of the filters, the tuner and the native loopers, four voices
// where polyphonic, and the loopers' display passes. Bytes per instance are printed as counters.
#include "SharedPlugin.hpp"
#include "filters/Durrak.hpp"
#include "filters/KQ31Filter.hpp"
#include "filters/Tazmel.hpp"
#include "loopers/LoopWaveformRenderer.hpp"
#include "loopers/LooperCore.hpp"
#include "plugin.hpp"
#include "tuner/Tune.hpp"

#include <DevaZazivi/PixelFormat.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include <benchmark/benchmark.h>

#ifdef COPPERLAD_FAUST_PEER
#include "PeerFilterRunner.hpp"
#endif

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int kBlock = 256;
// Four voices fed on both inputs: each filter module runs a left and a right path per voice, so
// its peer filters as many channels.
constexpr int kVoices = 4;
constexpr int kFilterPaths = 2 * kVoices;

void perSample(benchmark::State& state, double bytes) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["bytes"] = bytes;
}

/** Runs the module's blocks, then times the Faust peer on as many samples and filter paths, run
 * `rate` times per host sample (the module's internal rate), and prints both costs and their ratio
 * side by side. */
void timedBeside(benchmark::State& state, ModuleFixture& f, int kind, int rate) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) f.run(kBlock);
    const double ours =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        (static_cast<double>(state.iterations()) * kBlock);
#ifdef COPPERLAD_FAUST_PEER
    PeerFilterRunner peer(static_cast<PeerFilterRunner::Kind>(kind), 48000 * rate, kFilterPaths);
    constexpr int kBlocks = 2000;
    peer.Run(kBlock * rate);
    const auto peerStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlocks; ++i) peer.Run(kBlock * rate);
    const double theirs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - peerStart).count() /
        (static_cast<double>(kBlocks) * kBlock);
    state.counters["peer_ns_per_sample"] = theirs;
    state.counters["ratio_to_peer"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["peer_runs_per_sample"] = rate;
    state.counters["peer_channels"] = kFilterPaths;
#else
    (void)kind;
    (void)rate;
#endif
}

void feedStereo(ModuleFixture& f, int left, int right) {
    f.setInputs(left, {1.f, -0.5f, 0.25f, 2.f});
    f.setInputs(right, {-1.f, 0.5f, 3.f, -2.f});
}

// Revision (0 "OTA classic" .. 3 "Korg35") and quality (0..2).
void BM_KQ31Filter(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture f(plugin.model("KQ31Filter"));
    auto& m = f.as<KQ31Filter>();
    m.filterMode = static_cast<int32_t>(state.range(0));
    m.quality = static_cast<int32_t>(state.range(1));
    feedStereo(f, KQ31Filter::AUDIO_L_INPUT, KQ31Filter::AUDIO_R_INPUT);
    f.run(4800);
    // Classic revisions filter at the host rate; the current ones oversample by their quality.
    const int rate = state.range(0) == KQ31Filter::OTA_CLASSIC || state.range(0) == KQ31Filter::KORG35_CLASSIC
                         ? 1
                         : m.oversampling();
    timedBeside(state, f, 0, rate);
    perSample(state, sizeof(KQ31Filter));
}
BENCHMARK(BM_KQ31Filter)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->ArgNames({"revision", "quality"});

// Voicing (0 Classic, 1 New) and oversampling (2, 4).
void BM_Durrak(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture f(plugin.model("Durrak"));
    auto& m = f.as<Durrak>();
    m.newVoicing = state.range(0) == 1;
    m.oversample = static_cast<int32_t>(state.range(1));
    feedStereo(f, Durrak::AUDIO_L_INPUT, Durrak::AUDIO_R_INPUT);
    f.run(4800);
    timedBeside(state, f, 1, static_cast<int>(state.range(1)));
    perSample(state, sizeof(Durrak));
}
BENCHMARK(BM_Durrak)->ArgsProduct({{0, 1}, {2, 4}})->ArgNames({"new", "oversample"});

// Character 0..3, every output patched.
void BM_Tazmel(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture f(plugin.model("Tazmel"));
    f.as<Tazmel>().character = static_cast<int32_t>(state.range(0));
    for (int o = 0; o < Tazmel::NUM_OUTPUTS; ++o) f.connectOutput(o);
    feedStereo(f, Tazmel::AUDIO_L_INPUT, Tazmel::AUDIO_R_INPUT);
    f.run(4800);
    timedBeside(state, f, 1, 4);  // Tazmel renders at four times the rate
    perSample(state, sizeof(Tazmel));
}
BENCHMARK(BM_Tazmel)->DenseRange(0, 3)->ArgName("character");

void BM_Tune(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture f(plugin.model("Tune"));
    f.connectOutput(Tune::AUDIO_OUTPUT);
    int n = 0;
    for (auto _ : state)
        for (int i = 0; i < kBlock; ++i, ++n) {
            f.setInput(Tune::AUDIO_INPUT, 5.f * std::sin(0.0575f * static_cast<float>(n)));
            f.run(1);
        }
    perSample(state, sizeof(Tune));
}
BENCHMARK(BM_Tune);

// A looper with a 10 s loop, every head playing and the loop overdubbed.
template <class Core>
void runLooper(benchmark::State& state, int recordParam, int inL) {
    auto core = std::make_unique<Core>();
    core->set_samplerate(48000.f);
    core->set_input(inL, 1.f);
    auto press = [&] {
        core->set_param(recordParam, 1.f);
        core->update();
        core->set_param(recordParam, 0.f);
        core->update();
    };
    press();
    for (int i = 0; i < 480000; ++i) core->update();
    press();
    press();  // overdubbing from here on
    for (auto _ : state)
        for (int i = 0; i < kBlock; ++i) core->update();
    perSample(state, sizeof(Core) + 60.0 * 48000.0 * 2 * sizeof(float));
}
void BM_Rindle(benchmark::State& state) {
    runLooper<DevaZazivi::RindleCore>(state, 0, 0);
}
void BM_Skiv(benchmark::State& state) {
    runLooper<DevaZazivi::SkivCore>(state, 5, 0);
}
BENCHMARK(BM_Rindle);
BENCHMARK(BM_Skiv);

uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return DevaZazivi::packARGB(r, g, b, a);
}

// The waveform pass over a full 60 s loop, and the lanes pass, on a 240 x 80 display.
void BM_LooperWaveformPass(benchmark::State& state) {
    LoopEngine engine;
    engine.reset(48000.f, 60.f);
    engine.numHeads = 4;
    std::array<LoopEngine::HeadOut, LoopEngine::kMaxHeads> outs;
    engine.toggleRecord(false);
    for (uint32_t i = 0; i < engine.capacityFrames(); ++i) engine.process(std::sin(0.01f * i), 0.f, outs);
    std::vector<uint32_t> pixels(240 * 40);
    for (auto _ : state) LoopWaveformRenderer::renderWaveform(pixels.data(), 240, 40, engine, &pack);
    benchmark::DoNotOptimize(pixels.data());
}
BENCHMARK(BM_LooperWaveformPass)->Unit(benchmark::kMillisecond);

void BM_LooperLanesPass(benchmark::State& state) {
    LoopEngine engine;
    engine.reset(48000.f, 1.f);
    engine.numHeads = 4;
    engine.setGrid(16);
    std::array<LoopEngine::HeadOut, LoopEngine::kMaxHeads> outs;
    engine.toggleRecord(false);
    for (int i = 0; i < 4800; ++i) engine.process(0.5f, 0.f, outs);
    engine.toggleRecord(false);
    for (int i = 0; i < 64; ++i) engine.process(0.f, 0.f, outs);
    std::vector<uint32_t> pixels(240 * 40);
    for (auto _ : state) LoopWaveformRenderer::renderLanes(pixels.data(), 240, 40, 10, engine, &pack);
    benchmark::DoNotOptimize(pixels.data());
}
BENCHMARK(BM_LooperLanesPass);

}  // namespace

BENCHMARK_MAIN();
