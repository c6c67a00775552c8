#include "EOCGenerator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step {
    bool first, last;
};

// Which clock steps fire for a mode over the given steps.
std::vector<int> firings(uint8_t modeIndex, const std::vector<Step>& steps) {
    EOCMode mode;
    mode.index = modeIndex;
    EOCGenerator generator;
    std::vector<int> fired;
    for (size_t i = 0; i < steps.size(); ++i)
        if (generator.update(mode, steps[i].first, steps[i].last)) fired.push_back(static_cast<int>(i));
    return fired;
}

TEST(EOCGenerator, ModesPickTheTurnOfTheCycle) {
    // Length 3, forward: first, middle, last, first, middle, last, first.
    const std::vector<Step> cycle = {{true, false},  {false, false}, {false, true}, {true, false},
                                     {false, false}, {false, true},  {true, false}};
    EXPECT_EQ(firings(0, cycle), (std::vector<int>{3, 6}));
    EXPECT_EQ(firings(1, cycle), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(firings(2, cycle), (std::vector<int>{2, 5}));
    // A restart in mid-cycle reaches a first step whose previous step was not the last.
    const std::vector<Step> restart = {{true, false}, {false, false}, {true, false}};
    EXPECT_TRUE(firings(0, restart).empty());
    // A rhythm of one step is first and last on every step.
    EXPECT_EQ(firings(0, {{true, true}, {true, true}}), (std::vector<int>{1}));
}

TEST(EOCGenerator, TriggerLastsOneMillisecondAndMerges) {
    EOCMode first;
    first.index = 1;
    EOCGenerator generator;
    generator.update(first, true, false);
    int high = 0;
    for (int i = 0; i < 100; ++i) high += generator.process(1.f / 48000.f);
    EXPECT_GE(high, 48);
    EXPECT_LE(high, 49);
    // A firing while the pulse runs restarts it from 1 ms.
    generator.update(first, true, false);
    for (int i = 0; i < 24; ++i) generator.process(1.f / 48000.f);
    generator.update(first, true, false);
    high = 0;
    for (int i = 0; i < 100; ++i) high += generator.process(1.f / 48000.f);
    EXPECT_GE(high, 48);
}

TEST(EOCMode, JsonAcceptsOnlyOptionIndices) {
    EOCMode mode;
    EXPECT_EQ(mode.getOptions(), (std::vector<std::string>{"On Repeat", "First", "Last"}));
    mode.index = 2;
    json_t* bad[] = {json_integer(3), json_integer(-1), json_real(1.0), json_string("x")};
    for (json_t* v : bad) {
        mode.dataFromJson(v);
        EXPECT_EQ(mode.index, 2);
        json_decref(v);
    }
    json_t* zero = json_integer(0);
    mode.dataFromJson(zero);
    json_decref(zero);
    EXPECT_EQ(mode.index, 0);
}

}  // namespace
