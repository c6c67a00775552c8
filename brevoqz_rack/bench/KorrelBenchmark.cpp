// Cost of the Korrel oscillator and its parts: every engine of the voice per voice sample (48 kHz) in
// blocks of 12 and 1, each taken from the voice's registry, beside peers from Faust's standard library of the
// same kind where one exists; the Lanczos resampler per output sample; the whole oscillator per host sample
// at 1, 4 and 16 channels; a start at a low, a middle and a high note, and the voice's restart; and the
// bytes an instance and the shared tables take. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "AllocationCounter.h"
#include "OscillatorBenchSupport.h"
#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "basic_blocks/dsp/LanczosResampler.h"
#include "dsp/KorrelOscillator.h"
#include "mvoice/Resources.h"
#include "mvoice/Voice.h"

#if BREVOQZ_FAUST_PEERS
#include "FaustKorrel_engine10_resonbp.h"
#include "FaustKorrel_engine11_ks.h"
#include "FaustKorrel_engine12_modal.h"
#include "FaustKorrel_engine13_kick.h"
#include "FaustKorrel_engine15_hat.h"
#include "FaustKorrel_engine2_pm.h"
#include "FaustKorrel_engine4_bank.h"
#include "FaustKorrel_engine9_svf.h"
#include "FaustKorrel_sawtooth.h"
#include "FaustKorrel_square.h"
#endif

namespace {
constexpr float kHostRate = 48000.f;
constexpr int kHostSamplesPerBlock = 8;

using oscbench::OscillatorBuffer;

void perSample(benchmark::State& state, double samplesPerIteration, const char* name = "per_sample") {
    state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * samplesPerIteration,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Voice samples between trigger edges: the drums and resonators are struck about 12 times a second.
constexpr int kSamplesPerStrike = 4000;

// One engine as the voice runs it: the voice sets every engine up, then the engine measured is reset
// as the voice does on switching to it (it shares the scratch buffer with all the others).
void engineBlocks(benchmark::State& state, int number, unsigned size) {
    alignas(16) static unsigned char bytes[16384];
    dsputil::BufferAllocator allocator(bytes, sizeof(bytes));
    auto voice = std::make_unique<mvoice::Voice>();
    voice->Init(&allocator);
    mvoice::Engine* engine = voice->engine(number);
    engine->Reset();
    float out[24], aux[24];
    bool enveloped = engine->already_enveloped();
    float timbre = 0.6f;
    int untilStrike = 0;
    for (auto _ : state) {
        // Moving controls, so the per-block mapping and the sync paths are part of the cost.
        timbre = timbre > 0.9f ? 0.3f : timbre + 0.001f;
        int trigger = mvoice::TRIGGER_LOW;
        untilStrike -= static_cast<int>(size);
        if (untilStrike <= 0) {
            trigger = mvoice::TRIGGER_RISING_EDGE;
            untilStrike += kSamplesPerStrike;
        }
        mvoice::EngineParameters p{trigger, 48.f, timbre, 0.4f, 0.3f, 0.8f};
        engine->Render(p, out, aux, size, &enveloped);
        benchmark::DoNotOptimize(out[size - 1]);
        benchmark::DoNotOptimize(aux[size - 1]);
    }
    perSample(state, size);
}

void voiceEngineZero(benchmark::State& state) {
    alignas(16) static unsigned char bytes[16384];
    dsputil::BufferAllocator allocator(bytes, sizeof(bytes));
    auto voice = std::make_unique<mvoice::Voice>();
    voice->Init(&allocator);
    mvoice::Patch patch{60.f, 0.3f, 0.6f, 0.4f, 0.f, 0.f, 0.f, 0, 0.5f, 0.5f};
    mvoice::Modulations mods{};
    mvoice::Voice::Frame frames[12];
    for (auto _ : state) {
        voice->Render(patch, mods, frames, 12);
        benchmark::DoNotOptimize(frames[11]);
    }
    perSample(state, 12);
}

void resampler(benchmark::State& state) {
    using R = vlk::basic_blocks::dsp::LanczosResampler<8>;
    auto r = std::make_unique<R>(48000.f, 2 * kHostRate);
    float left[16], right[16];
    float x = 0.f;
    for (auto _ : state) {
        while (r->inputsNeeded(16) > 0) {
            x = x > 1.f ? -1.f : x + 0.01f;
            r->pushSample(x, -x);
        }
        r->populateNextBlockSizeOS(left, right);
        r->rebasePhases();
        benchmark::DoNotOptimize(left[15]);
    }
    perSample(state, 16, "per_output_sample");
}

// Korrel slots driven as VCO channels drive them.
class KorrelChannels {
  public:
    explicit KorrelChannels(int channels) {
        BrevoStorageConfig config;
        config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
        config.createUserDirectories = false;
        config.scanWavetablesAndPatches = false;
        config.randomSeed = 1;
        storage = std::make_unique<BrevoStorage>(config);
        storage->setSamplerate(kHostRate);
        OscillatorStorage& slot = storage->getPatch().scenes[0].oscillators[0];
        slot.type.value.i = ot_korrel;
        storage->getPatch().update_controls(false, &slot, false);
        values.resize(n_total_params + 16);
        for (auto& p : slot.param) values[p.id] = p.value;
        buffers.resize(static_cast<size_t>(channels));
        for (auto& b : buffers) {
            auto* o = static_cast<KorrelOscillator*>(
                spawn_osc(ot_korrel, storage.get(), &slot, values.data(), b.bytes));
            o->useFullLpgBlocks = true;
            o->init(60.f, false, true);
            oscillators.push_back(o);
        }
    }
    ~KorrelChannels() {
        for (auto* o : oscillators) o->~KorrelOscillator();
    }

    std::unique_ptr<BrevoStorage> storage;
    std::vector<pdata> values;
    std::vector<OscillatorBuffer> buffers;
    std::vector<KorrelOscillator*> oscillators;
};

void korrelBlocks(benchmark::State& state, int channels) {
    KorrelChannels rig(channels);
    for (auto _ : state) {
        for (auto* o : rig.oscillators) {
            o->process_block(60.f, 0.f, true);
            benchmark::DoNotOptimize(o->outputLeft[15]);
        }
    }
    perSample(state, kHostSamplesPerBlock, "per_host_sample");
}

// One start of a channel at a note, as the VCO starts one (a random start one to two cycles in),
// and the voice's own restart within it.
void korrelStarts(benchmark::State& state, float note) {
    KorrelChannels rig(1);
    KorrelOscillator* o = rig.oscillators[0];
    for (auto _ : state) {
        o->init(note, false, true);
        benchmark::DoNotOptimize(o->lanczos().phaseI);
    }
}
void voiceInits(benchmark::State& state) {
    alignas(16) static unsigned char bytes[16384];
    dsputil::BufferAllocator allocator(bytes, sizeof(bytes));
    auto voice = std::make_unique<mvoice::Voice>();
    for (auto _ : state) {
        voice->Init(&allocator);
        benchmark::ClobberMemory();
    }
}

#if BREVOQZ_FAUST_PEERS
// A peer running `oversampling` samples per voice sample: time per voice sample.
template <typename Peer>
void faustVoiceSamples(benchmark::State& state, int size, int oversampling) {
    Peer peer;
    peer.init(48000 * oversampling);
    const int n = size * oversampling;
    float buffers[2][96];
    float* outputs[2] = {buffers[0], buffers[1]};
    for (auto _ : state) {
        peer.compute(n, nullptr, outputs);
        benchmark::DoNotOptimize(buffers[0][n - 1]);
    }
    perSample(state, size);
}
#endif

std::string engineName(int number, int size) {
    return "Korrel/engine" + std::to_string(number) + "/block:" + std::to_string(size);
}
std::string faustName(const std::string& peer, int size) {
    return "Faust/" + peer + "/block:" + std::to_string(size);
}

// The engines that have a peer of their kind, and how it is named.
struct EnginePeer {
    int engine;
    const char* name;
};
const EnginePeer kEnginePeers[] = {
    {0, "os.sawtoothx4"}, {0, "os.squarex4"},      {2, "os.osc-pm@192k"},
    {4, "os.osc-bank36"}, {9, "no.noise-svf3"},    {10, "sparse_noise-resonbp6"},
    {11, "pm.ks3"},       {12, "pm.modalModel24"}, {13, "sy.kick"},
    {15, "sy.hat"},
};

void registerAll() {
    for (int number = 0; number < mvoice::Voice::kNumEngines; ++number)
        for (unsigned size : {12u, 1u})
            benchmark::RegisterBenchmark(engineName(number, static_cast<int>(size)).c_str(),
                                         [=](benchmark::State& s) { engineBlocks(s, number, size); });
    benchmark::RegisterBenchmark("Korrel/voice/engine0/block:12", voiceEngineZero);
    benchmark::RegisterBenchmark("Korrel/LanczosResampler", resampler);
    for (float note : {-24.f, 0.f, 60.f})
        benchmark::RegisterBenchmark(
            ("Korrel/oscillator/start:" + std::to_string(static_cast<int>(note))).c_str(),
            [=](benchmark::State& s) { korrelStarts(s, note); });
    benchmark::RegisterBenchmark("Korrel/voice/init", voiceInits);
    for (int channels : {1, 4, 16})
        benchmark::RegisterBenchmark(("Korrel/oscillator/channels:" + std::to_string(channels)).c_str(),
                                     [=](benchmark::State& s) { korrelBlocks(s, channels); });
#if BREVOQZ_FAUST_PEERS
    auto peer = [](const char* name, auto tag, int oversampling = 1) {
        using Peer = typename decltype(tag)::type;
        for (int size : {12, 1})
            benchmark::RegisterBenchmark(faustName(name, size).c_str(), [=](benchmark::State& s) {
                faustVoiceSamples<Peer>(s, size, oversampling);
            });
    };
    peer("os.sawtoothx4", std::type_identity<FaustKorrel_sawtooth>{});
    peer("os.squarex4", std::type_identity<FaustKorrel_square>{});
    peer("os.osc-pm@192k", std::type_identity<FaustKorrel_engine2_pm>{}, 4);
    peer("os.osc-bank36", std::type_identity<FaustKorrel_engine4_bank>{});
    peer("no.noise-svf3", std::type_identity<FaustKorrel_engine9_svf>{});
    peer("sparse_noise-resonbp6", std::type_identity<FaustKorrel_engine10_resonbp>{});
    peer("pm.ks3", std::type_identity<FaustKorrel_engine11_ks>{});
    peer("pm.modalModel24", std::type_identity<FaustKorrel_engine12_modal>{});
    peer("sy.kick", std::type_identity<FaustKorrel_engine13_kick>{});
    peer("sy.hat", std::type_identity<FaustKorrel_engine15_hat>{});
#endif
}

// Heap bytes taken while a running channel renders blocks, FM and gate included: none expected.
size_t heapBytesOfSteadyBlocks() {
    KorrelChannels rig(1);
    KorrelOscillator* o = rig.oscillators[0];
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = 0.3f * std::sin(0.4f * static_cast<float>(k));
    o->assign_fm(fm);
    rig.storage->getPatch().scenes[0].oscillators[0].param[KorrelOscillator::kr_lpg_response].deactivated =
        false;
    brevobench::startCountingAllocations();
    for (int b = 0; b < 1000; ++b) {
        o->setGate((b / 100) % 2 == 0);
        o->process_block(60.f, 0.1f, true, b % 2 == 0, 0.5f);
    }
    return brevobench::peakAllocatedBytes();
}

size_t heapBytesPerInstance() {
    KorrelChannels warm(1);  // shared tables and the storage outside the count
    OscillatorBuffer b;
    brevobench::startCountingAllocations();
    auto* o = spawn_osc(ot_korrel, warm.storage.get(), &warm.storage->getPatch().scenes[0].oscillators[0],
                        warm.values.data(), b.bytes);
    const size_t bytes = brevobench::peakAllocatedBytes();
    o->~Oscillator();
    return bytes;
}

// Prints the runs as usual, then the ratios to the peers.
class RatioReporter : public oscbench::CpuTimeReporter {
  public:
    void printRatios() const {
        std::printf(
            "\nKorrel engines, ns per voice sample, and / faust peer of their kind (goal: 1.0 or less)\n");
        std::vector<std::string> misses;
        for (int number = 0; number < mvoice::Voice::kNumEngines; ++number)
            for (int size : {12, 1}) {
                const auto e = seconds.find(engineName(number, size));
                if (e == seconds.end()) continue;
                const double ns = e->second * 1e9 / size;
                bool paired = false;
                for (const auto& p : kEnginePeers) {
                    if (p.engine != number) continue;
                    const auto f = seconds.find(faustName(p.name, size));
                    if (f == seconds.end()) continue;
                    paired = true;
                    const double ratio = e->second / f->second;
                    std::printf("%-26s %8.2f ns  vs %-22s %6.2f%s\n", e->first.c_str(), ns, p.name, ratio,
                                ratio > 1.0 ? "  (miss)" : "");
                    if (ratio > 1.0) misses.push_back(e->first + " vs " + p.name);
                }
                if (!paired) std::printf("%-26s %8.2f ns\n", e->first.c_str(), ns);
            }
        std::printf("misses: %s\n", misses.empty() ? "none" : "");
        for (const auto& m : misses) std::printf("  %s\n", m.c_str());
        std::printf("sizeof(KorrelOscillator) = %zu bytes of %zu; heap per instance = %zu bytes\n",
                    sizeof(KorrelOscillator), oscillator_buffer_size, heapBytesPerInstance());
        std::printf(
            "sizeof(mvoice::Voice) = %zu bytes (all engines); drums: kick %zu, snare %zu, hi-hat %zu\n",
            sizeof(mvoice::Voice), sizeof(mvoice::BassDrumEngine), sizeof(mvoice::SnareDrumEngine),
            sizeof(mvoice::HiHatEngine));
        std::printf("heap taken by 1000 steady blocks = %zu bytes\n", heapBytesOfSteadyBlocks());
        std::printf("shared tables: Lanczos kernels %zu bytes, pitch ratios %zu, sine %zu, svf shift %zu\n",
                    sizeof(vlk::basic_blocks::dsp::LanczosTables), 2 * sizeof(dsputil::lut_pitch_ratio_high),
                    sizeof(mvoice::lut_sine), sizeof(mvoice::lut_svf_shift));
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
