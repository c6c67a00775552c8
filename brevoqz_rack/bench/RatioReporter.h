#pragma once
// A console reporter that also keeps each benchmark's nanoseconds per sample (its real time over
// its "samples" counter), for the ratio tables the benchmarks print after their runs.
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace brevobench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const auto it = r.counters.find("samples");
            const double samples = it == r.counters.end() ? 1.0 : static_cast<double>(it->second);
            nsPerSample[r.benchmark_name()] = r.GetAdjustedRealTime() / samples;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerSample;
};

}  // namespace brevobench
