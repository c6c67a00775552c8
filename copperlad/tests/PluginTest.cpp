#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

using zazivi::testing::PluginFixture;

TEST(CopperladPlugin, StoresTheRecordAndAddsTheModelsThatExistInOrder) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    EXPECT_EQ(pluginInstance, &plugin.plugin());
    // The fixed order, restricted to the models built so far.
    const std::vector<std::string> order{"KQ31Filter", "Durrak",       "Mottly", "Pelmo",  "Tazmel",
                                         "Revvan",     "Ferrow",       "Aubrel", "Grendl", "Quillow",
                                         "Mimoran",    "MimoranChick", "Tune"};
    std::vector<std::string> slugs = plugin.modelSlugs();
    EXPECT_EQ(slugs, (std::vector<std::string>{"KQ31Filter", "Durrak", "Mottly", "Pelmo", "Tazmel", "Revvan",
                                               "Ferrow", "Aubrel", "Grendl", "Quillow", "Mimoran",
                                               "MimoranChick", "Tune"}));
    size_t next = 0;
    for (const std::string& slug : slugs) {
        while (next < order.size() && order[next] != slug) ++next;
        ASSERT_LT(next, order.size()) << slug << " is out of the fixed order";
    }
}

TEST(CopperladPlugin, QualityNamesAreInCodeOrder) {
    EXPECT_EQ(kQualityNames, (std::vector<std::string>{"Bright digital", "Cold digital", "Sunny tape",
                                                       "Scorched cassette"}));
}
