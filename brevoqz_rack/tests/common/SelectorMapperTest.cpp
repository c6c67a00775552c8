#include <gtest/gtest.h>

#include "FilterSelectorMapper.h"
#include "Parameter.h"
#include "WaveShaperSelectorMapper.h"

TEST(SelectorMappers, FilterOrder) {
    FilterSelectorMapper m;
    EXPECT_EQ(m.remapStreamedIndexToDisplayIndex(33), 27);
    EXPECT_EQ(m.groupNameAtStreamedIndex(33), "Multi");
    EXPECT_EQ(m.groupNameAtStreamedIndex(0), "");
    EXPECT_EQ(m.nameAtStreamedIndex(1), "12 dB");
    EXPECT_EQ(m.nameAtStreamedIndex(27), "Cutoff Warp Allpass");
    const auto order = m.totalIndexOrdering();
    ASSERT_EQ(order.size(), 34u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{0, 1, 2, 3, 10, 13}));
    EXPECT_EQ(std::vector<int>(order.end() - 3, order.end()), (std::vector<int>{8, 25, 9}));
    EXPECT_FALSE(m.sortGroupNames());
    EXPECT_TRUE(m.useRemappedOrderingForGroupsIfNotSorted());
    for (int t = 0; t < 34; ++t) EXPECT_EQ(order[m.remapStreamedIndexToDisplayIndex(t)], t);
}

TEST(SelectorMappers, WaveshaperOrder) {
    WaveShaperSelectorMapper m;
    EXPECT_EQ(m.remapStreamedIndexToDisplayIndex(42), 23);
    EXPECT_EQ(m.groupNameAtStreamedIndex(42), "Wavefolder");
    EXPECT_EQ(m.groupNameAtStreamedIndex(0), "");
    EXPECT_EQ(m.nameAtStreamedIndex(40), "Medium");
    const auto order = m.totalIndexOrdering();
    ASSERT_EQ(order.size(), 43u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{0, 1, 40, 2, 3, 41}));
    EXPECT_EQ(std::vector<int>(order.end() - 3, order.end()), (std::vector<int>{37, 38, 39}));
    for (int t = 0; t < 43; ++t) EXPECT_EQ(order[m.remapStreamedIndexToDisplayIndex(t)], t);
}

TEST(SelectorMappers, ShowTheirNamesAsParameterText) {
    FilterSelectorMapper m;
    Parameter p;
    p.set_type(ctl_ventoria_fx);
    p.value.i = 3;
    EXPECT_EQ(p.get_display(), "3");
    p.set_user_data(&m);
    EXPECT_EQ(p.get_display(), "Legacy Ladder");
}
