// Cost per host sample of the Copperlad modules, with audio patched in.
#include "SharedPlugin.hpp"
#include "ferrow/Ferrow.hpp"
#include "granular/Mottly.hpp"
#include "granular/Revvan.hpp"
#include "pelmo/Pelmo.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <benchmark/benchmark.h>

#ifdef COPPERLAD_FAUST_PEER
#include "PeerGranularDelayRunner.hpp"
#endif

#include <cmath>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int BLOCK = 256;

// A granular module at one quality and host rate, fed a stereo tone, past its memory clearing.
void runGranular(benchmark::State& state, const char* slug, float rate) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture fixture(plugin.model(slug), rate);
    fixture.setParam(RivorModule::QUALITY_PARAM, static_cast<float>(state.range(0)));
    fixture.setInput(RivorModule::LEFT_INPUT, 1.0f);
    fixture.setInput(RivorModule::RIGHT_INPUT, -1.0f);
    if (std::string(slug) == "Mottly") {
        fixture.setParam(Mottly::DENSITY_PARAM, 0.25f);  // regular grains, the seed latched
        fixture.setParam(Mottly::SIZE_PARAM, 0.6f);
        fixture.setParam(Mottly::REVERB_PARAM, 0.3f);
    } else {
        fixture.setParam(Revvan::INTERVAL_PARAM, 0.3f);
        fixture.setParam(Revvan::FEEDBACK_PARAM, 0.4f);
        fixture.setParam(Revvan::REVERB_PARAM, 0.3f);
    }
    fixture.run(static_cast<int>(rate * 0.5f));
    for (auto _ : state) fixture.run(BLOCK);
    state.SetItemsProcessed(state.iterations() * BLOCK);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * BLOCK,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_Mottly48k(benchmark::State& state) {
    runGranular(state, "Mottly", 48000.0f);
}
void BM_Mottly44k(benchmark::State& state) {
    runGranular(state, "Mottly", 44100.0f);
}
void BM_Revvan48k(benchmark::State& state) {
    runGranular(state, "Revvan", 48000.0f);
}
void BM_Revvan44k(benchmark::State& state) {
    runGranular(state, "Revvan", 44100.0f);
}

void BM_Pelmo(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture fixture(plugin.model("Pelmo"));
    fixture.as<Pelmo>().oversampling.store(static_cast<int>(state.range(0)));
    fixture.setInput(Pelmo::PITCH_INPUT, 0.5f);
    fixture.setParam(Pelmo::POSITION_PARAM, 0.4f);
    fixture.run(64);
    for (auto _ : state) fixture.run(BLOCK);
    state.SetItemsProcessed(state.iterations() * BLOCK);
}

// The memory one granular module holds: the module object with its engine host and converters,
// the processor, the delay memory, the reverb buffer and the converters' polyphase room.
void BM_GranularInstanceBytes(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        bytes = static_cast<double>(sizeof(Mottly)) + sizeof(rivor::Processor) +
                copperlad_rivor::EngineHost::kMemoryBytes + copperlad_rivor::EngineHost::kReverbWords * 2.0 +
                2.0 * copperlad_rivor::Resampler<2, 0>::kPolyphaseRoom * sizeof(float);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_instance"] = bytes;
    state.counters["module_object_bytes"] = static_cast<double>(sizeof(Mottly));
    state.counters["processor_bytes"] = static_cast<double>(sizeof(rivor::Processor));
}

// One Ferrow frame of the grain cloud, fed from a full capture: every slot restarting each frame.
void BM_FerrowGrainFrame(benchmark::State& state) {
    ferrow::GrainLayout layout;
    layout.setSize(159.44882f, 119.58661f);
    int8_t lo[256], hi[256];
    for (int i = 0; i < 256; ++i)
        lo[i] = static_cast<int8_t>(-(i % 100)), hi[i] = static_cast<int8_t>(i % 110);
    copperlad_rivor::GrainLiveFrame frame{};
    frame.length = 192000;
    copperlad_rivor::GrainStartEvent events[32];
    uint32_t serial = 1;
    for (auto _ : state) {
        for (int g = 0; g < 32; ++g) {
            events[g] = {serial, g, 6000 * g, 0.5f + 0.05f * g, 24000.0f, g / 31.0f};
            frame.grains[g] = {serial, 6000 * g, 0.8f, 0, 100.0f};
        }
        ++serial;
        layout.update({1, lo, hi, &frame, events, 32, 0.016f});
        benchmark::DoNotOptimize(layout.rects.data());
    }
}

// One Ferrow frame of the tap scope over all 8191 copied entries, eight taps sliced.
void BM_FerrowScopeFrame(benchmark::State& state) {
    ferrow::ScopeLayout layout;
    layout.setSize(159.44882f, 119.58661f);
    static int8_t lo[8192], hi[8192];
    for (int i = 0; i < 8192; ++i)
        lo[i] = static_cast<int8_t>(-(i % 90)), hi[i] = static_cast<int8_t>(i % 100);
    ferrow::ScopeLayout::Input in{};
    in.lo = lo;
    in.hi = hi;
    in.count = 8191;
    in.span = 24;
    in.rate = 48000.0f;
    in.length = 192000;
    in.tapCount = 8;
    in.frozen = true;
    in.tapControl[0] = 1.0f;
    for (int t = 0; t < 8; ++t)
        in.taps[t] = {12000.0f * (t + 1), 0.5f, t, true, 12000.0f * (t + 2), 12000.0f, 0.5f};
    for (auto _ : state) {
        in.dt = 0.016f;
        layout.update(in);
        benchmark::DoNotOptimize(layout.rects.data());
    }
}

// Side by side with the peer, at equal grain density: 8.18 grains per second (density 0.25),
// 4150-sample grains (size 0.6), Hann-like windows, stereo out, no reverb, no feedback.
void BM_MottlyAgainstPeer(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture fixture(plugin.model("Mottly"), 48000.0f);
    fixture.setInput(RivorModule::LEFT_INPUT, 1.0f);
    fixture.setParam(Mottly::DENSITY_PARAM, 0.25f);
    fixture.setParam(Mottly::SIZE_PARAM, 0.6f);
    fixture.setParam(Mottly::SHAPE_PARAM, 0.75f);
    fixture.run(24000);
    for (auto _ : state) fixture.run(BLOCK);
    state.SetItemsProcessed(state.iterations() * BLOCK);
}

#ifdef COPPERLAD_FAUST_PEER
void BM_PeerFaustGranularDelay(benchmark::State& state) {
    PeerGranularDelayRunner peer(48000);
    float input[BLOCK], left[BLOCK], right[BLOCK];
    for (int i = 0; i < BLOCK; ++i) input[i] = 0.2f * std::sin(0.05f * static_cast<float>(i));
    for (int i = 0; i < 94; ++i) peer.Run(input, left, right, BLOCK);
    for (auto _ : state) {
        peer.Run(input, left, right, BLOCK);
        benchmark::DoNotOptimize(left[0]);
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_PeerFaustGranularDelay);
#endif

}  // namespace

BENCHMARK(BM_MottlyAgainstPeer);
BENCHMARK(BM_FerrowGrainFrame);
BENCHMARK(BM_FerrowScopeFrame);
BENCHMARK(BM_Mottly48k)->DenseRange(0, 3);
BENCHMARK(BM_Mottly44k)->DenseRange(0, 3);
BENCHMARK(BM_Revvan48k)->DenseRange(0, 3);
BENCHMARK(BM_Revvan44k)->DenseRange(0, 3);
BENCHMARK(BM_Pelmo)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_GranularInstanceBytes);
BENCHMARK_MAIN();
