#pragma once
// A console reporter that also keeps each benchmark's nanoseconds per sample (its real time over
// its "samples" counter), for the ratio tables the benchmarks print after their runs.
#include <cstdio>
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

// One line of a ratio table: our benchmark and the peers of its kind.
struct Kind {
    std::string ours;
    std::vector<std::string> peers;   // the goal: at most the cheapest of these
    std::vector<std::string> beside;  // reported, not part of the goal
};

// Prints each kind's cost against the cheapest peer that ran (cost by benchmark name, in the unit
// the heading names), then the costs of the peers beside it.
inline void printKindRatios(const std::vector<Kind>& kinds, const std::map<std::string, double>& cost,
                            const char* heading, int width) {
    if (!kinds.empty()) std::printf("\n%s, ours against the cheapest peer of its kind:\n", heading);
    for (const auto& k : kinds) {
        const auto it = cost.find(k.ours);
        if (it == cost.end()) continue;
        const std::string* cheapest = nullptr;
        for (const auto& p : k.peers)
            if (cost.count(p) && (!cheapest || cost.at(p) < cost.at(*cheapest))) cheapest = &p;
        if (!cheapest) continue;
        const double peer = cost.at(*cheapest);
        const double ratio = it->second / peer;
        std::printf("  %-*s %8.2f  vs %-38s %8.2f  ratio %.2fx%s\n", width, k.ours.c_str(), it->second,
                    cheapest->c_str(), peer, ratio, ratio > 1.0 ? "  (above goal)" : "");
        for (const auto& b : k.beside)
            if (cost.count(b))
                std::printf("  %-*s   beside: %-38s %8.2f\n", width, "", b.c_str(), cost.at(b));
    }
}

}  // namespace brevobench
