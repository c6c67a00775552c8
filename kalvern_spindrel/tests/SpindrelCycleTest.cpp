#include <gtest/gtest.h>

#include <vector>

#include "SpindrelCycle.hpp"

namespace {

struct Played {
    unsigned step;
    bool first;
    bool last;
    bool operator==(const Played&) const = default;
};

std::vector<Played> clocks(unsigned& position, unsigned length, bool reverse, int n) {
    std::vector<Played> out;
    for (int i = 0; i < n; i++) {
        SpindrelStep s = spindrelAdvance(position, length, reverse);
        out.push_back({s.step, s.first, s.last});
    }
    return out;
}

}  // namespace

TEST(SpindrelCycle, ForwardBackwardAndShrunkenLength) {
    struct Case {
        const char* name;
        unsigned start;
        unsigned length;
        bool reverse;
        std::vector<Played> expected;
    };
    const Case cases[] = {
        {"forward wraps",
         0,
         3,
         false,
         {{0, true, false}, {1, false, false}, {2, false, true}, {0, true, false}}},
        {"backward starts at the end",
         0,
         3,
         true,
         {{2, true, false}, {1, false, false}, {0, false, true}, {2, true, false}}},
        {"length turned down restarts forwards", 7, 3, false, {{0, true, false}, {1, false, false}}},
        {"length turned down restarts backwards", 7, 3, true, {{2, true, false}, {1, false, false}}},
        {"one step is first and last", 0, 1, false, {{0, true, true}, {0, true, true}}},
        {"one step backwards", 4, 1, true, {{0, true, true}, {0, true, true}}},
    };
    for (const Case& c : cases) {
        unsigned position = c.start;
        EXPECT_EQ(clocks(position, c.length, c.reverse, int(c.expected.size())), c.expected) << c.name;
    }
}
