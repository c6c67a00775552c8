// Cost of one sample of each Lintmoor module, with its main inputs patched.
#include "QuantizerSequencer.hpp"
#include "Tarnwail.hpp"
#include "ZolvoLFO.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <benchmark/benchmark.h>

#include <functional>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int BLOCK = 256;

void runModule(benchmark::State& state, const char* slug, const std::function<void(ModuleFixture&)>& patch) {
    PluginFixture plugin;
    ModuleFixture fixture(plugin.model(slug));
    patch(fixture);
    for (auto _ : state) fixture.run(BLOCK);
    state.SetItemsProcessed(state.iterations() * BLOCK);
}

void BM_QuantizerSequencer16(benchmark::State& state) {
    runModule(state, "QuantizerSequencer16", [](ModuleFixture& f) {
        f.setInputs(QuantizerSequencer<16>::CV_INPUT, {0.13f, 1.71f, -2.4f, 3.3f});
        f.setInput(QuantizerSequencer<16>::CLOCK_INPUT, 0.f);
    });
}

void BM_ZolvoLFO(benchmark::State& state) {
    runModule(state, "ZolvoLFO", [](ModuleFixture& f) {
        for (int i = 0; i < ZolvoLFO::WAVES; ++i) f.setParam(ZolvoLFO::WAVE_PARAM + i, 0.5f);
        f.setInput(ZolvoLFO::SPEED_INPUT, 0.3f);
    });
}

void BM_Glimsy(benchmark::State& state) {
    runModule(state, "Glimsy", [](ModuleFixture& f) { f.setInputs(0, {-4.f, -1.f, 2.f, 4.5f}); });
}

void BM_Fennick(benchmark::State& state) {
    runModule(state, "Fennick", [](ModuleFixture& f) { f.setInputs(0, {1.f, 2.f, 3.f, 4.f}); });
}

void BM_Tarnwail(benchmark::State& state) {
    runModule(state, "Tarnwail", [](ModuleFixture& f) {
        for (int c = 0; c < Tarnwail::CHANNELS; ++c)
            f.setParam(Tarnwail::FREQUENCY_PARAM + c, 1.5f + 0.3f * float(c));
        f.setParam(Tarnwail::SYNC_PARAM, 1.f);
        f.as<Tarnwail>().waves[3] = 1;  // the band-limited 32-step triangle
    });
}

void BM_TarnwailKnobs(benchmark::State& state) {
    runModule(state, "TarnwailKnobs", [](ModuleFixture& f) { f.setParam(Tarnwail::WAVE_PARAM + 3, 2.f); });
}

}  // namespace

BENCHMARK(BM_QuantizerSequencer16);
BENCHMARK(BM_ZolvoLFO);
BENCHMARK(BM_Glimsy);
BENCHMARK(BM_Fennick);
BENCHMARK(BM_Tarnwail);
BENCHMARK(BM_TarnwailKnobs);

BENCHMARK_MAIN();
