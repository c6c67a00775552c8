#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <rack/random.hpp>

#include "ControlTypes.h"
#include "OscillatorTestSupport.h"
#include "dsp/SineOscillator.h"
#include "dsp/SineOscillatorRenderers.h"

namespace {
constexpr double kPi = 3.141592653589793;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

enum { shape_p = 0, feedback_p, behavior_p, lowcut_p, highcut_p, detune_p, voices_p };

// One Sine slot of a patch, driven as a VCO channel drives it; no drift unless a test asks.
class SineTest : public ::testing::Test {
  protected:
    osctest::OscillatorRig rig{ot_sine};

    SineOscillator& osc() { return static_cast<SineOscillator&>(rig.osc()); }

    void configure(int shape, int behavior, int voices = 1, bool retrigger = true) {
        rig.setInt(shape_p, shape);
        rig.setInt(behavior_p, behavior);
        rig.setInt(voices_p, voices);
        rig.slot().retrigger.value.b = retrigger;
    }
    void start(bool display = false, bool drift = false) { osc().init(60.f, display, drift); }
    std::vector<float> render(int blocks, float pitch, bool stereo = false, float* fm = nullptr,
                              float depth = 0.f) {
        rig.left.clear();
        rig.right.clear();
        if (fm) osc().assign_fm(fm);
        rig.render(blocks, pitch, stereo, 0.f, fm != nullptr, depth);
        return rig.left;
    }
    // Radians per oversampled sample of a voice at this note.
    double omegaOf(float note) const {
        return static_cast<double>(rig.storage->note_to_pitch(note)) * 51.370059621227355 *
               rig.storage->sampleRateOversampledInv;
    }
};

}  // namespace

TEST_F(SineTest, ParametersTheirTypesAndDefaults) {
    const struct {
        const char* name;
        int type;
    } params[] = {{"Shape", ctl_sine_shape},
                  {"Feedback", ctl_sine_feedback},
                  {"Behavior", ctl_sine_behavior},
                  {"Low Cut", ctl_freq_audible_deactivatable_low},
                  {"High Cut", ctl_freq_audible_deactivatable_high},
                  {"Unison Detune", ctl_unison_detune},
                  {"Unison Voices", ctl_unison_voices}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(rig.param(i).get_name(), params[i].name);
        EXPECT_EQ(rig.param(i).ctrltype, params[i].type) << i;
    }
    EXPECT_EQ(rig.param(shape_p).value.i, 0);
    EXPECT_EQ(rig.param(feedback_p).value.f, 0.f);
    EXPECT_EQ(rig.param(behavior_p).value.i, 1);  // new patches: the current renderer
    EXPECT_EQ(rig.param(lowcut_p).value.f, -60.f);
    EXPECT_TRUE(rig.param(lowcut_p).deactivated);
    EXPECT_EQ(rig.param(highcut_p).value.f, 70.f);
    EXPECT_TRUE(rig.param(highcut_p).deactivated);
    EXPECT_FLOAT_EQ(rig.param(detune_p).value.f, 0.1f);
    EXPECT_EQ(rig.param(voices_p).value.i, 1);
    EXPECT_EQ(rig.param(behavior_p).get_display(), "Same as FM2/3");
}

TEST_F(SineTest, StreamRepairByStoredRevision) {
    const struct {
        int revision, shapeBefore, shape;
        float feedback;
        int behavior;
        bool cutsReset, retrigger;
    } cases[] = {
        {16, 4, 4, 0.5f, 1, false, false}, {15, 4, 4, 0.5f, 1, false, true}, {12, 4, 1, 0.5f, 1, true, true},
        {12, 25, 0, 0.5f, 1, true, true},  {10, 6, 4, 0.f, 0, true, true},   {9, 6, 0, 0.f, 0, true, true},
    };
    for (const auto& c : cases) {
        osc().init_ctrltypes();
        rig.param(shape_p).value.i = c.shapeBefore;
        rig.param(feedback_p).value.f = 0.5f;
        rig.param(behavior_p).value.i = 1;
        for (int p : {lowcut_p, highcut_p}) {
            rig.param(p).value.f = 0.f;
            rig.param(p).deactivated = false;
        }
        rig.slot().retrigger.value.b = false;
        osc().handleStreamingMismatches(c.revision, 20);
        EXPECT_EQ(rig.param(shape_p).value.i, c.shape) << c.revision;
        EXPECT_EQ(rig.param(feedback_p).value.f, c.feedback) << c.revision;
        EXPECT_EQ(rig.param(behavior_p).value.i, c.behavior) << c.revision;
        EXPECT_EQ(rig.param(lowcut_p).value.f, c.cutsReset ? -60.f : 0.f) << c.revision;
        EXPECT_EQ(rig.param(lowcut_p).deactivated, c.cutsReset) << c.revision;
        EXPECT_EQ(rig.param(highcut_p).value.f, c.cutsReset ? 70.f : 0.f) << c.revision;
        EXPECT_EQ(rig.param(feedback_p).ctrltype, c.cutsReset ? ctl_fm_feedback : ctl_sine_feedback);
        EXPECT_EQ(rig.slot().retrigger.value.b, c.retrigger) << c.revision;
    }
}

TEST_F(SineTest, UnisonDetuneFactorsPansAndGains) {
    const struct {
        int n;
        float start, step;
        std::vector<std::pair<float, float>> pans;
    } cases[] = {
        {1, 0.f, 1.f, {{1, 1}}},
        {2, -1.f, 2.f, {{0, 2}, {2, 0}}},
        {3, -1.f, 1.f, {{0, 2}, {1, 1}, {2, 0}}},
        {4, -1.f, 2.f / 3.f, {{0, 2}, {4.f / 3, 2.f / 3}, {2.f / 3, 4.f / 3}, {2, 0}}},
        {5, -1.f, 0.5f, {{0, 2}, {1.5f, 0.5f}, {1, 1}, {0.5f, 1.5f}, {2, 0}}},
    };
    for (const auto& c : cases) {
        osc().prepare_unison(c.n);
        EXPECT_EQ(osc().unison_attenuation, static_cast<float>(1.0 / std::sqrt(double(c.n)))) << c.n;
        EXPECT_EQ(osc().detune_start, c.start) << c.n;
        EXPECT_FLOAT_EQ(osc().detune_step, c.step) << c.n;
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(osc().pan_left[i], c.pans[i].first, 1e-6) << c.n << " voice " << i;
            EXPECT_NEAR(osc().pan_right[i], c.pans[i].second, 1e-6) << c.n << " voice " << i;
            EXPECT_EQ(osc().voice_gain[i], i == 0 ? 1.f : 0.f);
        }
    }
    EXPECT_EQ(osc().voice_gain_step, 882.f / 48000.f);
}

TEST_F(SineTest, InitStartsTheVoices) {
    const struct {
        int stored, voices;
        bool display;
    } counts[] = {{0, 1, false}, {17, 16, false}, {7, 7, false}, {7, 1, true}};
    for (const auto& c : counts) {
        configure(0, 1, c.stored, false);
        start(c.display);
        EXPECT_EQ(osc().unison_count, c.voices) << c.stored;
    }
    // The display copy and "Retrigger" start at phase 0 and fade the added voices in.
    EXPECT_EQ(osc().phase[0], 0.0);
    EXPECT_TRUE(osc().unison_fade_pending);
    configure(0, 1, 4, true);
    start();
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(osc().phase[v], 0.0);
        EXPECT_EQ(osc().quadrature[v].sine, 0.f);
        EXPECT_EQ(osc().quadrature[v].neg_cosine, -1.f);
    }
    EXPECT_TRUE(osc().unison_fade_pending);

    configure(0, 1, 4, false);
    start(false, false);
    EXPECT_FALSE(osc().unison_fade_pending);
    for (int v = 0; v < 4; ++v) {
        EXPECT_GE(osc().phase[v], -kPi);
        EXPECT_LT(osc().phase[v], kPi);
        EXPECT_EQ(osc().quadrature[v].sine, std::sin(static_cast<float>(osc().phase[v])));
        EXPECT_EQ(osc().drift_lfo[v].integrator, 0.f);
        if (v > 0) {
            EXPECT_NE(osc().phase[v], osc().phase[v - 1]);
        }
    }
    start(false, true);
    for (int v = 0; v < 4; ++v) {
        EXPECT_GE(osc().drift_lfo[v].integrator, 0.f);
        EXPECT_LT(osc().drift_lfo[v].integrator, 0.0005f);
    }
    EXPECT_EQ(osc().shape_slot, rig.param(shape_p).id);
    EXPECT_EQ(osc().detune_slot, rig.param(detune_p).id);
}

TEST_F(SineTest, CharacterFilterFollowsThePatch) {
    const float t = static_cast<float>(std::fma(-10000.0, 1.0 / 48000.0, 1.0));
    const float t2 = t * t;
    for (int mode : {0, 1, 2, 5}) {
        rig.storage->getPatch().character.value.i = mode;
        start();
        const auto& f = osc().character_filter;
        EXPECT_EQ(f.active, mode == 0 || mode == 2) << mode;
        if (mode == 0) {
            EXPECT_EQ(f.B0, 1.f - t2);
            EXPECT_EQ(f.A1, t2);
        } else if (mode == 2) {
            EXPECT_EQ(f.B0, static_cast<float>(1.0 / (1.0 - double(t2))));
            EXPECT_EQ(f.B1, -(t2 * f.B0));
        }
    }
}

TEST_F(SineTest, InitDesignsTheCutsFromStoredValuesAndGlidesLaterDesigns) {
    rig.param(lowcut_p).value.f = 0.f;
    start();
    const auto& lc = osc().cut.low_cut;
    EXPECT_FALSE(lc.snap_next);
    EXPECT_EQ(lc.b0.current, lc.b0.target);  // the first design applies at once, deactivated or not
    const double first = lc.b0.target;
    rig.param(lowcut_p).value.f = 24.f;
    start();
    EXPECT_EQ(lc.b0.current, first);  // the last target, not the new one
    EXPECT_NE(lc.b0.target, first);
}

TEST_F(SineTest, CurrentRendererPlaysTheApproximatedSine) {
    configure(0, 1);
    start();
    const double w = omegaOf(60.f);
    const auto mono = render(4, 60.f);
    EXPECT_EQ(mono[0], 0.f);  // phase 0, no feedback, no FM
    for (size_t k = 0; k < mono.size(); ++k) ASSERT_NEAR(mono[k], std::sin(k * w), 2e-5) << k;
    start();
    const auto left = render(4, 60.f, true);
    EXPECT_EQ(left, mono);  // one voice: both pans 1, mono (y + y) / 2 = y
    EXPECT_EQ(rig.right, left);
}

TEST_F(SineTest, CurrentRendererFadesAddedVoicesInAfterAZeroPhaseStart) {
    configure(0, 1, 2);
    rig.setFloat(detune_p, 0.f);
    start();
    const double w = omegaOf(60.f);
    render(2, 60.f, true);
    // Voice 0 sits hard right, voice 1 hard left; voice 1 rises by 1/16 per sample.
    for (int k = 0; k < 32; ++k) {
        const double y = std::sqrt(2.0) * std::sin(k * w);
        ASSERT_NEAR(rig.right[k], y, 3e-5) << k;
        ASSERT_NEAR(rig.left[k], k < 16 ? y * k / 16 : y, 3e-5) << k;
    }
}

TEST_F(SineTest, UnisonDetuneMovesEachVoicesPhaseStep) {
    for (bool absolute : {false, true}) {
        configure(0, 1, 3);
        rig.setFloat(detune_p, 0.2f);
        rig.param(detune_p).absolute = absolute;
        start();
        render(1, 60.f);
        for (int v = 0; v < 3; ++v) {
            const float f = std::fma(osc().detune_step, float(v), osc().detune_start);
            double offset;
            if (absolute) {
                const float a = 0.2f * rig.storage->note_to_pitch_inv_ignoring_tuning(60.f) * 16.f;
                offset = std::fma(double(a) / 0.9443, double(f), 0.0);
            } else {
                offset = double(f * 0.2f);
            }
            const double w = omegaOf(static_cast<float>(60.0 + offset));
            double phase = 0;
            for (int k = 0; k < 16; ++k) phase += w;
            // The middle voice (factor 0) is not detuned.
            EXPECT_EQ(osc().phase[v], phase) << absolute << " voice " << v;
        }
    }
}

TEST_F(SineTest, FeedbackBendsTheAngleByTheLastValues) {
    const struct {
        float amount;
        int deform;
    } cases[] = {{0.5f, 0}, {-0.5f, 0}, {0.7f, 1}};
    for (const auto& c : cases) {
        configure(0, 1);
        rig.setFloat(feedback_p, c.amount);
        rig.param(feedback_p).deform_type = c.deform;
        rig.spawn();  // a fresh smoother takes the amount at once
        start();
        const double w = omegaOf(48.f);
        const auto out = render(3, 48.f);
        double last = 0, older = 0;
        for (int k = 0; k < 48; ++k) {
            const double src = c.deform == 1 ? 0.5 * (last + older) : last;
            const double bend = c.amount < 0 ? -c.amount * src * src : c.amount * src;
            const double y = std::sin(k * w + bend);
            ASSERT_NEAR(out[k], y, 1e-4) << c.amount << " " << c.deform << " sample " << k;
            older = last;
            last = y;
        }
    }
}

TEST_F(SineTest, FmDepthIsThirtyTwoPiCubedWithinAMillion) {
    configure(0, 1);
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = 0.02f * std::sin(0.7f * k);
    start();
    const double w = omegaOf(48.f);
    const auto out = render(1, 48.f, false, fm, 0.5f);
    const double depth = static_cast<float>(100.53096491487338 * 0.125);
    for (int k = 0; k < 16; ++k) ASSERT_NEAR(out[k], std::sin(k * w + depth * fm[k]), 1e-4) << k;

    const struct {
        float depth;
        double target;
    } targets[] = {{1.f, static_cast<float>(100.53096491487338)},
                   {30.f, 1e6},
                   {-30.f, -1e6},
                   {-1.f, -static_cast<float>(100.53096491487338)}};
    for (const auto& t : targets) {
        render(1, 48.f, false, fm, t.depth);
        EXPECT_EQ(osc().fm_depth_lag.target, t.target) << t.depth;
    }
    // Without an FM source the block plays unmodulated, yet the depth is followed.
    osc().assign_fm(nullptr);
    start();
    rig.left.clear();
    rig.render(1, 48.f, false, 0.f, true, 2.f);
    EXPECT_NEAR(rig.left[5], std::sin(5 * w), 2e-5);
}

TEST_F(SineTest, ANonFiniteFmSampleDoesNotStayInTheVoice) {
    rig.storage->getPatch().character.value.i = 0;  // Warm keeps its last output
    for (int behavior : {1, 0}) {
        configure(0, behavior);
        rig.setFloat(feedback_p, 0.5f);
        start();
        float fm[16]{};
        fm[3] = kNaN;
        fm[9] = std::numeric_limits<float>::infinity();
        render(1, 48.f, true, fm, 1.f);
        fm[3] = fm[9] = 0.f;
        const auto out = render(4, 48.f, true, fm, 1.f);
        for (float x : out) ASSERT_TRUE(std::isfinite(x)) << behavior;
        EXPECT_TRUE(std::isfinite(osc().phase[0]));
        EXPECT_TRUE(std::isfinite(osc().prev_value_1[0]));
        EXPECT_GT(osctest::rms(out), 0.1);
    }
}

TEST_F(SineTest, VoicesPastTheCountAreComputedButNeverAdvanced) {
    configure(24, 1, 5);  // shape 24 gives 1 at phase 0
    start();
    render(2, 60.f);
    for (int v = 5; v < 8; ++v) {
        EXPECT_EQ(osc().phase[v], 0.0) << v;
        EXPECT_EQ(osc().prev_value_1[v], 1.f) << v;
    }
    EXPECT_NE(osc().phase[4], 0.0);
}

TEST_F(SineTest, MonoBlocksLeaveTheRightBlockAlone) {
    for (int behavior : {0, 1}) {
        configure(3, behavior, 3);
        start();
        std::fill(std::begin(osc().outputRight), std::end(osc().outputRight), 7.f);
        render(2, 60.f);
        for (float x : osc().outputRight) EXPECT_EQ(x, 7.f) << behavior;
    }
}

TEST_F(SineTest, LegacyRendererRotatesBeforeTheSampleWithoutFm) {
    configure(0, 0);
    start();
    const double w = omegaOf(60.f);
    const auto rotated = render(2, 60.f);
    EXPECT_NEAR(rotated[0], std::sin(w), 1e-6);  // not 0: the pair turns first
    for (int k = 0; k < 32; ++k) ASSERT_NEAR(rotated[k], std::sin((k + 1) * w), 2e-5) << k;
    start();
    float fm[16]{};
    const auto withFm = render(2, 60.f, false, fm, 0.f);
    EXPECT_EQ(withFm[0], 0.f);  // the phase advances after the sample
    for (int k = 0; k < 32; ++k) ASSERT_NEAR(withFm[k], std::sin(k * w), 2e-5) << k;
}

TEST_F(SineTest, LegacyRendererWithoutFmPlaysCosineShapesMirrored) {
    configure(22, 0);
    start();
    const double w = omegaOf(72.f);
    const auto rotated = render(8, 72.f);
    start();
    float fm[16]{};
    const auto withFm = render(8, 72.f, false, fm, 0.f);
    for (int k = 0; k < 128; ++k) {
        const double a = (k + 1) * w, b = k * w;
        // The negated cosine stands in: the sine passes where the cosine is negative.
        if (std::fabs(std::cos(a)) > 1e-3) {
            ASSERT_NEAR(rotated[k], std::cos(a) < 0 ? std::sin(a) : 0, 2e-5) << k;
        }
        if (std::fabs(std::cos(b)) > 1e-3) {
            ASSERT_NEAR(withFm[k], std::cos(b) > 0 ? std::sin(b) : 0, 2e-5) << k;
        }
    }
}

TEST_F(SineTest, LegacyVoicesFadeInAndEachPathKeepsItsOwnState) {
    configure(0, 0, 2, false);
    start();
    render(1, 60.f);
    float g = 0;
    for (int k = 0; k < 16; ++k) g = std::min(1.f, g + osc().voice_gain_step);
    EXPECT_EQ(osc().voice_gain[1], g);
    render(10, 60.f);
    EXPECT_EQ(osc().voice_gain[1], 1.f);

    float fm[16];
    std::fill(std::begin(fm), std::end(fm), 0.1f);
    render(3, 60.f, false, fm, 0.3f);
    const double phase = osc().phase[0], lag = osc().fm_depth_lag.value;
    const float sine = osc().quadrature[0].sine;
    render(2, 60.f);  // without FM: the rotating pairs only
    EXPECT_EQ(osc().phase[0], phase);
    EXPECT_EQ(osc().fm_depth_lag.value, lag);
    EXPECT_NE(osc().quadrature[0].sine, sine);
    const float turned = osc().quadrature[0].sine;
    render(1, 60.f, false, fm, 0.3f);
    EXPECT_EQ(osc().quadrature[0].sine, turned);
}

TEST_F(SineTest, PhaseStepsStopAtPi) {
    configure(0, 0);
    start();
    render(1, 200.f);
    EXPECT_EQ(osc().quadrature[0].step_cos, std::cos(3.1415927f));
    configure(0, 1);
    start();
    render(1, 200.f);
    EXPECT_EQ(osc().phase[0], 0.0);  // pi, then 2 pi wrapped to 0, eight times
}

TEST_F(SineTest, LegacyFmPhaseWrapsByWholeTurns) {
    using Brevo::SineRendering::legacyWrappedPhase;
    EXPECT_EQ(legacyWrappedPhase(3.1415927f), -3.1415925f);
    EXPECT_EQ(legacyWrappedPhase(3.1415925f), 3.1415925f);
    EXPECT_EQ(legacyWrappedPhase(-3.1415927f), 3.1415923f);
    EXPECT_NEAR(legacyWrappedPhase(20.0), 20.0 - 6 * kPi, 1e-5);
    EXPECT_TRUE(std::isnan(legacyWrappedPhase(kNaN)));
}

TEST_F(SineTest, BlockEntryChoosesThePathAndSilencesUnknownShapes) {
    for (int behavior : {0, 1}) {
        for (int shape : {28, -1}) {
            configure(0, behavior);
            start();
            render(1, 60.f, true);
            rig.setInt(shape_p, shape);
            render(1, 60.f, true);
            for (int k = 0; k < 16; ++k) {
                ASSERT_EQ(osc().outputLeft[k], 0.f) << behavior << " " << shape;
                ASSERT_EQ(osc().outputRight[k], 0.f) << behavior << " " << shape;
            }
        }
    }
    // The current path stores the block's feedback even for an unknown shape; the legacy one not.
    configure(28, 1);
    start();
    rig.setFloat(feedback_p, 0.25f);
    render(1, 60.f);
    EXPECT_EQ(osc().feedback_amount, 0.25f);
    configure(3, 0);
    rig.setFloat(feedback_p, 0.75f);
    render(1, 60.f);
    EXPECT_EQ(osc().feedback_amount, 0.25f);

    // Any behaviour other than 0 is the current one.
    osctest::OscillatorRig other{ot_sine};
    rig.setFloat(feedback_p, 0.f);
    rig.spawn();
    for (auto* r : {&rig, &other}) {
        r->setInt(shape_p, 5);
        r->setInt(behavior_p, r == &rig ? 1 : 2);
        r->slot().retrigger.value.b = true;
        r->osc().init(60.f, false, false);
        r->left.clear();
        r->render(2, 60.f, true);
    }
    EXPECT_EQ(rig.left, other.left);
}

TEST_F(SineTest, MonoBlocksLeaveTheCharacterFiltersRightHistoryAlone) {
    rig.storage->getPatch().character.value.i = 0;
    configure(1, 1);
    start();
    render(3, 60.f);
    EXPECT_EQ(osc().character_filter.previousOut[1], 0.f);
    EXPECT_NE(osc().character_filter.previousOut[0], 0.f);
}

TEST_F(SineTest, CutsOffLeaveTheBlockAndTheirStateAlone) {
    configure(0, 1);
    start();
    const auto out = render(2, 60.f);
    const double w = omegaOf(60.f);
    for (int k = 0; k < 32; ++k) ASSERT_NEAR(out[k], std::sin(k * w), 2e-5);
    for (auto* f : {&osc().cut.low_cut, &osc().cut.high_cut}) {
        EXPECT_EQ(f->s1[0], 0.0);
        EXPECT_EQ(f->s2[1], 0.0);
    }
}

TEST_F(SineTest, CutsRemoveWhatIsOutsideTheirBand) {
    const struct {
        int cut;
        float value, pitch;
        double minRatio, maxRatio;
    } cases[] = {
        {lowcut_p, 24.f, 33.f, 0.0, 0.05},    // 1760 Hz high-pass on 55 Hz
        {lowcut_p, -60.f, 69.f, 0.95, 1.01},  // 13.75 Hz high-pass on 440 Hz
        {highcut_p, -24.f, 93.f, 0.0, 0.05},  // 110 Hz low-pass on 1760 Hz
        {highcut_p, 70.f, 93.f, 0.95, 1.05},  // 25 kHz low-pass on 1760 Hz
    };
    for (const auto& c : cases) {
        configure(0, 1);
        start();
        const double dry = osctest::rms(render(60, c.pitch), 16 * 30);
        rig.setFloat(c.cut, c.value);
        rig.param(c.cut).deactivated = false;
        rig.spawn();  // designed afresh, not gliding from the last design
        start();
        const double wet = osctest::rms(render(60, c.pitch), 16 * 30);
        EXPECT_GE(wet / dry, c.minRatio) << c.cut << " " << c.value;
        EXPECT_LE(wet / dry, c.maxRatio) << c.cut << " " << c.value;
        rig.param(c.cut).deactivated = true;
    }
}

TEST_F(SineTest, CutsAboveTheOversampledNyquistMuteOrPass) {
    rig.storage->setSamplerate(8000.f);
    rig.setFloat(lowcut_p, 70.f);
    rig.setFloat(highcut_p, 70.f);
    start();
    const auto& lc = osc().cut.low_cut;
    const auto& hc = osc().cut.high_cut;
    for (double t : {lc.a1.target, lc.a2.target, lc.b0.target, lc.b1.target, lc.b2.target}) EXPECT_EQ(t, 0.0);
    EXPECT_EQ(hc.b0.target, 1.0);
    EXPECT_EQ(hc.a1.target, 0.0);
}

TEST_F(SineTest, MonoBlocksFilterTheRightBlockToo) {
    configure(0, 1);
    rig.setFloat(lowcut_p, 20.f);
    rig.param(lowcut_p).deactivated = false;
    start();
    std::fill(std::begin(osc().outputRight), std::end(osc().outputRight), 1.f);
    render(1, 60.f);
    EXPECT_LT(osc().outputRight[15], 0.99f);
}

namespace {
struct GoldenPath {
    const char* name;
    int shape, behavior, voices;
    bool retrigger, stereo, fm;
    float feedback;
    int deform, character;
    bool cuts, absoluteDetune;
};

// Samples 40..47 of the third block, pinned as bits: the same on every target.
const GoldenPath kGolden[] = {
    {"current-stereo-fm", 27, 1, 3, false, true, true, -0.3f, 1, 0, true, true},
    {"current-mono", 5, 1, 4, true, false, false, 0.4f, 0, 2, false, false},
    {"legacy-stereo", 22, 0, 3, false, true, false, 0.f, 0, 2, true, false},
    {"legacy-mono-fm", 19, 0, 2, true, false, true, 0.f, 0, 0, false, true},
};

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
}  // namespace

TEST_F(SineTest, GoldenBlocksPerPath) {
    for (const auto& g : kGolden) {
        osctest::OscillatorRig r{ot_sine};
        r.storage->getPatch().character.value.i = g.character;
        r.setInt(shape_p, g.shape);
        r.setInt(behavior_p, g.behavior);
        r.setInt(voices_p, g.voices);
        r.setFloat(detune_p, 0.3f);
        r.param(detune_p).absolute = g.absoluteDetune;
        r.setFloat(feedback_p, g.feedback);
        r.param(feedback_p).deform_type = g.deform;
        r.slot().retrigger.value.b = g.retrigger;
        if (g.cuts) {
            r.setFloat(lowcut_p, -20.f);
            r.setFloat(highcut_p, 40.f);
            r.param(lowcut_p).deactivated = r.param(highcut_p).deactivated = false;
        }
        float fm[16];
        for (int k = 0; k < 16; ++k) fm[k] = 0.5f * std::sin(0.3f * static_cast<float>(k));
        r.osc().assign_fm(fm);
        rack::random::seed(2026);
        r.osc().init(57.3f, false, true);
        r.render(3, 57.3f, g.stereo, 1.f, g.fm, 0.2f);
        const std::string path = std::string("sine/") + g.name;
        for (size_t k = 40; k < 48; ++k) {
            const std::string sample = std::to_string(k);
            EXPECT_TRUE(zazivi::testing::matchesPinned(path + "/left-" + sample, bitsOf(r.left[k])));
            if (g.stereo) {
                EXPECT_TRUE(zazivi::testing::matchesPinned(path + "/right-" + sample, bitsOf(r.right[k])));
            }
        }
        for (float x : r.left) ASSERT_TRUE(std::isfinite(x)) << g.name;
    }
}
