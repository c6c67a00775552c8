#include "HostVolumes.hpp"

#include <rack/asset.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace zazivi::runner {
namespace {

namespace fs = std::filesystem;

TEST(HostVolumes, PluginPathsOnTheVolumesReachTheRootFolders) {
    fs::path before = fs::current_path();
    fs::path root = fs::path(::testing::TempDir()) / ("volumes-" + std::to_string(::getpid()));
    HostVolumes volumes;
    std::string error;
    ASSERT_TRUE(volumes.mount(root.string(), error)) << error;

    // What a plug-in does with its own file calls.
    fs::create_directories("sdc:/Copperlad/Mimoran");
    FILE* f = std::fopen("sdc:/Copperlad/Mimoran/Sequence 001.json", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(root / "sdc:" / "Copperlad" / "Mimoran" / "Sequence 001.json"));
    EXPECT_TRUE(fs::is_directory("usb:/"));
    EXPECT_EQ(volumes.volumeFolder("usb:/"), (root / "usb:").string());
    EXPECT_EQ(rack::asset::userDir(), (root / "user").string());

    fs::current_path(before);
    fs::remove_all(root);
}

TEST(HostVolumes, DefaultRootIsUnderTheUsersDataFolder) {
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(HostVolumes::defaultRoot(), "/data/home/zazivi");
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace zazivi::runner
