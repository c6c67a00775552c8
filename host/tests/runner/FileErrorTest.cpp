#include "FileError.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using zazivi::runner::unwritableFileReason;

namespace {

struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("zazivi-file-error-" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() { fs::remove_all(path); }
};

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The check opens the file as the write will: it finds what permissions do not show, and leaves
// an existing file as it was and no new one behind.
TEST(UnwritableFileReason, TriesTheFileWithoutChangingOrLeavingOne) {
    ScratchFolder scratch;
    const fs::path existing = scratch.path / "saved.json";
    std::ofstream(existing) << "{\"kept\": true}";
    EXPECT_EQ(unwritableFileReason(existing.string()), "");
    EXPECT_EQ(contents(existing), "{\"kept\": true}");

    const fs::path fresh = scratch.path / "new.json";
    EXPECT_EQ(unwritableFileReason(fresh.string()), "");
    EXPECT_FALSE(fs::exists(fresh));

    EXPECT_EQ(unwritableFileReason((scratch.path / "no-such-folder" / "x.json").string()),
              "there is no folder \"" + (scratch.path / "no-such-folder").string() + "\"");
    EXPECT_EQ(unwritableFileReason(scratch.path.string()), "it is a folder");
    // Even root, whom every permission lets through, makes no file in /proc.
    if (fs::is_directory("/proc/self")) {
        const std::string why = unwritableFileReason("/proc/zazivi-probe.json");
        EXPECT_TRUE(why == "the folder \"/proc\" takes no new files" || why == "no permission") << why;
        EXPECT_FALSE(fs::exists("/proc/zazivi-probe.json"));
    }
}
