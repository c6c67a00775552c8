// The time to load a patch of N modules side by side, each cabled to the next, and take it down
// again: it grows in proportion to N. Run as `build/release/bench/zazivi_load_bench`.
#include "PatchDocument.hpp"
#include "PluginCatalog.hpp"
#include "RunningPatch.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using zazivi::runner::JsonRef;

zazivi::runner::PluginCatalog& catalog() {
    static zazivi::runner::PluginCatalog* loaded = [] {
        auto* c = new zazivi::runner::PluginCatalog;
        std::string error;
        c->loadPlugin(ZAZIVI_TEST_PLUGIN_DIR "/ZaziviTest", error);
        return c;
    }();
    return *loaded;
}

// Ids as a desktop rack makes them: 53 bits.
JsonRef chainOfGains(int64_t count) {
    constexpr int64_t kFirstId = int64_t(1) << 52;
    json_t* modules = json_array();
    json_t* cables = json_array();
    for (int64_t i = 0; i < count; ++i) {
        json_t* m = json_pack("{s:I, s:s, s:s}", "id", json_int_t(kFirstId + i), "plugin", "ZaziviTest",
                              "model", "Gain");
        if (i > 0) json_object_set_new(m, "leftModuleId", json_integer(kFirstId + i - 1));
        if (i + 1 < count) {
            json_object_set_new(m, "rightModuleId", json_integer(kFirstId + i + 1));
            json_array_append_new(cables, json_pack("{s:I, s:i, s:I, s:i}", "outputModuleId",
                                                    json_int_t(kFirstId + i), "outputId", 0, "inputModuleId",
                                                    json_int_t(kFirstId + i + 1), "inputId", 0));
        }
        json_array_append_new(modules, m);
    }
    return JsonRef(json_pack("{s:o, s:o}", "modules", modules, "cables", cables));
}

void loadPatch(benchmark::State& state) {
    if (!catalog().findModel("ZaziviTest", "Gain")) {
        state.SkipWithError("the test plug-in is not built");
        return;
    }
    JsonRef root = chainOfGains(state.range(0));
    std::string error;
    zazivi::runner::PatchDocument document;
    if (!zazivi::runner::readPatchJson(root.get(), document, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        zazivi::runner::RunningPatch patch(48000.f);
        if (!patch.build(document, catalog(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(loadPatch)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
