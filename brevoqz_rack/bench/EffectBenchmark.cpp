// Cost of each engine effect per stereo sample at 48 kHz: set up as the FX modules do, then fed
// 8-sample blocks of stereo noise. Memory per instance is reported as counters.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "dsp/effects/Effect.h"
#include "dsp/effects/ChorusEffect.h"
#include "dsp/effects/DelayEffect.h"
#include "dsp/effects/FlangerEffect.h"
#include "dsp/effects/PhaserEffect.h"
#include "dsp/effects/Reverb1Effect.h"
#include "dsp/effects/TarrowEffect.h"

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
        for (auto s : settings) {
            if (s.integer)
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
            bytes = sizeof(PhaserEffect) +
                    static_cast<size_t>(ph->allocated_filters) * sizeof(*ph->stage_filters[0]);
            break;
        }
        case 9:
            bytes = sizeof(ChorusEffect<4>);
            break;
        case 12:
            bytes = sizeof(FlangerEffect);
            break;
        case 28:
            bytes = sizeof(TarrowEffect);
            break;
        default:
            break;
    }
    return bytes;
}

void runEffect(benchmark::State& state, int type, std::initializer_list<Setting> settings) {
    BenchRig rig(type, settings);
    constexpr int blocks = 256;
    std::vector<float> left(8 * blocks), right(8 * blocks);
    std::minstd_rand gen(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = noise(gen);
        right[i] = noise(gen);
    }
    std::vector<float> l(8), r(8);
    int b = 0;
    for (auto _ : state) {
        std::copy_n(&left[8 * b], 8, l.data());
        std::copy_n(&right[8 * b], 8, r.data());
        rig.fx->process_ringout(l.data(), r.data(), true);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        b = (b + 1) % blocks;
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 8 * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MiB"] = static_cast<double>(instanceBytes(type, rig.fx.get())) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK_CAPTURE(runEffect, Chorus, 9, {});
BENCHMARK_CAPTURE(runEffect, Delay, 1, {});
BENCHMARK_CAPTURE(runEffect, Reverb1, 2, {});
BENCHMARK_CAPTURE(runEffect, Phaser_Count4, 3, {});
BENCHMARK_CAPTURE(runEffect, Phaser_Count16, 3,
                  {{PhaserEffect::Count, 16.f, true}, {PhaserEffect::Depth, 1.f, false}});
BENCHMARK_CAPTURE(runEffect, Flanger_Count1, 12, {{FlangerEffect::Count, 1.f, false}});
BENCHMARK_CAPTURE(runEffect, Flanger_Count4, 12,
                  {{FlangerEffect::Count, 4.f, false}, {FlangerEffect::Feedback, 0.5f, false}});
BENCHMARK_CAPTURE(runEffect, Tarrow, 28, {});

BENCHMARK_MAIN();
