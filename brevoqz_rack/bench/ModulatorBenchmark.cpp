// Cost of the modulator modules per host sample at 1 and 4 channels (inputs fed, outputs patched),
// the LFO panel's waveform preview and a QuadAD curve display at their longest settings, and the
// size of each module.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "lfo/LFO.h"
#include "quadad/QuadAD.h"
#include "quadlfo/QuadLFO.h"
#include "lfo/LFOWidget.h"
#include "quadad/QuadADWidget.h"

using namespace vlk::brevoqz_rack;

namespace {

rack::plugin::Plugin benchPlugin;

template <class M>
std::unique_ptr<M> makeModule() {
    benchPlugin.slug = "BrevoQZRack";
    benchPlugin.path = BREVO_BENCH_PLUGIN_DIR;
    pluginInstance = &benchPlugin;
    auto m = std::make_unique<M>();
    for (auto& o : m->outputs) o.channels = 1;  // patched (setChannels leaves an unpatched port alone)
    return m;
}

/** A 10 V gate of 50 ms every 250 ms on the given inputs, `channels` wide. */
template <class M>
void runModule(benchmark::State& state, M& m, std::initializer_list<int> gates, int channels) {
    for (int id : gates) m.inputs[id].channels = static_cast<uint8_t>(channels);
    rack::engine::Module::ProcessArgs args{};
    args.sampleRate = 48000.f;
    args.sampleTime = 1.f / 48000.f;
    int t = 0;
    for (auto _ : state) {
        const float v = t < 2400 ? 10.f : 0.f;
        for (int id : gates)
            for (int c = 0; c < channels; ++c) m.inputs[id].setVoltage(v, c);
        m.process(args);
        t = t + 1 == 12000 ? 0 : t + 1;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void lfoModule(benchmark::State& state, int channels) {
    auto m = makeModule<lfo::LFO>();
    m->params[lfo::LFO::ENVELOPE_WITHOUT_GATE].setValue(1.f);
    runModule(state, *m, {lfo::LFO::GATE_FULL}, channels);
}

void quadADModule(benchmark::State& state, int channels) {
    auto m = makeModule<quadad::QuadAD>();
    runModule(state, *m, {0, 1, 2, 3}, channels);
}

void quadLFOModule(benchmark::State& state, int channels) {
    auto m = makeModule<quadlfo::QuadLFO>();
    runModule(state, *m, {0, 1, 2, 3}, channels);
}

/** Slowest rate, longest envelope: the span the preview covers is the longest it can be. */
void lfoPreview(benchmark::State& state) {
    auto m = makeModule<lfo::LFO>();
    for (int p :
         {lfo::LFO::E_DELAY, lfo::LFO::E_ATTACK, lfo::LFO::E_HOLD, lfo::LFO::E_DECAY, lfo::LFO::E_RELEASE})
        m->params[p].setValue(1.f);
    m->params[lfo::LFO::RATE].setValue(0.f);
    rack::engine::Module::ProcessArgs args{};
    args.sampleRate = 48000.f;
    for (int i = 0; i < 16; ++i) m->process(args);
    lfo::ui::LFOWaveform w;
    w.module = m.get();
    w.box.size = rack::math::Vec(270.f, 113.4f);
    size_t points = 0;
    for (auto _ : state) {
        auto traces = w.computeTraces();
        points = traces.main.size();
        benchmark::DoNotOptimize(traces);
    }
    state.counters["points"] = static_cast<double>(points);
}

/** 10 s attack and decay in AR mode: a 30 s span. */
void quadADCurve(benchmark::State& state) {
    auto m = makeModule<quadad::QuadAD>();
    for (auto _ : state) {
        auto pts = quadad::ui::ADARCurveDraw::curvePoints(m.get(), 3.321928f, 3.321928f, true, 1, 1, true,
                                                          30.f, 40.f);
        benchmark::DoNotOptimize(pts);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int channels : {1, 4}) {
        const std::string suffix = "/channels:" + std::to_string(channels);
        benchmark::RegisterBenchmark(("LFO" + suffix).c_str(),
                                     [channels](benchmark::State& s) { lfoModule(s, channels); });
        benchmark::RegisterBenchmark(("QuadAD" + suffix).c_str(),
                                     [channels](benchmark::State& s) { quadADModule(s, channels); });
        benchmark::RegisterBenchmark(("QuadLFO" + suffix).c_str(),
                                     [channels](benchmark::State& s) { quadLFOModule(s, channels); });
    }
    benchmark::RegisterBenchmark("LFO/preview:longest", lfoPreview)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("QuadAD/curve:longest", quadADCurve)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("Module sizes (bytes, engine storage and owned blocks not included):\n");
    std::printf("  LFO      %zu + 16 engine LFOs of %zu\n", sizeof(lfo::LFO), sizeof(LFOModulationSource));
    std::printf("  QuadAD   %zu + 64 envelopes of %zu\n", sizeof(quadad::QuadAD),
                sizeof(quadad::QuadAD::Envelope));
    std::printf("  QuadLFO  %zu + 64 LFOs of %zu\n", sizeof(quadlfo::QuadLFO), sizeof(quadlfo::QuadLFO::LFO));
    std::printf("  BrevoStorage (one per module) %zu\n", sizeof(BrevoStorage));
    return 0;
}
