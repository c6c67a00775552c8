#include "SpoolwickEvo.hpp"
#include "plugin.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;
using Evo = SpoolwickEvo;

namespace {

Evo::NoteSet setOf(std::initializer_list<int> classes) {
    Evo::NoteSet set = {};
    for (int c : classes) set[c] = true;
    return set;
}

int classOf(float volts) {
    const int n = static_cast<int>(std::lround(volts * 12.f));
    return (n % 12 + 12) % 12;
}

int quantizedClass(float volts, const Evo::NoteSet& set) {
    return Evo::quantizeToSet(volts, set).pitchClass;
}

// A module made through the plug-in, its phrase operations called directly.
class PhraseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rack::random::seed(20261217);
        fx = std::make_unique<ModuleFixture>(plugin.model("spoolwick-evo"), 1000.f);
        fx->run(1);
    }
    Evo& m() { return fx->as<Evo>(); }
    void setEntropy(float e) {
        for (int p = 0; p < Evo::kPhrases; ++p) fx->setParam(Evo::ENTROPY_PARAM + p, e);
    }
    void fillPhrase(int p, float volts, int type = Evo::Note) {
        for (int j = 0; j < Evo::kSteps; ++j) {
            m().pitch[p][j] = volts;
            m().stepType[p][j] = type;
        }
    }

    PluginFixture plugin{&::init, "Wendlow"};
    std::unique_ptr<ModuleFixture> fx;
};

}  // namespace

TEST(SpoolwickEvoQuantize, PicksTheNearestNoteOfTheSetWithTiesGoingDown) {
    struct Case {
        Evo::NoteSet set;
        float volts;
        bool found;
        float semitones;
        int cls;
    };
    const Case cases[] = {
        {setOf({0}), 2.f, true, 24.f, 0},
        {setOf({0, 4}), 26.f / 12.f, true, 24.f, 0},  // D is as far from C as from E
        {setOf({11}), 2.f, true, 23.f, 11},           // the octave below is nearer
        {setOf({0}), 5.4f / 12.f, true, 0.f, 0},
        {setOf({6}), 27.f / 12.f, true, 30.f, 6},
        {setOf({0}), -0.1f, true, 0.f, 0},
        {setOf({}), 2.f, false, 0.f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts);
        const Evo::Quantized q = Evo::quantizeToSet(c.volts, c.set);
        EXPECT_EQ(q.found, c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(q.semitones, c.semitones);
            EXPECT_EQ(q.pitchClass, c.cls);
        }
    }
}

TEST_F(PhraseTest, NoteSetForSharesOneSetOrSplitsOddAndEvenPhrases) {
    struct Case {
        bool left, right;
        int phrase;
        bool expectLeft;
    };
    const Case cases[] = {
        {true, false, 0, true},  {true, false, 1, true},   {false, true, 0, false}, {false, true, 2, false},
        {true, true, 0, true},   {true, true, 1, false},   {true, true, 2, true},   {true, true, 3, false},
        {false, false, 0, true}, {false, false, 1, false},
    };
    for (const Case& c : cases) {
        m().noteActiveL = c.left ? setOf({2}) : setOf({});
        m().noteActiveR = c.right ? setOf({9}) : setOf({});
        EXPECT_EQ(&m().noteSetFor(c.phrase), c.expectLeft ? &m().noteActiveL : &m().noteActiveR)
            << c.left << c.right << c.phrase;
    }
}

TEST_F(PhraseTest, EveryEngineKeepsItsResultsInTheCentralTwoOctaves) {
    m().noteActiveL = setOf({0, 2, 4, 5, 7, 9, 11});
    for (int engine = 0; engine < 4; ++engine) {
        m().mutationEngine = engine == 3 ? 7 : engine;  // an unknown engine works as Gaussian
        for (float link : {-1.f, 0.f, 5.f, 10.f}) {
            if (link < 0.f)
                fx->disconnectInput(Evo::LINK_INPUT);
            else
                fx->setInput(Evo::LINK_INPUT, link);
            for (int i = 0; i <= 200; ++i) {
                const float v = 5.f * i / 200.f;
                m().pitch[0][i % Evo::kSteps] = v;
                const float w = m().mutateStep(v, 0);
                ASSERT_GE(w, 1.25f) << engine << " " << link << " " << v;
                ASSERT_LE(w, 3.75f) << engine << " " << link << " " << v;
            }
        }
    }
}

TEST_F(PhraseTest, GaussianStepsAreSmallAndCentredBeforeTheCentrePull) {
    m().mutationEngine = Evo::ENGINE_GAUSSIAN;
    double sum = 0.0, squares = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float d = m().mutateStep(2.5f, 0) - 2.5f;
        // The step is clamped to 0.3 V, then pulled 5% toward 2.5 V.
        ASSERT_LE(std::fabs(d), 0.3f * 0.95f + 1e-5f);
        sum += d;
        squares += d * d;
    }
    const double mean = sum / n;
    const double sd = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.005);
    EXPECT_NEAR(sd, 0.15 * 0.95, 0.01);
}

// A patched link pulls a fifth of the way toward its voltage before the centre
// pull; an unpatched or NaN link pulls nowhere.
TEST_F(PhraseTest, TheLinkInputBiasesMutationsTowardItsVoltage) {
    m().mutationEngine = Evo::ENGINE_GAUSSIAN;
    struct Case {
        bool patched;
        float link;
        double mean;
    };
    const Case cases[] = {
        {false, 0.f, 2.5},
        {true, 3.75f, 2.5 + 1.25 * 0.2 * 0.95},
        {true, 0.f, 2.5 - 2.5 * 0.2 * 0.95},
        {true, NAN, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.patched)
            fx->setInput(Evo::LINK_INPUT, c.link);
        else
            fx->disconnectInput(Evo::LINK_INPUT);
        double sum = 0.0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            const float w = m().mutateStep(2.5f, 0);
            ASSERT_TRUE(std::isfinite(w));
            sum += w;
        }
        EXPECT_NEAR(sum / n, c.mean, 0.005);
    }
}

TEST_F(PhraseTest, MarkovFollowsTheTransitionsCountedInThePhrase) {
    m().mutationEngine = Evo::ENGINE_MARKOV;
    const float c = 24.f / 12.f, d = 26.f / 12.f, e = 28.f / 12.f;
    // C at every even slot; after it D three times and E five times.
    for (int k = 0; k < Evo::kSteps; k += 2) {
        m().pitch[0][k] = c;
        m().pitch[0][k + 1] = k < 6 ? d : e;
    }
    int toD = 0;
    const int n = 8000;
    for (int i = 0; i < n; ++i) {
        const int cls = classOf(m().mutateStep(c, 0));
        ASSERT_TRUE(cls == 2 || cls == 4) << cls;
        toD += cls == 2;
    }
    EXPECT_NEAR(toD / double(n), 3.0 / 8.0, 0.03);

    // F# never occurs in the phrase: the Gaussian engine answers.
    for (int i = 0; i < 1000; ++i) ASSERT_LE(std::fabs(m().mutateStep(2.5f, 0) - 2.5f), 0.3f);
}

TEST_F(PhraseTest, IntervalMovesOneOrTwoScaleStepsEitherWay) {
    m().mutationEngine = Evo::ENGINE_INTERVAL;
    m().noteActiveL = setOf({0, 2, 4, 5, 7, 9, 11});
    int counts[12] = {};
    const int n = 20000;
    for (int i = 0; i < n; ++i) ++counts[classOf(m().mutateStep(2.f, 0))];
    EXPECT_EQ(counts[2] + counts[11] + counts[4] + counts[9], n);
    EXPECT_NEAR(counts[2] / double(n), 0.4, 0.02);   // one up
    EXPECT_NEAR(counts[11] / double(n), 0.4, 0.02);  // one down
    EXPECT_NEAR(counts[4] / double(n), 0.1, 0.015);  // two up
    EXPECT_NEAR(counts[9] / double(n), 0.1, 0.015);  // two down

    // Without any note set the Gaussian engine answers.
    m().noteActiveL = setOf({});
    for (int i = 0; i < 1000; ++i) ASSERT_LE(std::fabs(m().mutateStep(2.5f, 0) - 2.5f), 0.3f);
}

TEST_F(PhraseTest, SealingEndsThePlayedStepsWithANoteOrTheRestAfterATie) {
    m().mutationEngine = Evo::ENGINE_GAUSSIAN;
    float pitches[Evo::kSteps];
    int types[Evo::kSteps];
    auto reset = [&] {
        for (int j = 0; j < Evo::kSteps; ++j) {
            pitches[j] = 2.f;
            types[j] = Evo::Tie;
        }
        pitches[0] = 3.f;
    };

    m().length = 8;
    reset();
    types[6] = Evo::Note;
    m().sealPhraseEnd(0, pitches, types);
    EXPECT_EQ(types[7], Evo::Note);
    EXPECT_NEAR(pitches[7], 3.f, 0.32f);  // a mutation of step 0, pulled a little toward 2.5 V
    EXPECT_EQ(types[8], Evo::Tie);        // slots behind the length are left alone

    reset();
    m().sealPhraseEnd(0, pitches, types);
    EXPECT_EQ(types[7], Evo::Rest);
    EXPECT_EQ(pitches[7], 2.f);

    m().length = 1;
    reset();
    m().sealPhraseEnd(0, pitches, types);
    EXPECT_EQ(types[0], Evo::Tie);
    EXPECT_EQ(pitches[0], 3.f);
}

TEST_F(PhraseTest, GenesisDrawsASkeletonInRangeAndStartsOnTheFirstActivePhrase) {
    for (int trial = 0; trial < 200; ++trial) {
        m().phraseActive[0] = trial % 2 == 0;
        m().driftFlag[2] = true;
        m().genesis();
        EXPECT_GE(m().skeleton[0], 1.5f);
        EXPECT_LE(m().skeleton[0], 3.5f);
        for (int k = 1; k < Evo::kSteps; ++k) {
            ASSERT_GE(m().skeleton[k], 1.25f);
            ASSERT_LE(m().skeleton[k], 3.75f);
        }
        EXPECT_EQ(m().currentPhrase, trial % 2 == 0 ? 0 : 1);
        EXPECT_FALSE(m().driftFlag[2]);
        EXPECT_EQ(m().passCount, 0);
        EXPECT_EQ(m().outputPitch, 0.f);
    }
}

TEST_F(PhraseTest, SeedingWithoutEntropyCopiesTheSkeleton) {
    setEntropy(0.f);
    m().genesis();
    const int len = m().length;
    for (int p = 0; p < Evo::kPhrases; ++p) {
        for (int j = 0; j < Evo::kSteps; ++j) {
            EXPECT_EQ(m().stepType[p][j], Evo::Note);
            if (j != len - 1) {
                EXPECT_EQ(m().pitch[p][j], m().skeleton[j]);
            }
            EXPECT_EQ(m().recallPitch[p][j], m().pitch[p][j]);
            EXPECT_EQ(m().recallType[p][j], m().stepType[p][j]);
        }
    }
    // Nothing differs from the recall copy: no recall is chosen.
    EXPECT_FALSE(m().recallMode);
}

TEST_F(PhraseTest, SeedingWithFullEntropyGivesEveryFreeStepAnEvent) {
    setEntropy(1.f);
    const int len = m().length;
    int rests = 0, ties = 0, total = 0;
    int anchorEvents = 0, anchorTotal = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        m().genesis();
        const int p = trial % Evo::kPhrases;
        for (int j = 0; j < Evo::kSteps; ++j) {
            const int type = m().stepType[p][j];
            const bool afterTie = j > 0 && m().stepType[p][j - 1] == Evo::Tie;
            if (afterTie) {
                ASSERT_EQ(type, Evo::Rest);
                continue;
            }
            // The sealed step, and the step after it, which was forced to a
            // rest by a tie that sealing then replaced.
            if (j == len - 1 || j == len) continue;
            const bool event = type != Evo::Note || m().pitch[p][j] != m().skeleton[j];
            if (j == 0 || j == len / 2) {
                anchorEvents += event;
                ++anchorTotal;
                continue;
            }
            ++total;
            rests += type == Evo::Rest;
            ties += type == Evo::Tie;
        }
    }
    EXPECT_NEAR(rests / double(total), 0.25, 0.02);
    EXPECT_NEAR(ties / double(total), 0.15, 0.02);
    EXPECT_NEAR(anchorEvents / double(anchorTotal), 0.35, 0.04);
}

TEST_F(PhraseTest, RecallIsChosenOnlyForAChangedPhraseAndThenOneTimeInFour) {
    fillPhrase(1, 2.f);
    std::memcpy(m().recallPitch[1], m().pitch[1], sizeof(m().pitch[1]));
    std::memcpy(m().recallType[1], m().stepType[1], sizeof(m().stepType[1]));
    const auto before = rack::random::local().state;
    EXPECT_FALSE(m().pickRecall(1));
    EXPECT_EQ(rack::random::local().state[0], before[0]);  // nothing drawn

    // A difference beyond the played length does not count.
    m().pitch[1][Evo::kSteps - 1] = 3.f;
    EXPECT_FALSE(m().pickRecall(1));

    m().pitch[1][2] = 2.5f;
    int chosen = 0;
    for (int i = 0; i < 8000; ++i) chosen += m().pickRecall(1);
    EXPECT_NEAR(chosen / 8000.0, 0.25, 0.02);
}

TEST_F(PhraseTest, CollapseRepairMovesALoneNoteAwayFromItself) {
    m().length = 8;
    m().noteActiveL = setOf({0, 7});
    for (int trial = 0; trial < 300; ++trial) {
        fillPhrase(0, 2.f, Evo::Rest);
        m().stepType[0][3] = Evo::Note;
        std::memcpy(m().recallPitch[0], m().pitch[0], sizeof(m().pitch[0]));
        m().breakQuantizerCollapse(0, trial % 2 == 0);
        ASSERT_EQ(quantizedClass(m().pitch[0][3], m().noteActiveL), 7);
        EXPECT_EQ(m().recallPitch[0][3], trial % 2 == 0 ? m().pitch[0][3] : 2.f);
    }
}

TEST_F(PhraseTest, CollapseRepairWithLengthOneComparesTheStepWithItself) {
    m().length = 1;
    m().noteActiveL = setOf({0, 5});
    fillPhrase(0, 2.f);
    m().breakQuantizerCollapse(0, false);
    EXPECT_EQ(quantizedClass(m().pitch[0][0], m().noteActiveL), 5);
    EXPECT_EQ(m().pitch[0][1], 2.f);
}

TEST_F(PhraseTest, CollapseRepairWithOneClassKeepsTheLastAttempt) {
    m().length = 8;
    m().noteActiveL = setOf({0});
    fillPhrase(0, 2.f);
    m().breakQuantizerCollapse(0, false);
    int moved = 0;
    for (int j = 0; j < 8; ++j) {
        moved += m().pitch[0][j] != 2.f;
        EXPECT_GE(m().pitch[0][j], 0.f);
        EXPECT_LE(m().pitch[0][j], 5.f);
    }
    EXPECT_EQ(moved, 8);
}

// At the bottom of the range the nearest other note can lie below 0 V; the
// repair must pick one it can actually reach.
TEST_F(PhraseTest, CollapseRepairAtZeroVoltsStillLeavesTheRepeatedClass) {
    m().length = 4;
    m().noteActiveL = setOf({0, 11});
    for (int trial = 0; trial < 500; ++trial) {
        fillPhrase(0, 0.f, Evo::Rest);
        m().stepType[0][0] = Evo::Note;
        m().breakQuantizerCollapse(0, false);
        ASSERT_EQ(quantizedClass(m().pitch[0][0], m().noteActiveL), 11) << m().pitch[0][0];
    }
}

TEST_F(PhraseTest, CollapseRepairLeavesNoRepeatedClassBetweenNeighbouringNotes) {
    for (int trial = 0; trial < 2000; ++trial) {
        m().length = 2 + trial % 15;
        Evo::NoteSet set = {};
        const int classes = 2 + trial % 5;
        for (int i = 0; i < classes; ++i) set[(trial * 7 + i * 5) % 12] = true;
        m().noteActiveL = set;
        for (int j = 0; j < Evo::kSteps; ++j) {
            m().pitch[0][j] = 5.f * rack::random::uniform();
            const bool afterTie = j > 0 && m().stepType[0][j - 1] == Evo::Tie;
            const float u = rack::random::uniform();
            m().stepType[0][j] = afterTie ? Evo::Rest
                                          : (u < 0.6f   ? Evo::Note
                                             : u < 0.8f ? Evo::Rest
                                                        : Evo::Tie);
        }
        m().breakQuantizerCollapse(0, false);
        int prev = -1;
        for (int j = 0; j < m().length; ++j) {
            if (m().stepType[0][j] != Evo::Note) continue;
            const int cls = quantizedClass(m().pitch[0][j], set);
            ASSERT_NE(cls, prev) << "trial " << trial << " step " << j;
            prev = cls;
        }
    }
}

TEST_F(PhraseTest, EvolutionChangesNothingWithoutActivePhrasesOrEntropy) {
    setEntropy(1.f);
    for (bool& active : m().phraseActive) active = false;
    Evo before;
    std::memcpy(before.pitch, m().pitch, sizeof(before.pitch));
    std::memcpy(before.stepType, m().stepType, sizeof(before.stepType));
    m().evolveAllPhrases();
    EXPECT_EQ(std::memcmp(before.pitch, m().pitch, sizeof(before.pitch)), 0);

    for (bool& active : m().phraseActive) active = true;
    setEntropy(0.f);
    for (int i = 0; i < 50; ++i) m().evolveAllPhrases();
    EXPECT_EQ(std::memcmp(before.pitch, m().pitch, sizeof(before.pitch)), 0);
    EXPECT_EQ(std::memcmp(before.stepType, m().stepType, sizeof(before.stepType)), 0);
    for (bool flag : m().driftFlag) EXPECT_FALSE(flag);
}

TEST_F(PhraseTest, EvolutionAcceptsACandidateWithTheEntropyAsProbability) {
    m().phraseActive[1] = m().phraseActive[2] = m().phraseActive[3] = false;
    setEntropy(0.5f);
    int drifted = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        // All notes: any event in the played steps changes the phrase, which
        // happens unless all eight steps go without one (p ~ 0.01).
        fillPhrase(0, 2.f);
        m().driftFlag[0] = false;
        m().evolveAllPhrases();
        drifted += m().driftFlag[0];
    }
    EXPECT_NEAR(drifted / double(n), 0.5 * 0.99, 0.04);
}

TEST_F(PhraseTest, EvolutionCrossesEachPhraseWithARandomPartner) {
    m().mutationEngine = Evo::ENGINE_GAUSSIAN;
    m().phraseActive[2] = m().phraseActive[3] = false;
    m().length = 8;
    setEntropy(1.f);
    const int n = 2000;
    int tailFromPartner = 0;
    for (int i = 0; i < n; ++i) {
        fillPhrase(0, 1.5f);
        fillPhrase(1, 3.5f);
        m().evolveAllPhrases();
        // Mutations stay within 0.3 V of the source (or fold from the top down
        // to about 2.45 V), so the two origins stay apart.
        ASSERT_LT(m().pitch[0][0], 2.2f);  // the cut is after step 0
        ASSERT_GT(m().pitch[1][0], 2.2f);
        tailFromPartner += m().pitch[0][15] > 2.2f;  // the cut is before step 15
    }
    EXPECT_NEAR(tailFromPartner / double(n), 0.5, 0.04);
}

TEST_F(PhraseTest, EveryMutationKeepsTiesFollowedByRestsAndTheEndSealed) {
    auto checkTypes = [&](const int* types, int len, const char* what) {
        for (int j = 0; j + 1 < Evo::kSteps; ++j) {
            if (types[j] == Evo::Tie) {
                ASSERT_EQ(types[j + 1], Evo::Rest) << what << " slot " << j;
            }
        }
        ASSERT_NE(types[len - 1], Evo::Tie) << what;
    };
    auto checkAll = [&](const char* op) {
        SCOPED_TRACE(op);
        for (int p = 0; p < Evo::kPhrases; ++p) {
            checkTypes(m().stepType[p], m().length, "current");
            checkTypes(m().recallType[p], m().length, "recall");
            for (int j = 0; j < Evo::kSteps; ++j) {
                ASSERT_GE(m().pitch[p][j], 0.f);
                ASSERT_LE(m().pitch[p][j], 5.f);
            }
        }
    };
    fx->setInput(Evo::LINK_INPUT, 1.f);
    for (int i = 0; i < 600; ++i) {
        const int op = static_cast<int>(rack::random::uniform() * 6.f);
        setEntropy(rack::random::uniform());
        m().mutationEngine = i % 3;
        switch (op) {
            case 0:
                m().genesis();
                checkAll("genesis");
                break;
            case 1:
                m().seedPhrase(i % Evo::kPhrases);
                checkAll("seedPhrase");
                break;
            case 2:
            case 3:
                m().evolveAllPhrases();
                checkAll("evolveAllPhrases");
                break;
            case 4:
                fx->setParam(Evo::LENGTH_PARAM, 2.f + 14.f * rack::random::uniform());
                fx->run(1);
                checkAll("length change");
                break;
            default:
                m().noteActiveR[i % 12] = !m().noteActiveR[i % 12];
                m().phraseActive[i % 4] = !m().phraseActive[i % 4];
                for (int p = 0; p < Evo::kPhrases; ++p) m().breakQuantizerCollapse(p, false);
                checkAll("note set change");
                break;
        }
    }
}
