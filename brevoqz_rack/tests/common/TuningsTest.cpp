#include "Tunings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>

namespace {

TEST(Tunings, ToneTexts) {
    auto t = Tunings::toneFromString("3/2");
    EXPECT_EQ(t.kind, Tunings::Tone::Ratio);
    EXPECT_NEAR(t.cents, 701.955, 0.001);
    EXPECT_NEAR(Tunings::toneFromString("2").cents, 1200.0, 1e-9);
    auto c = Tunings::toneFromString("100.0");
    EXPECT_EQ(c.kind, Tunings::Tone::Cents);
    EXPECT_DOUBLE_EQ(c.cents, 100.0);
    EXPECT_DOUBLE_EQ(c.octave_value, 100.0 / 1200.0 + 1.0);
    EXPECT_DOUBLE_EQ(Tunings::toneFromString("3.0/2").cents, 3.0);
    for (const char* bad : {"0/1", "5/0", "-3/2", "abc"})
        EXPECT_THROW(Tunings::toneFromString(bad), Tunings::TuningError) << bad;
}

TEST(Tunings, ToneErrorNamesTheLine) {
    try {
        Tunings::toneFromString("abc", 7);
        FAIL();
    } catch (const Tunings::TuningError& e) {
        EXPECT_STREQ(e.what(), "Invalid tone in SCL file.Line 7. Line is 'abc'.");
    }
    try {
        Tunings::toneFromString("abc", -1);
        FAIL();
    } catch (const Tunings::TuningError& e) {
        EXPECT_STREQ(e.what(), "Invalid tone in SCL file. Line is 'abc'.");
    }
}

Tunings::Scale scl(const std::string& text) {
    std::istringstream in(text);
    return Tunings::readSCLStream(in);
}

TEST(Tunings, ReadsSclWithCommentsBlanksAndTrailingLines) {
    auto s = scl("! comment\r\nA scale\r\n 3\n!\n\n 200.0\n 3/2\n\n 2/1\nextra line\n");
    EXPECT_EQ(s.description, "A scale");
    EXPECT_EQ(s.count, 3);
    ASSERT_EQ(s.tones.size(), 3u);
    EXPECT_EQ(s.tones[1].line_number, 7);
    EXPECT_NE(s.raw_text.find("extra line"), std::string::npos);
    EXPECT_EQ(s.name, "empty scale");
}

TEST(Tunings, SclErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c :
         {Case{"desc\n",
               "Incomplete SCL content. Only able to read 1 lines of data. Found content up to reading scale "
               "count."},
          Case{"",
               "Incomplete SCL content. Only able to read 0 lines of data. Found content up to reading "
               "header."},
          Case{"desc\n0\n", "Invalid SCL note count."},
          Case{"desc\n3\n100.0\n", "Read fewer notes than count in file. Count = 3 notes. Array size = 1"}}) {
        try {
            scl(c.text);
            FAIL() << c.text;
        } catch (const Tunings::TuningError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Tunings, DefaultTuningIsTwelveToneOnMiddleC) {
    Tunings::Tuning t;
    EXPECT_EQ(t.scale.name, "Scale from patch");
    EXPECT_NEAR(t.pitch_table[256 + 60], 32.0, 1e-9);
    EXPECT_NEAR(t.pitch_table[256], 1.0, 1e-12);
    EXPECT_NEAR(t.pitch_table[256 + 69], 32.0 * std::pow(2.0, 9.0 / 12.0), 1e-9);
    EXPECT_NEAR(t.frequencyForMidiNote(60), 261.6256, 1e-3);
    EXPECT_EQ(t.scale_position_table[256 + 60], 0);
    EXPECT_EQ(t.scale_position_table[256 + 61], 1);
    Tunings::KeyboardMapping k;
    EXPECT_EQ(k.raw_text, "! Default KBM file\n0\n0\n127\n60\n60\n261.626\n0\n");
}

TEST(Tunings, BuildErrors) {
    Tunings::Scale empty;
    try {
        Tunings::Tuning t(empty, Tunings::KeyboardMapping());
        FAIL();
    } catch (const Tunings::TuningError& e) {
        EXPECT_STREQ(e.what(), "Unable to tune to a scale with no notes. Your scale provided 0 notes.");
    }
    Tunings::KeyboardMapping k;
    k.count = 12;
    k.keys.assign(12, -1);
    k.keys[1] = 1;
    EXPECT_THROW(Tunings::Tuning(Tunings::evenTemperament12NoteScale(), k), Tunings::TuningError);
    // Counts beyond what the records hold are refused instead of read past.
    Tunings::Scale shortScale = Tunings::evenTemperament12NoteScale();
    shortScale.tones.resize(5);
    EXPECT_THROW(Tunings::Tuning(shortScale, Tunings::KeyboardMapping()), Tunings::TuningError);
    Tunings::KeyboardMapping shortMapping;
    shortMapping.count = 12;
    shortMapping.keys.assign(3, 0);
    EXPECT_THROW(Tunings::Tuning(Tunings::evenTemperament12NoteScale(), shortMapping), Tunings::TuningError);
}

TEST(Tunings, MappingReachingBeyondTheScaleExtendsIt) {
    Tunings::KeyboardMapping k;
    k.count = 12;
    k.octave_degrees = 12;
    for (int i = 0; i < 12; ++i) k.keys.push_back(i * 2);
    Tunings::Tuning t(Tunings::evenTemperament12NoteScale(), k);
    // Key 61 plays degree 2 (a whole tone above the root).
    EXPECT_NEAR(t.pitch_table[256 + 61] / t.pitch_table[256 + 60], std::pow(2.0, 2.0 / 12.0), 1e-9);
}

TEST(Tunings, ConstantKeyMappedToTheRootTakesNoOffset) {
    // Key 69 is the tuning constant note and plays the root, like key 60: both sound at the tuning
    // frequency, and the constant note's scale position is its place in the mapping.
    Tunings::KeyboardMapping k;
    k.count = 12;
    for (int i = 0; i < 12; ++i) k.keys.push_back(i);
    k.keys[9] = 0;
    k.tuning_constant_note = 69;
    k.tuning_frequency = 440.0;
    k.tuning_pitch = 440.0 / Tunings::MIDI_0_FREQ;
    Tunings::Tuning t(Tunings::evenTemperament12NoteScale(), k);
    EXPECT_NEAR(t.pitch_table[256 + 69], k.tuning_pitch, 1e-9);
    EXPECT_NEAR(t.pitch_table[256 + 60], k.tuning_pitch, 1e-9);
    EXPECT_NEAR(t.pitch_table[256 + 64] / t.pitch_table[256 + 60], std::pow(2.0, 4.0 / 12.0), 1e-9);
    EXPECT_EQ(t.scale_position_table[256 + 69], 9);
}

}  // namespace

namespace {

// Mapping numbers from outside (a KBM text, a patch) are bounded before any arithmetic or
// allocation; each case is refused with a TuningError carrying the message's start, never with
// an overflow, an endless loop or an escaping bad_alloc.
TEST(Tunings, MappingNumbersOutOfBoundsAreRefused) {
    struct Case {
        const char* name;
        void (*shape)(Tunings::KeyboardMapping&);
        const char* messageStart;
    };
    const Case cases[] = {
        {"huge key", [](Tunings::KeyboardMapping& k) { k.keys[3] = INT_MAX; }, "Mapping KBM note 2147483647"},
        {"key just past the limit", [](Tunings::KeyboardMapping& k) { k.keys[3] = 65533; },
         "Mapping KBM note 65533"},
        {"huge degrees",
         [](Tunings::KeyboardMapping& k) {
             k.keys[3] = 24;
             k.octave_degrees = INT_MAX;
         },
         "Unable to apply mapping of size 4294967294 to smaller scale of size 24"},
        {"root far below", [](Tunings::KeyboardMapping& k) { k.middle_note = INT_MIN; },
         "Keyboard mapping root note -2147483648"},
        {"constant note far above", [](Tunings::KeyboardMapping& k) { k.tuning_constant_note = INT_MAX; },
         "Keyboard mapping tuning constant note 2147483647"},
        {"centre on a negative entry", [](Tunings::KeyboardMapping& k) { k.keys[0] = INT_MIN; },
         "Keyboard mapping is tuning an unmapped key."},
    };
    for (const auto& c : cases) {
        Tunings::KeyboardMapping k;
        k.count = 12;
        for (int i = 0; i < 12; ++i) k.keys.push_back(i);
        c.shape(k);
        try {
            Tunings::Tuning t(Tunings::evenTemperament12NoteScale(), k);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Tunings::TuningError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << c.name << ": " << e.what();
        }
    }
}

TEST(Tunings, MappingsWithinTheBoundsStillBuild) {
    Tunings::KeyboardMapping k;
    k.count = 12;
    for (int i = 0; i < 12; ++i) k.keys.push_back(i);
    k.keys[11] = 65532;  // 5461 periods of 12 notes: the furthest a 12-note scale is repeated to
    k.middle_note = 65536;
    k.tuning_constant_note = 65536;
    Tunings::Tuning t(Tunings::evenTemperament12NoteScale(), k);
    EXPECT_TRUE(std::isfinite(t.log_pitch_table[0]));
    EXPECT_TRUE(std::isfinite(t.log_pitch_table[511]));
}

}  // namespace
