// Cost of the utility modules per host sample at 1 and 4 channels, every input and output patched
// and every channel of the Mixer sounding, as a share of one patch's budget per sample (20.8 us at
// 48 kHz), and the size of every module.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BrevoQZ.h"
#include "mixer/Mixer.h"
#include "modmatrix/ModMatrix.h"
#include "unisonhelper/UnisonHelper.h"
#include "unisonhelper/UnisonHelperCVExpanderWidget.h"

using namespace vlk::brevoqz_rack;

namespace {

constexpr double kBudgetNs = 1e9 / 48000.0;

rack::plugin::Plugin benchPlugin;

void pointAtPlugin() {
    benchPlugin.slug = "BrevoQZRack";
    benchPlugin.path = BREVO_BENCH_PLUGIN_DIR;
    pluginInstance = &benchPlugin;
}

/** Every port patched with `channels` channels of a moving voltage on the inputs. */
void patchAll(rack::engine::Module& m, int channels) {
    for (auto& in : m.inputs) {
        in.channels = static_cast<uint8_t>(channels);
        for (int c = 0; c < channels; ++c) in.voltages[c] = 0.1f * static_cast<float>(c + 1);
    }
    for (auto& out : m.outputs) out.channels = 1;
}

rack::engine::Module::ProcessArgs args() {
    rack::engine::Module::ProcessArgs a{};
    a.sampleRate = 48000.f;
    a.sampleTime = 1.f / 48000.f;
    return a;
}

template <class M>
void runModule(benchmark::State& state, int channels, void (*configure)(M&)) {
    pointAtPlugin();
    auto m = std::make_unique<M>();
    patchAll(*m, channels);
    if (configure) configure(*m);
    const auto a = args();
    for (int i = 0; i < 64; ++i) m->process(a);
    for (auto _ : state) {
        m->process(a);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void mixerAllOn(mixer::Mixer& m) {
    for (int i = 0; i < mixer::Mixer::nChannels; ++i) {
        m.params[mixer::Mixer::LEVEL_0 + i].setValue(0.5f);
        m.params[mixer::Mixer::MUTE_0 + i].setValue(0.f);
    }
    m.params[mixer::Mixer::depthParamId(0, 0)].setValue(0.3f);
}

void matrixAllDepths(modmatrix::ModMatrix& m) {
    for (int id = modmatrix::ModMatrix::FIRST_DEPTH; id < modmatrix::ModMatrix::NUM_PARAMS; ++id)
        m.params[id].setValue(0.25f);
}

void helperWithCuts(unisonhelper::UnisonHelper& m) {
    m.params[unisonhelper::UnisonHelper::LOW_CUT_ENABLED].setValue(1.f);
    m.params[unisonhelper::UnisonHelper::HIGH_CUT_ENABLED].setValue(1.f);
    m.params[unisonhelper::UnisonHelper::CHARACTER].setValue(0.f);
    m.params[unisonhelper::UnisonHelper::DRIFT].setValue(0.5f);
}

/** The expander linked to a UnisonHelper on its left, both run every sample. */
void runExpander(benchmark::State& state, int channels) {
    pointAtPlugin();
    auto helper = std::make_unique<unisonhelper::UnisonHelper>();
    auto expander = std::make_unique<unisonhelper::UnisonHelperCVExpander>();
    helper->model = vlk::brevoqz_rack::modelUnisonHelper.model();
    expander->model = vlk::brevoqz_rack::modelUnisonHelperCVExpander.model();
    expander->leftExpander.module = helper.get();
    patchAll(*helper, channels);
    patchAll(*expander, channels);
    const auto a = args();
    for (int i = 0; i < 64; ++i) {
        helper->process(a);
        expander->process(a);
    }
    for (auto _ : state) {
        expander->process(a);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> nsPerSample;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) nsPerSample[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int channels : {1, 4}) {
        const std::string suffix = "/channels:" + std::to_string(channels);
        benchmark::RegisterBenchmark(("ModMatrix" + suffix).c_str(), [channels](benchmark::State& s) {
            runModule<modmatrix::ModMatrix>(s, channels, matrixAllDepths);
        });
        benchmark::RegisterBenchmark(("Mixer" + suffix).c_str(), [channels](benchmark::State& s) {
            runModule<mixer::Mixer>(s, channels, mixerAllOn);
        });
        benchmark::RegisterBenchmark(("UnisonHelper" + suffix).c_str(), [channels](benchmark::State& s) {
            runModule<unisonhelper::UnisonHelper>(s, channels, helperWithCuts);
        });
        benchmark::RegisterBenchmark(("UnisonHelperCVExpander" + suffix).c_str(),
                                     [channels](benchmark::State& s) { runExpander(s, channels); });
    }
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, ns] : reporter.nsPerSample)
        std::printf("%-34s %8.1f ns per sample, %5.2f%% of %.1f ns\n", name.c_str(), ns,
                    100.0 * ns / kBudgetNs, kBudgetNs);
    std::printf(
        "sizeof ModMatrix %zu, Mixer %zu, UnisonHelper %zu (+ 32 biquads of %zu), CV expander %zu bytes\n",
        sizeof(modmatrix::ModMatrix), sizeof(mixer::Mixer), sizeof(unisonhelper::UnisonHelper),
        sizeof(unisonhelper::UnisonHelper::Biquad), sizeof(unisonhelper::UnisonHelperCVExpander));
    return 0;
}
