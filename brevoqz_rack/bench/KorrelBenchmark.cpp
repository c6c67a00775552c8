// Cost of the Korrel oscillator and its parts: engine 0 per voice sample (48 kHz) in blocks of 12
// and 1 beside four band-limited oscillators of Faust's standard library at the same rate; the
// Lanczos resampler per output sample; the whole oscillator per host sample at 1, 4 and 16
// channels; and the bytes an instance and the shared tables take. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "OscillatorBenchSupport.h"
#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "basic_blocks/dsp/LanczosResampler.h"
#include "dsp/KorrelOscillator.h"
#include "mvoice/Resources.h"
#include "mvoice/VirtualAnalogEngine.h"

#if BREVOQZ_FAUST_PEERS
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

void engineZero(benchmark::State& state, unsigned size) {
    alignas(16) static unsigned char bytes[16384];
    dsputil::BufferAllocator allocator(bytes, sizeof(bytes));
    mvoice::VirtualAnalogEngine engine;
    engine.Init(&allocator);
    float out[24], aux[24];
    bool enveloped = false;
    float timbre = 0.6f;
    for (auto _ : state) {
        // Moving controls, so the per-block mapping and the sync paths are part of the cost.
        timbre = timbre > 0.9f ? 0.3f : timbre + 0.001f;
        mvoice::EngineParameters p{mvoice::TRIGGER_UNPATCHED, 60.f, timbre, 0.4f, 0.3f, 0.8f};
        engine.Render(p, out, aux, size, &enveloped);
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

#if BREVOQZ_FAUST_PEERS
template <typename Peer>
void faustVoiceSamples(benchmark::State& state, int size) {
    Peer peer;
    peer.init(48000);
    float left[24], right[24];
    float* outputs[2] = {left, right};
    for (auto _ : state) {
        peer.compute(size, nullptr, outputs);
        benchmark::DoNotOptimize(left[size - 1]);
    }
    perSample(state, size);
}
#endif

std::string engineName(unsigned size) {
    return "Korrel/engine0/block:" + std::to_string(size);
}
std::string faustName(const char* osc, int size) {
    return std::string("Faust/os.") + osc + "x4/block:" + std::to_string(size);
}

void registerAll() {
    for (unsigned size : {12u, 1u})
        benchmark::RegisterBenchmark(engineName(size).c_str(),
                                     [=](benchmark::State& s) { engineZero(s, size); });
    benchmark::RegisterBenchmark("Korrel/voice/engine0/block:12", voiceEngineZero);
    benchmark::RegisterBenchmark("Korrel/LanczosResampler", resampler);
    for (int channels : {1, 4, 16})
        benchmark::RegisterBenchmark(("Korrel/oscillator/channels:" + std::to_string(channels)).c_str(),
                                     [=](benchmark::State& s) { korrelBlocks(s, channels); });
#if BREVOQZ_FAUST_PEERS
    for (int size : {12, 1}) {
        benchmark::RegisterBenchmark(faustName("sawtooth", size).c_str(), [=](benchmark::State& s) {
            faustVoiceSamples<FaustKorrel_sawtooth>(s, size);
        });
        benchmark::RegisterBenchmark(faustName("square", size).c_str(), [=](benchmark::State& s) {
            faustVoiceSamples<FaustKorrel_square>(s, size);
        });
    }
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
            "\nKorrel engine 0 / faust (4 oscillators), processor time per voice sample (goal: 1.0 or "
            "less)\n");
        for (int size : {12, 1}) {
            const auto e = seconds.find(engineName(static_cast<unsigned>(size)));
            if (e == seconds.end()) continue;
            for (const char* peer : {"sawtooth", "square"}) {
                const auto f = seconds.find(faustName(peer, size));
                if (f == seconds.end()) continue;
                const double ratio = e->second / f->second;
                std::printf("%-32s vs os.%-9s x4 %6.2f%s\n", e->first.c_str(), peer, ratio,
                            ratio > 1.0 ? "  (miss)" : "");
            }
        }
        std::printf("sizeof(KorrelOscillator) = %zu bytes of %zu; heap per instance = %zu bytes\n",
                    sizeof(KorrelOscillator), oscillator_buffer_size, heapBytesPerInstance());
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
