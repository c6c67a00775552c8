// Cost of the effect modules per host sample at 48 kHz, outputs patched and noise on both inputs:
// Reverb 2's module at 1 and 4 channels (polyphonic, an effect per channel); each effect inside its
// module beside the same effect run alone on 8-sample blocks, so the loop's overhead shows; and the
// memory a module holds with its effects, monophonic and with four channels' effects, as counters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "fx/FX.h"

using namespace vlk::brevoqz_rack;

namespace {

rack::plugin::Plugin benchPlugin;

/** Uniform noise in [-5, 5] V, the same sequence on every run. */
struct Noise {
    uint32_t state = 0x9e3779b9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (10.f / 4294967296.f) - 5.f;
    }
};

/** A module of type N as the host runs it: both outputs patched, `channels` on both inputs. */
template <int N>
std::unique_ptr<fx::FX<N>> makeModule(int channels) {
    benchPlugin.slug = "BrevoQZRack";
    benchPlugin.path = BREVO_BENCH_PLUGIN_DIR;
    pluginInstance = &benchPlugin;
    auto m = std::make_unique<fx::FX<N>>();
    m->polyphonicMode = channels > 1;
    m->inputs[0].setChannels(channels);
    m->inputs[1].setChannels(channels);
    m->outputs[0].setChannels(1);
    m->outputs[1].setChannels(1);
    return m;
}

template <int N>
void runModule(benchmark::State& state, int channels) {
    auto m = makeModule<N>(channels);
    rack::engine::Module::ProcessArgs args{};
    args.sampleRate = 48000.f;
    args.sampleTime = 1.f / 48000.f;
    Noise noise;
    for (int i = 0; i < 4800; ++i) m->process(args);
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c) {
            m->inputs[0].setVoltage(noise.next(), c);
            m->inputs[1].setVoltage(noise.next(), c);
        }
        m->process(args);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

/** The module's effect alone, fed 8-sample blocks of noise with its slot values refreshed per
 * block as the loop does: the effect benchmark's figure, per sample. */
template <int N>
void runEffect(benchmark::State& state) {
    auto m = makeModule<N>(1);
    // The module's own blocks first, so the slot holds the values the module runs with.
    rack::engine::Module::ProcessArgs args{};
    for (int i = 0; i < 4800; ++i) m->process(args);
    BrevoPatch& patch = m->storage->getPatch();
    pdata* values = patch.value_block + value_block_global_offset;
    std::unique_ptr<Effect> e(spawn_effect(N, m->storage, m->fxStorage, values));
    e->init();
    alignas(16) float L[8], R[8];
    Noise noise;
    int64_t samples = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) {
            L[i] = 0.2f * noise.next();
            R[i] = 0.2f * noise.next();
        }
        m->copyGlobaldataSubset(m->firstEngineParamId, m->lastEngineParamId);
        e->process_ringout(L, R, true);
        benchmark::ClobberMemory();
        samples += 8;
    }
    state.SetItemsProcessed(samples);
    state.counters["time_per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Heap bytes the module holds with its storage and effects, alone and after four channels ran. */
template <int N>
void memory(benchmark::State& state) {
    for (auto _ : state) {
        brevobench::startCountingAllocations();
        auto m = makeModule<N>(1);
        const double mono = static_cast<double>(brevobench::peakAllocatedBytes()) + sizeof(fx::FX<N>);
        m->polyphonicMode = true;
        m->inputs[0].setChannels(4);
        rack::engine::Module::ProcessArgs args{};
        m->process(args);
        const double poly = static_cast<double>(brevobench::peakAllocatedBytes()) + sizeof(fx::FX<N>);
        state.counters["MiB_mono"] = mono / (1024.0 * 1024.0);
        state.counters["MiB_4ch"] = poly / (1024.0 * 1024.0);
        state.counters["module_bytes"] = static_cast<double>(sizeof(fx::FX<N>));
    }
}

template <int N>
void registerBuilt(const std::string& name) {
    benchmark::RegisterBenchmark(("FX/" + name + "/module").c_str(),
                                 [](benchmark::State& s) { runModule<N>(s, 1); });
    benchmark::RegisterBenchmark(("FX/" + name + "/effect").c_str(), runEffect<N>);
    benchmark::RegisterBenchmark(("FX/" + name + "/memory").c_str(), memory<N>)->Iterations(1);
}

const int registered = [] {
    benchmark::RegisterBenchmark("FX/Reverb2/module/mono", [](benchmark::State& s) { runModule<11>(s, 1); });
    benchmark::RegisterBenchmark("FX/Reverb2/module/4ch", [](benchmark::State& s) { runModule<11>(s, 4); });
    benchmark::RegisterBenchmark("FX/Reverb2/memory", memory<11>)->Iterations(1);
    registerBuilt<2>("Reverb1");
    registerBuilt<3>("Phaser");
    registerBuilt<9>("Chorus");
    registerBuilt<12>("Flanger");
    registerBuilt<20>("Ensemble");
    registerBuilt<28>("Tarrow");
    registerBuilt<15>("Dravik");
    registerBuilt<18>("Kest");
    registerBuilt<19>("Exciter");
    registerBuilt<27>("SpringReverb");
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
