#pragma once
// Pinned values: a number a test computes (most often a hash of what a piece of DSP puts out) that a
// later build must give again, bit for bit, on every target. The numbers live beside the golden
// output files, not in the test source, so one switch re-records them all: with ZAZIVI_RECORD_GOLDEN=1
// in the environment a test writes the value it computes instead of comparing it.
//
// Each test program keeps its values in one text file, one "<name> <decimal value>" per line in the
// order of the names; '#' starts a comment line. Names hold no white space.
#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace zazivi::testing {

/** True when ZAZIVI_RECORD_GOLDEN=1: golden files and pinned values are written, not compared. */
bool recordingGolden();

/** Compares `value` with the one `file` pins under `name` (or writes it there when recording): ""
 * when they agree, otherwise why not. */
std::string matchPinnedIn(const std::string& file, const std::string& name, uint64_t value);

/** A path relative to the source tree made whole: under ZAZIVI_SOURCE_DIR when the environment has
 * it (every test CTest runs does), otherwise under the tree the testing library was built from. */
std::string sourcePath(const std::string& relative);

/** FNV-1a over the bits of floats: the value most tests pin for what a piece of DSP puts out. Files
 * recorded from another start value name it. */
class FloatBitsDigest {
  public:
    static constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
    explicit FloatBitsDigest(uint64_t start = kOffsetBasis) : hash_(start) {}
    FloatBitsDigest& add(float x) {
        hash_ = (hash_ ^ std::bit_cast<uint32_t>(x)) * 1099511628211ull;
        return *this;
    }
    template <class Floats>
    FloatBitsDigest& addAll(const Floats& values) {
        for (float x : values) add(x);
        return *this;
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_;
};

#ifdef ZAZIVI_PINNED_FILE
/** The same against the test program's own file, e.g.
 * EXPECT_TRUE(matchesPinned("string/exciter-2", hash)). */
inline ::testing::AssertionResult matchesPinned(const std::string& name, uint64_t value) {
    const std::string problem = matchPinnedIn(sourcePath(ZAZIVI_PINNED_FILE), name, value);
    if (problem.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem;
}
#endif

}  // namespace zazivi::testing
