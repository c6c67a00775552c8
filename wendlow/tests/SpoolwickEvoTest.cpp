#include "SpoolwickEvo.hpp"
#include "plugin.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;
using Evo = SpoolwickEvo;

namespace {

struct EvoRig {
    PluginFixture plugin{&::init, "Wendlow"};
    std::unique_ptr<ModuleFixture> fx;

    explicit EvoRig(float sampleRate = 1000.f) {
        fx = std::make_unique<ModuleFixture>(plugin.model("spoolwick-evo"), sampleRate);
        fx->setInput(Evo::CLOCK_INPUT, 0.f);
        fx->run(1);
    }
    Evo& m() { return fx->as<Evo>(); }
    void press(int param) {
        fx->setParam(param, 1.f);
        fx->run(1);
        fx->setParam(param, 0.f);
        fx->run(1);
    }
    // One clock edge after a low sample; returns right after the edge sample so
    // the outputs show the step. True when the step started a note.
    bool clock() {
        fx->setInput(Evo::CLOCK_INPUT, 0.f);
        fx->run(1);
        const bool idleBefore = m().envStage == Evo::ENV_IDLE;
        fx->setInput(Evo::CLOCK_INPUT, 10.f);
        fx->run(1);
        return idleBefore && m().envStage != Evo::ENV_IDLE;
    }
    // Instant envelope so that every Note step finds it idle.
    void instantEnvelope() {
        fx->setParam(Evo::RISE_PARAM, 0.f);
        fx->setParam(Evo::FALL_PARAM, 0.f);
    }
    void setAllEntropy(float e) {
        for (int p = 0; p < Evo::kPhrases; ++p) fx->setParam(Evo::ENTROPY_PARAM + p, e);
    }
    float playedPitch(int p, int step) {
        return m().recallMode ? m().recallPitch[p][step] : m().pitch[p][step];
    }
    int playedType(int p, int step) {
        return m().recallMode ? m().recallType[p][step] : m().stepType[p][step];
    }
};

}  // namespace

TEST(SpoolwickEvo, ConfiguresItsParametersPortsAndLights) {
    EvoRig rig;
    rack::engine::Module& m = rig.fx->module();
    ASSERT_EQ(m.getNumParams(), 37);
    ASSERT_EQ(m.getNumInputs(), 2);
    ASSERT_EQ(m.getNumOutputs(), 2);
    ASSERT_EQ(m.getNumLights(), 40);

    struct ParamRow {
        int id;
        std::string name;
        float min, max, def;
    };
    const ParamRow rows[] = {
        {0, "Run toggle", 0, 1, 0},
        {1, "Length (2-16 steps)", 2, 16, 8},
        {2, "Cycle mutation engine (Gaussian/Markov/Interval/AI)", 0, 1, 0},
        {3, "Rise time", 0, 4, 0},
        {4, "Fall time", 0, 4, 0.5f},
        {5, "Phrase 1 active toggle", 0, 1, 0},
        {8, "Phrase 4 active toggle", 0, 1, 0},
        {12,
         "Phrase 4 entropy (CW: more drift/less persist/more rests+ties, CCW: less drift/more persist/fewer "
         "rests+ties)",
         0, 1, 0.25f},
        {13, "Note C (Left quantizer, optional: phrases 1&3, or all 4 if Right is off)", 0, 1, 0},
        {24, "Note B (Left quantizer, optional: phrases 1&3, or all 4 if Right is off)", 0, 1, 0},
        {26, "Note C# (Right quantizer, optional: phrases 2&4, or all 4 if Left is off)", 0, 1, 0},
    };
    for (const ParamRow& s : rows) {
        SCOPED_TRACE(s.name);
        rack::engine::ParamQuantity* q = m.getParamQuantity(s.id);
        EXPECT_EQ(q->name, s.name);
        EXPECT_FLOAT_EQ(q->minValue, s.min);
        EXPECT_FLOAT_EQ(q->maxValue, s.max);
        EXPECT_FLOAT_EQ(q->defaultValue, s.def);
        EXPECT_FALSE(q->snapEnabled);
    }
    EXPECT_EQ(m.getParamQuantity(Evo::RISE_PARAM)->unit, " s");
    EXPECT_EQ(m.getParamQuantity(Evo::ENTROPY_PARAM)->unit, "%");
    EXPECT_FLOAT_EQ(m.getParamQuantity(Evo::ENTROPY_PARAM)->displayMultiplier, 100.f);
    EXPECT_FLOAT_EQ(m.getParamQuantity(Evo::ENTROPY_PARAM)->getDisplayValue(), 25.f);

    EXPECT_EQ(m.getInputInfo(0)->name, "Clock");
    EXPECT_EQ(m.getInputInfo(1)->name,
              "Link CV (1V/oct external pitch to gently bias this module's mutations toward)");
    EXPECT_EQ(m.getOutputInfo(0)->name, "Pitch CV (1V/Oct)");
    EXPECT_EQ(m.getOutputInfo(1)->name, "Envelope CV (0-10V)");
    const std::pair<int, const char*> lights[] = {
        {0, "Running"},
        {1, "Phrase 1 active"},
        {6, "Phrase 2 recall active"},
        {12, "Phrase 4 drift active"},
        {13, "Gaussian engine active"},
        {14, "Markov engine active"},
        {15, "Interval-locked engine active"},
        {17, "Note C# active (Left)"},
        {39, "Note B active (Right)"},
    };
    for (const auto& [id, name] : lights) EXPECT_EQ(m.getLightInfo(id)->name, name);
}

TEST(SpoolwickEvo, StartsStoppedWithEveryPhraseActiveAndTheGaussianEngine) {
    EvoRig rig;
    EXPECT_FALSE(rig.m().running);
    EXPECT_EQ(rig.fx->output(Evo::PITCH_OUTPUT), 0.f);
    EXPECT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 0.f);
    EXPECT_EQ(rig.fx->light(Evo::RUNNING_LIGHT), 0.f);
    EXPECT_EQ(rig.fx->light(Evo::GAUSSIAN_LIGHT), 1.f);
    for (int p = 0; p < Evo::kPhrases; ++p) EXPECT_TRUE(rig.m().phraseActive[p]);
    // The constructor already made phrases.
    EXPECT_GE(rig.m().skeleton[0], 1.5f);
    EXPECT_LE(rig.m().skeleton[0], 3.5f);
}

// The lights are written every sample: the engine lights change on the sample of the press, and
// the current phrase's light follows the 2.5 Hz pulse from one sample to the next.
TEST(SpoolwickEvo, LightsAreWrittenEverySample) {
    EvoRig rig;
    rig.fx->setParam(Evo::ENGINE_PARAM, 1.f);
    rig.fx->run(1);
    EXPECT_EQ(rig.fx->light(Evo::MARKOV_LIGHT), 1.f);
    EXPECT_EQ(rig.fx->light(Evo::GAUSSIAN_LIGHT), 0.f);
    rig.fx->setParam(Evo::ENGINE_PARAM, 0.f);
    float previous = -1.f;
    for (int i = 0; i < 20; ++i) {
        rig.fx->run(1);
        const float pulse = std::sin(6.28318530718f * rig.m().lfoPhase) * 0.5f + 0.5f;
        const float light = rig.fx->light(Evo::PHRASE_ACTIVE_LIGHT + rig.m().currentPhrase);
        EXPECT_EQ(light, 0.4f + 0.6f * pulse) << i;
        EXPECT_NE(light, previous) << i;
        previous = light;
    }
}

TEST(SpoolwickEvo, EngineButtonCyclesThroughTheThreeEngines) {
    EvoRig rig;
    const int expected[] = {1, 2, 0, 1};
    for (int engine : expected) {
        rig.press(Evo::ENGINE_PARAM);
        EXPECT_EQ(rig.m().mutationEngine, engine);
        EXPECT_EQ(rig.fx->light(Evo::GAUSSIAN_LIGHT), engine == 0 ? 1.f : 0.f);
        EXPECT_EQ(rig.fx->light(Evo::MARKOV_LIGHT), engine == 1 ? 1.f : 0.f);
        EXPECT_EQ(rig.fx->light(Evo::INTERVAL_LIGHT), engine == 2 ? 1.f : 0.f);
    }
}

TEST(SpoolwickEvo, SavesNoteSetsPhrasesAndEngineAndRestoresThem) {
    EvoRig rig;
    rig.press(Evo::NOTE_LEFT_PARAM + 0);
    rig.press(Evo::NOTE_LEFT_PARAM + 7);
    rig.press(Evo::NOTE_RIGHT_PARAM + 11);
    rig.press(Evo::PHRASE_ACTIVE_PARAM + 2);
    rig.press(Evo::ENGINE_PARAM);
    rig.press(Evo::ENGINE_PARAM);

    json_t* data = rig.fx->dataToJson();
    json_t* expected = json_pack("{s:[bbbbbbbbbbbb], s:[bbbbbbbbbbbb], s:[bbbb], s:i}", "noteActiveL", 1, 0,
                                 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, "noteActiveR", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 1, "phraseActive", 1, 1, 0, 1, "mutationEngine", 2);
    EXPECT_EQ(zazivi::testing::dumpJson(data), zazivi::testing::dumpJson(expected));
    json_decref(expected);
    json_decref(data);

    std::unique_ptr<ModuleFixture> restored = rig.fx->roundTrip();
    auto& copy = restored->as<Evo>();
    EXPECT_TRUE(copy.noteActiveL[0]);
    EXPECT_TRUE(copy.noteActiveL[7]);
    EXPECT_TRUE(copy.noteActiveR[11]);
    EXPECT_FALSE(copy.phraseActive[2]);
    EXPECT_EQ(copy.mutationEngine, 2);
    EXPECT_FALSE(copy.running);
    json_t* restoredData = restored->dataToJson();
    data = rig.fx->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(restoredData), zazivi::testing::dumpJson(data));
    json_decref(restoredData);
    json_decref(data);
}

TEST(SpoolwickEvo, LoadingReadsOnlyWhatIsThereAndIgnoresUnknownEngines) {
    struct Case {
        const char* json;
        int engine;
        bool phrase3;
        bool left[5];
    };
    // Start state for each case: engine 1, phrase 4 off, left C and E on.
    const Case cases[] = {
        {R"({"mutationEngine": 5})", 1, false, {true, false, false, false, true}},
        {R"({"mutationEngine": -1})", 1, false, {true, false, false, false, true}},
        {R"({"mutationEngine": 2})", 2, false, {true, false, false, false, true}},
        {R"({"phraseActive": [false, false, true]})", 1, false, {true, false, false, false, true}},
        {R"({"phraseActive": [true, true, true, true, true]})", 1, true, {true, false, false, false, true}},
        {R"({"noteActiveL": [false, true, 1, "yes"]})", 1, false, {false, true, false, false, true}},
        {R"({"noteActiveL": "C"})", 1, false, {true, false, false, false, true}},
        {R"({})", 1, false, {true, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EvoRig rig;
        Evo& m = rig.m();
        m.mutationEngine = 1;
        m.phraseActive[3] = false;
        m.noteActiveL[0] = m.noteActiveL[4] = true;
        json_error_t error;
        json_t* root = json_loads(c.json, 0, &error);
        ASSERT_NE(root, nullptr);
        m.dataFromJson(root);
        json_decref(root);
        EXPECT_EQ(m.mutationEngine, c.engine);
        EXPECT_EQ(m.phraseActive[3], c.phrase3);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(m.noteActiveL[k], c.left[k]) << k;
    }
}

TEST(SpoolwickEvo, WithoutNoteSetsThePitchFollowsTheRawPhrase) {
    EvoRig rig;
    rig.instantEnvelope();
    rig.press(Evo::RUN_PARAM);
    ASSERT_TRUE(rig.m().running);
    float expected = 0.f;
    for (int n = 0; n < 40; ++n) {
        const bool started = rig.clock();
        const int p = rig.m().currentPhrase;
        const int step = rig.m().stepIndex;
        if (started) {
            ASSERT_EQ(rig.playedType(p, step), Evo::Note);
            expected = rig.playedPitch(p, step);
        }
        EXPECT_EQ(rig.fx->output(Evo::PITCH_OUTPUT), expected);
        for (int l = Evo::NOTE_LEFT_LIGHT; l < Evo::NUM_LIGHTS; ++l) EXPECT_EQ(rig.fx->light(l), 0.f);
    }
}

TEST(SpoolwickEvo, QuantizesEveryNoteToTheOnlySetInUse) {
    EvoRig rig;
    rig.instantEnvelope();
    for (int k : {0, 4, 7}) rig.press(Evo::NOTE_RIGHT_PARAM + k);
    rig.press(Evo::RUN_PARAM);
    int notes = 0;
    for (int n = 0; n < 200; ++n) {
        if (!rig.clock()) continue;
        ++notes;
        const float semis = rig.fx->output(Evo::PITCH_OUTPUT) * 12.f;
        const int cls = (static_cast<int>(std::lround(semis)) % 12 + 12) % 12;
        EXPECT_NEAR(semis, std::round(semis), 1e-3);
        EXPECT_TRUE(cls == 0 || cls == 4 || cls == 7) << cls;
        EXPECT_GT(rig.m().noteFlash[1][cls], 0.99f);  // its light shows it at the next light update
    }
    EXPECT_GT(notes, 50);
    // Active notes glow at a quarter once their flash has faded.
    rig.fx->run(300);
    EXPECT_FLOAT_EQ(rig.fx->light(Evo::NOTE_RIGHT_LIGHT + 4), 0.25f);
    EXPECT_FLOAT_EQ(rig.fx->light(Evo::NOTE_RIGHT_LIGHT + 5), 0.f);
    EXPECT_FLOAT_EQ(rig.fx->light(Evo::NOTE_LEFT_LIGHT + 4), 0.f);
}

TEST(SpoolwickEvo, WithBothSetsEvenPhrasesUseTheRightOne) {
    EvoRig rig;
    rig.instantEnvelope();
    rig.press(Evo::NOTE_LEFT_PARAM + 0);   // left: C only
    rig.press(Evo::NOTE_RIGHT_PARAM + 6);  // right: F# only
    rig.press(Evo::RUN_PARAM);
    bool heard[Evo::kPhrases] = {};
    for (int n = 0; n < 400; ++n) {
        if (!rig.clock()) continue;
        const int p = rig.m().currentPhrase;
        heard[p] = true;
        const int semis = static_cast<int>(std::lround(rig.fx->output(Evo::PITCH_OUTPUT) * 12.f));
        EXPECT_EQ((semis % 12 + 12) % 12, (p % 2) ? 6 : 0) << "phrase " << p;
    }
    for (bool h : heard) EXPECT_TRUE(h);
}

TEST(SpoolwickEvo, SwitchingTheCurrentPhraseOffMovesOnAtOnce) {
    EvoRig rig;
    rig.press(Evo::RUN_PARAM);
    rig.clock();
    rig.clock();
    ASSERT_EQ(rig.m().currentPhrase, 0);
    rig.press(Evo::PHRASE_ACTIVE_PARAM + 0);
    EXPECT_EQ(rig.m().currentPhrase, 1);
    EXPECT_EQ(rig.m().stepIndex, rig.m().length - 1);
    EXPECT_EQ(rig.fx->light(Evo::PHRASE_ACTIVE_LIGHT + 0), 0.f);
    EXPECT_FLOAT_EQ(rig.fx->light(Evo::PHRASE_ACTIVE_LIGHT + 2), 0.4f);
    EXPECT_GE(rig.fx->light(Evo::PHRASE_ACTIVE_LIGHT + 1), 0.4f);
    rig.clock();
    EXPECT_EQ(rig.m().stepIndex, 0);
    EXPECT_EQ(rig.m().currentPhrase, 1);
}

TEST(SpoolwickEvo, SwitchingAPhraseOnReseedsItAndItsRecallCopy) {
    EvoRig rig;
    rig.fx->setParam(Evo::ENTROPY_PARAM + 2, 1.f);
    float before[Evo::kSteps];
    std::copy(std::begin(rig.m().pitch[2]), std::end(rig.m().pitch[2]), before);
    rig.press(Evo::PHRASE_ACTIVE_PARAM + 2);
    EXPECT_FALSE(rig.m().phraseActive[2]);
    rig.press(Evo::PHRASE_ACTIVE_PARAM + 2);
    EXPECT_TRUE(rig.m().phraseActive[2]);
    int differ = 0;
    for (int j = 0; j < Evo::kSteps; ++j) {
        differ += rig.m().pitch[2][j] != before[j];
        EXPECT_EQ(rig.m().recallPitch[2][j], rig.m().pitch[2][j]);
        EXPECT_EQ(rig.m().recallType[2][j], rig.m().stepType[2][j]);
    }
    EXPECT_GT(differ, 0);
}

TEST(SpoolwickEvo, InstantRiseAndFallGiveAOneSampleSpike) {
    EvoRig rig;
    rig.instantEnvelope();
    rig.press(Evo::RUN_PARAM);
    for (int n = 0; n < 16; ++n) {
        if (rig.clock()) {
            EXPECT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 10.f);
            if (rig.m().holdEnvelope) continue;  // a note tied to the next step keeps its level
            rig.fx->run(1);
            EXPECT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 0.f);
            return;
        }
    }
    FAIL() << "no untied note in 16 steps";
}

TEST(SpoolwickEvo, ANoteRisesOverTheRiseTimeAndFallsStraightAfter) {
    EvoRig rig;              // 1 kHz
    rig.setAllEntropy(0.f);  // all notes, no ties
    rig.fx->setParam(Evo::RISE_PARAM, 0.1f);
    rig.fx->setParam(Evo::FALL_PARAM, 0.2f);
    rig.press(Evo::RUN_PARAM);
    ASSERT_TRUE(rig.clock());
    std::vector<float> trace{rig.fx->output(Evo::ENVELOPE_OUTPUT)};
    while (trace.back() > 0.f && trace.size() < 1000) {
        rig.fx->run(1);
        trace.push_back(rig.fx->output(Evo::ENVELOPE_OUTPUT));
    }
    EXPECT_NEAR(trace[0], 0.1f, 1e-4);  // the edge sample already rises
    const auto peak = std::find(trace.begin(), trace.end(), 10.f);
    ASSERT_NE(peak, trace.end());
    EXPECT_NEAR(peak - trace.begin() + 1, 100, 1);
    EXPECT_NEAR(trace.end() - peak - 1, 200, 1);
    EXPECT_NEAR(peak[100], 5.f, 0.06f);
    EXPECT_EQ(rig.m().envStage, Evo::ENV_IDLE);
}

TEST(SpoolwickEvo, ALongFallSkipsNotesUntilTheEnvelopeIsIdle) {
    EvoRig rig;
    rig.fx->setParam(Evo::FALL_PARAM, 4.f);
    rig.setAllEntropy(0.f);
    rig.press(Evo::RUN_PARAM);
    rig.clock();
    const float first = rig.fx->output(Evo::PITCH_OUTPUT);
    ASSERT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 10.f);
    for (int n = 0; n < 30; ++n) {
        rig.fx->run(20);
        rig.clock();
        EXPECT_EQ(rig.fx->output(Evo::PITCH_OUTPUT), first);
        EXPECT_NE(rig.m().envStage, Evo::ENV_RISE);
    }
}

TEST(SpoolwickEvo, ATieHoldsTheEnvelopeUntilTheStepAfterIt) {
    EvoRig rig;
    rig.fx->setParam(Evo::FALL_PARAM, 0.01f);
    rig.press(Evo::RUN_PARAM);
    Evo& m = rig.m();
    const int p = m.currentPhrase;
    m.recallMode = false;
    m.stepType[p][1] = Evo::Note;
    m.stepType[p][2] = Evo::Tie;
    m.stepType[p][3] = Evo::Rest;
    rig.clock();  // step 1: a note whose next step is a tie
    EXPECT_TRUE(m.holdEnvelope);
    rig.fx->run(50);
    EXPECT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 10.f);
    rig.clock();  // step 2: the tie
    rig.fx->run(50);
    EXPECT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 10.f);
    rig.clock();  // step 3: the rest releases it
    EXPECT_FALSE(m.holdEnvelope);
    rig.fx->run(5);
    EXPECT_LT(rig.fx->output(Evo::ENVELOPE_OUTPUT), 10.f);
    rig.fx->run(10);
    EXPECT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 0.f);
}

TEST(SpoolwickEvo, HandsOverAfterFourArrivalsAtStepZeroAndEvolvesAfterEachRound) {
    EvoRig rig;
    rig.instantEnvelope();
    rig.setAllEntropy(0.f);  // genesis then makes identical copies: no recall, nothing drifts
    rig.press(Evo::RUN_PARAM);
    Evo& m = rig.m();
    const int len = m.length;
    // After a start the first pass is one step short.
    for (int n = 0; n < 4 * len - 1; ++n) rig.clock();
    EXPECT_EQ(m.currentPhrase, 0);
    rig.clock();
    EXPECT_EQ(m.currentPhrase, 1);
    EXPECT_EQ(m.stepIndex, 0);
    for (int p = 2; p < 4; ++p) {
        for (int n = 0; n < 4 * len; ++n) rig.clock();
        EXPECT_EQ(m.currentPhrase, p);
    }
    // Entropy 1 from now on: the evolution at the fourth change accepts every candidate.
    rig.setAllEntropy(1.f);
    for (int n = 0; n < 4 * len - 1; ++n) rig.clock();
    for (bool flag : m.driftFlag) EXPECT_FALSE(flag);
    rig.clock();
    EXPECT_EQ(m.currentPhrase, 0);
    int drifted = 0;
    for (bool flag : m.driftFlag) drifted += flag;
    EXPECT_GE(drifted, 3);
    EXPECT_EQ(m.phraseChangeCount, 0);
}

TEST(SpoolwickEvo, ASinglePhraseRepeatsAndShowsItsDrift) {
    EvoRig rig;
    rig.instantEnvelope();
    rig.setAllEntropy(1.f);
    for (int p = 1; p < 4; ++p) rig.press(Evo::PHRASE_ACTIVE_PARAM + p);
    rig.press(Evo::RUN_PARAM);
    Evo& m = rig.m();
    for (int n = 0; n < 4 * m.length; ++n) rig.clock();
    EXPECT_EQ(m.currentPhrase, 0);
    EXPECT_TRUE(m.driftFlag[0]);
    // The next hand-over to itself lights the drift light and clears the flag.
    for (int n = 0; n < 4 * m.length; ++n) rig.clock();
    EXPECT_EQ(m.currentPhrase, 0);
    EXPECT_GT(m.driftLevel[0], 0.99f);
    if (!m.recallMode) {
        EXPECT_GT(rig.fx->light(Evo::DRIFT_LIGHT + 0), 0.99f);
    }
    // Fades to dark in seven seconds.
    rig.fx->run(7100);
    EXPECT_EQ(rig.fx->light(Evo::DRIFT_LIGHT + 0), 0.f);
}

TEST(SpoolwickEvo, StoppingDropsBothOutputsAtOnce) {
    EvoRig rig;
    rig.press(Evo::RUN_PARAM);
    rig.clock();
    for (int n = 0; n < 8 && rig.fx->output(Evo::ENVELOPE_OUTPUT) == 0.f; ++n) rig.clock();
    ASSERT_GT(rig.fx->output(Evo::ENVELOPE_OUTPUT), 0.f);
    rig.fx->setParam(Evo::RUN_PARAM, 1.f);
    rig.fx->run(1);
    EXPECT_EQ(rig.fx->output(Evo::PITCH_OUTPUT), 0.f);
    EXPECT_EQ(rig.fx->output(Evo::ENVELOPE_OUTPUT), 0.f);
    EXPECT_EQ(rig.m().stepIndex, 0);
}

TEST(SpoolwickEvo, ChangingTheLengthResealsBothCopiesOfEveryPhrase) {
    EvoRig rig;
    rig.setAllEntropy(1.f);
    rig.press(Evo::RUN_PARAM);
    rig.fx->setParam(Evo::LENGTH_PARAM, 4.6f);
    rig.fx->run(1);
    Evo& m = rig.m();
    EXPECT_EQ(m.length, 5);
    for (int p = 0; p < Evo::kPhrases; ++p) {
        for (const int* types : {m.stepType[p], m.recallType[p]}) {
            EXPECT_NE(types[4], Evo::Tie);
            EXPECT_TRUE(types[3] == Evo::Tie ? types[4] == Evo::Rest : types[4] == Evo::Note);
        }
    }
}

TEST(SpoolwickEvo, ShorterLengthWrapsTheNextStepThroughTheModulo) {
    EvoRig rig;
    rig.fx->setParam(Evo::LENGTH_PARAM, 12.f);
    rig.press(Evo::RUN_PARAM);
    for (int n = 0; n < 9; ++n) rig.clock();
    ASSERT_EQ(rig.m().stepIndex, 9);
    rig.fx->setParam(Evo::LENGTH_PARAM, 4.f);
    rig.clock();
    EXPECT_EQ(rig.m().stepIndex, 2);
}
