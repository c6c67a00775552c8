#pragma once
// A check the filters share: after 16 samples of a bad value on every input (four channels each),
// the outputs are finite again once one block of sane input has passed.
#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>

inline void expectFiniteAfterBadInput(zazivi::testing::ModuleFixture& f, int numInputs, float bad,
                                      std::initializer_list<int> outputs) {
    std::minstd_rand noise(1);
    std::uniform_real_distribution<float> volts(-10.f, 10.f);
    auto feed = [&](float v) {
        for (int in = 0; in < numInputs; ++in) f.setInput(in, v, 4);
    };
    feed(bad);
    f.run(16);
    for (int i = 0; i < 256; ++i) {
        feed(volts(noise));
        f.run(1);
        if (i < 64) continue;
        for (int out : outputs)
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(f.output(out, c))) << "sample " << i;
    }
}
