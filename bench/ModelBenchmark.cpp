// One benchmark per model the host knows and channel count, named Plugin/Model/channels:N: the time
// of one sample at 48000 Hz with every input fed N channels (a 1 kHz sine plus a little noise,
// ModelFeed.hpp) and every output patched; and "(empty module)", the harness's own cost of a step
// with a module that does nothing, against which a model's cost is judged.
// Options before the benchmark library's own: --plugins DIR, --channels N (repeatable; default 1
// and 4).
#include "HostVolumes.hpp"
#include "ModelFeed.hpp"
#include "PluginCatalog.hpp"

#include <rack/logger.hpp>
#include <rack/plugin/Plugin.hpp>
#include <rack/random.hpp>
#include <zazivi/FlushDenormals.hpp>
#include <zazivi/RackHarness.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kRate = zazivi::bench::ModelFeed::kRate;

// A module that does nothing: what stepping the harness costs by itself.
struct EmptyModule : rack::engine::Module {
    EmptyModule() { config(0, 1, 1, 0); }
    void process(const ProcessArgs&) override {}
};

// Steps the harness with the module's inputs fed `channels` channels.
void runFed(benchmark::State& state, zazivi::RackHarness& h, rack::engine::Module& module, int channels) {
    zazivi::bench::ModelFeed feed(h, module, channels);
    for (auto _ : state) {
        feed.next();
        h.step();
    }
    benchmark::DoNotOptimize(module.outputs.data());
    state.SetItemsProcessed(state.iterations());
}

void emptyModuleBenchmark(benchmark::State& state) {
    zazivi::RackHarness h(kRate);
    rack::engine::Module& module = h.add(std::make_unique<EmptyModule>());
    runFed(state, h, module, 1);
}

void modelBenchmark(benchmark::State& state, rack::plugin::Model* model, int channels) {
    rack::random::seed(1);
    try {
        zazivi::RackHarness h(kRate);
        rack::engine::Module& module = h.add(h.create(*model));
        runFed(state, h, module, channels);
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
    // The benchmarks run on this thread, which computes in the audio thread's mode from here on: a
    // step then finds the mode in force and costs what the module costs, not two writes of the
    // control register.
    zazivi::FlushDenormalsScope engineMode;
    std::string pluginDir = ZAZIVI_DEFAULT_PLUGIN_DIR;
    std::vector<char*> rest{argv[0]};
    std::vector<int> channelCounts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugins") == 0 && i + 1 < argc) {
            pluginDir = argv[++i];
        } else if (std::strcmp(argv[i], "--channels") == 0 && i + 1 < argc) {
            int n = std::atoi(argv[++i]);
            if (n < 1 || n > rack::engine::PORT_MAX_CHANNELS) {
                std::fprintf(stderr, "zazivi_bench: --channels takes 1 to %d (a port's channels)\n",
                             rack::engine::PORT_MAX_CHANNELS);
                return 2;
            }
            channelCounts.push_back(n);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (channelCounts.empty()) channelCounts = {1, 4};

    // The table is the output: modules' information lines (one per instance) stay off the terminal.
    rack::logger::setTerminalLevel(rack::logger::WARN_LEVEL);
    // Modules write their files under the volumes ("usb:/..."): a host root of the run's own keeps
    // them out of the working folder, and goes when the run ends.
    namespace fs = std::filesystem;
    pluginDir = fs::absolute(pluginDir).string();
    std::string rootTemplate = (fs::temp_directory_path() / "zazivi-bench-XXXXXX").string();
    if (!mkdtemp(rootTemplate.data())) {
        std::fprintf(stderr, "zazivi_bench: cannot create a host root under %s\n", rootTemplate.c_str());
        return 1;
    }
    zazivi::runner::HostVolumes volumes;
    std::string error;
    if (!volumes.mount(rootTemplate, error)) {
        std::fprintf(stderr, "zazivi_bench: %s\n", error.c_str());
        return 1;
    }

    static zazivi::runner::PluginCatalog catalog;
    std::vector<std::string> problems;
    catalog.loadFolder(pluginDir, problems);
    for (const auto& p : problems) std::fprintf(stderr, "zazivi_bench: %s\n", p.c_str());

    benchmark::RegisterBenchmark("(empty module)", emptyModuleBenchmark)->Unit(benchmark::kNanosecond);
    for (auto* plugin : catalog.plugins()) {
        for (auto* model : plugin->models) {
            for (int channels : channelCounts) {
                std::string name = plugin->slug + "/" + model->slug + "/channels:" + std::to_string(channels);
                benchmark::RegisterBenchmark(name.c_str(), modelBenchmark, model, channels)
                    ->Unit(benchmark::kNanosecond);
            }
        }
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(volumes.root(), ignored);
    return problems.empty() ? 0 : 1;
}
