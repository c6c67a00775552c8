// Cost of one sample of each Lintmoor module, with its main inputs patched; and Tarnwail beside its
// Faust peer (four band-limited pulse voices with DC blockers), both one sample at a time and fed the
// same voltages; at the end the two run in turns and their ratio is printed.
#include "QuantizerSequencer.hpp"
#include "Tarnwail.hpp"
#include "ZolvoLFO.hpp"
#include "plugin.hpp"

#include <TarnwailPeer.hpp>
#include <zazivi/RackHarness.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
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

// Tarnwail as the model benchmark runs it: one engine step per sample, every input fed, every
// output patched.
class FedTarnwail {
  public:
    FedTarnwail() : module_(harness_.add(harness_.create(*plugin_.model("Tarnwail")))) {
        for (int i = 0; i < module_.getNumOutputs(); ++i) harness_.holdOutput(module_, i);
        for (int i = 0; i < module_.getNumInputs(); ++i) harness_.feedInput(module_, i, 1);
    }
    void step() {
        const float v = feed_[k_];
        k_ = (k_ + 1) % feed_.size();
        for (auto& in : module_.inputs) in.voltages[0] = v;
        harness_.step();
    }
    const float* outputs() const { return module_.outputs[0].voltages; }

  private:
    PluginFixture plugin_;
    zazivi::RackHarness harness_{RATE};
    rack::engine::Module& module_;
    const std::vector<float>& feed_ = feed();
    size_t k_ = 0;
};

// The Faust peer, one sample per compute call, each voice's pitch input fed the same voltages.
class FedPeer {
  public:
    FedPeer() { peer_.init(int(RATE)); }
    void step() {
        const float v = feed_[k_];
        k_ = (k_ + 1) % feed_.size();
        for (float& pitch : in_) pitch = v;
        peer_.compute(1, inputs_, outputs_);
    }
    const float* outputs() const { return out_; }

  private:
    TarnwailPeer peer_;
    float in_[4] = {};
    float out_[5] = {};
    float* inputs_[4] = {&in_[0], &in_[1], &in_[2], &in_[3]};
    float* outputs_[5] = {&out_[0], &out_[1], &out_[2], &out_[3], &out_[4]};
    const std::vector<float>& feed_ = feed();
    size_t k_ = 0;
};

void BM_TarnwailFed(benchmark::State& state) {
    FedTarnwail tarnwail;
    for (auto _ : state) {
        tarnwail.step();
        benchmark::DoNotOptimize(tarnwail.outputs());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TarnwailPeer(benchmark::State& state) {
    FedPeer peer;
    for (auto _ : state) {
        peer.step();
        benchmark::DoNotOptimize(peer.outputs());
    }
    state.SetItemsProcessed(state.iterations());
}

// Nanoseconds per sample of the fastest of `rounds` runs of `samples` samples each, the two sides
// taking turns so that both see the same machine. Other work on a shared machine can only make a run
// slower, so the fastest run is the fairest figure of each.
template <class A, class B>
std::pair<double, double> fastestInTurns(A& a, B& b, int rounds, int samples) {
    using Clock = std::chrono::steady_clock;
    double bestA = 1e30;
    double bestB = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        for (int i = 0; i < samples; ++i) a.step();
        const auto t1 = Clock::now();
        for (int i = 0; i < samples; ++i) b.step();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(a.outputs());
        benchmark::DoNotOptimize(b.outputs());
        bestA = std::min(bestA, std::chrono::duration<double, std::nano>(t1 - t0).count() / samples);
        bestB = std::min(bestB, std::chrono::duration<double, std::nano>(t2 - t1).count() / samples);
    }
    return {bestA, bestB};
}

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    FedTarnwail tarnwail;
    FedPeer peer;
    const auto [tarnwailNs, peerNs] = fastestInTurns(tarnwail, peer, 400, 2048);
    std::printf("Tarnwail / Faust peer, in turns: %.1f ns / %.1f ns per sample = %.2f\n", tarnwailNs, peerNs,
                tarnwailNs / peerNs);
    return 0;
}
