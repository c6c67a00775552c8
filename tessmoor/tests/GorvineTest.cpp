#include <gtest/gtest.h>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <optional>
#include <string>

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

TEST(GorvinePanel, LightsSitAboveTheirOutputsAndShowTheLadder) {
    PluginFixture plugin(&init, "Tessmoor", TESSMOOR_SOURCE_DIR);
    zazivi::testing::PanelFixture p(plugin.model("Gorvine"));
    const float outputY[7] = {16.9f, 32.53f, 48.2f, 64.0f, 79.6f, 95.3f, 111.05f};
    const float lightY[7] = {9.28f, 24.9f, 40.5f, 56.2f, 71.85f, 87.44f, 103.34f};
    for (int i = 0; i < 7; i++) {
        const rack::math::Vec c = p.centerOf(p.output(i));
        EXPECT_NEAR(c.x, rack::window::mm2px(22.45f), 0.01f);
        EXPECT_NEAR(c.y, rack::window::mm2px(outputY[i]), 0.01f);
    }
    EXPECT_NEAR(p.centerOf(p.input(IN_B)).y, rack::window::mm2px(111.05f), 0.01f);

    p.run(1);
    p.step(2);
    const zazivi::testing::Picture picture = p.draw();
    const auto lamp = [&](int i) {
        return picture.atPanel(rack::window::mm2px(rack::math::Vec(23.21f, lightY[i])));
    };
    const zazivi::testing::Pixel top = lamp(0);
    const zazivi::testing::Pixel bottom = lamp(6);
    EXPECT_GT(top.g, top.r) << "output 1 at 6 V glows green";
    EXPECT_GT(top.brightness(), bottom.brightness()) << "output 7 at 0 V stays dark";
}
