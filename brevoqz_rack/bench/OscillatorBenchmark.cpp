// Cost of the classic oscillators in nanoseconds per host sample (one 16-sample block at twice the
// host rate covers 8 host samples), beside peers from Faust's standard library compiled to C++ and
// run at the same rate. The ratios of one voice to its peer are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "dsp/AudioInputOscillator.h"
#include "dsp/ClassicOscillator.h"
#include "dsp/FM2Oscillator.h"
#include "dsp/FM3Oscillator.h"
#include "dsp/ModernOscillator.h"
#include "dsp/SampleAndHoldOscillator.h"
#include "dsp/WavetableOscillator.h"
#include "dsp/WindowOscillator.h"

#if BREVO_FAUST_PEERS
#include "FaustPeerBase.h"
// Generated code: its unused arguments are not ours to mend.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "classic_saw.h"
#include "classic_square.h"
#include "fm2_pm.h"
#include "fm3_pm.h"
#include "modern_saw3.h"
#include "snh_noise.h"
#include "wavetable_osc.h"
#pragma GCC diagnostic pop
#endif

namespace {
constexpr int kHostSamplesPerBlock = 8;
constexpr float kPitch = 60.f;

struct alignas(16) OscillatorBuffer {
    unsigned char bytes[oscillator_buffer_size];
};

// One storage on the data folder for every benchmark, with a slot per oscillator built on it.
BrevoStorage& storage() {
    static std::unique_ptr<BrevoStorage> s = [] {
        BrevoStorageConfig c;
        c.dataPath = BREVO_BENCH_DATA_DIR;
        c.createUserDirectories = false;
        c.scanWavetablesAndPatches = false;
        c.randomSeed = 1;
        return std::make_unique<BrevoStorage>(c);
    }();
    return *s;
}

void fillWavetable(Wavetable& wt, bool fullRange) {
    constexpr int n = 2048, frames = 16;
    std::vector<int16_t> data(n * frames);
    const float scale = fullRange ? 32767.f : 16383.f;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < n; ++i)
            data[f * n + i] =
                static_cast<int16_t>(scale * (static_cast<float>(i) / n * 2.f - 1.f) * (f + 1) / frames);
    wt_header h{{'d', 'o', 'r', 'x'},
                n,
                frames,
                static_cast<uint16_t>(wtf_int16 | (fullRange ? wtf_int16_is_16 : 0))};
    wt.BuildWT(data.data(), h, false);
}

struct Setup {
    int voices{1};
    bool stereo{false};
    bool fm{false};
    bool sync{false};
    bool sub{false};
    bool fullRange{false};
};

void runOscillator(benchmark::State& state, int type, Setup setup) {
    BrevoStorage& s = storage();
    BrevoPatch& patch = s.getPatch();
    OscillatorStorage& slot = patch.scenes[0].oscillators[0];
    slot.type.value.i = type;
    patch.update_controls(false, &slot, false);
    if (type == ot_wavetable || type == ot_window) fillWavetable(slot.wavetable, setup.fullRange);
    slot.retrigger.value.b = false;
    if (type != ot_FM2 && type != ot_FM3 && type != ot_audioinput) slot.param[6].value.i = setup.voices;
    if (type == ot_classic && setup.sync) slot.param[ClassicOscillator::co_sync].value.f = 7.f;
    if (type == ot_classic && setup.sub) slot.param[ClassicOscillator::co_sub_mix].value.f = 0.5f;
    if (type == ot_FM2 || type == ot_FM3) {
        slot.param[0].value.f = 0.5f;
        slot.param[2].value.f = 0.3f;
        if (type == ot_FM2) {
            slot.param[1].value.i = 2;
            slot.param[3].value.i = 3;
        } else {
            slot.param[1].value.f = 2.f;
            slot.param[3].value.f = 3.f;
            slot.param[4].value.f = 0.2f;
        }
    }
    std::vector<pdata> values(n_total_params + 16);
    for (auto& p : slot.param) values[p.id] = p.value;

    OscillatorBuffer buffer;
    Oscillator* o = spawn_osc(type, &s, &slot, values.data(), buffer.bytes);
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = (k & 1) ? 0.3f : -0.3f;
    o->assign_fm(fm);
    std::srand(1);
    o->init(kPitch, false, true);
    for (auto _ : state) {
        o->process_block(kPitch, 0.1f, setup.stereo, setup.fm, 0.2f);
        benchmark::DoNotOptimize(o->outputLeft);
        benchmark::ClobberMemory();
    }
    o->~Oscillator();
    state.SetItemsProcessed(state.iterations() * kHostSamplesPerBlock);
}

#if BREVO_FAUST_PEERS
template <typename Peer>
void runPeer(benchmark::State& state) {
    Peer peer;
    peer.init(96000);
    float out[16];
    float* outputs[1] = {out};
    for (auto _ : state) {
        peer.compute(16, nullptr, outputs);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kHostSamplesPerBlock);
}
#endif

std::string setupName(const char* oscillator, const Setup& s) {
    std::string n =
        std::string(oscillator) + "/voices:" + std::to_string(s.voices) + (s.stereo ? "/stereo" : "/mono");
    if (s.fm) n += "/fm";
    if (s.sync) n += "/sync";
    if (s.sub) n += "/sub";
    if (s.fullRange) n += "/full";
    return n;
}

void registerOscillator(const char* name, int type, bool offersFM, bool offersUnison) {
    for (int voices : offersUnison ? std::vector<int>{1, 4, 16} : std::vector<int>{1})
        for (bool stereo : {false, true})
            for (bool fm : offersFM ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                Setup s;
                s.voices = voices;
                s.stereo = stereo;
                s.fm = fm;
                benchmark::RegisterBenchmark(setupName(name, s).c_str(),
                                             [type, s](benchmark::State& st) { runOscillator(st, type, s); });
            }
}

// ns per host sample of every run, kept to print the peer ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration)
                nsPerHostSample[r.benchmark_name()] = r.GetAdjustedRealTime() / kHostSamplesPerBlock;
    }
    std::map<std::string, double> nsPerHostSample;
};
}  // namespace

int main(int argc, char** argv) {
    registerOscillator("Classic", ot_classic, true, true);
    for (int voices : {1, 4, 16}) {
        Setup sync{voices, true, false, true, false, false};
        Setup sub{voices, true, false, false, true, false};
        for (const Setup& s : {sync, sub})
            benchmark::RegisterBenchmark(setupName("Classic", s).c_str(),
                                         [s](benchmark::State& st) { runOscillator(st, ot_classic, s); });
    }
    registerOscillator("Wavetable", ot_wavetable, true, true);
    registerOscillator("SHNoise", ot_shnoise, true, true);
    registerOscillator("Modern", ot_modern, true, true);
    registerOscillator("FM2", ot_FM2, true, false);
    registerOscillator("FM3", ot_FM3, true, false);
    registerOscillator("Window", ot_window, true, true);
    for (int voices : {1, 4, 16}) {
        Setup full{voices, true, false, false, false, true};
        benchmark::RegisterBenchmark(setupName("Window", full).c_str(),
                                     [full](benchmark::State& st) { runOscillator(st, ot_window, full); });
    }
    registerOscillator("AudioIn", ot_audioinput, false, false);
#if BREVO_FAUST_PEERS
    benchmark::RegisterBenchmark("Peer/os.sawtooth", runPeer<ClassicSawPeer>);
    benchmark::RegisterBenchmark("Peer/os.square", runPeer<ClassicSquarePeer>);
    benchmark::RegisterBenchmark("Peer/os.saw3", runPeer<ModernSaw3Peer>);
    benchmark::RegisterBenchmark("Peer/pm2.os.osc", runPeer<FM2PhaseModPeer>);
    benchmark::RegisterBenchmark("Peer/pm3.os.osc", runPeer<FM3PhaseModPeer>);
    benchmark::RegisterBenchmark("Peer/no.noise.ba.sAndH", runPeer<SHNoisePeer>);
    benchmark::RegisterBenchmark("Peer/os.osc", runPeer<WavetableTablePeer>);
#endif

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nOscillator sizes (buffer %zu bytes):\n", oscillator_buffer_size);
    const std::pair<const char*, size_t> sizes[] = {{"Classic", sizeof(ClassicOscillator)},
                                                    {"Wavetable", sizeof(WavetableOscillator)},
                                                    {"S&H Noise", sizeof(SampleAndHoldOscillator)},
                                                    {"Audio In", sizeof(AudioInputOscillator)},
                                                    {"FM3", sizeof(FM3Oscillator)},
                                                    {"FM2", sizeof(FM2Oscillator)},
                                                    {"Window", sizeof(WindowOscillator)},
                                                    {"Modern", sizeof(ModernOscillator)}};
    for (const auto& [name, size] : sizes) std::printf("  %-10s %6zu bytes\n", name, size);

#if BREVO_FAUST_PEERS
    std::printf("\nOne voice against its peer, ns per host sample (ratio at most 1.0 is the goal):\n");
    const std::pair<const char*, const char*> pairs[] = {
        {"Classic/voices:1/mono", "Peer/os.sawtooth"}, {"Classic/voices:1/mono", "Peer/os.square"},
        {"Modern/voices:1/mono", "Peer/os.saw3"},      {"FM2/voices:1/mono", "Peer/pm2.os.osc"},
        {"FM3/voices:1/mono", "Peer/pm3.os.osc"},      {"SHNoise/voices:1/mono", "Peer/no.noise.ba.sAndH"},
        {"Wavetable/voices:1/mono", "Peer/os.osc"}};
    for (const auto& [mine, peer] : pairs) {
        const auto a = reporter.nsPerHostSample.find(mine), b = reporter.nsPerHostSample.find(peer);
        if (a == reporter.nsPerHostSample.end() || b == reporter.nsPerHostSample.end()) continue;
        const double ratio = a->second / b->second;
        std::printf("  %-26s %8.2f  %-24s %8.2f  ratio %5.2f%s\n", mine, a->second, peer, b->second, ratio,
                    ratio <= 1.0 ? "" : "  (misses)");
    }
#endif
    benchmark::Shutdown();
    return 0;
}
