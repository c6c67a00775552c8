// The JSON form of Mimoran's sequences and the names of new sequence files.
#include "recorders/Mimoran.hpp"

#include <gtest/gtest.h>

#include <memory>

using recorders::Mimoran;

namespace {

std::unique_ptr<recorders::StepSequence> parse(const char* text) {
    json_error_t error;
    json_t* root = json_loads(text, 0, &error);
    EXPECT_NE(root, nullptr) << error.text;
    auto seq = std::make_unique<recorders::StepSequence>();
    Mimoran::parseSequence(root, *seq);
    json_decref(root);
    return seq;
}

}  // namespace

TEST(MimoranSequenceJson, MissingKeysTakeTheirDefaults) {
    auto s = parse(R"({"mimoranSequence": 1, "values": [1, 2, 3]})");
    EXPECT_EQ(s->length, 3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s->durations[i], 0.125f);
    EXPECT_EQ(s->tempoBpm, 120.0);
    EXPECT_EQ(s->swing, 0.5f);
    EXPECT_TRUE(s->grid);
    EXPECT_FALSE(s->trigRow);
    ASSERT_EQ(s->setSize, 3);
    EXPECT_EQ(s->set[0], 1.f);
    EXPECT_EQ(s->set[2], 3.f);
}

TEST(MimoranSequenceJson, ReaderCutsArraysAndClampsNumbers) {
    auto s = parse(R"({"values": [1, "x", 2], "trigOff": [0, 1.0, 7, -1]})");
    EXPECT_EQ(s->length, 1);
    EXPECT_EQ(s->trigOff[0], 1);

    s = parse(R"({"values": [0, 0, 0], "trigOff": [0, 1.0, 7, -1]})");
    EXPECT_EQ(s->trigOff[0], 1);
    EXPECT_EQ(s->trigOff[1], 0);

    struct Case {
        const char* text;
        double tempo, ref;
        float swing;
        bool grid, trigRow;
    };
    const Case cases[] = {
        {R"({"tempoBpm": 0, "swing": 0.9, "refBpm": 400, "grid": null, "trigRow": 1})", 1, 300, 0.75f, true,
         false},
        {R"({"tempoBpm": 5000, "refBpm": -3, "grid": false, "trigRow": true})", 1000, 0, 0.5f, false, true},
    };
    for (const Case& c : cases) {
        s = parse(c.text);
        EXPECT_EQ(s->tempoBpm, c.tempo) << c.text;
        EXPECT_EQ(s->refBpm, c.ref) << c.text;
        EXPECT_EQ(s->swing, c.swing) << c.text;
        EXPECT_EQ(s->grid, c.grid) << c.text;
        EXPECT_EQ(s->trigRow, c.trigRow) << c.text;
    }
    // Durations: above 3600 s cut, none or not positive one sixteenth at the tempo.
    s = parse(R"({"values": [0, 0, 0, 0], "durations": [5000, 0, 0.3], "tempoBpm": 60})");
    EXPECT_EQ(s->durations[0], 3600.f);
    EXPECT_EQ(s->durations[1], 0.25f);
    EXPECT_EQ(s->durations[2], 0.3f);
    EXPECT_EQ(s->durations[3], 0.25f);
}

TEST(MimoranSequenceJson, WriterAndReaderAgreeAndFilesHoldNoTrigRow) {
    recorders::StepSequence seq = recorders::defaultSequence();
    seq.values[1] = 1.234567f;
    seq.durations[2] = 0.3333333f;
    seq.trigOff[3] = 1;
    seq.trigRow = true;
    seq.tempoBpm = 97.5;
    seq.refBpm = 97.5;
    seq.swing = 0.62f;
    seq.grid = false;
    recorders::resetMatchingSet(seq);

    const std::string text = Mimoran::sequenceFileText(seq);
    EXPECT_EQ(text.find("trigRow"), std::string::npos);
    auto back = parse(text.c_str());
    EXPECT_EQ(back->length, seq.length);
    EXPECT_EQ(back->values, seq.values);
    EXPECT_EQ(back->durations, seq.durations);
    EXPECT_EQ(back->trigOff, seq.trigOff);
    EXPECT_EQ(back->set, seq.set);
    EXPECT_EQ(back->swing, seq.swing);
    EXPECT_FALSE(back->grid);
    EXPECT_FALSE(back->trigRow);

    recorders::StepSequence plain = recorders::defaultSequence();
    EXPECT_EQ(Mimoran::sequenceFileText(plain).find("trigOff"), std::string::npos);
}

TEST(MimoranSequenceJson, NextNameIsOneAboveTheHighestNumber) {
    EXPECT_EQ(recorders::nextSequenceName({}), "Sequence 001.json");
    EXPECT_EQ(recorders::nextSequenceName({"Sequence 009.json", "sequence 12.JSON"}), "Sequence 013.json");
    EXPECT_EQ(recorders::nextSequenceName({"Sequence 1000.json"}), "Sequence 1001.json");
    EXPECT_EQ(recorders::nextSequenceName(
                  {"Sequence 001.json", "sequence 7.json", "notes.json", "Sequence 1234567.json"}),
              "Sequence 008.json");
}
