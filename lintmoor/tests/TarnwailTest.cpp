#include "Tarnwail.hpp"
#include "TarnwailWidget.hpp"
#include "tarnwail/Waves.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int LIGHT_PERIOD = 32;

class TarnwailTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    std::unique_ptr<ModuleFixture> fixture = std::make_unique<ModuleFixture>(plugin.model("Tarnwail"));

    Tarnwail& tw() { return fixture->as<Tarnwail>(); }

    void press(int button, int samples = 10) {
        fixture->setParam(Tarnwail::WAVE_PARAM + button, 1.f);
        fixture->run(samples);
        fixture->setParam(Tarnwail::WAVE_PARAM + button, 0.f);
        fixture->run(1);
    }
    void longPress(int button) { press(button, 48000 + 10); }

    void gateEdge(int input) {
        fixture->setInput(input, 5.f);
        fixture->run(1);
        fixture->setInput(input, 0.f);
        fixture->run(1);
    }

    void load(const char* json) {
        json_t* j = json_loads(json, 0, nullptr);
        ASSERT_NE(j, nullptr) << json;
        tw().dataFromJson(j);
        json_decref(j);
    }

    float lightAfterUpdate(int light) {
        fixture->run(LIGHT_PERIOD);
        return fixture->light(light);
    }
};

}  // namespace

TEST_F(TarnwailTest, SinglePulseChannelGivesTwoAndAHalfVoltsAtTheMix) {
    for (int c = 0; c < Tarnwail::CHANNELS; ++c) fixture->disconnectOutput(Tarnwail::CHANNEL_OUTPUT + c);
    for (int c = 1; c < Tarnwail::CHANNELS; ++c) fixture->setParam(Tarnwail::LEVEL_PARAM + c, 0.f);
    fixture->run(48000);  // let the DC blocker settle
    int nearHigh = 0;
    int nearLow = 0;
    const int cycle = 184;  // samples per cycle of 261.6 Hz at 48 kHz, rounded up
    for (int i = 0; i < cycle; ++i) {
        fixture->run(1);
        const float mix = fixture->output(Tarnwail::MIX_OUTPUT);
        nearHigh += std::fabs(mix - 2.5f) < 0.1f;
        nearLow += std::fabs(mix + 2.5f) < 0.1f;
    }
    EXPECT_GT(nearHigh, 70);
    EXPECT_GT(nearLow, 70);

    fixture->connectOutput(Tarnwail::CHANNEL_OUTPUT + 0);
    fixture->run(1);
    EXPECT_EQ(fixture->output(Tarnwail::MIX_OUTPUT), 0.f);
}

TEST_F(TarnwailTest, RingModulationNegatesTheProduct) {
    // Both pulses start in their high part: the ring-modulated channel reads -1, that is -5 V
    // before the DC blocker has moved.
    fixture->setParam(Tarnwail::RING2_PARAM, 1.f);
    fixture->run(1);
    EXPECT_NEAR(fixture->output(Tarnwail::CHANNEL_OUTPUT + 0), 5.f, 0.01f);
    EXPECT_NEAR(fixture->output(Tarnwail::CHANNEL_OUTPUT + 1), -5.f, 0.01f);
    EXPECT_NEAR(fixture->output(Tarnwail::CHANNEL_OUTPUT + 2), 5.f, 0.01f);
}

TEST_F(TarnwailTest, PwmVoltageSetsTheWidthAtTheNextCycle) {
    struct Case {
        float volts;
        float width;
    };
    for (Case c :
         {Case{5.f, 250.f / 256.f}, Case{-5.f, 6.f / 256.f}, Case{0.f, 0.5f}, Case{2.5f, 192.f / 256.f}}) {
        tw().waves[0] = lintmoor::WAVE_PWM;
        fixture->setInput(Tarnwail::FM_INPUT + 0, c.volts);
        fixture->run(200);  // more than one cycle
        EXPECT_FLOAT_EQ(tw().pulseVoices[0].width, c.width) << c.volts;
    }
}

TEST_F(TarnwailTest, FmMovesThePitchUnlessPwm) {
    fixture->setInput(Tarnwail::FM_INPUT + 1, 1.f);
    const float before = tw().pulseVoices[1].phase;
    fixture->run(1);
    EXPECT_NEAR(tw().pulseVoices[1].phase - before, 2.f * 261.6256f / 48000.f, 1e-6);
}

TEST_F(TarnwailTest, QuantizeRoundsThePitchToSemitones) {
    tw().quantizeOn[0] = true;
    fixture->setParam(Tarnwail::FREQUENCY_PARAM + 0, 1.04f / 12.f);
    fixture->run(1);
    EXPECT_NEAR(tw().pulseVoices[0].phase, 261.6256f * std::exp2(1.f / 12.f) / 48000.f, 1e-6);
}

// Quantizing rounds halves away from zero, and FM is added after it; in PWM mode FM leaves the
// pitch alone.
TEST_F(TarnwailTest, QuantizeThenFmPerWave) {
    struct Case {
        float knob, fm;
        int wave;
        float pitch;
    };
    const Case cases[] = {
        {-0.125f, 0.f, 0, -2.f / 12.f},
        {0.125f, 0.f, 0, 2.f / 12.f},
        {0.f, 0.125f, 0, 0.125f},
        {0.125f, 0.125f, 0, 2.f / 12.f + 0.125f},
        {0.f, 1.f, lintmoor::WAVE_PWM, 0.f},
    };
    for (const Case& c : cases) {
        ModuleFixture f(plugin.model("Tarnwail"));
        Tarnwail& t = f.as<Tarnwail>();
        t.quantizeOn[0] = true;
        t.waves[0] = c.wave;
        f.setParam(Tarnwail::FREQUENCY_PARAM + 0, c.knob);
        f.setInput(Tarnwail::FM_INPUT + 0, c.fm);
        f.run(1);
        EXPECT_NEAR(t.pulseVoices[0].phase, 261.6256f * std::exp2(c.pitch) / 48000.f, 1e-6)
            << "knob " << c.knob << " fm " << c.fm << " wave " << c.wave;
    }
}

TEST_F(TarnwailTest, PitchInputsAreNormalledDownward) {
    fixture->setInput(Tarnwail::PITCH_INPUT + 0, 1.f);
    fixture->run(1);
    for (int c = 0; c < Tarnwail::PULSE_CHANNELS; ++c)
        EXPECT_NEAR(tw().pulseVoices[c].phase, 2.f * 261.6256f / 48000.f, 1e-6) << c;
}

TEST_F(TarnwailTest, UnpatchedGatesDroneWithTheirLightsOn) {
    for (int c = 0; c < Tarnwail::CHANNELS; ++c)
        EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + c), 1.f) << c;
}

TEST_F(TarnwailTest, GatesAreNormalledFromLowerChannels) {
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(LIGHT_PERIOD);
    for (int c = 0; c < Tarnwail::CHANNELS; ++c)
        EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + c), 0.f) << c;

    fixture->setInput(Tarnwail::GATE_INPUT + 2, 5.f);
    fixture->run(LIGHT_PERIOD);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 0), 0.f);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 1), 0.f);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 2), 1.f);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 3), 1.f);
    EXPECT_FALSE(tw().pulseVoices[1].pendingGate);
    EXPECT_TRUE(tw().pulseVoices[2].pendingGate);
}

TEST_F(TarnwailTest, GateThresholdsHaveAHysteresis) {
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(1);
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.6f);
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 0), 0.f);
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.7f);
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 0), 1.f);
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.51f);
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 0), 1.f);
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.5f);
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 0), 0.f);
}

TEST_F(TarnwailTest, LightsChangeOnlyEveryThirtyTwoSamples) {
    fixture->run(LIGHT_PERIOD);
    ASSERT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 0), 1.f);
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(LIGHT_PERIOD - 1);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 0), 1.f);
    fixture->run(1);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 0), 0.f);
}

TEST_F(TarnwailTest, SequencerStepsOnGateEdges) {
    load(R"({"channels":[{"sequencer":true,"sequence":[0,1,2]}]})");
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 5.f);
    fixture->run(1);  // already high at start: no advance
    EXPECT_EQ(tw().sequencePosition[0], 0);
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(1);
    const int expected[] = {1, 2, 0, 1};
    for (int position : expected) {
        gateEdge(Tarnwail::GATE_INPUT + 0);
        EXPECT_EQ(tw().sequencePosition[0], position);
    }
    // The voice drones through the steps; the offset of step 2 (1 V) doubles the frequency.
    EXPECT_TRUE(tw().pulseVoices[0].pendingGate);
    const float before = tw().pulseVoices[0].phase;
    fixture->run(1);
    EXPECT_NEAR(tw().pulseVoices[0].phase - before, 2.f * 261.6256f / 48000.f, 1e-6);
    // A gate source makes the light follow the gate while playing.
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 0), 0.f);
}

TEST_F(TarnwailTest, SequenceWithoutGateHoldsItsFirstStepAndKeepsTheLightOff) {
    load(R"({"channels":[{"sequencer":true,"sequence":[0,0.5]}]})");
    fixture->run(LIGHT_PERIOD);
    EXPECT_EQ(tw().sequencePosition[0], 0);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 0), 0.f);
}

TEST_F(TarnwailTest, ButtonsCycleTheWaves) {
    for (int i = 0; i < 7; ++i) press(3);
    EXPECT_EQ(tw().waves[3], 1);
    EXPECT_EQ(tw().waves[0], 0);
}

TEST_F(TarnwailTest, SettingsModeTogglesQuantizeAndSequencer) {
    longPress(2);
    ASSERT_EQ(tw().uiMode, Tarnwail::MODE_SETTINGS);
    EXPECT_EQ(tw().settingsChannel, 2);
    EXPECT_EQ(tw().waves[2], 0);  // the long press's release does nothing
    press(0);
    EXPECT_TRUE(tw().quantizeOn[2]);
    press(1);
    EXPECT_TRUE(tw().sequencerOn[2]);
    press(3);  // does nothing
    EXPECT_EQ(tw().uiMode, Tarnwail::MODE_SETTINGS);
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 0), 1.f);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 1), 1.f);
    longPress(1);
    EXPECT_EQ(tw().uiMode, Tarnwail::MODE_NORMAL);
}

TEST_F(TarnwailTest, SettingsLightsBlinkAtFourHertz) {
    longPress(0);
    int changes = 0;
    float previous = fixture->light(Tarnwail::CHANNEL_LIGHT + 2);
    for (int i = 0; i < 48000 / LIGHT_PERIOD; ++i) {
        fixture->run(LIGHT_PERIOD);
        const float now = fixture->light(Tarnwail::CHANNEL_LIGHT + 2);
        EXPECT_EQ(now, fixture->light(Tarnwail::CHANNEL_LIGHT + 3));
        changes += now != previous;
        previous = now;
    }
    EXPECT_EQ(changes, 8);  // on and off four times a second
}

TEST_F(TarnwailTest, RecordingStoresOffsetsFromTheFirstStep) {
    fixture->setInput(Tarnwail::PITCH_INPUT + 0, 1.f);  // normalled to channel 2
    longPress(1);
    press(2);
    ASSERT_EQ(tw().uiMode, Tarnwail::MODE_RECORDING);
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 0), 1.f);

    press(2);  // neither the lit button nor the next: ignored
    EXPECT_EQ(tw().recordCount, 0);
    press(1);  // the next one: records step 1 and goes on
    EXPECT_EQ(tw().recordCount, 1);
    EXPECT_EQ(lightAfterUpdate(Tarnwail::CHANNEL_LIGHT + 1), 1.f);
    EXPECT_EQ(fixture->light(Tarnwail::CHANNEL_LIGHT + 0), 0.f);

    fixture->setParam(Tarnwail::FREQUENCY_PARAM + 1, 0.5f);
    press(2);
    fixture->setInput(Tarnwail::PITCH_INPUT + 0, 0.25f);
    press(2);  // the lit one: records a last step and ends
    ASSERT_EQ(tw().uiMode, Tarnwail::MODE_NORMAL);
    ASSERT_EQ(tw().sequenceLength[1], 3);
    EXPECT_TRUE(tw().sequencerOn[1]);
    EXPECT_FLOAT_EQ(tw().sequence[1][0], 0.f);
    EXPECT_FLOAT_EQ(tw().sequence[1][1], 0.5f);
    EXPECT_FLOAT_EQ(tw().sequence[1][2], -0.25f);
}

TEST_F(TarnwailTest, RecordingEndsAfterEightSteps) {
    longPress(0);
    press(2);
    for (int i = 0; i < 8; ++i) press((i + 1) % 4);
    EXPECT_EQ(tw().uiMode, Tarnwail::MODE_NORMAL);
    EXPECT_EQ(tw().sequenceLength[0], 8);
}

TEST_F(TarnwailTest, OneStepRecording) {
    longPress(3);
    press(2);
    press(0);
    EXPECT_EQ(tw().uiMode, Tarnwail::MODE_NORMAL);
    EXPECT_EQ(tw().sequenceLength[3], 1);
    EXPECT_EQ(tw().sequence[3][0], 0.f);
}

TEST_F(TarnwailTest, LongPressDropsARecording) {
    load(R"({"channels":[{"sequence":[0,1]}]})");
    longPress(0);
    press(2);
    press(1);
    longPress(3);
    EXPECT_EQ(tw().uiMode, Tarnwail::MODE_NORMAL);
    EXPECT_EQ(tw().sequenceLength[0], 2);
    EXPECT_EQ(tw().sequence[0][1], 1.f);
}

TEST_F(TarnwailTest, StateRoundTrips) {
    load(
        R"({"channels":[{"wave":3,"quantize":true,"sequencer":true,"sequence":[0,0.25,-1]},{"wave":5},{},{"wave":4}]})");
    json_t* data = fixture->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(data),
              R"({"channels":[{"quantize":true,"sequence":[0.0,0.25,-1.0],"sequencer":true,"wave":3},)"
              R"({"quantize":false,"sequence":[],"sequencer":false,"wave":5},)"
              R"({"quantize":false,"sequence":[],"sequencer":false,"wave":0},)"
              R"({"quantize":false,"sequence":[],"sequencer":false,"wave":4}]})");
    json_decref(data);
    auto restored = fixture->roundTrip();
    Tarnwail& r = restored->as<Tarnwail>();
    EXPECT_EQ(r.waves[0], 3);
    EXPECT_TRUE(r.quantizeOn[0]);
    EXPECT_EQ(r.sequenceLength[0], 3);
    EXPECT_EQ(r.sequence[0][2], -1.f);
}

TEST_F(TarnwailTest, LoadingClampsAndSkips) {
    tw().sequencePosition[0] = 2;
    load(
        R"({"channels":[{"wave":9,"sequence":[1,2,3,4,5,6,7,8,9,10,11,12]},{"wave":-2,"quantize":1,"sequence":["a",2]},)"
        R"({"wave":"x","sequence":5}]})");
    EXPECT_EQ(tw().waves[0], 5);
    EXPECT_EQ(tw().sequenceLength[0], 8);
    EXPECT_EQ(tw().sequencePosition[0], 0);
    EXPECT_EQ(tw().waves[1], 0);
    EXPECT_FALSE(tw().quantizeOn[1]);
    EXPECT_EQ(tw().sequence[1][0], 0.f);
    EXPECT_EQ(tw().sequence[1][1], 2.f);
    EXPECT_EQ(tw().waves[2], 0);
    EXPECT_EQ(tw().sequenceLength[2], 0);

    tw().waves[3] = 4;
    load(R"({"other":1})");
    EXPECT_EQ(tw().waves[3], 4);
}

TEST_F(TarnwailTest, PortNamesAndDescriptions) {
    struct Port {
        int id;
        const char* name;
        const char* description;
    };
    const Port ports[] = {
        {Tarnwail::GATE_INPUT + 0, "Channel 1 gate", ""},
        {Tarnwail::GATE_INPUT + 1, "Channel 2 gate", "Normalled from channel 1"},
        {Tarnwail::GATE_INPUT + 3, "Channel 4 gate", "Normalled from channel 3"},
        {Tarnwail::PITCH_INPUT + 0, "Channel 1 1V/octave pitch", ""},
        {Tarnwail::PITCH_INPUT + 2, "Channel 3 1V/octave pitch", "Normalled from channel 2"},
        {Tarnwail::FM_INPUT + 0, "Channel 1 FM (pulse width in PWM mode: 0 V square, thinnest at +/-5 V)",
         ""},
        {Tarnwail::FM_INPUT + 3, "Channel 4 FM", ""},
    };
    for (const Port& p : ports) {
        rack::engine::PortInfo* info = tw().inputInfos[size_t(p.id)];
        EXPECT_EQ(info->name, p.name);
        EXPECT_EQ(info->description, p.description) << p.name;
    }
    EXPECT_EQ(tw().outputInfos[Tarnwail::CHANNEL_OUTPUT + 1]->description,
              "Patching it takes the channel out of the mix");
}

TEST_F(TarnwailTest, KnobsModelPicksWavesByKnobAndHasNoSequencer) {
    ModuleFixture knobs(plugin.model("TarnwailKnobs"));
    Tarnwail& k = knobs.as<Tarnwail>();
    EXPECT_EQ(knobs.module().getParamQuantity(Tarnwail::WAVE_PARAM + 3)->getDisplayValueString(), "Triangle");
    json_t* j = json_loads(R"({"channels":[{"wave":4,"sequencer":true,"sequence":[0,1]}]})", 0, nullptr);
    k.dataFromJson(j);
    json_decref(j);
    EXPECT_FALSE(k.sequencerOn[0]);
    EXPECT_EQ(k.waves[0], 4);
    knobs.setParam(Tarnwail::WAVE_PARAM + 0, 2.f);
    knobs.run(1);
    EXPECT_EQ(k.waves[0], 2);
    EXPECT_EQ(k.uiMode, Tarnwail::MODE_NORMAL);
}

TEST_F(TarnwailTest, SyncRestartsChannelTwoAtChannelOnesHalfCycle) {
    fixture->setParam(Tarnwail::SYNC_PARAM, 1.f);
    fixture->setParam(Tarnwail::FREQUENCY_PARAM + 1, -1.f);
    const float d2 = 261.6256f / 2.f / 48000.f;
    int syncs = 0;
    for (int i = 0; i < 1000; ++i) {
        fixture->run(1);
        const float s = tw().pulseVoices[0].syncTime;
        if (s >= 0.f) {
            ++syncs;
            EXPECT_NEAR(tw().pulseVoices[1].phase, d2 * (1.f - s), 1e-5);
        }
    }
    EXPECT_GE(syncs, 5);
}

// The rate comes with the event: the engine that sends it need not be the global one.
TEST_F(TarnwailTest, DcBlockersTakeTheRateOfTheEvent) {
    rack::engine::Module::SampleRateChangeEvent e;
    e.sampleRate = 96000.f;
    e.sampleTime = 1.f / 96000.f;
    tw().onSampleRateChange(e);
    lintmoor::DcBlocker expected;
    expected.setSampleRate(96000.f);
    for (const lintmoor::DcBlocker& blocker : tw().dcBlockers) EXPECT_EQ(blocker.k, expected.k);
}

TEST_F(TarnwailTest, ResetClearsModesAndSettings) {
    load(R"({"channels":[{"wave":3,"quantize":true,"sequencer":true,"sequence":[0,1]}]})");
    longPress(1);
    fixture->reset();
    EXPECT_EQ(tw().waves[0], 0);
    EXPECT_FALSE(tw().quantizeOn[0]);
    EXPECT_FALSE(tw().sequencerOn[0]);
    EXPECT_EQ(tw().sequenceLength[0], 0);
    EXPECT_EQ(tw().uiMode, Tarnwail::MODE_NORMAL);
    EXPECT_EQ(tw().sequence[0][1], 1.f);  // step values stay
}

// The panel's "Clear sequence" may zero the length while the audio thread is stepping the
// sequence; the step must never divide by the cleared length nor read beyond it.
TEST_F(TarnwailTest, AClearedSequenceStopsPlaying) {
    load(R"({"channels":[{"sequencer":true,"sequence":[0,1,2]}]})");
    tw().sequenceLength[0] = 0;  // cleared: the sequencer is on but has nothing to play
    tw().sequencePosition[0] = 5;
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(1);
    gateEdge(Tarnwail::GATE_INPUT + 0);
    EXPECT_FALSE(tw().pulseVoices[0].pendingGate);  // not playing: the gate input gates the voice
}

// The menu's sequencer switch and clear write one word each and leave the position to the audio
// thread, which moves it back to the first step on its next sample, before that sample's clock.
TEST_F(TarnwailTest, PanelEditsRestartTheSequenceOnTheNextSample) {
    load(R"({"channels":[{"sequencer":true,"sequence":[0,1,2]}]})");
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(1);
    gateEdge(Tarnwail::GATE_INPUT + 0);
    gateEdge(Tarnwail::GATE_INPUT + 0);
    ASSERT_EQ(tw().sequencePosition[0], 2);

    tw().setSequencer(0, true);
    EXPECT_EQ(tw().sequencePosition[0], 2) << "the panel does not move the position itself";
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 5.f);
    fixture->run(1);
    EXPECT_EQ(tw().sequencePosition[0], 1) << "restarted, then clocked once";
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(1);
    EXPECT_EQ(tw().sequencePosition[0], 1) << "one request restarts once";

    tw().clearSequence(0);
    EXPECT_EQ(tw().sequenceLength[0], 0);
    fixture->run(1);
    EXPECT_EQ(tw().sequencePosition[0], 0);
    EXPECT_TRUE(tw().sequencerOn[0]);
    EXPECT_FALSE(tw().pulseVoices[0].pendingGate) << "nothing to play: the low gate closes the voice";
}

// The panel works on its own thread: while the audio thread clocks the sequence, the menu switches
// the sequencer and changes the wave and quantize settings, and the display reads what it shows.
// Every step the audio thread takes stays inside the sequence. Under the thread sanitizer a plain
// field on either side is reported as a race.
TEST_F(TarnwailTest, PanelAndAudioThreadShareTheSettingsSafely) {
    load(R"({"channels":[{"sequencer":true,"sequence":[0,1,2]}]})");
    fixture->setInput(Tarnwail::GATE_INPUT + 0, 0.f);
    fixture->run(1);
    Tarnwail& module = tw();
    std::atomic<bool> stop = false;
    std::thread panel([&] {
        WaveDisplay display;
        display.module = &module;
        bool highlighted = false;
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            module.setSequencer(0, i % 2 == 0);
            module.waves[1] = i % lintmoor::WAVE_COUNT;
            module.quantizeOn[2] = i % 3 == 0;
            for (int c = 0; c < Tarnwail::CHANNELS; ++c)
                EXPECT_FALSE(display.cellText(c, &highlighted).empty());
        }
    });
    int outside = 0;
    for (int i = 0; i < 5000; ++i) {
        gateEdge(Tarnwail::GATE_INPUT + 0);
        const int position = tw().sequencePosition[0];
        if (position < 0 || position >= 3) ++outside;
    }
    stop = true;
    panel.join();
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(std::isfinite(fixture->output(Tarnwail::MIX_OUTPUT)));
}
