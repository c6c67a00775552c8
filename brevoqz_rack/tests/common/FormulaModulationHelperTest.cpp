#include "FormulaModulationHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

TEST(FormulaModulationHelper, DefaultScriptAndHash) {
    FormulaModulatorStorage a, b;
    Brevo::Formula::createInitFormula(&a);
    Brevo::Formula::createInitFormula(&b);
    EXPECT_EQ(a.formula.size(), 449u);
    EXPECT_EQ(a.formula, b.formula);
    EXPECT_EQ(a.formulaHash, b.formulaHash);
    EXPECT_EQ(a.version, 1001);
    EXPECT_NE(a.formula.back(), '\n');
}

TEST(FormulaModulationHelper, HashIsThe32BitPlatformStringHash) {
    // Values of 32-bit MurmurHash2 with seed 3339675911, the same on every target.
    EXPECT_EQ(Brevo::Formula::scriptHash(""), 0xedd39288u);
    EXPECT_EQ(Brevo::Formula::scriptHash("state"), 0x8d213e6au);
    EXPECT_EQ(Brevo::Formula::scriptHash("abc"), 0xc7bbdbb5u);
    if (sizeof(size_t) == 4) {
        EXPECT_EQ(Brevo::Formula::scriptHash("state"), std::hash<std::string>{}("state"));
    }
}

TEST(FormulaModulationHelper, StateNamesCountUpAndNeverGoNegative) {
    Brevo::Formula::audioStateCounter() = 1;
    Brevo::Formula::displayStateCounter() = 1;
    Brevo::Formula::EvaluatorState s;
    Brevo::Formula::prepareForEvaluation(nullptr, nullptr, s, false);
    EXPECT_STREQ(s.stateName, "audiostate_1");
    Brevo::Formula::prepareForEvaluation(nullptr, nullptr, s, false);
    EXPECT_STREQ(s.stateName, "audiostate_2");
    Brevo::Formula::prepareForEvaluation(nullptr, nullptr, s, true);
    EXPECT_STREQ(s.stateName, "dispstate_1");
    EXPECT_EQ(Brevo::Formula::nextCounterValue(INT_MAX), 1);
    Brevo::Formula::audioStateCounter() = INT_MAX;
    Brevo::Formula::prepareForEvaluation(nullptr, nullptr, s, false);
    EXPECT_EQ(Brevo::Formula::audioStateCounter(), 1);
}

TEST(FormulaModulationHelper, EvaluationLeavesOutputsAlone) {
    Brevo::Formula::EvaluatorState s;
    float out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Brevo::Formula::valueAt(0, 0.5f, nullptr, nullptr, &s, out, false);
    EXPECT_EQ(out[7], 8.f);
    EXPECT_EQ(s.outputCount, 0);
    EXPECT_FALSE(s.hasError);
    EXPECT_TRUE(s.useEnvelope);
}

}  // namespace
