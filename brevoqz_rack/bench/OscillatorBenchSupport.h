#pragma once
// What the oscillator benchmarks beside faust peers share: an engine storage at the host rate, the
// per-host-sample counter, a faust peer's block loop at twice the rate, and a console reporter that
// keeps each run's processor time for the ratios printed after the table.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrevoStorage.h"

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
