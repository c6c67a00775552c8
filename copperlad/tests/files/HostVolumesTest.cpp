#include "files/HostVolumes.hpp"

#include <zazivi/testing/HostRoot.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(HostVolumes, OnlyTheCardAndTheDriveAreVolumes) {
    struct Case {
        const char* path;
        bool volume;
        const char* form;
    };
    const Case cases[] = {
        {"sdc:", true, "sdc:/"},
        {"usb:/x", true, "usb:/x"},
        {"sdc:/a/..b/c..", true, "sdc:/a/..b/c.."},
        // Other prefixes are folders of the host root, not volumes.
        {"abc:/escq", false, ""},
        {"usr:/", false, ""},
        {"USB:/Copperlad", false, ""},
        {"sdc:x", false, ""},
        {"sd:/", false, ""},
        {"/sdc:/x", false, ""},
        {"", false, ""},
        // A ".." component would lead out of the volume.
        {"sdc:/..", true, ""},
        {"sdc:/Copperlad/../../etc", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::isVolumePath(c.path), c.volume) << c.path;
        EXPECT_EQ(files::volumeForm(c.path), c.form) << c.path;
    }
}

TEST(HostVolumes, LinksAreFollowedAndMustStayOnTheirVolume) {
    zazivi::testing::TemporaryHostRoot root(true, true);
    const fs::path outside = fs::path(root.path()) / "outside";
    fs::create_directories(outside);
    fs::create_directories("sdc:/real/deep");
    fs::create_directories("usb:/other");
    fs::create_directories("abc:/escq");
    fs::create_directory_symlink(outside, "sdc:/out");
    fs::create_directory_symlink("real", "sdc:/alias");
    fs::create_directory_symlink("../usb:/other", "sdc:/across");
    fs::create_symlink(outside / "file.json", "sdc:/real/leak.json");
    fs::create_symlink("loop", "sdc:/loop");
    fs::create_directory_symlink("/", "sdc:/system");

    struct Case {
        const char* path;
        bool stays;
    };
    const Case cases[] = {
        {"sdc:", true},
        {"sdc:/", true},
        {"sdc:/real/deep", true},
        {"sdc:/not/yet/made.json", true},
        {"sdc://real", true},
        {"sdc:/alias/deep/x.json", true},  // a link that stays inside
        {"sdc:/system/tmp", false},        // a link leading out of the host root
        {"sdc:/out", false},               // a link leading out of the volume
        {"sdc:/out/Sequence 001.json", false},
        {"sdc:/real/leak.json", false},  // a file link leading out, even to a file not yet there
        {"sdc:/across/x.json", false},   // inside the root, but on the other volume
        {"sdc:/loop/x.json", false},     // a link that never resolves
        {"abc:/escq", false},
        {"sdc:/../outside", false},
    };
    for (const Case& c : cases) EXPECT_EQ(files::staysOnVolume(c.path), c.stays) << c.path;

    root.setVolume("usb:", false);
    EXPECT_FALSE(files::staysOnVolume("usb:/"));  // an absent volume holds nothing
}

}  // namespace
