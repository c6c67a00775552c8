#pragma once
// Pinned values: a number a test computes (most often a hash of what a piece of DSP puts out) that a
// later build must give again, bit for bit, on every target. The numbers live beside the golden
// output files, not in the test source, so one switch re-records them all: with ZAZIVI_RECORD_GOLDEN=1
// in the environment a test writes the value it computes instead of comparing it.
//
// Each test program keeps its values in one text file, one "<name> <decimal value>" per line in the
// order of the names; '#' starts a comment line. Names hold no white space.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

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

/** FNV-1a, the one digest tests pin what a piece of DSP puts out with. `Hash` is uint64_t (the usual
 * one) or uint32_t; each value goes in as one 32-bit word (`add`, `addWord`) or byte by byte, low byte
 * first (`addBytesOf`, `addBytes`), as the recording it is compared with was made. Files recorded
 * from another start value name it. */
template <class Hash>
class Fnv1aDigest {
    static_assert(std::is_same_v<Hash, uint64_t> || std::is_same_v<Hash, uint32_t>);

  public:
    static constexpr Hash kOffsetBasis =
        sizeof(Hash) == 8 ? static_cast<Hash>(14695981039346656037ull) : static_cast<Hash>(2166136261u);
    static constexpr Hash kPrime =
        sizeof(Hash) == 8 ? static_cast<Hash>(1099511628211ull) : static_cast<Hash>(16777619u);

    explicit Fnv1aDigest(Hash start = kOffsetBasis) : hash_(start) {}
    Fnv1aDigest& addWord(uint32_t word) {
        hash_ = (hash_ ^ word) * kPrime;
        return *this;
    }
    Fnv1aDigest& add(float x) { return addWord(std::bit_cast<uint32_t>(x)); }
    template <class Floats>
    Fnv1aDigest& addAll(const Floats& values) {
        for (float x : values) add(x);
        return *this;
    }
    /** The four bytes of a float's bits, low byte first, on every target. */
    Fnv1aDigest& addBytesOf(float x) {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        for (int k = 0; k < 4; ++k) addWord((bits >> (8 * k)) & 0xffu);
        return *this;
    }
    /** Raw memory, byte by byte in memory order. */
    Fnv1aDigest& addBytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) addWord(p[i]);
        return *this;
    }
    Hash value() const { return hash_; }

  private:
    Hash hash_;
};

/** The 64-bit digest over the bits of floats, word by word: the value most tests pin. */
using FloatBitsDigest = Fnv1aDigest<uint64_t>;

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
