// The effect panels' interface-side costs: the preset strip's per-frame question on a frame that
// compares the controls with the preset and on an idle one, applying a preset (mostly the module's
// state as JSON for the undo record), and the bytes of the preset strip and the "SHAPE" selector.
#include <benchmark/benchmark.h>

#include <memory>

#include <zazivi/ContextScope.hpp>
#include <zazivi/RackHarness.hpp>

#include "fx/ui/FXPresetSelector.h"
#include "widgets/ThereAreFourLights.h"

using namespace vlk::brevoqz_rack;

namespace {

rack::plugin::Plugin benchPlugin;

/** A Reverb 1 module in an engine with a history, and a preset strip on it. */
struct Bench {
    zazivi::RackHarness harness;
    zazivi::ContextScope scope{&harness.context()};
    fx::FX<2>* module = nullptr;
    std::unique_ptr<fx::ui::FXPresetSelector<2>> selector = std::make_unique<fx::ui::FXPresetSelector<2>>();

    Bench() {
        benchPlugin.slug = "BrevoQZRack";
        benchPlugin.path = BREVO_BENCH_PLUGIN_DIR;
        pluginInstance = &benchPlugin;
        module = static_cast<fx::FX<2>*>(&harness.add(std::make_unique<fx::FX<2>>()));
        selector->module = module;
        selector->currentPreset = &module->presets[0];
    }
};

void isDirtyComparing(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.selector->dirtyCheckCount = 0;  // every frame the one in eight that compares
        benchmark::DoNotOptimize(b.selector->isDirty());
    }
    if (b.module->presetIsDirty.load()) state.SkipWithError("the preset's own values read as changed");
}
BENCHMARK(isDirtyComparing);

void isDirtyIdle(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.selector->dirtyCheckCount = 1;
        benchmark::DoNotOptimize(b.selector->isDirty());
    }
}
BENCHMARK(isDirtyIdle);

void applyPreset(benchmark::State& state) {
    Bench b;
    const int n = static_cast<int>(b.module->presets.size());
    int k = 0;
    for (auto _ : state) {
        b.selector->applyPreset(k);
        k = k + 1 == n ? 0 : k + 1;
    }
}
BENCHMARK(applyPreset);

void sizes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    state.counters["FXPresetSelector_bytes"] = sizeof(fx::ui::FXPresetSelector<2>);
    state.counters["ThereAreFourLights_bytes"] = sizeof(widgets::ThereAreFourLights<4>);
}
BENCHMARK(sizes)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
