// Cost of the Sine oscillator per host sample (one block is 16 samples at twice the rate, 8 host
// samples), current and legacy renderers, stereo, with and without FM, at 1, 4 and 16 voices; and
// of one shape evaluation. Beside it, faust's sine oscillators as many voices at twice the rate,
// panned and summed; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "OscillatorBenchSupport.h"
#include "dsp/SineOscillator.h"

#if BREVOQZ_FAUST_PEERS
#include "FaustSine_osc_1.h"
#include "FaustSine_osc_16.h"
#include "FaustSine_osc_4.h"
#include "FaustSine_oscsin_1.h"
#include "FaustSine_oscsin_16.h"
#include "FaustSine_oscsin_4.h"
#endif

namespace {

using oscbench::perHostSample;

// One Sine slot driven as a VCO channel drives it.
oscbench::VoiceRig<SineOscillator> sineRig(int behavior, int voices, int shape) {
    return oscbench::VoiceRig<SineOscillator>(ot_sine, [=](OscillatorStorage& slot, BrevoStorage&) {
        slot.param[SineOscillator::sine_shape].value.i = shape;
        slot.param[SineOscillator::sine_behavior].value.i = behavior;
        slot.param[SineOscillator::sine_unison_voices].value.i = voices;
    });
}

void sineBlocks(benchmark::State& state, int behavior, int voices, int shape, bool fm) {
    auto rig = sineRig(behavior, voices, shape);
    for (auto _ : state) {
        rig.osc->process_block(60.f, 0.1f, true, fm, 0.1f);
        benchmark::DoNotOptimize(rig.osc->outputLeft[15]);
    }
    perHostSample(state);
    state.counters["bytes"] = sizeof(SineOscillator);
}

void shapeEvaluation(benchmark::State& state) {
    float s[256], c[256];
    for (int i = 0; i < 256; ++i) {
        s[i] = std::sin(0.0245f * static_cast<float>(i));
        c[i] = std::cos(0.0245f * static_cast<float>(i));
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SineOscillator::valueFromSinAndCos(s[i], c[i], i % 28));
        i = (i + 1) & 255;
    }
}

std::string sineName(int behavior, int voices, int shape, bool fm) {
    return std::string("Sine/") + (behavior ? "current" : "legacy") + "/voices:" + std::to_string(voices) +
           "/shape:" + std::to_string(shape) + "/fm:" + (fm ? "1" : "0");
}
std::string faustName(const char* osc, int voices) {
    return std::string("Faust/os.") + osc + "/voices:" + std::to_string(voices);
}

void registerAll() {
    for (int behavior : {1, 0})
        for (int voices : {1, 4, 16})
            for (int shape : {0, 22})  // the plain sine, and a shape that reads the cosine too
                for (bool fm : {false, true})
                    benchmark::RegisterBenchmark(
                        sineName(behavior, voices, shape, fm).c_str(),
                        [=](benchmark::State& s) { sineBlocks(s, behavior, voices, shape, fm); });
    benchmark::RegisterBenchmark("Sine/valueFromSinAndCos", shapeEvaluation);
#if BREVOQZ_FAUST_PEERS
    benchmark::RegisterBenchmark(faustName("osc", 1).c_str(), oscbench::faustBlocks<FaustSine_osc_1>);
    benchmark::RegisterBenchmark(faustName("osc", 4).c_str(), oscbench::faustBlocks<FaustSine_osc_4>);
    benchmark::RegisterBenchmark(faustName("osc", 16).c_str(), oscbench::faustBlocks<FaustSine_osc_16>);
    benchmark::RegisterBenchmark(faustName("oscsin", 1).c_str(), oscbench::faustBlocks<FaustSine_oscsin_1>);
    benchmark::RegisterBenchmark(faustName("oscsin", 4).c_str(), oscbench::faustBlocks<FaustSine_oscsin_4>);
    benchmark::RegisterBenchmark(faustName("oscsin", 16).c_str(), oscbench::faustBlocks<FaustSine_oscsin_16>);
#endif
}

// Prints the runs as usual, then the ratios to the peers.
class RatioReporter : public oscbench::CpuTimeReporter {
  public:
    void printRatios() const {
        std::printf("\nSine / faust, processor time per host sample (goal: 1.0 or less)\n");
        for (const char* peer : {"osc", "oscsin"}) {
            for (int voices : {1, 4, 16}) {
                const auto f = seconds.find(faustName(peer, voices));
                if (f == seconds.end()) continue;
                for (int behavior : {1, 0})
                    for (int shape : {0, 22})
                        for (bool fm : {false, true}) {
                            const auto s = seconds.find(sineName(behavior, voices, shape, fm));
                            if (s == seconds.end()) continue;
                            const double ratio = s->second / f->second;
                            std::printf("%-40s vs os.%-6s %6.2f%s\n", s->first.c_str(), peer, ratio,
                                        ratio > 1.0 ? "  (miss)" : "");
                        }
            }
        }
        std::printf("sizeof(SineOscillator) = %zu bytes of %zu\n", sizeof(SineOscillator),
                    oscillator_buffer_size);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
