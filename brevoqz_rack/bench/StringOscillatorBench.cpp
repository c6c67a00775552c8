// Cost of the String oscillator per host sample (one block is 16 samples at twice the host rate, 8
// host samples) at factors 1 and 2, for each delay-line read and a burst, a constant and the audio
// input exciter; and of its set-up at the lowest pitch, whose pre-fill runs on the audio thread.
// Beside it, two faust Karplus-Strong strings at the same internal rate, at factor 2 halved by the
// same half-band filter; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrevoPatch.h"
#include "OscillatorBenchSupport.h"
#include "BrevoStorage.h"
#include "dsp/StringOscillator.h"
#include "filters/HalfRateFilter.h"

#if BREVOQZ_FAUST_PEERS
#include "FaustStringPeer.h"
#endif

namespace {

constexpr int kHostSamplesPerBlock = 8;
constexpr float kHostRate = 48000.f;
constexpr float kPitch = 60.f;

using oscbench::OscillatorBuffer;

struct ReadMode {
    int flag;
    const char* name;
};
constexpr ReadMode kReads[] = {{8, "zero-order"}, {16, "linear"}, {32, "sinc"}};
constexpr int kExciters[] = {StringOscillator::burst_noise, StringOscillator::constant_noise,
                             StringOscillator::constant_audioin};

// One String slot driven as a VCO channel drives it.
class StringVoiceRig {
  public:
    StringVoiceRig(int factor, int readFlag, int exciter) {
        BrevoStorageConfig config;
        config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
        config.createUserDirectories = false;
        config.scanWavetablesAndPatches = false;
        config.randomSeed = 1;
        storage = std::make_unique<BrevoStorage>(config);
        storage->setSamplerate(kHostRate);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 16; ++k)
                storage->audioIn[c][k] = 0.2f * std::sin(0.3f * static_cast<float>(k + c));
        slot = &storage->getPatch().scenes[0].oscillators[0];
        slot->type.value.i = ot_string;
        storage->getPatch().update_controls(false, slot, false);
        slot->param[StringOscillator::str_exciter_mode].value.i = exciter;
        slot->param[StringOscillator::str_exciter_level].deform_type = (factor == 2 ? 4 : 2) | readFlag;
        slot->param[StringOscillator::str_stiffness].deform_type = 256;  // as the VCO sets it
        values.resize(n_total_params + 16);
        for (auto& p : slot->param) values[p.id] = p.value;
        osc = static_cast<StringOscillator*>(
            spawn_osc(ot_string, storage.get(), slot, values.data(), buffer.bytes));
        osc->init(kPitch, false, true);
    }
    ~StringVoiceRig() { osc->~StringOscillator(); }

    std::unique_ptr<BrevoStorage> storage;
    OscillatorStorage* slot;
    std::vector<pdata> values;
    OscillatorBuffer buffer;
    StringOscillator* osc;
};

void perHostSample(benchmark::State& state) {
    state.counters["per_host_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kHostSamplesPerBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void stringBlocks(benchmark::State& state, int factor, int readFlag, int exciter) {
    StringVoiceRig rig(factor, readFlag, exciter);
    for (auto _ : state) {
        rig.osc->process_block(kPitch, 0.1f, false, false, 0.f);
        benchmark::DoNotOptimize(rig.osc->outputLeft[15]);
    }
    perHostSample(state);
    state.counters["bytes"] = sizeof(StringOscillator);
}

// The set-up at the lowest pitch: the longest pre-fill.
void stringInit(benchmark::State& state, int factor) {
    StringVoiceRig rig(factor, 32, StringOscillator::burst_noise);
    for (auto _ : state) {
        rig.osc->init(-100.f, false, true);
        benchmark::DoNotOptimize(rig.osc->delayLength1Lag.value);
    }
}

// A voice retriggered every six blocks (48 host samples) at a pitch that moves between set-ups, as
// a VCO channel is when its reset and V/Oct follow one audio-rate signal: each set-up's fill (about
// ten string lengths) against the blocks it is heard for.
void stringRetriggers(benchmark::State& state) {
    StringVoiceRig rig(1, 32, StringOscillator::burst_noise);
    int set = 0;
    for (auto _ : state) {
        const float pitch = 66.f + 6.f * std::sin(0.37f * static_cast<float>(set++));
        rig.osc->init(pitch, false, true);
        for (int b = 0; b < 6; ++b) rig.osc->process_block(pitch, 0.1f, false, false, 0.f);
        benchmark::DoNotOptimize(rig.osc->outputLeft[15]);
    }
    state.counters["per_host_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 6 * kHostSamplesPerBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#if BREVOQZ_FAUST_PEERS
void faustBlocks(benchmark::State& state, int factor) {
    FaustStringPeer peer;
    peer.init(static_cast<int>(2 * factor * kHostRate));
    vlk::filters::HalfRate::HalfRateFilter halfband(6, true);
    alignas(16) float left[32], right[32];
    float* outputs[1] = {left};
    for (auto _ : state) {
        peer.compute(16 * factor, nullptr, outputs);
        if (factor == 2) {
            std::copy(left, left + 32, right);
            halfband.process_block_D2(left, right, 32);
        }
        benchmark::DoNotOptimize(left[15]);
    }
    perHostSample(state);
}
#endif

const char* exciterName(int exciter) {
    return exciter == StringOscillator::burst_noise
               ? "burst-noise"
               : (exciter == StringOscillator::constant_noise ? "constant-noise" : "audio-in");
}
std::string stringName(int factor, const ReadMode& read, int exciter) {
    return std::string("String/factor:") + std::to_string(factor) + "/" + read.name + "/" +
           exciterName(exciter);
}
std::string faustName(int factor) {
    return "Faust/pm.ks x2/factor:" + std::to_string(factor);
}

void registerAll() {
    benchmark::RegisterBenchmark("String/retrigger every 6 blocks/factor:1", stringRetriggers);
    for (int factor : {1, 2}) {
        for (const ReadMode& read : kReads)
            for (int exciter : kExciters)
                benchmark::RegisterBenchmark(
                    stringName(factor, read, exciter).c_str(),
                    [=](benchmark::State& s) { stringBlocks(s, factor, read.flag, exciter); });
        benchmark::RegisterBenchmark(
            ("String/init at the lowest pitch/factor:" + std::to_string(factor)).c_str(),
            [=](benchmark::State& s) { stringInit(s, factor); })
            ->Unit(benchmark::kMicrosecond);
#if BREVOQZ_FAUST_PEERS
        benchmark::RegisterBenchmark(faustName(factor).c_str(),
                                     [=](benchmark::State& s) { faustBlocks(s, factor); });
#endif
    }
}

// Prints the runs as usual, then the ratios to the peers.
class RatioReporter : public oscbench::CpuTimeReporter {
  public:
    void printRatios() const {
        std::printf(
            "\nString / two faust pm.ks strings, processor time per host sample (goal for the sinc "
            "read: 1.0 or less)\n");
        for (int factor : {1, 2}) {
            const auto f = seconds.find(faustName(factor));
            if (f == seconds.end()) continue;
            for (const ReadMode& read : kReads)
                for (int exciter : kExciters) {
                    const auto s = seconds.find(stringName(factor, read, exciter));
                    if (s == seconds.end()) continue;
                    const double ratio = s->second / f->second;
                    const bool goal = read.flag == 32;
                    std::printf("%-45s %6.2f%s\n", s->first.c_str(), ratio,
                                goal && ratio > 1.0 ? "  (miss)" : "");
                }
        }
        std::printf(
            "sizeof(StringOscillator) = %zu bytes of %zu; two lines of %zu bytes per voice from the "
            "storage's pool\n",
            sizeof(StringOscillator), oscillator_buffer_size, sizeof(BrevoStorage::DelayLine));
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
