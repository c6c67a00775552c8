// Nanoseconds per sample of each module at 48 kHz with a running clock and every CV patched.
#include <benchmark/benchmark.h>

#include "Multane.hpp"
#include "Ulvane.hpp"

namespace {

constexpr float kSampleRate = 48000.f;
// A 16th-note clock at 120 BPM: 6000 samples per period.
constexpr int kClockPeriod = 6000;

template <class TModule>
void patchAll(TModule& module, int channels) {
    for (rack::engine::Input& input : module.inputs) {
        input.channels = static_cast<uint8_t>(channels);
        for (int c = 0; c < channels; ++c) input.voltages[c] = 0.5f * c;
    }
    for (rack::engine::Output& output : module.outputs) output.channels = 1;
}

template <class TModule>
void runModule(benchmark::State& state, TModule& module, int clockInput) {
    rack::engine::Module::ProcessArgs args;
    args.sampleRate = kSampleRate;
    args.sampleTime = 1.f / kSampleRate;
    rack::engine::Input& clock = module.inputs[clockInput];
    int phase = 0;
    for (auto _ : state) {
        const float v = phase < kClockPeriod / 2 ? 10.f : 0.f;
        for (int c = 0; c < clock.channels; ++c) clock.voltages[c] = v;
        module.process(args);
        benchmark::DoNotOptimize(module.outputs[0].voltages[0]);
        if (++phase == kClockPeriod) phase = 0;
        ++args.frame;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UlvaneProcess(benchmark::State& state) {
    Kalvern_Spindrel_Ulvane module;
    patchAll(module, 1);
    runModule(state, module, Kalvern_Spindrel_Ulvane::CLOCK_INPUT);
}
BENCHMARK(BM_UlvaneProcess);

void BM_MultaneProcess(benchmark::State& state) {
    Kalvern_Spindrel_Multane module;
    patchAll(module, static_cast<int>(state.range(0)));
    runModule(state, module, Kalvern_Spindrel_Multane::CLOCK_INPUT);
}
BENCHMARK(BM_MultaneProcess)->Arg(1)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
