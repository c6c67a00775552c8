#include <gtest/gtest.h>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <optional>
#include <string>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

enum { IN_A, IN_B };

class GorvineTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Tessmoor", TESSMOOR_SOURCE_DIR};
    ModuleFixture f{plugin.model("Gorvine")};

    void expectLadder(const float (&volts)[7], const std::string& what) {
        for (int i = 0; i < 7; i++) {
            EXPECT_FLOAT_EQ(f.output(i), volts[i]) << what << ", output " << i + 1;
            const float v = volts[i];
            EXPECT_FLOAT_EQ(f.light(2 * i), v >= 0.f ? v / 10.f : 0.f) << what << ", green light " << i + 1;
            EXPECT_FLOAT_EQ(f.light(2 * i + 1), v < 0.f ? -v / 10.f : 0.f) << what << ", red light " << i + 1;
        }
    }
};

}  // namespace

TEST_F(GorvineTest, NamesItsPorts) {
    rack::engine::Module& m = f.module();
    EXPECT_EQ(m.getNumParams(), 0);
    ASSERT_EQ(m.getNumInputs(), 2);
    ASSERT_EQ(m.getNumOutputs(), 7);
    EXPECT_EQ(m.getNumLights(), 14);
    EXPECT_EQ(m.getInputInfo(IN_A)->name, "CV IN 1");
    EXPECT_EQ(m.getInputInfo(IN_B)->name, "CV IN 2");
    EXPECT_EQ(m.getOutputInfo(0)->name, "Output 1");
    EXPECT_EQ(m.getOutputInfo(6)->name, "Output 7");
}

TEST_F(GorvineTest, SpreadsSevenStepsBetweenTheEnds) {
    const struct {
        std::optional<float> a;
        std::optional<float> b;
        float volts[7];
    } cases[] = {
        {std::nullopt, std::nullopt, {6.f, 5.f, 4.f, 3.f, 2.f, 1.f, 0.f}},
        {3.f, std::nullopt, {3.f, 2.5f, 2.f, 1.5f, 1.f, 0.5f, 0.f}},
        {std::nullopt, -6.f, {6.f, 4.f, 2.f, 0.f, -2.f, -4.f, -6.f}},
        {2.5f, 2.5f, {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f}},
        {0.f, std::nullopt, {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}},
        {-10.f, 10.f, {-10.f, -20.f / 3.f, -10.f / 3.f, 0.f, 10.f / 3.f, 20.f / 3.f, 10.f}},
    };
    for (const auto& c : cases) {
        if (c.a)
            f.setInput(IN_A, *c.a);
        else
            f.disconnectInput(IN_A);
        if (c.b)
            f.setInput(IN_B, *c.b);
        else
            f.disconnectInput(IN_B);
        f.run();
        expectLadder(c.volts, "A " + (c.a ? std::to_string(*c.a) : "unpatched") + ", B " +
                                  (c.b ? std::to_string(*c.b) : "unpatched"));
    }
}

TEST_F(GorvineTest, UnpatchingRestoresTheDefaultEndInTheSameSample) {
    f.setInput(IN_A, 0.f);
    f.run();
    EXPECT_EQ(f.output(0), 0.f);
    f.disconnectInput(IN_A);
    f.run();
    EXPECT_EQ(f.output(0), 6.f);
}

// Each output's light sits above its own jack, below the jack before it, and shows that output's
// voltage: with both inputs unpatched the ladder falls from 6 V to 0 V, and so does the green glow.
TEST(GorvinePanel, EachLightShowsTheVoltageOfTheJackBelowIt) {
    PluginFixture plugin(&init, "Tessmoor", TESSMOOR_SOURCE_DIR);
    zazivi::testing::PanelFixture p(plugin.model("Gorvine"));
    p.run(1);
    p.step(2);
    const zazivi::testing::Picture picture = p.draw();

    std::vector<rack::app::ModuleLightWidget*> lights(7, nullptr);
    for (auto* light : zazivi::testing::descendantsOfType<rack::app::ModuleLightWidget>(p.panel())) {
        if (light->firstLightId >= 0 && light->firstLightId < 14 && light->firstLightId % 2 == 0)
            lights[size_t(light->firstLightId / 2)] = light;
    }
    float previousGreen = 256.f;
    for (int i = 0; i < 7; i++) {
        ASSERT_NE(lights[size_t(i)], nullptr) << "light " << i + 1;
        const rack::math::Vec lamp = p.centerOf(lights[size_t(i)]);
        const rack::math::Vec jack = p.centerOf(p.output(i));
        EXPECT_LT(lamp.y, jack.y) << "light " << i + 1 << " is above its jack";
        if (i > 0) {
            EXPECT_GT(lamp.y, p.centerOf(p.output(i - 1)).y) << "light " << i + 1 << " is below jack " << i;
        }
        EXPECT_NEAR(lamp.x, jack.x, jack.minus(p.boxOf(p.output(i)).pos).x) << "light " << i + 1;

        const zazivi::testing::Pixel pixel = picture.atPanel(lamp);
        EXPECT_LT(float(pixel.g), previousGreen) << "output " << i + 1 << " is lower than the one before";
        previousGreen = float(pixel.g);
        if (i < 6) {
            EXPECT_GT(pixel.g, pixel.r) << "output " << i + 1 << " above 0 V glows green";
        }
    }
    const zazivi::testing::Pixel zero = picture.atPanel(p.centerOf(lights[6]));
    EXPECT_EQ(zero.r, zero.g) << "output 7 at 0 V is unlit";
}
