#pragma once
// What the oscillator benchmarks beside faust peers share: an engine storage at the host rate, the
// per-host-sample counter, a faust peer's block loop at twice the rate, and a console reporter that
// keeps each run's processor time for the ratios printed after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "dsp/Oscillator.h"

namespace oscbench {

constexpr int kHostSamplesPerBlock = 8;  // one 16-sample block at twice the host rate
constexpr float kHostRate = 48000.f;

// A storage without data files, seeded, at the host rate.
inline std::unique_ptr<BrevoStorage> makeStorage() {
    BrevoStorageConfig config;
    config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
    config.createUserDirectories = false;
    config.scanWavetablesAndPatches = false;
    config.randomSeed = 1;
    auto storage = std::make_unique<BrevoStorage>(config);
    storage->setSamplerate(kHostRate);
    return storage;
}

struct alignas(16) OscillatorBuffer {
    unsigned char bytes[oscillator_buffer_size];
};

// One oscillator slot of a type driven as a VCO channel drives it: `setup(slot, storage)` sets the
// slot's values once the type has declared its parameters; the oscillator gets a modulator buffer.
template <typename T>
class VoiceRig {
  public:
    template <typename Setup>
    VoiceRig(int type, Setup&& setup) : storage(makeStorage()) {
        OscillatorStorage& slot = storage->getPatch().scenes[0].oscillators[0];
        slot.type.value.i = type;
        storage->getPatch().update_controls(false, &slot, false);
        setup(slot, *storage);
        values.resize(n_total_params + 16);
        for (auto& p : slot.param) values[p.id] = p.value;
        osc = static_cast<T*>(spawn_osc(type, storage.get(), &slot, values.data(), buffer.bytes));
        for (int k = 0; k < 16; ++k) fm[k] = 0.3f * std::sin(0.4f * static_cast<float>(k));
        osc->assign_fm(fm);
        osc->init(60.f, false, true);
    }
    ~VoiceRig() { osc->~T(); }
    VoiceRig(const VoiceRig&) = delete;
    VoiceRig& operator=(const VoiceRig&) = delete;

    std::unique_ptr<BrevoStorage> storage;
    std::vector<pdata> values;
    OscillatorBuffer buffer;
    T* osc{nullptr};
    float fm[16];
};

inline void perHostSample(benchmark::State& state) {
    state.counters["per_host_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kHostSamplesPerBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A stereo faust peer rendering 16-sample blocks at twice the host rate.
template <typename Peer>
void faustBlocks(benchmark::State& state) {
    Peer peer;
    peer.init(static_cast<int>(2 * kHostRate));
    float left[16], right[16];
    float* outputs[2] = {left, right};
    for (auto _ : state) {
        peer.compute(16, nullptr, outputs);
        benchmark::DoNotOptimize(left[15]);
    }
    perHostSample(state);
}

// Prints the runs as usual and keeps each one's processor time per iteration under its registered
// name (the machine may be shared: wall time would count the waits).
class CpuTimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0)
                seconds[r.run_name.function_name] = r.cpu_accumulated_time / double(r.iterations);
    }

  protected:
    std::map<std::string, double> seconds;
};

}  // namespace oscbench
