// Cost of each engine effect per stereo sample at 48 kHz: set up as the FX modules do, then fed
// 8-sample blocks of stereo noise. Memory per instance is reported as counters.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <algorithm>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef BREVO_BENCH_PEERS
#include <faust/dsp/dsp.h>

#include "LadspaPeer.h"
#endif

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "dsp/effects/modulation/BBDEnsembleEffect.h"
#include "dsp/effects/Effect.h"
#include "dsp/effects/modulation/ChorusEffect.h"
#include "dsp/effects/delay/DelayEffect.h"
#include "dsp/effects/modulation/FlangerEffect.h"
#include "dsp/effects/grain/FogwenEffect.h"
#include "dsp/effects/grain/RealFft.h"
#include "dsp/effects/modulation/PhaserEffect.h"
#include "dsp/effects/reverb/Reverb1Effect.h"
#include "dsp/effects/drive/TarrowEffect.h"

#include "AllocationCounter.h"
#include "RatioReporter.h"

#include <malloc.h>
#ifdef BREVO_BENCH_FFTW
#include <fftw3.h>
#endif
#include "dsp/effects/drive/DravikEffect.h"
#include "dsp/effects/drive/ExciterEffect.h"
#include "dsp/effects/drive/KESTEffect.h"
#include "dsp/effects/reverb/SpringReverbEffect.h"
#include "dsp/effects/drive/TapeEffect.h"

#include "dsp/effects/eq/PluratorEffect.h"
#include "dsp/effects/eq/ResonatorEffect.h"
#include "dsp/effects/reverb/Reverb2Effect.h"
#include "dsp/effects/modulation/RotarySpeakerEffect.h"
#include "dsp/effects/drive/DistortionEffect.h"
#include "dsp/effects/modulation/FrequencyShifterEffect.h"
#include "dsp/effects/modulation/RingModulatorEffect.h"
#include "dsp/effects/drive/WaveShaperEffect.h"
#include "dsp/effects/eq/ConditionerEffect.h"
#include "dsp/effects/eq/GraphicEQ11BandEffect.h"
#include "dsp/effects/eq/MSToolEffect.h"
#include "dsp/effects/eq/ParametricEQ3BandEffect.h"
#include "dsp/effects/AudioInputEffect.h"
#include "dsp/effects/modulation/BramblorEffect.h"
#include "dsp/effects/VentoriaEffect.h"
#include "dsp/effects/eq/VocoderEffect.h"

namespace {

struct Setting {
    int param;
    float value;
    bool integer;
};

struct BenchRig {
    std::unique_ptr<BrevoStorage> storage;
    FxStorage* slot;
    std::vector<pdata> values;
    std::unique_ptr<Effect> fx;

    BenchRig(int type, std::initializer_list<Setting> settings) {
        BrevoStorageConfig config;
        config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
        config.createUserDirectories = false;
        storage = std::make_unique<BrevoStorage>(config);
        slot = &storage->getPatch().fx_slots[0];
        slot->type.value.i = type;
        values.resize(storage->getPatch().parameter_list.size() + 1);
        fx.reset(spawn_effect(type, storage.get(), slot, values.data()));
        fx->init();
        fx->init_ctrltypes();
        fx->init_default_values();
        apply(settings);
    }
    /** Further settings, and the values refreshed. */
    void apply(const std::vector<Setting>& settings) {
        for (auto s : settings) {
            if (s.param < 0)
                slot->p[-s.param - 1].deactivated = s.value != 0.f;  // a stage switched on or off
            else if (s.integer)
                slot->p[s.param].value.i = static_cast<int>(s.value);
            else
                slot->p[s.param].value.f = s.value;
        }
        for (auto& p : slot->p) values[p.id] = p.value;
    }
};

size_t instanceBytes(int type, Effect* fx) {
    size_t bytes = 0;
    switch (type) {
        case 1:
            bytes = sizeof(DelayEffect);
            break;
        case 2:
            bytes = sizeof(Reverb1Effect);
            break;
        case 3: {
            auto* ph = static_cast<PhaserEffect*>(fx);
            bytes =
                sizeof(PhaserEffect) + std::size(ph->core.stage_filters) * sizeof(*ph->core.stage_filters[0]);
            break;
        }
        case 9:
            bytes = sizeof(ChorusEffect<4>);
            break;
        case 12:
            bytes = sizeof(FlangerEffect);
            break;
        case 20:
            // The banks of the 24 delay lines are allocated apart from the effect.
            bytes = sizeof(BBDEnsembleEffect) +
                    24 * (sizeof(kestdsp::bbd::InputFilterBank) + sizeof(kestdsp::bbd::OutputFilterBank));
            break;
        case 28:
            bytes = sizeof(TarrowEffect);
            break;
        // Native effects: everything lives inside the object.
        case 4:
            bytes = sizeof(RotarySpeakerEffect);
            break;
        case 11:
            bytes = sizeof(Reverb2Effect);
            break;
        case 17:
            bytes = sizeof(ResonatorEffect);
            break;
        case 21:
            bytes = sizeof(PluratorEffect);
            break;
        case 5:
            bytes = sizeof(DistortionEffect);
            break;
        case 7:
            bytes = sizeof(FrequencyShifterEffect);
            break;
        case 13:
            bytes = sizeof(RingModulatorEffect);
            break;
        case 25:
            bytes = sizeof(WaveShaperEffect);
            break;
        case 6:
            bytes = sizeof(ParametricEQ3BandEffect);
            break;
        case 8:
            bytes = sizeof(ConditionerEffect);
            break;
        case 16:
            bytes = sizeof(GraphicEQ11BandEffect);
            break;
        case 26:
            bytes = sizeof(MSToolEffect);
            break;
        case 10:
            bytes = sizeof(VocoderEffect);
            break;
        case 24:
            bytes = sizeof(BramblorEffect);
            break;
        case 29:
            bytes = sizeof(AudioInputEffect);
            break;
        case 14:
            bytes = sizeof(VentoriaEffect) + sizeof(VentoriaNoOp);
            break;
        default:
            break;
    }
    return bytes;
}

constexpr float sampleRate = 48000.f;
constexpr int noiseBlocks = 256;

/** Stereo noise the benchmarks cycle through, 8 samples at a time. */
struct NoiseSource {
    std::vector<float> left, right;
    int block{0};
    NoiseSource() : left(8 * noiseBlocks), right(8 * noiseBlocks) {
        std::minstd_rand gen(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = noise(gen);
            right[i] = noise(gen);
        }
    }
    void next(float* l, float* r) {
        std::copy_n(&left[8 * block], 8, l);
        std::copy_n(&right[8 * block], 8, r);
        block = (block + 1) % noiseBlocks;
    }
};

void perSample(benchmark::State& state) {
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 8 * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runEffect(benchmark::State& state, int type, std::vector<Setting> settings) {
    BenchRig rig(type, {});
    rig.apply(settings);
    NoiseSource noise;
    float l[8], r[8];
    for (auto _ : state) {
        noise.next(l, r);
        rig.fx->process_ringout(l, r, true);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    perSample(state);
    state.counters["MiB"] = static_cast<double>(instanceBytes(type, rig.fx.get())) / (1024.0 * 1024.0);
}

/** An effect that also reads the engine's audio input (the FX module's sideband): noise there too. */
void runEffectWithSideband(benchmark::State& state, int type, std::vector<Setting> settings) {
    BenchRig rig(type, {});
    rig.apply(settings);
    rig.fx->init();  // the settings' bands at once
    NoiseSource noise, sideband;
    sideband.block = noiseBlocks / 2;
    float l[8], r[8];
    for (auto _ : state) {
        noise.next(l, r);
        sideband.next(rig.storage->audioInBaseRate[0], rig.storage->audioInBaseRate[1]);
        rig.fx->process_ringout(l, r, true);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    perSample(state);
    state.counters["MiB"] = static_cast<double>(instanceBytes(type, rig.fx.get())) / (1024.0 * 1024.0);
}

/** One bucket-brigade line, 8 engine samples an iteration, its delay swept every sample. */
template <int N>
void runBBDLine(benchmark::State& state) {
    BBDDelayLine<N> line;
    line.prepare(sampleRate);
    line.setFilterFreq(10000.f);
    NoiseSource noise;
    float l[8], r[8];
    for (auto _ : state) {
        noise.next(l, r);
        for (int i = 0; i < 8; ++i) {
            line.setDelay(0.006f + 0.002f * r[i]);
            l[i] = line.process(l[i]);
        }
        benchmark::DoNotOptimize(l);
    }
    perSample(state);
}

/** The bucket-brigade nonlinearity, 8 four-lane samples an iteration. */
void runBBDNonlin(benchmark::State& state) {
    BBDNonlin nonlin;
    nonlin.reset(sampleRate);
    NoiseSource noise;
    float l[8], r[8];
    for (auto _ : state) {
        noise.next(l, r);
        for (int i = 0; i < 8; ++i) {
            const __m128 y = nonlin.processSample(_mm_setr_ps(l[i], r[i], -l[i], -r[i]));
            l[i] = zazivi::simd::lane(y, 0);
        }
        benchmark::DoNotOptimize(l);
    }
    perSample(state);
}

#ifdef BREVO_BENCH_PEERS
// A peer without oversampling runs at the rate of the effect it stands beside: `factor` times the
// samples per engine block, at `factor` times the rate.
void runFaust(benchmark::State& state, dsp* (*make)(), int factor) {
    std::unique_ptr<dsp> d(make());
    d->init(static_cast<int>(sampleRate) * factor);
    NoiseSource noise;
    float l[32], r[32], ol[32], orr[32];
    float* ins[2] = {l, r};
    float* outs[2] = {ol, orr};
    for (auto _ : state) {
        for (int k = 0; k < factor; ++k) noise.next(l + 8 * k, r + 8 * k);
        d->compute(8 * factor, ins, outs);
        benchmark::DoNotOptimize(ol);
        benchmark::DoNotOptimize(orr);
    }
    perSample(state);
}

// `copies` instances each filter the same input, as many carriers as the effect runs voices.
void runLadspa(benchmark::State& state, std::string file, std::string label,
               std::vector<std::pair<int, float>> controls, int factor, int copies) {
    std::vector<std::unique_ptr<LadspaPeer>> peers;
    for (int c = 0; c < copies; ++c) {
        peers.push_back(std::make_unique<LadspaPeer>(std::string(BREVO_LADSPA_DIR) + "/" + file, label,
                                                     sampleRate * factor, controls));
        if (!peers.back()->loaded()) {
            state.SkipWithError(peers.back()->error().c_str());
            return;
        }
    }
    NoiseSource noise;
    float l[32], r[32], wl[32], wr[32];
    for (auto _ : state) {
        for (int k = 0; k < factor; ++k) noise.next(l + 8 * k, r + 8 * k);
        for (auto& peer : peers) {
            std::copy(l, l + 8 * factor, wl);
            std::copy(r, r + 8 * factor, wr);
            peer->process(wl, wr, 8 * factor);
            benchmark::DoNotOptimize(wl);
            benchmark::DoNotOptimize(wr);
        }
    }
    perSample(state);
}
#endif

// The Kest effects, built directly as an FX module builds an effect (construct, init, control
// types, defaults) with their random sources seeded; heap held after set-up as a counter.
template <typename FX>
void runKest(benchmark::State& state, std::vector<Setting> settings, bool toggleSpeed) {
    BrevoStorageConfig config;
    config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
    config.createUserDirectories = false;
    BrevoStorage storage(config);
    FxStorage* slot = &storage.getPatch().fx_slots[0];
    std::vector<pdata> values(storage.getPatch().parameter_list.size() + 1);
    brevobench::startCountingAllocations();
    std::unique_ptr<FX> fx;
    if constexpr (std::is_constructible_v<FX, BrevoStorage*, FxStorage*, pdata*, uint32_t>)
        fx = std::make_unique<FX>(&storage, slot, values.data(), 1u);
    else
        fx = std::make_unique<FX>(&storage, slot, values.data());
    fx->init();
    fx->init_ctrltypes();
    fx->init_default_values();
    const size_t bytes = brevobench::peakAllocatedBytes();
    for (auto s : settings) {
        if (s.param < 0)
            slot->p[-s.param - 1].deform_type = static_cast<int>(s.value);  // the Tape solver
        else if (s.integer)
            slot->p[s.param].value.i = static_cast<int>(s.value);
        else
            slot->p[s.param].value.f = s.value;
    }
    for (auto& p : slot->p) values[p.id] = p.value;
    NoiseSource noise;
    float l[8], r[8];
    bool flip = false;
    for (auto _ : state) {
        if (toggleSpeed) {
            // A new speed every block keeps the loss filter crossfading.
            flip = !flip;
            values[slot->p[kestdsp::TapeEffect::Speed].id].f = flip ? 29.f : 30.f;
        }
        noise.next(l, r);
        fx->process_ringout(l, r, true);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    perSample(state);
    state.counters["MiB"] = static_cast<double>(bytes + sizeof(FX)) / (1024.0 * 1024.0);
}

void runHysteresis(benchmark::State& state, int solver) {
    kestdsp::HysteresisProcessor h;
    h.reset(sampleRate);
    h.set_solver(solver);
    NoiseSource noise;
    float l[8], r[8];
    for (auto _ : state) {
        h.set_params(0.85f, 0.5f, 0.5f);
        noise.next(l, r);
        h.process_block(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    perSample(state);
}

void runLoss(benchmark::State& state) {
    BrevoStorageConfig config;
    config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
    config.createUserDirectories = false;
    BrevoStorage storage(config);
    kestdsp::LossFilter loss(&storage, 48);
    loss.prepare(sampleRate, 8);
    NoiseSource noise;
    float l[8], r[8];
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        loss.set_params(flip ? 29.f : 30.f, 0.1f, 10.f, 0.1f);  // always crossfading
        noise.next(l, r);
        loss.process(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    perSample(state);
}

void runDegrade(benchmark::State& state, float variance) {
    kestdsp::DegradeProcessor degrade(1);
    degrade.prepareToPlay(sampleRate, 8);
    NoiseSource noise;
    float l[8], r[8];
    for (auto _ : state) {
        degrade.set_params(0.5f, 0.5f, variance);
        noise.next(l, r);
        degrade.process_block(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    perSample(state);
}

// Fogwen in one mode and quality at a host rate, its controls mid-way so every stage works. The
// memory counter is the heap the effect holds after set-up, converters and transform plans
// included (their C libraries allocate with malloc).
void runFogwen(benchmark::State& state, int mode, int quality, float rate) {
    const size_t before = mallinfo2().uordblks;
    BrevoStorageConfig config;
    config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
    config.createUserDirectories = false;
    auto storage = std::make_unique<BrevoStorage>(config);
    storage->setSamplerate(rate);
    const size_t storageBytes = mallinfo2().uordblks - before;
    FxStorage* slot = &storage->getPatch().fx_slots[0];
    slot->type.value.i = 22;
    std::vector<pdata> values(storage->getPatch().parameter_list.size() + 1);
    std::unique_ptr<Effect> fx(spawn_effect(22, storage.get(), slot, values.data()));
    fx->init();
    fx->init_ctrltypes();
    fx->init_default_values();
    const size_t effectBytes = mallinfo2().uordblks - before - storageBytes;
    slot->p[FogwenEffect::Mode].value.i = mode;
    slot->p[FogwenEffect::Quality].value.i = quality;
    slot->p[FogwenEffect::Density].value.f = 0.4f;
    slot->p[FogwenEffect::Texture].value.f = 0.2f;
    slot->p[FogwenEffect::Pitch].value.f = 7.f;
    slot->p[FogwenEffect::Feedback].value.f = 0.3f;
    slot->p[FogwenEffect::Reverb].value.f = 0.3f;
    slot->p[FogwenEffect::Mix].value.f = 1.f;
    for (auto& p : slot->p) values[p.id] = p.value;
    NoiseSource noise;
    float l[8], r[8];
    // Past the start-up, so the recordings are full and grains or frames are playing.
    for (int i = 0; i < 4000; ++i) {
        noise.next(l, r);
        fx->process_ringout(l, r, true);
    }
    for (auto _ : state) {
        noise.next(l, r);
        fx->process_ringout(l, r, true);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    perSample(state);
    state.counters["MiB"] = static_cast<double>(effectBytes) / (1024.0 * 1024.0);
}

// The spectral mode's 4096-point real transform pair, forward then inverse, per iteration.
void runSpectralFftPair(benchmark::State& state) {
    grainfx::RealFft fft;
    if (!fft.Init()) {
        state.SkipWithError("no transform plans");
        return;
    }
    std::vector<float> x(4096), spectrum(4096), y(4096);
    NoiseSource noise;
    for (size_t i = 0; i < x.size(); i += 8) noise.next(&x[i], &y[i]);
    for (auto _ : state) {
        fft.Direct(x.data(), spectrum.data());
        fft.Inverse(spectrum.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}

#ifdef BREVO_BENCH_FFTW
void runFftwPair(benchmark::State& state) {
    float* x = fftwf_alloc_real(4096);
    float* y = fftwf_alloc_real(4096);
    fftwf_complex* bins = fftwf_alloc_complex(2049);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(4096, x, bins, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(4096, bins, y, FFTW_MEASURE);
    NoiseSource noise;
    for (int i = 0; i < 4096; i += 8) noise.next(x + i, y + i);
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::DoNotOptimize(y);
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(bins);
    fftwf_free(x);
    fftwf_free(y);
}
#endif

// Collects each run's cost so the ratios to the peers can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (!run.error_occurred) cost[run.run_name.function_name] = run.GetAdjustedCPUTime() / 8.0;
    }
    std::map<std::string, double> cost;  // ns per stereo sample
};

using brevobench::Kind;

}  // namespace

#ifdef BREVO_BENCH_PEERS
dsp* makeFaustChorus4();
dsp* makeFaustFeedbackEcho();
dsp* makeFaustEcho();
dsp* makeFaustZitaRev1();
dsp* makeFaustFdnRev16();
dsp* makeFaustJcRev();
dsp* makeFaustPhaser4();
dsp* makeFaustPhaser16();
dsp* makeFaustFlanger();
dsp* makeFaustEnsembleChorus();
dsp* makeFaustKestLaw();
dsp* makeFaustCompressorStereo();
dsp* makeFaustExciter();
dsp* makeFaustSpringStructure();
dsp* makeFaustLossFIR();
dsp* makeFaustDegradeNoise();
dsp* makeFaustHysteresisCubic();
dsp* makeFaustDravikComb();
dsp* makeFaustTranspose();
dsp* makeFaustPluratorCombs();
dsp* makeFaustResonatorBandpass();
dsp* makeFaustResonatorLowpass();
dsp* makeFaustDriveCubicnl();
dsp* makeFaustDriveTanh1();
dsp* makeFaustShifterFdelay();
dsp* makeFaustGraphicEq11();
dsp* makeFaustParametricEq3();
dsp* makeFaustMidSideEq();
dsp* makeFaustConditionerPeer();
dsp* makeFaustVocoder4();
dsp* makeFaustVocoder12();
dsp* makeFaustVocoder20();
dsp* makeFaustPitchFollower();
#endif

namespace {

using S = std::vector<Setting>;

// The names of the Ensemble's and Fogwen's runs, for the ratios printed after the table.
std::vector<std::string> ensembleNames;
std::vector<std::string> fogwenNames;

void ours(const char* name, int type, S settings) {
    benchmark::RegisterBenchmark(name, runEffect, type, settings);
}

template <typename Run>
void kest(const char* name, Run run, std::vector<Setting> settings, bool toggle = false) {
    benchmark::RegisterBenchmark(name, run, settings, toggle);
}

// The template effects, the first native effects, the equalisers and the Conditioner.
void registerTemplateAndNativeEffects() {
    ours("Chorus", 9, {});
    ours("Delay", 1, {});
    ours("Reverb 1", 2, {});
    ours("Phaser Count 4", 3, {});
    ours("Phaser Count 16", 3, {{PhaserEffect::Count, 16.f, true}});
    ours("Flanger Count 1", 12, {{FlangerEffect::Count, 1.f, false}});
    ours("Flanger Count 4", 12, {{FlangerEffect::Count, 4.f, false}});
    ours("Tarrow", 28, {});
    // Native effects at their defaults and heavy.
    ours("Rotary Speaker", 4, {});
    ours("Rotary Speaker Drive Sine", 4,
         {{RotarySpeakerEffect::Model, 3.f, true}, {RotarySpeakerEffect::Drive, 0.5f, false}});
    ours("Reverb 2", 11, {});
    ours("Reverb 2 largest room", 11,
         {{Reverb2Effect::RoomSize, 1.f, false}, {Reverb2Effect::DecayTime, 4.f, false}});
    ours("Resonator Bandpass", 17, {});
    ours("Resonator Lowpass", 17, {{ResonatorEffect::Mode, 0.f, true}});
    ours("Plurator", 21, {});
    ours("Plurator noise and tone", 21,
         {{PluratorEffect::ExtraNoise, 1.f, false}, {PluratorEffect::Feedback, 1.f, false}});
    // The equalisers and the Conditioner at their defaults and with every band and stage working.
    ours("Graphic EQ", 16, {});
    {
        S gains;
        for (int k = 0; k < 11; ++k) gains.push_back({k, k % 2 ? -6.f : 6.f, false});
        ours("Graphic EQ all bands", 16, gains);
    }
    ours("EQ", 6, {});
    ours("EQ three bands", 6, {{0, 6.f, false}, {3, -6.f, false}, {6, 6.f, false}});
    ours("Mid-Side Tool", 26, {});
    using M = MSToolEffect;
    ours("Mid-Side Tool all stages", 26,
         {{M::MidLowCut, -40.f, false},
          {M::MidGain, 6.f, false},
          {M::MidHighCut, 63.f, false},
          {M::SideLowCut, -28.f, false},
          {M::SideGain, -6.f, false},
          {M::SideHighCut, 61.f, false},
          {-1 - M::MidLowCut, 0.f, true},
          {-1 - M::MidGain, 0.f, true},
          {-1 - M::MidHighCut, 0.f, true},
          {-1 - M::SideLowCut, 0.f, true},
          {-1 - M::SideGain, 0.f, true},
          {-1 - M::SideHighCut, 0.f, true}});
    ours("Conditioner", 8, {});
    ours("Conditioner bands and side cut", 8,
         {{ConditionerEffect::Bass, 6.f, false},
          {ConditionerEffect::Treble, -3.f, false},
          {ConditionerEffect::Width, 1.f, false},
          {ConditionerEffect::SideLowCut, -20.f, false},
          {-1 - ConditionerEffect::SideLowCut, 0.f, true}});
}

// The Ensemble's types and bucket-brigade blocks, the Kest effects and the Tape's parts.
void registerEnsembleAndKestEffects() {
    using namespace kestdsp;
    // The Ensemble's seven types at the default clock and at 100 kHz with both depths full (the
    // shortest bucket-brigade voice then runs about 170 ticks a sample).
    const char* ensembleTypes[7] = {"Digital",  "BBD 128",  "BBD 256", "BBD 512",
                                    "BBD 1024", "BBD 2048", "BBD 4096"};
    for (int type = 0; type < 7; ++type) {
        using P = BBDEnsembleEffect::Param;
        ensembleNames.push_back(std::string("Ensemble ") + ensembleTypes[type] + " clock 40");
        ours(ensembleNames.back().c_str(), 20, {{P::Type, static_cast<float>(type), true}});
        ensembleNames.push_back(std::string("Ensemble ") + ensembleTypes[type] + " clock 100");
        ours(ensembleNames.back().c_str(), 20,
             {{P::Type, static_cast<float>(type), true},
              {P::ClockRate, 100.f, false},
              {P::Depth2, 1.f, false}});
    }
    benchmark::RegisterBenchmark("BBDDelayLine<128>", runBBDLine<128>);
    benchmark::RegisterBenchmark("BBDDelayLine<4096>", runBBDLine<4096>);
    benchmark::RegisterBenchmark("BBDNonlin (four lanes)", runBBDNonlin);

    // The Kest effects at their defaults and heavy.
    kest("KEST", runKest<KESTEffect>, {});
    kest("Exciter", runKest<ExciterEffect>, {});
    kest("Dravik", runKest<DravikEffect>, {});
    kest("Dravik Depth 2", runKest<DravikEffect>, {{DravikEffect::Depth, 2.f, false}});
    kest("Spring Reverb", runKest<SpringReverbEffect>, {});
    kest("Spring Reverb Chaos 1", runKest<SpringReverbEffect>, {{SpringReverbEffect::Chaos, 1.f, false}});
    kest("Tape", runKest<TapeEffect>, {});
    const char* tapeSolvers[4] = {"Tape RK2 in a loss crossfade", "Tape RK4 in a loss crossfade",
                                  "Tape NR4 in a loss crossfade", "Tape NR8 in a loss crossfade"};
    const char* hysteresisSolvers[4] = {"Tape hysteresis RK2", "Tape hysteresis RK4", "Tape hysteresis NR4",
                                        "Tape hysteresis NR8"};
    for (int solver = 0; solver < 4; ++solver) {
        kest(tapeSolvers[solver], runKest<TapeEffect>,
             {{-1 - TapeEffect::Drive, static_cast<float>(solver), true}, {TapeEffect::Depth, 0.5f, false}},
             true);
        benchmark::RegisterBenchmark(hysteresisSolvers[solver], runHysteresis, solver);
    }
    benchmark::RegisterBenchmark("Tape loss in a crossfade", runLoss);
    // Without variance the corner rests; with it the corner glides, its coefficients per sample.
    benchmark::RegisterBenchmark("Tape degrade", runDegrade, 0.f);
    benchmark::RegisterBenchmark("Tape degrade variance 0.5", runDegrade, 0.5f);
}

// Fogwen, the transform pair, the shaping and shifting effects and the voice effects.
void registerFogwenShapingAndVoiceEffects() {
    // Fogwen per mode and quality at the two common host rates, and the transform pair alone.
    const char* fogwenModes[4] = {"Granularizer", "Pitch Shifter", "Looping Delay", "Spectral Madness"};
    for (float rate : {44100.f, 48000.f})
        for (int mode = 0; mode < 4; ++mode)
            for (int quality = 0; quality < 4; ++quality) {
                fogwenNames.push_back("Fogwen " + std::string(fogwenModes[mode]) + " q" +
                                      std::to_string(quality) + (rate == 44100.f ? " 44.1k" : " 48k"));
                benchmark::RegisterBenchmark(fogwenNames.back().c_str(), runFogwen, mode, quality, rate);
            }
    benchmark::RegisterBenchmark("Spectral 4096 real pair", runSpectralFftPair);
#ifdef BREVO_BENCH_FFTW
    benchmark::RegisterBenchmark("FFTW 4096 real pair", runFftwPair);
#endif
    // The shaping and shifting effects at their defaults and heavy. The Distortion shapes at 4x the
    // rate, the WaveShaper and the Ring Modulator at 2x; their peers run at the same rates.
    {
        using D = DistortionEffect::Param;
        using W = WaveShaperEffect::Param;
        using R = RingModulatorEffect::Param;
        using F = FrequencyShifterEffect::Param;
        ours("Distortion", 5, {});
        ours("Distortion fuzz kernel, feedback", 5,
             {{D::Model, 7.f, true},
              {D::Drive, 24.f, false},
              {D::Feedback, 0.5f, false},
              {D::PreGain, 6.f, false}});
        ours("WaveShaper Soft", 25, {{W::Shape, 1.f, true}});
        ours("WaveShaper OJD, drive", 25,
             {{W::Shape, 41.f, true}, {W::Drive, 12.f, false}, {W::Bias, 0.2f, false}});
        ours("Ring Modulator", 13, {});
        ours("Ring Modulator 16 voices", 13, {{R::UnisonVoices, 16.f, true}});
        ours("Frequency Shifter", 7, {{F::Left, 10.f, false}, {F::Feedback, 0.5f, false}});
        ours("Frequency Shifter 1 s, full feedback", 7,
             {{F::Left, 10.f, false},
              {F::Right, 0.5f, false},
              {F::Time, 0.f, false},
              {F::Feedback, 1.f, false}});
    }
    // The Vocoder at three band counts with noise on its sideband, Bramblor, Audio Input, Ventoria.
    benchmark::RegisterBenchmark("Vocoder 4 bands", runEffectWithSideband, 10,
                                 S{{VocoderEffect::Bands, 4.f, true}});
    benchmark::RegisterBenchmark("Vocoder 12 bands", runEffectWithSideband, 10,
                                 S{{VocoderEffect::Bands, 12.f, true}});
    benchmark::RegisterBenchmark("Vocoder 20 bands", runEffectWithSideband, 10, S{});
    ours("Bramblor", 24, {});
    benchmark::RegisterBenchmark("Audio Input", runEffectWithSideband, 29, S{});
    ours("Ventoria", 14, {});
}

#ifdef BREVO_BENCH_PEERS
void faust(const char* name, dsp* (*make)(), int factor = 1) {
    benchmark::RegisterBenchmark(name, runFaust, make, factor);
}

void ladspa(const char* name, const char* file, const char* label, std::vector<std::pair<int, float>> c = {},
            int factor = 1, int copies = 1) {
    benchmark::RegisterBenchmark(name, runLadspa, std::string(file), std::string(label), c, factor, copies);
}

// The Faust and LADSPA peers of every kind.
void registerPeers() {
    faust("Faust chorus (4 fdelay voices)", makeFaustChorus4);
    ladspa("swh multivoiceChorus (4 voices)", "multivoice_chorus_1201.so", "multivoiceChorus", {{0, 4.f}});
    ladspa("TAP Chorus/Flanger", "tap_chorusflanger.so", "tap_chorusflanger");
    faust("Faust fdelay echo with fi filters", makeFaustFeedbackEcho);
    faust("Faust ef.echo", makeFaustEcho);
    ladspa("swh lcrDelay", "lcr_delay_1436.so", "lcrDelay");
    ladspa("swh fadDelay", "fad_delay_1192.so", "fadDelay");
    ladspa("TAP Stereo Echo", "tap_echo.so", "tap_stereo_echo");
    faust("Faust re.zita_rev1_stereo", makeFaustZitaRev1);
    faust("Faust re.fdnrev0 (16 lines)", makeFaustFdnRev16);
    ladspa("swh GVerb", "gverb_1216.so", "gverb");
    faust("Faust re.jcrev", makeFaustJcRev);
    ladspa("swh Plate", "plate_1423.so", "plate");
    ladspa("TAP Reverberator", "tap_reverb.so", "tap_reverb");
    faust("Faust pf.phaser2_stereo (4)", makeFaustPhaser4);
    faust("Faust pf.phaser2_stereo (16)", makeFaustPhaser16);
    ladspa("swh lfoPhaser", "phasers_1217.so", "lfoPhaser");
    ladspa("swh autoPhaser", "phasers_1217.so", "autoPhaser");
    faust("Faust pf.flanger_stereo", makeFaustFlanger);
    faust("Faust ensemble chorus (fdelayltv 11)", makeFaustEnsembleChorus);
    ladspa("swh Flanger", "flanger_1191.so", "flanger");
    faust("Faust KEST law (4x rate)", makeFaustKestLaw, 4);
    faust("Faust co.compressor_stereo", makeFaustCompressorStereo);
    ladspa("swh Wave Shaper (4x rate)", "shaper_1187.so", "shaper", {{0, 2.f}}, 4);
    ladspa("swh Hard Limiter (4x rate)", "hard_limiter_1413.so", "hardLimiter", {{0, -24.f}}, 4);
    faust("Faust dm.exciter (2x rate)", makeFaustExciter, 2);
    faust("Faust spring structure", makeFaustSpringStructure);
    faust("Faust fi.fir 52 with fi.peak_eq", makeFaustLossFIR);
    faust("Faust no.noise, fi.lowpass, gain", makeFaustDegradeNoise);
    faust("Faust ef.cubicnl (4x rate)", makeFaustHysteresisCubic, 4);
    ladspa("TAP TubeWarmth (4x rate)", "tap_tubewarmth.so", "tap_tubewarmth", {}, 4);
    faust("Faust tanh feedback comb (4x rate)", makeFaustDravikComb, 4);
    faust("Faust ef.transpose", makeFaustTranspose);
    ladspa("swh Pitch Scaler", "pitch_scale_1193.so", "pitchScale", {{0, 1.5f}});
    faust("Faust 3 fi.fb_fcomb per channel (2x rate)", makeFaustPluratorCombs, 2);
    faust("Faust 3 fi.resonbp per channel (2x rate)", makeFaustResonatorBandpass, 2);
    faust("Faust 3 fi.resonlp per channel (2x rate)", makeFaustResonatorLowpass, 2);
    ladspa("TAP Rotary Speaker", "tap_rotspeak.so", "tap_rotspeak", {{0, 1.4f}, {1, 2.f}});
    faust("Faust peak_eq, lowpass, ef.cubicnl (4x rate)", makeFaustDriveCubicnl, 4);
    faust("Faust peak_eq, lowpass, aa.tanh1 (4x rate)", makeFaustDriveTanh1, 4);
    faust("Faust peak_eq, lowpass, ef.cubicnl (2x rate)", makeFaustDriveCubicnl, 2);
    faust("Faust peak_eq, lowpass, aa.tanh1 (2x rate)", makeFaustDriveTanh1, 2);
    faust("Faust fi.pospass shifter, de.fdelay feedback", makeFaustShifterFdelay);
    // One instance on the mid signal: half the work of a stereo shifter.
    ladspa("swh Bode frequency shifter (mid only)", "bode_shifter_1431.so", "bodeShifter", {{0, 100.f}});
    ladspa("swh Ringmod with LFO", "ringmod_1188.so", "ringmod_1i1o1l", {{0, 2.f}, {1, 261.6f}});
    ladspa("swh Ringmod with LFO (2x rate)", "ringmod_1188.so", "ringmod_1i1o1l", {{0, 2.f}, {1, 261.6f}}, 2);
    // Sixteen unison voices are sixteen carriers on the same input: as many instances of the peer.
    ladspa("swh Ringmod with LFO x 16 (2x rate)", "ringmod_1188.so", "ringmod_1i1o1l",
           {{0, 2.f}, {1, 261.6f}}, 2, 16);
    faust("Faust fi.peak_eq x 11", makeFaustGraphicEq11);
    faust("Faust fi.peak_eq x 3", makeFaustParametricEq3);
    faust("Faust mid/side fi.highpass, fi.peak_eq, fi.lowpass", makeFaustMidSideEq);
    faust("Faust fi.peak_eq x 2, co.limiter_lad_stereo", makeFaustConditionerPeer);
    ladspa("TAP Equalizer (8 bands)", "tap_eq.so", "tap_equalizer",
           {{0, 6.f}, {1, -6.f}, {2, 6.f}, {3, -6.f}, {4, 6.f}, {5, -6.f}, {6, 6.f}, {7, -6.f}});
    faust("Faust ve.vocoder 4 bands (per side)", makeFaustVocoder4);
    faust("Faust ve.vocoder 12 bands (per side)", makeFaustVocoder12);
    faust("Faust ve.vocoder 20 bands (per side)", makeFaustVocoder20);
    faust("Faust an.pitchTracker, an.amp_follower_ar, os.osc", makeFaustPitchFollower);
    ladspa("swh Frequency tracker", "freq_tracker_1418.so", "freqTracker");
}

// Which peers each of our runs is judged against (main peers, then references).
std::vector<Kind> peerKinds() {
    std::vector<Kind> kinds = {
        {"Chorus",
         {"Faust chorus (4 fdelay voices)", "swh multivoiceChorus (4 voices)", "TAP Chorus/Flanger"},
         {}},
        {"Delay",
         {"Faust fdelay echo with fi filters", "Faust ef.echo", "swh lcrDelay", "swh fadDelay",
          "TAP Stereo Echo"},
         {}},
        {"Reverb 1",
         {"Faust re.zita_rev1_stereo", "Faust re.fdnrev0 (16 lines)", "swh GVerb"},
         {"Faust re.jcrev", "swh Plate", "TAP Reverberator"}},
        {"Phaser Count 4", {"Faust pf.phaser2_stereo (4)", "swh lfoPhaser", "swh autoPhaser"}, {}},
        {"Phaser Count 16", {"Faust pf.phaser2_stereo (16)"}, {}},
        {"Flanger Count 1",
         {"Faust pf.flanger_stereo", "swh Flanger", "TAP Chorus/Flanger"},
         {"Flanger Count 4"}},
        {"Ensemble Digital clock 40",
         {"Faust ensemble chorus (fdelayltv 11)"},
         {"swh multivoiceChorus (4 voices)", "TAP Chorus/Flanger"}}};
    const std::vector<Kind> kestKinds = {
        {"KEST",
         {"Faust KEST law (4x rate)", "swh Wave Shaper (4x rate)", "swh Hard Limiter (4x rate)"},
         {"Faust co.compressor_stereo"}},
        {"Exciter", {"Faust dm.exciter (2x rate)"}, {}},
        {"Spring Reverb", {"Faust spring structure", "TAP Reverberator", "swh Plate"}, {}},
        {"Spring Reverb Chaos 1", {"Faust spring structure", "TAP Reverberator", "swh Plate"}, {}},
        {"Tape loss in a crossfade", {"Faust fi.fir 52 with fi.peak_eq"}, {}},
        {"Tape degrade", {"Faust no.noise, fi.lowpass, gain"}, {}},
        {"Tape degrade variance 0.5", {"Faust no.noise, fi.lowpass, gain"}, {}}};
    kinds.insert(kinds.end(), kestKinds.begin(), kestKinds.end());
    // Native effects; the Resonator and the Plurator run at twice the rate, and so do their peers.
    const std::vector<Kind> nativeKinds = {
        {"Rotary Speaker", {"TAP Rotary Speaker"}, {}},
        {"Rotary Speaker Drive Sine", {"TAP Rotary Speaker"}, {}},
        {"Reverb 2", {"Faust re.zita_rev1_stereo"}, {}},
        {"Reverb 2 largest room", {"Faust re.zita_rev1_stereo"}, {}},
        {"Resonator Bandpass", {"Faust 3 fi.resonbp per channel (2x rate)"}, {}},
        {"Resonator Lowpass", {"Faust 3 fi.resonlp per channel (2x rate)"}, {}},
        {"Plurator", {"Faust 3 fi.fb_fcomb per channel (2x rate)"}, {}},
        {"Plurator noise and tone", {"Faust 3 fi.fb_fcomb per channel (2x rate)"}, {}}};
    kinds.insert(kinds.end(), nativeKinds.begin(), nativeKinds.end());
    const std::vector<Kind> shapingKinds = {
        {"Distortion",
         {"Faust peak_eq, lowpass, ef.cubicnl (4x rate)", "Faust peak_eq, lowpass, aa.tanh1 (4x rate)"},
         {}},
        {"Distortion fuzz kernel, feedback",
         {"Faust peak_eq, lowpass, ef.cubicnl (4x rate)", "Faust peak_eq, lowpass, aa.tanh1 (4x rate)"},
         {}},
        {"WaveShaper Soft",
         {"Faust peak_eq, lowpass, ef.cubicnl (2x rate)", "Faust peak_eq, lowpass, aa.tanh1 (2x rate)"},
         {}},
        {"WaveShaper OJD, drive",
         {"Faust peak_eq, lowpass, ef.cubicnl (2x rate)", "Faust peak_eq, lowpass, aa.tanh1 (2x rate)"},
         {}},
        {"Ring Modulator", {"swh Ringmod with LFO (2x rate)"}, {"swh Ringmod with LFO"}},
        {"Ring Modulator 16 voices",
         {"swh Ringmod with LFO x 16 (2x rate)"},
         {"swh Ringmod with LFO (2x rate)"}},
        {"Frequency Shifter",
         {"Faust fi.pospass shifter, de.fdelay feedback"},
         {"swh Bode frequency shifter (mid only)"}},
        {"Frequency Shifter 1 s, full feedback", {"Faust fi.pospass shifter, de.fdelay feedback"}, {}}};
    kinds.insert(kinds.end(), shapingKinds.begin(), shapingKinds.end());
    const std::vector<Kind> equaliserKinds = {
        {"Graphic EQ all bands", {"Faust fi.peak_eq x 11"}, {"TAP Equalizer (8 bands)"}},
        {"Graphic EQ", {"Faust fi.peak_eq x 11"}, {}},
        {"EQ three bands", {"Faust fi.peak_eq x 3"}, {"TAP Equalizer (8 bands)"}},
        {"EQ", {"Faust fi.peak_eq x 3"}, {}},
        {"Mid-Side Tool all stages", {"Faust mid/side fi.highpass, fi.peak_eq, fi.lowpass"}, {}},
        {"Conditioner bands and side cut", {"Faust fi.peak_eq x 2, co.limiter_lad_stereo"}, {}},
        {"Conditioner", {"Faust fi.peak_eq x 2, co.limiter_lad_stereo"}, {}}};
    kinds.insert(kinds.end(), equaliserKinds.begin(), equaliserKinds.end());
    const std::vector<Kind> voiceKinds = {
        {"Vocoder 4 bands", {"Faust ve.vocoder 4 bands (per side)"}, {}},
        {"Vocoder 12 bands", {"Faust ve.vocoder 12 bands (per side)"}, {}},
        {"Vocoder 20 bands", {"Faust ve.vocoder 20 bands (per side)"}, {}},
        {"Bramblor", {"Faust an.pitchTracker, an.amp_follower_ar, os.osc"}, {"swh Frequency tracker"}}};
    kinds.insert(kinds.end(), voiceKinds.begin(), voiceKinds.end());

    return kinds;
}
#endif

// The ratios after the table: each kind against its peers, then the references without a goal.
void printRatios(const std::vector<Kind>& kinds, RatioReporter& reporter) {
    brevobench::printKindRatios(kinds, reporter.cost, "ns per stereo sample", 32);
    // The bucket-brigade types have no peer of their kind: their ratio to the digital type's peer.
    const std::string ensemblePeer = "Faust ensemble chorus (fdelayltv 11)";
    if (reporter.cost.count(ensemblePeer)) {
        std::printf("\nEnsemble types against %s (no goal but the digital type's):\n", ensemblePeer.c_str());
        for (const auto& name : ensembleNames)
            if (reporter.cost.count(name))
                std::printf("  %-28s %8.2f  ratio %.2fx\n", name.c_str(), reporter.cost[name],
                            reporter.cost[name] / reporter.cost[ensemblePeer]);
    }
    // Cost references only, not equal in quality.
    const std::pair<const char*, const char*> kestReferences[] = {
        {"Dravik", "Faust tanh feedback comb (4x rate)"},
        {"Dravik Depth 2", "Faust tanh feedback comb (4x rate)"},
        {"Tape hysteresis RK2", "Faust ef.cubicnl (4x rate)"},
        {"Tape hysteresis RK4", "Faust ef.cubicnl (4x rate)"},
        {"Tape hysteresis NR4", "Faust ef.cubicnl (4x rate)"},
        {"Tape hysteresis NR8", "Faust ef.cubicnl (4x rate)"},
        {"Tape hysteresis RK4", "TAP TubeWarmth (4x rate)"},
        {"Tape hysteresis NR8", "TAP TubeWarmth (4x rate)"}};
    bool header = false;
    for (const auto& [ours, peer] : kestReferences) {
        if (!reporter.cost.count(ours) || !reporter.cost.count(peer)) continue;
        if (!header) std::printf("\nKest cost references (ratio only, no goal):\n");
        header = true;
        std::printf("  %-24s %8.2f  vs %-36s %8.2f  ratio %.2fx\n", ours, reporter.cost[ours], peer,
                    reporter.cost[peer], reporter.cost[ours] / reporter.cost[peer]);
    }
    // Fogwen has no peer of its kind: pitch shifters of other designs beside its modes 1 and 3.
    const std::pair<const char*, const char*> fogwenReferences[] = {{"Pitch Shifter", "Faust ef.transpose"},
                                                                    {"Spectral Madness", "swh Pitch Scaler"}};
    header = false;
    for (const auto& name : fogwenNames) {
        if (!reporter.cost.count(name)) continue;
        for (const auto& [mode, peer] : fogwenReferences) {
            if (name.find(mode) == std::string::npos || !reporter.cost.count(peer)) continue;
            if (!header)
                std::printf("\nFogwen beside pitch shifters of other designs (ratio only, no goal):\n");
            header = true;
            std::printf("  %-36s %8.2f  vs %-24s %8.2f  ratio %.2fx\n", name.c_str(), reporter.cost[name],
                        peer, reporter.cost[peer], reporter.cost[name] / reporter.cost[peer]);
        }
    }
    // The transform pair: ns per forward and inverse 4096-point pair.
    if (reporter.cost.count("Spectral 4096 real pair") && reporter.cost.count("FFTW 4096 real pair")) {
        const double ours = 8.0 * reporter.cost["Spectral 4096 real pair"];
        const double fftw = 8.0 * reporter.cost["FFTW 4096 real pair"];
        std::printf("\n4096-point real pair: ours %.0f ns, FFTW %.0f ns, ratio %.2fx\n", ours, fftw,
                    ours / fftw);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerTemplateAndNativeEffects();
    registerEnsembleAndKestEffects();
    registerFogwenShapingAndVoiceEffects();
    std::vector<Kind> kinds;
#ifdef BREVO_BENCH_PEERS
    registerPeers();
    kinds = peerKinds();
#endif

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(kinds, reporter);
    benchmark::Shutdown();
    return 0;
}
