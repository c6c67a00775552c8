// Pinned values: compared against the program's file, written there under ZAZIVI_RECORD_GOLDEN=1.
#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

using zazivi::testing::matchPinnedIn;

namespace {

class PinnedValue : public ::testing::Test {
  protected:
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zazivi-pinned-" + std::to_string(::getpid()));
    const std::string file = (folder / "sub" / "pinned.txt").string();

    void TearDown() override {
        ::unsetenv("ZAZIVI_RECORD_GOLDEN");
        std::filesystem::remove_all(folder);
    }
    void record(const std::string& name, uint64_t value) {
        ::setenv("ZAZIVI_RECORD_GOLDEN", "1", 1);
        EXPECT_EQ(matchPinnedIn(file, name, value), "");
        ::unsetenv("ZAZIVI_RECORD_GOLDEN");
    }
    std::string contents() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(PinnedValue, RecordingWritesEveryNameInOrderAndLaterRunsCompareWithIt) {
    EXPECT_NE(matchPinnedIn(file, "a", 1).find("no pinned values file"), std::string::npos);
    record("zeta/2", 18446744073709551615ull);
    record("alpha", 7);
    record("zeta/2", 42);  // recorded anew: the line is replaced, not repeated
    const std::string text = contents();
    EXPECT_NE(text.find("alpha 7\nzeta/2 42\n"), std::string::npos) << text;

    EXPECT_EQ(matchPinnedIn(file, "alpha", 7), "");
    EXPECT_EQ(matchPinnedIn(file, "zeta/2", 42), "");
    EXPECT_EQ(matchPinnedIn(file, "alpha", 8), "alpha is pinned at 7 in " + file + ", this run gives 8");
    EXPECT_NE(matchPinnedIn(file, "beta", 7).find("no pinned value beta"), std::string::npos);
    EXPECT_EQ(contents(), text) << "comparing writes nothing";
}

TEST_F(PinnedValue, ANameWithWhiteSpaceIsRefusedEvenWhenRecording) {
    ::setenv("ZAZIVI_RECORD_GOLDEN", "1", 1);
    for (const char* name : {"", "two words", "tab\tname", "#comment"})
        EXPECT_NE(matchPinnedIn(file, name, 1), "") << name;
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
