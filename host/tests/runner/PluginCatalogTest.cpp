#include "PluginCatalog.hpp"
#include "TestCatalog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace zazivi::runner {
namespace {

namespace fs = std::filesystem;

TEST(PluginCatalog, KnowsCoreWithoutAnyPluginFolder) {
    PluginCatalog catalog;
    std::vector<std::string> problems;
    EXPECT_FALSE(catalog.loadFolder("/nonexistent/plugins", problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("does not exist"), std::string::npos);
    for (const char* slug : {"AudioIn", "AudioOut", "CV", "Clock"})
        EXPECT_NE(catalog.findModel("Core", slug), nullptr) << slug;
}

TEST(PluginCatalog, ReportsAPluginThatFailsToLoadAndLoadsTheRest) {
    fs::path folder = fs::path(::testing::TempDir()) / ("catalog-" + std::to_string(::getpid()));
    fs::create_directories(folder / "Broken");
    fs::create_directories(folder / "Empty");  // no library: not a plug-in
    std::ofstream(folder / "Broken" / "plugin.so") << "not a library";
    std::ofstream(folder / "stray-file.txt") << "ignored";

    PluginCatalog catalog;
    std::vector<std::string> problems;
    EXPECT_TRUE(catalog.loadFolder(folder.string(), problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("plug-in Broken: cannot load", 0), 0u) << problems[0];
    EXPECT_EQ(catalog.findPlugin("Broken"), nullptr);
    EXPECT_EQ(catalog.findPlugin("Empty"), nullptr);
    EXPECT_NE(catalog.findPlugin("Core"), nullptr);
    fs::remove_all(folder);
}

// Each library of that folder can be initialised once per process, so this is the only test that
// loads it.
TEST(PluginCatalog, NamesEachPluginThatFailsAndKeepsTheOthers) {
    PluginCatalog catalog;
    std::vector<std::string> problems;
    ASSERT_TRUE(catalog.loadFolder(ZAZIVI_FAULTY_PLUGIN_DIR, problems));
    const std::vector<std::string> expected = {
        "plug-in InitThrows: init failed: resources missing",
        "plug-in NoInit: " ZAZIVI_FAULTY_PLUGIN_DIR "/NoInit/plugin.so has no init function",
        "plug-in WrongSdk: built for SDK version 0x02000000, which this host cannot run",
    };
    EXPECT_EQ(problems, expected);
    for (const char* slug : {"InitThrows", "NoInit", "WrongSdk"})
        EXPECT_EQ(catalog.findPlugin(slug), nullptr) << slug;
    // A model that cannot be constructed is found when it is made, not at load.
    rack::plugin::Plugin* loaded = catalog.findPlugin("ModelThrows");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->models.size(), 2u);
}

TEST(PluginCatalog, LoadsTheTestPluginAndSelectsModels) {
    PluginCatalog& catalog = testing::testCatalog();
    std::string error;
    rack::plugin::Plugin* plugin = catalog.findPlugin("ZaziviTest");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(fs::path(plugin->path).filename(), "ZaziviTest");
    EXPECT_EQ(catalog.sdkVersion("ZaziviTest"), 0x01000402u);

    std::vector<rack::plugin::Model*> models;
    ASSERT_TRUE(catalog.select("ZaziviTest/Gain", models, error)) << error;
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->plugin, plugin);
    EXPECT_FALSE(catalog.select("ZaziviTest/Nope", models, error));
    EXPECT_EQ(error, "plug-in ZaziviTest has no model \"Nope\"");
    EXPECT_FALSE(catalog.select("Nowhere", models, error));
    EXPECT_EQ(error, "no plug-in \"Nowhere\" is loaded");

    // The library's init runs once per process.
    PluginCatalog second;
    EXPECT_FALSE(second.loadPlugin(testing::testPluginDir() + "/ZaziviTest", error));
    EXPECT_NE(error.find("already loaded"), std::string::npos) << error;
}

}  // namespace
}  // namespace zazivi::runner
