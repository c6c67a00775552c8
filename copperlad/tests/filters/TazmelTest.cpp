#include "filters/Tazmel.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PanelFixture;
using zazivi::testing::PluginFixture;

namespace {

class TazmelTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("Tazmel"));
    Tazmel& m() { return f->as<Tazmel>(); }

    void load(const char* text) {
        json_t* j = json_loads(text, 0, nullptr);
        m().dataFromJson(j);
        json_decref(j);
    }
    float peak(int output, float hz, int samples = 9600) {
        float p = 0.f;
        for (int i = 0; i < samples; ++i) {
            f->setInput(Tazmel::AUDIO_L_INPUT, std::sin(2.f * float(M_PI) * hz * i / 48000.f));
            f->run(1);
            if (i > samples / 2) p = std::max(p, std::fabs(f->output(output)));
        }
        return p;
    }
};

TEST_F(TazmelTest, EveryCharacterLowpassesAndHighpasses) {
    for (int32_t c : {0, 1, 2, 3}) {
        f = std::make_unique<ModuleFixture>(plugin.model("Tazmel"));
        for (int o = 0; o < Tazmel::NUM_OUTPUTS; ++o) f->connectOutput(o);
        m().character = c;
        f->setParam(Tazmel::RESONANCE_PARAM, 0.f);
        f->setParam(Tazmel::FREQUENCY_PARAM, std::log2(1000.f));
        float lowPass = peak(Tazmel::LOWPASS_L_OUTPUT, 100.f);
        float highPass = peak(Tazmel::LOWPASS_L_OUTPUT, 10000.f);
        EXPECT_GT(lowPass, 0.2f) << c;
        EXPECT_LT(highPass, 0.1f * lowPass) << c;
        EXPECT_GT(peak(Tazmel::HIGHPASS_L_OUTPUT, 10000.f), 5.f * peak(Tazmel::HIGHPASS_L_OUTPUT, 50.f)) << c;
    }
}

TEST_F(TazmelTest, MonoLeftFeedsTheRightOutputsToo) {
    f->disconnectOutput(Tazmel::LOWPASS_L_OUTPUT);
    for (int o : {Tazmel::MIX_L_OUTPUT, Tazmel::HIGHPASS_L_OUTPUT, Tazmel::BANDPASS_L_OUTPUT,
                  Tazmel::MIX_R_OUTPUT, Tazmel::HIGHPASS_R_OUTPUT, Tazmel::BANDPASS_R_OUTPUT})
        f->disconnectOutput(o);
    // Only "Lowpass R" patched: its bit moves into the left mask and it is computed.
    EXPECT_GT(peak(Tazmel::LOWPASS_R_OUTPUT, 200.f), 0.2f);

    f->setInputs(Tazmel::AUDIO_L_INPUT, {1.f, 2.f, 3.f, 4.f});
    f->run(100);
    EXPECT_EQ(m().activeVoices(), 4);
    EXPECT_EQ(f->outputChannels(Tazmel::LOWPASS_R_OUTPUT), 4);
}

// One voice on the left input alone takes a way of its own through the module: it gives the bits
// the same voice gives beside a second one, in lanes, on every output and in every character (the
// British dither, the German level tracking), near self-oscillation.
TEST_F(TazmelTest, OneVoiceAloneGivesTheBitsItGivesBesideAnother) {
    for (int32_t c : {0, 1, 2, 3}) {
        ModuleFixture one(plugin.model("Tazmel")), two(plugin.model("Tazmel"));
        for (ModuleFixture* x : {&one, &two}) {
            for (int o = 0; o < Tazmel::NUM_OUTPUTS; ++o) x->connectOutput(o);
            x->as<Tazmel>().character = c;
            x->setParam(Tazmel::RESONANCE_PARAM, 0.95f);
            x->setParam(Tazmel::MIX_PARAM, 0.4f);
        }
        for (int i = 0; i < 3000; ++i) {
            const float v = 5.f * std::sin(0.05f * float(i));
            one.setInput(Tazmel::AUDIO_L_INPUT, v);
            two.setInputs(Tazmel::AUDIO_L_INPUT, {v, -0.5f * v});
            one.run(1);
            two.run(1);
            for (int o = 0; o < Tazmel::NUM_OUTPUTS; ++o)
                ASSERT_EQ(std::bit_cast<uint32_t>(one.output(o)), std::bit_cast<uint32_t>(two.output(o, 0)))
                    << "character " << c << " output " << o << " sample " << i;
        }
    }
}

TEST_F(TazmelTest, ControlUpdateCases) {
    // Classic British at 32 kHz: fc held at 20 kHz, the cutoff used is 20000 x 1.0819659, then the
    // tan limits it to half the rate.
    f->setSampleRate(32000.f);
    m().character = Tazmel::BRITISH_CLASSIC;
    f->setParam(Tazmel::FREQUENCY_PARAM, 14.287712f);
    f->setInput(Tazmel::FREQUENCY_CV_INPUT, 1.f);
    f->run(200);
    EXPECT_NEAR(m().usedCutoff(0), 20000.f * 1.0819659f, 0.5f);
    EXPECT_NEAR(m().voice(0).target[Tazmel::G], std::tan(float(M_PI) * 16000.f / (4.f * 32000.f)), 1e-6);

    // Resonance CV of +10 V with the knob at 0 gives full resonance.
    f->setParam(Tazmel::RESONANCE_PARAM, 0.f);
    f->setInput(Tazmel::RESONANCE_CV_INPUT, 10.f);
    f->run(200);
    EXPECT_FLOAT_EQ(m().voice(0).target[Tazmel::RES], 1.f);

    // German classic, corrected: resonance 1 raises the cutoff by 38.9 %.
    f->setSampleRate(48000.f);
    f->disconnectInput(Tazmel::FREQUENCY_CV_INPUT);
    f->setParam(Tazmel::FREQUENCY_PARAM, std::log2(1000.f));
    m().character = Tazmel::GERMAN_CLASSIC;
    m().oscPitchCorrected = true;
    f->run(4800);
    EXPECT_NEAR(m().usedCutoff(0), 1000.f * 0.60954726f * 1.38888884f, 0.05f);
    m().oscPitchCorrected = false;
    f->run(200);
    EXPECT_NEAR(m().usedCutoff(0), 1000.f * 0.60954726f, 0.05f);

    // German with a silent input: no pitch rise.
    m().character = Tazmel::GERMAN;
    f->disconnectInput(Tazmel::AUDIO_L_INPUT);
    f->run(240);
    EXPECT_NEAR(m().usedCutoff(0), 609.54726f, 0.05f);
}

TEST_F(TazmelTest, NetworkAtTheBritishPositions) {
    float r1, sum, prod;
    Tazmel::network(0.62f, 192000.f, &r1, &sum, &prod);
    EXPECT_NEAR(r1, 18158.123f, 0.05f);
    EXPECT_NEAR(sum, 58110.336f, 0.05f);
    EXPECT_NEAR(prod, 8.418713e8f, 1e3f);
    Tazmel::network(0.f, 192000.f, &r1, &sum, &prod);
    EXPECT_NEAR(sum, 27999.133f, 0.01f);
}

TEST_F(TazmelTest, SavedStateTable) {
    struct Case {
        const char* json;
        int32_t character;
    };
    const Case cases[] = {
        {R"({"doepfer": true})", 3},
        {R"({"german": false, "voicing": 1})", 0},
        {"{}", 2},
        {R"({"screaming": true, "voicing": 1})", 1},
        {R"({"german": 1, "voicing": 1})", 0},
    };
    for (const Case& c : cases) {
        load(c.json);
        EXPECT_EQ(m().character.load(), c.character) << c.json;
    }
    m().character = Tazmel::GERMAN;
    m().oscPitchCorrected = true;
    json_t* data = m().dataToJson();
    EXPECT_EQ(json_integer_value(json_object_get(data, "panelTheme")), 0);
    json_decref(data);
    auto back = f->roundTrip();
    EXPECT_EQ(back->as<Tazmel>().character.load(), Tazmel::GERMAN);
    EXPECT_TRUE(back->as<Tazmel>().oscPitchCorrected.load());
}

TEST_F(TazmelTest, VeryLowRatesUpdateEverySample) {
    f->setSampleRate(300.f);
    f->setParam(Tazmel::DRIVE_PARAM, 0.f);
    f->run(2);
    f->setParam(Tazmel::DRIVE_PARAM, 1.f);
    f->run(1);
    EXPECT_FLOAT_EQ(m().voice(0).target[Tazmel::DRIVE], 2.f * 0.48f * 32.f);
}

// A bad input sample puts out the filter it reaches (the outputs stick at the rails) and stays in
// that side's up-sampling history for a while. The control update that finds the filter out clears
// both, so the filter is finite again from there on, wherever the sample fell in the update
// interval; the other voices' lanes keep their bits. One voice on the left alone takes the module's
// mono path.
TEST_F(TazmelTest, BadInputClearsAtTheNextControlUpdate) {
    const int interval = 120;  // 2.5 ms at 48 kHz
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const auto rightSide = [](int o) {
        return o == Tazmel::MIX_R_OUTPUT || o == Tazmel::HIGHPASS_R_OUTPUT ||
               o == Tazmel::BANDPASS_R_OUTPUT || o == Tazmel::LOWPASS_R_OUTPUT;
    };
    for (int voices : {1, 4})
        for (float bad : {inf, nan})
            for (int p = 0; p < interval; p += 7) {
                ModuleFixture hit(plugin.model("Tazmel")), clean(plugin.model("Tazmel"));
                for (ModuleFixture* x : {&hit, &clean})
                    for (int o = 0; o < Tazmel::NUM_OUTPUTS; ++o) x->connectOutput(o);
                // Left voice 2 and right voice 1 get the bad sample; with one voice, the left.
                const int badLeft = voices == 1 ? 0 : 2, badRight = voices == 1 ? -1 : 1;
                for (int i = 0; i <= p + 2 * interval; ++i) {
                    const float v = 2.f * std::sin(0.03f * static_cast<float>(i));
                    std::vector<float> left(voices, v), right(voices, -v);
                    clean.setInputs(Tazmel::AUDIO_L_INPUT, left);
                    if (voices > 1) clean.setInputs(Tazmel::AUDIO_R_INPUT, right);
                    if (i == p) {
                        left[badLeft] = bad;
                        if (voices > 1) right[badRight] = bad;
                    }
                    hit.setInputs(Tazmel::AUDIO_L_INPUT, left);
                    if (voices > 1) hit.setInputs(Tazmel::AUDIO_R_INPUT, right);
                    hit.run(1);
                    clean.run(1);
                    for (int o = 0; o < Tazmel::NUM_OUTPUTS; ++o)
                        for (int c = 0; c < voices; ++c) {
                            if (c == (rightSide(o) && voices > 1 ? badRight : badLeft)) continue;
                            ASSERT_EQ(std::bit_cast<uint32_t>(hit.output(o, c)),
                                      std::bit_cast<uint32_t>(clean.output(o, c)))
                                << voices << " voices, output " << o << " channel " << c << " sample " << i;
                        }
                    if (i >= p + interval) {
                        const Tazmel::Voice& l = hit.as<Tazmel>().voice(badLeft);
                        ASSERT_TRUE(l.left.filter.finite())
                            << voices << " voices, bad sample at " << p << ", " << i;
                        if (voices > 1) {
                            ASSERT_TRUE(hit.as<Tazmel>().voice(badRight).right.filter.finite())
                                << "bad sample at " << p << ", " << i;
                        }
                    }
                }
            }
}

TEST_F(TazmelTest, PanelAndMenu) {
    PanelFixture panel(plugin.model("Tazmel"));
    rack::ui::Menu* menu = panel.openContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(panel.menuItem(menu, "Self-oscillation pitch (German classic)"), nullptr);
    rack::ui::Menu* characters = panel.openSubmenu(menu, "Character");
    ASSERT_NE(characters, nullptr);
    EXPECT_TRUE(panel.clickMenuItem(characters, "German classic"));
    menu = panel.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::Menu* pitch = panel.openSubmenu(menu, "Self-oscillation pitch (German classic)");
    ASSERT_NE(pitch, nullptr);
    EXPECT_TRUE(panel.clickMenuItem(pitch, "Corrected (tracks knob)"));
    EXPECT_TRUE(panel.as<Tazmel>().oscPitchCorrected.load());
}

}  // namespace
