// The filters' outputs bit for bit: a hash of every output over varied knobs, channel counts and
// inputs, the same on every target and after every speed-up of their arithmetic.
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PinnedValue.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

uint64_t hashFloat(uint64_t h, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
    return h;
}

// Six settings, knobs drawn across their ranges; inputs are integer-made ramps of different periods
// per input and channel (no library functions, so every target feeds the same values).
uint64_t digest(PluginFixture& plugin, const char* slug) {
    uint64_t h = 1469598103934665603ull;
    uint32_t lcg = 12345u;
    auto unit = [&lcg] {
        lcg = lcg * 1664525u + 1013904223u;
        return float(lcg >> 8) / 16777216.f;
    };
    for (int setting = 0; setting < 6; ++setting) {
        ModuleFixture f(plugin.model(slug));
        rack::engine::Module& m = f.module();
        for (size_t o = 0; o < m.outputs.size(); ++o) f.connectOutput(int(o));
        for (size_t p = 0; p < m.paramQuantities.size(); ++p) {
            const rack::engine::ParamQuantity* q = m.paramQuantities[p];
            f.setParam(int(p), q->minValue + unit() * (q->maxValue - q->minValue));
        }
        const int channels = setting % 2 ? 4 : 1;
        std::vector<float> v(static_cast<size_t>(channels));
        for (int i = 0; i < 2400; ++i) {
            for (size_t in = 0; in < m.inputs.size(); ++in) {
                for (int c = 0; c < channels; ++c) {
                    const int period = 97 + 31 * int(in) + 13 * c + 7 * setting;
                    v[size_t(c)] = float(i % period) * (10.f / float(period)) - 5.f;
                }
                f.setInputs(int(in), v);
            }
            f.run(1);
            for (const auto& out : m.outputs)
                for (int c = 0; c < out.getChannels(); ++c) h = hashFloat(h, out.getVoltage(c));
        }
    }
    return h;
}

TEST(FilterDigestTest, EveryOutputKeepsItsBits) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    for (const char* slug : {"Tazmel", "KQ31Filter", "Durrak"})
        EXPECT_TRUE(zazivi::testing::matchesPinned(std::string("filters/") + slug, digest(plugin, slug)));
}

}  // namespace
