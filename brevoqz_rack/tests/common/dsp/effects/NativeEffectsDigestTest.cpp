// The Distortion, WaveShaper, Ring Modulator and Frequency Shifter give the same bits on x86-64 and
// on armv7-a: a digest of each one's output for fixed noise, pinned alike for both targets. A change
// meant to alter the sound records them anew; any other difference is a fault.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"

namespace {

using effecttest::EffectRig;
using zazivi::testing::FloatBitsDigest;

// The digests were recorded from this start value, not the usual offset basis.
constexpr uint64_t kPinnedStart = 1469598103934665603ull;

TEST(NativeEffectsDigest, SameBitsOnEveryTarget) {
    struct Case {
        int type;
        std::vector<std::pair<int, float>> settings;
        const char* pinned;
    };
    const std::vector<Case> cases = {
        {5, {{4, 12.f}, {5, 0.3f}}, "distortion/soft-table"},            // Soft table, drive, feedback
        {5, {{11, 5.f}, {4, 18.f}}, "distortion/kernel"},                // OJD kernel
        {25, {{2, 41.f}, {4, 12.f}}, "waveshaper/kernel-drive"},         // OJD, drive
        {25, {{2, 10.f}}, "waveshaper/full-wave-rectifier"},             // full-wave rectifier
        {13, {{3, 5.f}}, "ring-modulator/five-voices"},                  // five voices
        {7, {{0, 3.f}, {3, 0.7f}}, "frequency-shifter/30hz-feedback"}};  // 30 Hz shift, feedback
    for (const auto& c : cases) {
        EffectRig rig(c.type);
        rig.fx->suspend();
        for (auto [i, v] : c.settings) {
            if (rig.p(i).valtype == valtype_int)
                rig.setInt(i, static_cast<int>(v));
            else
                rig.set(i, v);
        }
        auto [l, r] = rig.run(kesttest::noise(4096, 3), kesttest::noise(4096, 4));
        EXPECT_TRUE(zazivi::testing::matchesPinned(
            c.pinned, FloatBitsDigest(kPinnedStart).addAll(l).addAll(r).value()));
    }
}

}  // namespace
