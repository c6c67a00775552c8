// Cost of the VCO panels' oscillator plot on the interface side: one path rebuild per oscillator
// type in the 2D and the 3D view (the time the storage's wavetable lock is held), the 3D wavetable
// stack drawn through the host's drawing layer, one frame of the plot when nothing changed, and the
// plot's size. The audio thread never runs any of this.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"
#include "vco/ui/VCOWidget.h"

using namespace vlk::brevoqz_rack;

namespace {

/** The built plug-in loaded through its entry, in a host root of its own, once per program. */
zazivi::testing::PluginFixture& plugin() {
    static qztest::HostRoot root;
    static zazivi::testing::PluginFixture fixture(&init, "BrevoQZRack", BREVO_BENCH_PLUGIN_DIR);
    return fixture;
}

template <int N>
void recalc(benchmark::State& state, const char* slug, bool view3D) {
    zazivi::testing::PanelFixture f(plugin().model(slug));
    auto& plot = *f.find<vco::ui::OSCPlotWidget<N>>();
    f.as<vco::VCO<N>>().draw3D = view3D;
    f.step(2);
    for (auto _ : state) {
        plot.recalcPath();
        benchmark::DoNotOptimize(plot.plotPath.data());
    }
    state.counters["points"] = static_cast<double>(plot.plotPath.size());
}

void idleStep(benchmark::State& state) {
    zazivi::testing::PanelFixture f(plugin().model("BrevoQZOSCWavetable"));
    auto& plot = *f.find<vco::ui::OSCPlotWidget<ot_wavetable>>();
    f.step(3);
    const uint64_t before = plot.rebuildCount;
    for (auto _ : state) plot.step();
    state.counters["rebuilds"] = static_cast<double>(plot.rebuildCount - before);
}

void stack3D(benchmark::State& state) {
    zazivi::testing::PanelFixture f(plugin().model("BrevoQZOSCWavetable"));
    auto& plot = *f.find<vco::ui::OSCPlotWidget<ot_wavetable>>();
    f.step(2);
    state.counters["frames"] = plot.displayOscStorage->wavetable.n_tables;
    state.counters["samples"] = plot.displayOscStorage->wavetable.n_samples;
    for (auto _ : state) {
        plot.backgroundBuffer->dirty = true;
        benchmark::DoNotOptimize(f.drawWidget(plot.backgroundBuffer));
    }
}

void registerAll() {
    struct Type {
        const char* name;
        void (*run)(benchmark::State&, const char*, bool);
        const char* slug;
    } types[] = {
        {"Classic", recalc<ot_classic>, "BrevoQZOSCClassic"},
        {"Sine", recalc<ot_sine>, "BrevoQZOSCSine"},
        {"Wavetable", recalc<ot_wavetable>, "BrevoQZOSCWavetable"},
        {"SHNoise", recalc<ot_shnoise>, "BrevoQZOSCSHNoise"},
        {"FM3", recalc<ot_FM3>, "BrevoQZOSCFM3"},
        {"FM2", recalc<ot_FM2>, "BrevoQZOSCFM2"},
        {"Window", recalc<ot_window>, "BrevoQZOSCWindow"},
        {"Modern", recalc<ot_modern>, "BrevoQZOSCModern"},
        {"Alias", recalc<ot_alias>, "BrevoQZOSCAlias"},
    };
    for (const Type& t : types)
        for (bool view3D : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("recalcPath/") + t.name + (view3D ? "/3D" : "/2D")).c_str(),
                [t, view3D](benchmark::State& s) { t.run(s, t.slug, view3D); })
                ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("background3D/Wavetable", stack3D)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("idleStep/Wavetable", idleStep);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("sizeof(OSCPlotWidget<Wavetable>) = %zu bytes, sizeof(OSCPlotWidget<Classic>) = %zu bytes\n",
                sizeof(vco::ui::OSCPlotWidget<ot_wavetable>), sizeof(vco::ui::OSCPlotWidget<ot_classic>));
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
