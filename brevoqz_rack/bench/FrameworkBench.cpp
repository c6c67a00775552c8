// The module framework's per-block and per-sample work, and the memory it takes: the modulation
// assistant with 8 and 12 parameters at 1 and 4 channels, the clock processor per sample, and the
// bytes of the module base, of a module's engine storage and of the process-wide BBD table.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "BrevoStorage.h"
#include "framework/ClockProcessor.h"
#include "framework/ModulationAssistant.h"
#include "framework/QZModule.h"
#include "basic_blocks/NonlinLUT.h"

namespace {

using vlk::brevoqz_rack::modules::QZModule;

/** nParams modulated parameters, four modulation inputs (0..3) and a polyphony input (4). */
template <int nParams>
struct BenchModule : QZModule {
    bool tempoSyncActive = false;
    BenchModule() {
        config(nParams + 4 * nParams, 5, 1, 0);
        for (int p = 0; p < nParams; ++p) configParam(p, 0.f, 1.f, 0.5f);
        for (int p = 0; p < nParams; ++p)
            for (int m = 0; m < 4; ++m) configParam(depthParamId(p, m), -1.f, 1.f, 0.1f * (m + 1));
    }
    std::string getName() override { return "Bench"; }
    int modulationChannelCount() { return inputs[4].channels; }
    static int depthParamId(int p, int m) { return nParams + 4 * p + m; }
};

template <int nParams>
void BM_ModulationAssistantBlock(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    BenchModule<nParams> m;
    for (int i = 0; i < 5; ++i) {
        m.inputs[i].channels = static_cast<uint8_t>(channels);
        for (int c = 0; c < channels; ++c) m.inputs[i].voltages[c] = 1.f + c;
    }
    vlk::brevoqz_rack::modules::ModulationAssistant<BenchModule<nParams>, nParams, 0, 4, 0> a;
    a.initialize(&m);
    for (auto _ : state) {
        a.setupMatrix(&m);
        a.updateValues(&m);
        benchmark::DoNotOptimize(a.values[nParams - 1][channels - 1]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModulationAssistantBlock<8>)->Arg(1)->Arg(4);
BENCHMARK(BM_ModulationAssistantBlock<12>)->Arg(1)->Arg(4);

void BM_ClockProcessorSample(benchmark::State& state) {
    BenchModule<1> m;
    m.setupBrevoCommon(false, false);
    m.inputs[0].channels = 1;
    vlk::brevoqz_rack::modules::ClockProcessor<BenchModule<1>> clock;
    clock.setSampleRate(48000.f);
    int phase = 0;
    for (auto _ : state) {
        m.inputs[0].voltages[0] = phase < 100 ? 10.f : 0.f;  // 120 BPM quarter notes
        clock.process(&m, 0);
        if (++phase == 24000) phase = 0;
    }
    benchmark::DoNotOptimize(m.storage->tempoSyncRatio);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClockProcessorSample);

void BM_Memory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(&bbdNonlinLUT);
    // What a module's set-up takes from the heap (the storage and everything it allocates); the
    // allocator's own count, so only meaningful without a sanitizer.
    const size_t before = mallinfo2().uordblks;
    {
        BenchModule<1> m;
        m.setupBrevoCommon(false, false);
        state.counters["storage_heap_bytes"] = static_cast<double>(mallinfo2().uordblks - before);
    }
    state.counters["QZModule_bytes"] = static_cast<double>(sizeof(QZModule));
    state.counters["BrevoStorage_bytes"] = static_cast<double>(sizeof(BrevoStorage));
    state.counters["bbdNonlinLUT_bytes"] =
        static_cast<double>(sizeof(NonlinLUT) + bbdNonlinLUT.table.capacity() * sizeof(float));
}
BENCHMARK(BM_Memory)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
