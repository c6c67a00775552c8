#include "notes/NoteSet.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace lintmoor;

namespace {

constexpr NoteMask bit(int k) {
    return NoteMask(1u << k);
}

struct QuantizeCase {
    NoteMask mask;
    float in;
    float expected;
};

}  // namespace

TEST(Quantize, NearestEnabledNoteTiesGoDown) {
    const NoteMask all = 0x0FFF;
    const QuantizeCase cases[] = {
        {NoteMask(bit(0) | bit(3)), 0.125f, 0.f},  // halfway between C and D#
        {bit(0), 0.5f, 0.f},                       // halfway between C and the C above
        {bit(0), -0.05f, 0.f},
        {bit(0), -0.55f, -1.f},
        {bit(2), 0.f, 2.f / 12.f},  // D above, not D below
        {all, 0.125f, 1.f / 12.f},
        {all, 1.f / 12.f + 0.01f, 1.f / 12.f},
        {all, -0.125f, -2.f / 12.f},  // a negative half also goes down
        {bit(11), 0.f, -1.f / 12.f},
        {bit(7), 3.6f, 3.f + 7.f / 12.f},
    };
    for (const QuantizeCase& c : cases)
        EXPECT_FLOAT_EQ(quantize(c.in, c.mask), c.expected) << "mask " << c.mask << " in " << c.in;
}

TEST(Quantize, EmptyMaskAndNonFiniteInputsPassThrough) {
    EXPECT_EQ(quantize(0.37f, 0), 0.37f);
    EXPECT_EQ(quantize(-7.25f, 0), -7.25f);
    const NoteMask cMajor = 0b101010110101;
    EXPECT_TRUE(std::isnan(quantize(std::nanf(""), cMajor)));
    EXPECT_EQ(quantize(INFINITY, cMajor), INFINITY);
    EXPECT_TRUE(std::isfinite(quantize(1e30f, cMajor)));
}

TEST(NoteList, NamesSetBitsFromC) {
    EXPECT_EQ(noteList(0), "none");
    EXPECT_EQ(noteList(bit(11)), "B");
    EXPECT_EQ(noteList(noteMask(SCALES[0], 0)), "C D E F G A B");
    EXPECT_EQ(noteList(noteMask(CHORDS[0], 7)), "D G B");
}

TEST(NoteMask, SetOnRootWrapsAroundTheOctave) {
    const NoteSet& m7b5 = CHORDS[9];
    ASSERT_STREQ(m7b5.name, "Minor 7 flat 5");
    EXPECT_EQ(noteMask(m7b5, 11), NoteMask(bit(11) | bit(2) | bit(5) | bit(9)));
    EXPECT_EQ(noteList(noteMask(m7b5, 11)), "D F A B");
}

TEST(NoteMask, TablesHaveTheMenuOrder) {
    ASSERT_EQ(CHORDS.size(), 10u);
    ASSERT_EQ(SCALES.size(), 8u);
    EXPECT_STREQ(CHORDS[6].name, "7");
    EXPECT_STREQ(SCALES[7].name, "Blues");
    EXPECT_EQ(noteMask(SCALES[7], 0), NoteMask(bit(0) | bit(3) | bit(5) | bit(6) | bit(7) | bit(10)));
    for (int k = 0; k < PITCH_CLASSES; ++k)
        EXPECT_EQ(IS_BLACK[k], std::string(NOTE_NAMES[k]).size() == 2) << k;
}

TEST(StepMask, SwitchesAboveHalfAreOn) {
    float values[PITCH_CLASSES] = {1.f, 0.5f, 0.51f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f};
    EXPECT_EQ(stepMask(values), NoteMask(bit(0) | bit(2) | bit(11)));
}
