// The Ventoria host, which has no FX module: set up through spawn_effect in the module's order and
// by the patch's control update (no values); its registry, selector, formatters and smoothing, with
// a probe sub-effect standing in for a hosted one.
#include "dsp/effects/VentoriaEffect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "ControlTypes.h"
#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;

/** Two parameters: 0 integral up to 4, 1 bipolar in dB; doubles its input; keeps what it was sent. */
struct Probe final : VentorBaseClass {
    Probe() : VentorBaseClass(48000.0, 2, 2) {}
    bool getEffectName(char* name) override {
        std::strcpy(name, "Probe");
        return true;
    }
    float getParameter(long) override { return 0.5f; }
    void setParameter(long i, float v) override { sent[i] = v; }
    bool parseParameterValueFromString(long, const char* text, float& v) override {
        v = std::strtof(text, nullptr);
        return true;
    }
    bool isParameterBipolar(long i) override { return i == 1; }
    bool isParameterIntegral(long i) override { return i == 0; }
    int parameterIntegralUpperBound(long i) override { return i == 0 ? 4 : -1; }
    void processReplacing(float** in, float** out, long frames) override {
        for (long k = 0; k < frames; ++k) {
            out[0][k] = 2.f * in[0][k];
            out[1][k] = 2.f * in[1][k];
        }
    }
    void getParameterName(long i, char* text) override { std::strcpy(text, i == 0 ? "Steps" : "Level"); }
    void getParameterLabel(long i, char* text) override {
        if (i == 1) std::strcpy(text, "dB");
    }
    void getParameterDisplay(long, char* text, float v, bool) override {
        std::snprintf(text, 256, "%.2f", v);
    }
    float sent[2]{};
};

struct VentoriaRig : EffectRig {
    VentoriaRig() : EffectRig(14) {}
    VentoriaEffect& v() { return as<VentoriaEffect>(); }
    /** The probe in place of the registry's entry, as a set-up would leave it. */
    Probe& hostProbe() {
        v().sub_effect = std::make_unique<Probe>();
        v().resetCtrlTypes(false);
        v().last_selected = 0;
        refresh();
        return static_cast<Probe&>(*v().sub_effect);
    }
    std::string format(int slot, float value, int length = 64) {
        char text[64];
        auto* f = dynamic_cast<ParameterExternalFormatter*>(v().formatters[slot - 1].get());
        f->formatValue(&p(slot), value, text, length);
        return text;
    }
};

TEST(VentoriaEffect, AFreshInstanceHostsTheSilentEntry) {
    VentoriaRig rig;
    EXPECT_STREQ(rig.fx->get_effectname(), "Ventoria");
    EXPECT_STREQ(rig.fx->group_label(0), "Type");
    EXPECT_STREQ(rig.fx->group_label(1), "Effect");
    EXPECT_EQ(rig.fx->group_label(2), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(1), 5);
    EXPECT_EQ(rig.p(0).ctrltype, ctl_ventoria_fx);
    EXPECT_EQ(rig.p(0).max_value.i, 0);
    EXPECT_EQ(rig.p(0).user_data, nullptr);
    EXPECT_EQ(rig.v().last_selected, -1);

    auto [l, r] = rig.run({0.5f, -0.25f, 1.f}, {0.1f});
    for (float x : l) EXPECT_EQ(x, 0.f);
    for (float x : r) EXPECT_EQ(x, 0.f);
    EXPECT_STREQ(rig.fx->group_label(1), "NoOp (Ventoria Build Skipped)");
    auto* mapper = dynamic_cast<ParameterDiscreteIndexRemapper*>(rig.p(0).user_data);
    ASSERT_NE(mapper, nullptr);
    for (int i : {0, 3, -2}) {  // any index reads the nearest entry
        EXPECT_EQ(mapper->nameAtStreamedIndex(i), "NoOp (Ventoria Build Skipped)");
        EXPECT_EQ(mapper->groupNameAtStreamedIndex(i), "NoOp");
        EXPECT_EQ(mapper->remapStreamedIndexToDisplayIndex(i), -1);
    }
    EXPECT_EQ(mapper->totalIndexOrdering(), std::vector<int>{-1});
    EXPECT_TRUE(mapper->hasGroupNames());
    for (int s = 1; s < 12; ++s) {
        EXPECT_EQ(rig.p(s).ctrltype, ctl_none) << s;
        EXPECT_EQ(std::string(rig.p(s).get_name()), "Param " + std::to_string(s - 1));
    }
    EXPECT_EQ(VentorBaseClass::pluginRegistryOrdering(), std::vector<int>{-1});
    EXPECT_EQ(VentorBaseClass::pluginRegistry().size(), 1u);
}

TEST(VentoriaEffect, EachInstanceKeepsItsOwnGroupLabel) {
    VentoriaRig hosting, empty;
    hosting.run({0.f}, {0.f});
    const char* a = hosting.fx->group_label(1);
    const char* b = empty.fx->group_label(1);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, "NoOp (Ventoria Build Skipped)");
    EXPECT_STREQ(b, "Effect");
}

TEST(VentoriaEffect, FormattersStayInsideTheRoomTheyAreGiven) {
    VentoriaRig rig;
    EXPECT_EQ(rig.format(1, 0.5f), "VXA.ERROR 0.500000");
    char text[16];
    std::memset(text, 'x', sizeof text);
    rig.v().formatters[0]->formatValue(&rig.p(1), 0.5f, text, 8);
    EXPECT_STREQ(text, "VXA.ERR");
    EXPECT_EQ(text[8], 'x');
    EXPECT_FALSE(rig.v().formatters[0]->formatValue(&rig.p(1), 0.5f, text, 0));
    EXPECT_EQ(text[8], 'x');
}

TEST(VentoriaEffect, AHostedEffectNamesTypesShowsAndParsesItsSlots) {
    VentoriaRig rig;
    rig.hostProbe();
    EXPECT_EQ(rig.p(1).ctrltype, ctl_ventoria_param_int);
    EXPECT_STREQ(rig.p(1).get_name(), "Steps");
    EXPECT_EQ(rig.p(1).max_value.i, 4);
    EXPECT_EQ(rig.p(1).value.i, 2);  // int(0.5 x 4.999)
    EXPECT_EQ(rig.p(2).ctrltype, ctl_ventoria_param_bipolar);
    EXPECT_EQ(rig.p(2).value.f, 0.5f);
    EXPECT_EQ(rig.p(2).row_offset, 3);
    EXPECT_STREQ(rig.p(3).get_name(), "Param 2");
    EXPECT_EQ(rig.p(3).ctrltype, ctl_none);
    EXPECT_NE(rig.p(0).user_data, nullptr);

    EXPECT_EQ(rig.format(1, 1.f), "4");  // int(1 x 4.99)
    EXPECT_EQ(rig.format(2, 0.5f), "0.50 dB");
    EXPECT_EQ(rig.format(2, 0.5f, 4), "0.5");

    float v = -1.f;
    auto& f = *rig.v().formatters[1];
    EXPECT_FALSE(f.stringToValue(&rig.p(2), "1.5", v));
    EXPECT_EQ(v, -1.f);
    EXPECT_TRUE(f.stringToValue(&rig.p(2), "0.25", v));
    EXPECT_EQ(v, 0.25f);
}

TEST(VentoriaEffect, ParametersReachTheHostedEffectSmoothedPerSample) {
    VentoriaRig rig;
    Probe& probe = rig.hostProbe();
    rig.set(2, 1.f);  // from 0 after construction
    std::vector<float> x(256, 0.25f);
    auto [l, r] = rig.run(x, x);
    EXPECT_EQ(l[5], 0.5f);
    // After 256 samples: 1 - 0.996^255 of the way (the value sent precedes each sample's step).
    EXPECT_NEAR(probe.sent[1], 1.f - std::pow(0.996f, 255.f), 1e-4f);
    EXPECT_NEAR(probe.sent[1], 0.64f, 0.01f);
    EXPECT_FLOAT_EQ(probe.sent[0], rig.p(1).get_value_f01());
}

TEST(VentoriaEffect, ReloadAndSuspendMarkSlotZeroAndSetUpAgain) {
    VentoriaRig rig;
    rig.fx->updateAfterReload();
    EXPECT_TRUE(rig.p(0).deactivated);
    ASSERT_NE(rig.v().sub_effect, nullptr);
    rig.run({0.f}, {0.f});
    EXPECT_FALSE(rig.p(0).deactivated);

    // Suspending sets up again only once the slots are the hosted effect's (slot 1 untyped here).
    VentoriaRig other;
    other.fx->suspend();
    EXPECT_TRUE(other.p(0).deactivated);
    EXPECT_EQ(other.v().sub_effect, nullptr);
    other.run({0.f}, {0.f});
    other.v().sub_effect.reset();
    other.fx->suspend();
    EXPECT_NE(other.v().sub_effect, nullptr);
    EXPECT_EQ(other.v().last_selected, 0);
}

TEST(VentoriaEffect, PatchControlUpdateTypesTheSlotWithoutValues) {
    VentoriaRig rig;
    for (auto& p : rig.slot->p) p.set_type(0);
    rig.storage->getPatch().update_controls(false, nullptr, true);
    EXPECT_EQ(rig.p(0).ctrltype, ctl_ventoria_fx);
    EXPECT_STREQ(rig.p(0).get_name(), "FX");
    EXPECT_EQ(rig.p(5).ctrltype, 1);
}

}  // namespace
