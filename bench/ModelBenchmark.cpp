// One benchmark per model the host knows, named Plugin/Model: the time of one sample at 48000 Hz
// with every input fed (a 1 kHz sine plus a little noise, one channel) and every output patched.
// Options before the benchmark library's own: --plugins DIR.
#include "PluginCatalog.hpp"

#include <rack/plugin/Plugin.hpp>
#include <rack/random.hpp>
#include <zazivi/RackHarness.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 48000.f;
// Input voltages are read from a table so that feeding them costs next to nothing.
constexpr size_t kFeedLength = 4096;

std::vector<float> makeFeed() {
    std::vector<float> feed(kFeedLength);
    uint32_t noise = 0x9e3779b9u;
    for (size_t i = 0; i < kFeedLength; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        float n = float(noise) * (1.f / 4294967296.f) - 0.5f;
        feed[i] = 5.f * std::sin(2.f * float(M_PI) * 1000.f * float(i) / kRate) + 0.5f * n;
    }
    return feed;
}

void modelBenchmark(benchmark::State& state, rack::plugin::Model* model) {
    static const std::vector<float> feed = makeFeed();
    rack::random::seed(1);
    try {
        zazivi::RackHarness h(kRate);
        rack::engine::Module& module = h.add(h.create(*model));
        for (int i = 0; i < module.getNumOutputs(); ++i) h.holdOutput(module, i);
        for (int i = 0; i < module.getNumInputs(); ++i) h.feedInput(module, i, 1);
        auto& inputs = module.inputs;
        size_t k = 0;
        for (auto _ : state) {
            float v = feed[k];
            k = (k + 1) % kFeedLength;
            for (auto& in : inputs) in.voltages[0] = v;
            h.step();
        }
        benchmark::DoNotOptimize(module.outputs.data());
        state.SetItemsProcessed(state.iterations());
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("the module could not be created: ") + e.what()).c_str());
    } catch (...) {
        state.SkipWithError("the module could not be created");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string pluginDir = ZAZIVI_DEFAULT_PLUGIN_DIR;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugins") == 0 && i + 1 < argc)
            pluginDir = argv[++i];
        else
            rest.push_back(argv[i]);
    }

    static zazivi::runner::PluginCatalog catalog;
    std::vector<std::string> problems;
    catalog.loadFolder(pluginDir, problems);
    for (const auto& p : problems) std::fprintf(stderr, "zazivi_bench: %s\n", p.c_str());

    for (auto* plugin : catalog.plugins()) {
        for (auto* model : plugin->models) {
            std::string name = plugin->slug + "/" + model->slug;
            benchmark::RegisterBenchmark(name.c_str(), modelBenchmark, model)->Unit(benchmark::kNanosecond);
        }
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return problems.empty() ? 0 : 1;
}
