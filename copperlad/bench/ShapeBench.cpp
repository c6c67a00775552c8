// Cost per host sample of the shape generators at 48000 Hz, and their memory. Aubrel runs each
// recipe with drift (a new recipe built in the background every cycle) and without; Grendl runs
// each algorithm of its factory presets, its file task kept off the clock.
#include "SharedPlugin.hpp"
#include "plugin.hpp"
#include "shapes/Aubrel.hpp"
#include "shapes/Grendl.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <benchmark/benchmark.h>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int BLOCK = 256;

void perSample(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * BLOCK);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * BLOCK,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// range(0): recipe; range(1): drift in percent. A fast tempo (300 BPM) keeps cycles, and so
// drift rebuilds, frequent.
void BM_Aubrel(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture f(plugin.model("Aubrel"));
    f.setParam(Aubrel::SHAPE_PARAM, static_cast<float>(state.range(0)));
    f.setParam(Aubrel::DRIFT_PARAM, static_cast<float>(state.range(1)) / 100.f);
    f.setParam(Aubrel::TIMING_PARAM, 0.3f);
    f.setParam(Aubrel::LIFT_PARAM, 0.2f);
    f.setParam(Aubrel::TEMPO_PARAM, 300.f);
    f.run(48000);
    for (auto _ : state) f.run(BLOCK);
    perSample(state);
    state.SetLabel(shapes::recipeName(static_cast<int>(state.range(0))));
}

// range(0): factory preset (its algorithm and waves).
void BM_Grendl(benchmark::State& state) {
    zazivi::testing::ThreadlessTasks threadless;
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture f(plugin.model("Grendl"));
    f.as<Grendl>().applyControls(shapes::kGrendlPresets[state.range(0)].controls);
    f.setParam(Grendl::TEMPO_PARAM, 300.f);
    f.run(48000);
    for (auto _ : state) f.run(BLOCK);
    perSample(state);
    state.SetLabel(shapes::algorithmName(shapes::kGrendlPresets[state.range(0)].controls.algorithm));
}

void BM_ShapeInstanceBytes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sizeof(Aubrel) + sizeof(Grendl));
    state.counters["aubrel_bytes"] = static_cast<double>(sizeof(Aubrel));
    state.counters["grendl_bytes"] = static_cast<double>(sizeof(Grendl));
}

}  // namespace

BENCHMARK(BM_Aubrel)->ArgsProduct({benchmark::CreateDenseRange(0, shapes::kRecipeCount - 1, 1), {0, 50}});
BENCHMARK(BM_Grendl)->DenseRange(0, shapes::kGrendlPresetCount - 1);
BENCHMARK(BM_ShapeInstanceBytes);
