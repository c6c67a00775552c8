// Cost of the Delay, the tuned delays, the digital ring modulator and EGxVCA per host sample,
// through the modules' own process as the host runs them, beside Faust standard-library peers of
// the same work (and swh's LADSPA delay lines for the Delay); the ratio to the cheapest peer is
// printed last. One EGxVCA curve redraw at its longest setting, and each module's memory.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "delay/Delay.h"
#include "delay/DelayLineByFreq.h"
#include "delay/DelayLineByFreqExpanded.h"
#include "digitalringmod/DigitalRingMod.h"
#include "egxvca/EGxVCA.h"
#include "egxvca/EGxVCAWidget.h"

#if BREVO_BENCH_PEERS
#include <faust/dsp/dsp.h>

#include "LadspaPeer.h"
dsp* makeFaustStereoFdelay();
dsp* makeFaustTunedFdelay4();
dsp* makeFaustRingMod4();
dsp* makeFaustMultiply4();
#endif

using namespace vlk::brevoqz_rack;

namespace {

constexpr float kRate = 48000.f;
constexpr int kNoise = 4096;
rack::plugin::Plugin benchPlugin;

/** Uniform noise of +-5 V the benchmarks cycle through. */
const std::vector<float>& noise() {
    static const std::vector<float> table = [] {
        std::minstd_rand gen(1);
        std::uniform_real_distribution<float> d(-5.f, 5.f);
        std::vector<float> t(kNoise);
        for (float& x : t) x = d(gen);
        return t;
    }();
    return table;
}

template <class M>
std::unique_ptr<M> makeModule() {
    benchPlugin.slug = "BrevoQZRack";
    benchPlugin.path = BREVO_BENCH_PLUGIN_DIR;
    pluginInstance = &benchPlugin;
    auto m = std::make_unique<M>();
    for (auto& o : m->outputs) o.setChannels(1);
    return m;
}

void perSample(benchmark::State& state) {
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Runs a module with noise on `audio` inputs of `channels` channels; `gate` toggles every 0.1 s. */
template <class M>
void runModule(benchmark::State& state, std::vector<int> audio, int channels, int gate, size_t bytes) {
    auto m = makeModule<M>();
    for (int id : audio) m->inputs[id].setChannels(channels);
    if (gate >= 0) m->inputs[gate].setChannels(1);
    rack::engine::Module::ProcessArgs args{};
    args.sampleRate = kRate;
    args.sampleTime = 1.f / kRate;
    const auto& n = noise();
    int i = 0;
    for (auto _ : state) {
        for (int id : audio)
            for (int c = 0; c < channels; ++c) m->inputs[id].setVoltage(n[(i + 7 * c + 13 * id) % kNoise], c);
        if (gate >= 0) m->inputs[gate].setVoltage((i / 4800) % 2 ? 5.f : 0.f);
        m->process(args);
        benchmark::ClobberMemory();
        ++i;
    }
    perSample(state);
    state.counters["bytes"] = static_cast<double>(bytes);
}

/** One curve of the envelope display at its longest: ADSR, two-minute range, release at 120 s. */
void runCurveRedraw(benchmark::State& state) {
    auto m = makeModule<egxvca::EGxVCA>();
    m->params[egxvca::EGxVCA::FAST_OR_SLOW].setValue(1.f);
    m->params[egxvca::EGxVCA::ATTACK].setValue(0.f);
    m->params[egxvca::EGxVCA::DECAY].setValue(0.f);
    m->params[egxvca::EGxVCA::RELEASE].setValue(1.f);
    m->modAssist.updateValues(m.get());
    egxvca::ui::EnvCurveWidget curve(rack::math::Vec(0, 0), rack::math::Vec(95, 50), m.get());
    for (auto& [id, w] : curve.watched) w.dirty();
    for (auto _ : state) benchmark::DoNotOptimize(curve.curvePoints());
}

#if BREVO_BENCH_PEERS
void runFaust(benchmark::State& state, dsp* (*make)()) {
    std::unique_ptr<dsp> d(make());
    d->init(static_cast<int>(kRate));
    const int nIn = d->getNumInputs(), nOut = d->getNumOutputs();
    std::vector<std::vector<float>> in(nIn, std::vector<float>(8)), out(nOut, std::vector<float>(8));
    std::vector<float*> ins, outs;
    for (auto& v : in) ins.push_back(v.data());
    for (auto& v : out) outs.push_back(v.data());
    const auto& n = noise();
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < nIn; ++k)
            for (int s = 0; s < 8; ++s) in[k][s] = 0.2f * n[(8 * i + s + 13 * k) % kNoise];
        d->compute(8, ins.data(), outs.data());
        benchmark::ClobberMemory();
        ++i;
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 8e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runLadspa(benchmark::State& state, std::string file, std::string label,
               std::vector<std::pair<int, float>> controls) {
    LadspaPeer peer(std::string(BREVO_LADSPA_DIR) + "/" + file, label, kRate, controls);
    if (!peer.loaded()) {
        state.SkipWithError(peer.error().c_str());
        return;
    }
    const auto& n = noise();
    float l[8], r[8];
    int i = 0;
    for (auto _ : state) {
        for (int s = 0; s < 8; ++s) {
            l[s] = 0.2f * n[(8 * i + s) % kNoise];
            r[s] = 0.2f * n[(8 * i + s + 99) % kNoise];
        }
        peer.process(l, r, 8);
        benchmark::ClobberMemory();
        ++i;
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 8e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
#endif

/** Collects each run's cost per host sample. */
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            auto it = run.counters.find("ns_per_sample");
            if (it != run.counters.end()) cost[run.run_name.function_name] = it->second;
        }
    }
    std::map<std::string, double> cost;
};

}  // namespace

int main(int argc, char** argv) {
    using delay::Delay;
    using delay::DelayLineByFreq;
    using delay::DelayLineByFreqExpanded;
    using digitalrm::DigitalRingMod;
    using egxvca::EGxVCA;
    const size_t delayBytes = sizeof(Delay) + 2 * sizeof(Delay::Line) + 2 * sizeof(Delay::Filter);
    const size_t tunedBytes =
        sizeof(DelayLineByFreq) + 2 * delay::tunedChannels * sizeof(DelayLineByFreq::Line);
    const size_t expandedBytes = sizeof(DelayLineByFreqExpanded) +
                                 2 * delay::tunedChannels * sizeof(DelayLineByFreqExpanded::Line) +
                                 2 * delay::tunedChannels * sizeof(DelayLineByFreqExpanded::Filter);
    const size_t ringBytes = sizeof(DigitalRingMod) + 96 * sizeof(DigitalRingMod::HalfRate);
    const size_t egBytes =
        sizeof(EGxVCA) +
        16 * (sizeof(EGxVCA::ADSR<EGxVCA::TenSeconds>) + sizeof(EGxVCA::ADSR<EGxVCA::TwoMinutes>) +
              sizeof(EGxVCA::DAHD<EGxVCA::TenSeconds>) + sizeof(EGxVCA::DAHD<EGxVCA::TwoMinutes>));
    benchmark::RegisterBenchmark("Delay (stereo)", runModule<Delay>, std::vector<int>{0, 1}, 1, -1,
                                 delayBytes);
    benchmark::RegisterBenchmark("DelayLineByFreq (4 channels)", runModule<DelayLineByFreq>,
                                 std::vector<int>{0, 1}, 4, -1, tunedBytes);
    benchmark::RegisterBenchmark("DelayLineByFreqExpanded (4 channels)", runModule<DelayLineByFreqExpanded>,
                                 std::vector<int>{0, 1, 3, 4}, 4, -1, expandedBytes);
    benchmark::RegisterBenchmark("DigitalRingMod (4 channels)", runModule<DigitalRingMod>,
                                 std::vector<int>{0, 1, 2, 3}, 4, -1, ringBytes);
    benchmark::RegisterBenchmark("EGxVCA (1 channel)", runModule<EGxVCA>, std::vector<int>{0, 1}, 1, 2,
                                 egBytes);
    benchmark::RegisterBenchmark("EGxVCA (4 channels)", runModule<EGxVCA>, std::vector<int>{0, 1}, 4, 2,
                                 egBytes);
    benchmark::RegisterBenchmark("EGxVCA curve redraw (longest)", runCurveRedraw)
        ->Unit(benchmark::kMillisecond);

    using brevobench::Kind;
    std::vector<Kind> kinds;
#if BREVO_BENCH_PEERS
    auto faust = [](const char* name, dsp* (*make)()) { benchmark::RegisterBenchmark(name, runFaust, make); };
    faust("Faust de.fdelay (stereo, 2^19)", makeFaustStereoFdelay);
    benchmark::RegisterBenchmark("swh delay_l (stereo)", runLadspa, std::string("delay_1898.so"),
                                 std::string("delay_l"),
                                 std::vector<std::pair<int, float>>{{2, 10.92f}, {3, 1.f}});
    benchmark::RegisterBenchmark("swh delay_c (stereo)", runLadspa, std::string("delay_1898.so"),
                                 std::string("delay_c"),
                                 std::vector<std::pair<int, float>>{{2, 10.92f}, {3, 1.f}});
    faust("Faust de.fdelay (4 x stereo, 16384)", makeFaustTunedFdelay4);
    faust("Faust 2x allpass ring (4 x 2 pairs)", makeFaustRingMod4);
    faust("Faust bare multiply (4 x 2 pairs)", makeFaustMultiply4);
    kinds = {{"Delay (stereo)",
              {"Faust de.fdelay (stereo, 2^19)", "swh delay_l (stereo)", "swh delay_c (stereo)"},
              {}},
             {"DelayLineByFreq (4 channels)", {"Faust de.fdelay (4 x stereo, 16384)"}, {}},
             {"DelayLineByFreqExpanded (4 channels)", {"Faust de.fdelay (4 x stereo, 16384)"}, {}},
             {"DigitalRingMod (4 channels)",
              {"Faust 2x allpass ring (4 x 2 pairs)"},
              {"Faust bare multiply (4 x 2 pairs)"}}};
#endif

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    brevobench::printKindRatios(kinds, reporter.cost, "ns per host sample", 38);
    benchmark::Shutdown();
    return 0;
}
