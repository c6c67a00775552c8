// Cost of one sample of each Lintmoor module, with its main inputs patched; and Tarnwail beside its
// Faust peer (four band-limited pulse voices with DC blockers), both one sample at a time and fed the
// same voltages, with the ratio printed at the end.
#include "QuantizerSequencer.hpp"
#include "Tarnwail.hpp"
#include "ZolvoLFO.hpp"
#include "plugin.hpp"

#include <TarnwailPeer.hpp>
#include <zazivi/RackHarness.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int BLOCK = 256;
constexpr float RATE = 48000.f;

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

// Tarnwail as the model benchmark runs it: one engine step per sample, every input fed one channel
// of a 1 kHz sine with a little noise, every output patched.
// The voltages both sides of the comparison are fed: a 1 kHz sine with a little noise, as the model
// benchmark feeds every input.
const std::vector<float>& feed() {
    static const std::vector<float> values = [] {
        std::vector<float> v(4096);
        uint32_t noise = 0x9e3779b9u;
        for (size_t i = 0; i < v.size(); ++i) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const float n = float(noise) * (1.f / 4294967296.f) - 0.5f;
            v[i] = 5.f * std::sin(2.f * float(M_PI) * 1000.f * float(i) / RATE) + 0.5f * n;
        }
        return v;
    }();
    return values;
}

void BM_TarnwailFed(benchmark::State& state) {
    const std::vector<float>& feed = ::feed();
    PluginFixture plugin;
    zazivi::RackHarness h(RATE);
    rack::engine::Module& module = h.add(h.create(*plugin.model("Tarnwail")));
    for (int i = 0; i < module.getNumOutputs(); ++i) h.holdOutput(module, i);
    for (int i = 0; i < module.getNumInputs(); ++i) h.feedInput(module, i, 1);
    size_t k = 0;
    for (auto _ : state) {
        const float v = feed[k];
        k = (k + 1) % feed.size();
        for (auto& in : module.inputs) in.voltages[0] = v;
        h.step();
    }
    benchmark::DoNotOptimize(module.outputs.data());
    state.SetItemsProcessed(state.iterations());
}

void BM_TarnwailPeer(benchmark::State& state) {
    const std::vector<float>& feed = ::feed();
    TarnwailPeer peer;
    peer.init(int(RATE));
    float in[4] = {};
    float out[5] = {};
    float* inputs[4] = {&in[0], &in[1], &in[2], &in[3]};
    float* outputs[5] = {&out[0], &out[1], &out[2], &out[3], &out[4]};
    size_t k = 0;
    for (auto _ : state) {
        const float v = feed[k];
        k = (k + 1) % feed.size();
        for (float& pitch : in) pitch = v;
        peer.compute(1, inputs, outputs);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

// Prints as the console does and keeps each benchmark's time for the ratio.
class KeepingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(BM_QuantizerSequencer16);
BENCHMARK(BM_ZolvoLFO);
BENCHMARK(BM_Glimsy);
BENCHMARK(BM_Fennick);
BENCHMARK(BM_Tarnwail);
BENCHMARK(BM_TarnwailKnobs);
BENCHMARK(BM_TarnwailFed)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TarnwailPeer)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto tarnwail = reporter.times.find("BM_TarnwailFed");
    auto peer = reporter.times.find("BM_TarnwailPeer");
    if (tarnwail != reporter.times.end() && peer != reporter.times.end() && peer->second > 0.0)
        std::printf("Tarnwail / Faust peer: %.1f ns / %.1f ns = %.2f\n", tarnwail->second, peer->second,
                    tarnwail->second / peer->second);
    return 0;
}
