#pragma once
// A macro-oscillator engine on its own, for the engine tests: built in memory that held something
// else, with the voice's 16 KB scratch buffer, and a digest that pins its exact outputs.
#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dsputil/BufferAllocator.h"
#include "dsputil/Random.h"
#include "mvoice/Engine.h"

namespace korrel_test {
using mvoice::EngineParameters;

// An engine built in memory that held something else before, with the voice's 16 KB scratch buffer.
template <typename E>
struct EngineRig {
    alignas(16) unsigned char buffer[16384];
    dsputil::BufferAllocator allocator{buffer, sizeof(buffer)};
    alignas(E) unsigned char storage[sizeof(E)];
    E* engine;
    float out[24], aux[24];
    bool enveloped = false;

    explicit EngineRig(unsigned char fill = 0) {
        std::memset(buffer, fill, sizeof(buffer));
        std::memset(storage, fill, sizeof(storage));
        engine = new (storage) E;
        engine->Init(&allocator);
        engine->Reset();
    }
    ~EngineRig() { engine->~E(); }
    void render(const EngineParameters& p, unsigned size) { engine->Render(p, out, aux, size, &enveloped); }
};

// Sweeps the controls over blocks of 1, 4, 12 and 24 samples; with a patched trigger input, a trigger
// every 37th block. Fails on any non-finite sample.
template <typename E>
inline uint32_t pinnedRun(bool trigger_patched, unsigned char fill = 0) {
    EngineRig<E> rig(fill);
    dsputil::Random::Seed(1234);
    zazivi::testing::Fnv1aDigest<uint32_t> d;  // over float bits: exact outputs on both targets
    const float notes[] = {36.f, 60.f, 84.f, 110.f, 12.f};
    const float timbres[] = {0.1f, 0.5f, 0.9f, 0.f, 1.f, 0.7f};
    const float morphs[] = {0.8f, 0.3f, 0.5f, 0.f, 1.f, 0.45f, 0.6f};
    const float harmonics[] = {0.f, 0.3f, 0.7f, 1.f, 0.5f};
    const unsigned sizes[] = {1, 4, 12, 24};
    for (int b = 0; b < 400; ++b) {
        const int k = b / 20;
        EngineParameters p{trigger_patched ? (b % 37 == 3 ? mvoice::TRIGGER_RISING_EDGE : mvoice::TRIGGER_LOW)
                                           : mvoice::TRIGGER_UNPATCHED,
                           notes[k % 5],
                           timbres[k % 6],
                           morphs[k % 7],
                           harmonics[k % 5],
                           (k % 3) * 0.5f};
        const unsigned n = sizes[b % 4];
        rig.render(p, n);
        for (unsigned i = 0; i < n; ++i)
            if (!std::isfinite(rig.out[i]) || !std::isfinite(rig.aux[i])) {
                ADD_FAILURE() << "non-finite sample in block " << b;
                return 0;
            }
        for (unsigned i = 0; i < n; ++i) d.add(rig.out[i]);
        for (unsigned i = 0; i < n; ++i) d.add(rig.aux[i]);
    }
    return d.value();
}

// Power of x at frequency f (cycles per sample), by the Goertzel recursion.
inline double power(const std::vector<float>& x, double f) {
    const double c = 2.0 * std::cos(2.0 * M_PI * f);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// An engine's pinned digests with the trigger input unpatched and patched. Each run repeats in memory
// that held garbage: the same digest proves that Init sets every field the engine reads.
struct PinnedCase {
    const char* name;
    uint32_t (*run)(bool trigger_patched, unsigned char fill);
};
inline void expectPinned(const PinnedCase& c) {
    const uint32_t unpatched = c.run(false, 0);
    const uint32_t patched = c.run(true, 0);
    const std::string name = std::string("korrel/") + c.name;
    EXPECT_TRUE(zazivi::testing::matchesPinned(name + "/unpatched", unpatched));
    EXPECT_TRUE(zazivi::testing::matchesPinned(name + "/patched", patched));
    EXPECT_EQ(c.run(false, 0xff), unpatched) << c.name;
    EXPECT_EQ(c.run(true, 0x7f), patched) << c.name;
}

}  // namespace korrel_test
