// Cost per host sample of Quillow at 48000 Hz in each of its activities, and its memory.
#include "SharedPlugin.hpp"
#include "plugin.hpp"
#include "recorders/Mimoran.hpp"
#include "recorders/MimoranChick.hpp"
#include "recorders/Quillow.hpp"
#include "recorders/RecordingAnalysis.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/RackFixture.hpp>

#include <benchmark/benchmark.h>

using recorders::Mimoran;
using recorders::MimoranChick;
using recorders::Quillow;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int BLOCK = 256;

enum QuillowActivity { IDLE = 0, RECORDING = 1, PLAYING_SMOOTHED = 2, PUNCHING = 3 };

void press(ModuleFixture& f, int param) {
    f.setParam(param, 1.f);
    f.run(1);
    f.setParam(param, 0.f);
    f.run(1);
}

void BM_Quillow(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    ModuleFixture f(plugin.model("Quillow"));
    f.as<Quillow>().fileThread.stop();
    f.setInput(Quillow::CV_INPUT, 2.f);
    f.setParam(Quillow::TIME_PARAM, 0.f);
    f.run(1);
    const auto activity = static_cast<QuillowActivity>(state.range(0));
    if (activity != IDLE) {
        press(f, Quillow::RECORD_PARAM);
        if (activity != RECORDING) {
            f.run(48000 * 4);  // a 4 s take
            press(f, Quillow::RECORD_PARAM);
            f.setParam(Quillow::SMOOTH_PARAM, 0.5f);  // 125 ms
            f.run(48000);
        }
        if (activity == PUNCHING) {
            f.as<Quillow>().recordButtons = 1;  // punch while held
            f.setParam(Quillow::PUNCH_PARAM, 1.f);
            f.run(64);
        }
    }
    for (auto _ : state) {
        // A recording stops at 3 minutes: start again before it would.
        if (activity == RECORDING && f.as<Quillow>().engine.state() != recorders::Q_RECORDING)
            press(f, Quillow::RECORD_PARAM);
        f.run(BLOCK);
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * BLOCK,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// Four takes of 180,000 floats, the smoother's two prefix sums of 180,001 doubles, the slot and
// block flags, and the module object with its frames.
void BM_QuillowInstanceBytes(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        bytes = static_cast<double>(sizeof(Quillow)) +
                4.0 * (sizeof(recorders::Take) + recorders::kTakeCapacity * 4.0) +
                2.0 * (recorders::kTakeCapacity + 1) * 8.0 + recorders::kTakeCapacity +
                recorders::QuillowEngine::kUndoBlocks;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_instance"] = bytes;
    state.counters["module_object_bytes"] = static_cast<double>(sizeof(Quillow));
}

// Mimoran's worker-side analysis of a full log: 1024 onsets of a swung 4-step pattern.
void BM_AnalyzeFullLog(benchmark::State& state) {
    recorders::EventLog log;
    double t = 0.0;
    for (int i = 0; i < recorders::kMaxEvents; ++i) {
        log.times[i] = t;
        log.values[i] = static_cast<float>(i % 4);
        t += i % 2 ? 0.10 : 0.15;
    }
    log.count = recorders::kMaxEvents;
    recorders::Analysis analysis;
    for (auto _ : state) {
        recorders::analyze(log, t, analysis);
        benchmark::DoNotOptimize(analysis.status);
    }
}

enum MimoranActivity { M_RECORDING = 0, M_PLAYING = 1, M_EXPANDERS = 2 };

// Mimoran per host sample: recording with the step detector (a stepped CV, no trigger), playing a
// 16-step sequence through the quantizer on its internal clock, and the same with eight expanders
// whose channels are all bound (the control block reads and edits through them).
void BM_Mimoran(benchmark::State& state) {
    PluginFixture& plugin = copperladPlugin();
    zazivi::testing::RackFixture rack;
    ModuleFixture& f = rack.add(plugin.model("Mimoran"));
    Mimoran& m = f.as<Mimoran>();
    m.fileThread.stop();
    const auto activity = static_cast<MimoranActivity>(state.range(0));
    if (activity == M_EXPANDERS)
        for (int i = 0; i < 8; ++i) rack.add(plugin.model("MimoranChick"));
    json_t* data = json_loads(
        R"({"values": [0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25],
            "detect": false, "quantizeScale": 2})",
        0, nullptr);
    m.dataFromJson(data);
    json_decref(data);
    f.setInput(Mimoran::CV_INPUT, 0.f);
    rack.run(48000 / 2);
    int64_t n = 0;
    if (activity == M_RECORDING) {
        m.detect = true;
        f.setParam(Mimoran::RECORD_PARAM, 1.f);
        m.recordButtons = 1;  // records while held
        rack.run(64);
    }
    for (auto _ : state) {
        if (activity == M_RECORDING) {
            // A new step every 0.1 s; a full log starts a new take.
            f.setInput(Mimoran::CV_INPUT, static_cast<float>((n++ / 19) % 5) * 0.5f);
            if (!m.recording) {
                m.workerPass();
                f.setParam(Mimoran::RECORD_PARAM, 0.f);
                rack.run(64);
                f.setParam(Mimoran::RECORD_PARAM, 1.f);
            }
        }
        rack.run(BLOCK);
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * BLOCK,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// Mimoran holds every sequence slot, log and snapshot inside its module object.
void BM_MimoranInstanceBytes(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        bytes = static_cast<double>(sizeof(Mimoran));
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_instance"] = bytes;
    state.counters["expander_bytes"] = static_cast<double>(sizeof(MimoranChick));
}

}  // namespace

BENCHMARK(BM_Mimoran)->DenseRange(M_RECORDING, M_EXPANDERS);
BENCHMARK(BM_MimoranInstanceBytes);
BENCHMARK(BM_AnalyzeFullLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quillow)->DenseRange(IDLE, PUNCHING);
BENCHMARK(BM_QuillowInstanceBytes);
