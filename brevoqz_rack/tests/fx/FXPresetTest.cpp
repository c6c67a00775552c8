// The effect modules' presets: the list from the configuration's snapshots and the preset files,
// the first preset as the new defaults, loading with undo and redo, and the saved state.
#include <gtest/gtest.h>

#include <cmath>

#include "FXTestSupport.h"

using namespace vlk::brevoqz_rack;
using fx::FX;
using zazivi::testing::ModuleFixture;

namespace {

const char* const kSnapshots = R"(
<type i="9">
  <snapshot name="First" type="9" p0="-2.0" p1="-1.0" p1_temposync="1" p2="0.5" p2_deform_type="-1.5"
            p3="0.2" p3_temposync="0" p3_deform_type="2.9" p4="-20.0" p4_deactivated="1" p5="60" p6="0.6" p7="0.3"/>
  <snapshot name="Only Time" p0="-1.0"/>
</type>
<type i="2"><snapshot name="Other Type" type="2" p5_deactivated="1"/></type>
<type><snapshot name="No Group Type"/></type>
<!-- a comment between groups -->
<type i="9"><snapshot type="11" name="Second Group"/><other name="Not A Snapshot"/><snapshot p0="-4"/></type>
<type i="17"><snapshot name="Band Two Wide" type="17" p3_extend_range="1"/></type>
)";

const char* const kPresetFile = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<single-fx streaming_version="23">
    <snapshot type="9" name="Aardvark" p0="-3.0" p1="-2.0" p2="0.1" p3="0.0" p4="-24.0" p5="70.0" p6="0.5" p7="0.0" />
</single-fx>
)";

struct FXPresetTest : ::testing::Test {
    fxtest::FXWorld world;
    fxtest::DataFolder data{kSnapshots, {{"Chorus/Aardvark.brvfx", kPresetFile}}};

    template <int N>
    static std::array<float, 12> values(FX<N>& m) {
        std::array<float, 12> v{};
        for (int i = 0; i < 12; ++i) v[static_cast<size_t>(i)] = m.params[i].getValue();
        return v;
    }
};

}  // namespace

TEST_F(FXPresetTest, SnapshotsOfTheTypeComeFirstInDocumentOrderThenTheFiles) {
    ModuleFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    ASSERT_EQ(m.presets.size(), 5u);
    EXPECT_EQ(m.presetCount.load(), 5);
    const char* names[] = {"First", "Only Time", "Second Group", "", "Aardvark"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m.presets[i].presetName, names[i]) << i;

    const auto& first = m.presets[0];
    EXPECT_TRUE(first.isFactoryPreset);
    EXPECT_EQ(first.streamingVersion, 24);
    EXPECT_TRUE(first.filePath.empty());
    EXPECT_TRUE(first.categoryPath.empty());
    EXPECT_TRUE(first.paramTempoSync[1]);
    EXPECT_FALSE(first.paramTempoSync[3]);
    EXPECT_EQ(first.paramDeformType[3], 2);
    EXPECT_EQ(first.paramDeformType[2], -1);
    EXPECT_EQ(first.paramDeformType[0], -1);
    EXPECT_TRUE(first.paramDeactivated[4]);

    // A snapshot giving one value keeps the effect's defaults for the others (the engine still
    // holds them: nothing has processed yet).
    const auto& onlyTime = m.presets[1];
    EXPECT_EQ(onlyTime.paramValues[0], -1.f);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(onlyTime.paramValues[static_cast<size_t>(i)], m.fxStorage->p[i].value.f) << i;
    EXPECT_FALSE(onlyTime.paramDeactivated[4]);
    EXPECT_EQ(m.presets[2].effectType, 11);
    // Without a name the reader takes nothing from the entry: the defaults, under an empty name.
    EXPECT_EQ(m.presets[3].paramValues[0], m.fxStorage->p[0].value.f);
    EXPECT_EQ(m.presets[4].streamingVersion, 23);
    EXPECT_FALSE(m.presets[4].filePath.empty());
}

TEST_F(FXPresetTest, TheFirstPresetIsLoadedAndBecomesTheDefaults) {
    ModuleFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    EXPECT_EQ(m.loadedPreset.load(), 0);
    EXPECT_FALSE(m.presetIsDirty.load());
    const auto x = m.presetPositions(0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(m.params[i].getValue(), std::clamp(x[static_cast<size_t>(i)], 0.f, 1.f)) << i;
        EXPECT_EQ(m.paramQuantities[i]->defaultValue, m.params[i].getValue()) << i;
    }
    // The low cut is deactivated in that preset; the high cut is not. Reset keeps the switch
    // defaults (on), but the parameters' reset returns to the preset.
    EXPECT_EQ(m.params[60].getValue(), 0.f);
    EXPECT_EQ(m.params[61].getValue(), 1.f);
    m.params[2].setValue(0.f);
    f.reset();
    EXPECT_FLOAT_EQ(m.params[2].getValue(), x[2]);
    EXPECT_EQ(m.params[60].getValue(), 1.f);

    ModuleFixture r(world.model(2));
    EXPECT_EQ(r.as<FX<2>>().params[60].getValue(), 0.f);
    EXPECT_EQ(r.as<FX<2>>().params[61].getValue(), 1.f);

    ModuleFixture res(world.model(17));
    auto& rm = res.as<FX<17>>();
    EXPECT_EQ(rm.params[60].getValue(), 0.f);
    EXPECT_EQ(rm.params[61].getValue(), 1.f);
    EXPECT_EQ(rm.params[62].getValue(), 0.f);

    // No presets of the type at all: the engine's defaults, nothing loaded.
    ModuleFixture v(world.model(10));
    EXPECT_EQ(v.as<FX<10>>().presetCount.load(), 0);
    EXPECT_EQ(v.as<FX<10>>().loadedPreset.load(), -1);
}

TEST_F(FXPresetTest, LoadingRecordsOneStepThatUndoesAndRedoes) {
    ModuleFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    auto& history = f.harness().history();
    const auto before = values(m);
    m.presetIsDirty = true;

    f.harness().inContext([&] { m.loadPreset(4); });
    EXPECT_EQ(m.loadedPreset.load(), 4);
    EXPECT_FALSE(m.presetIsDirty.load());
    EXPECT_EQ(m.params[60].getValue(), 1.f);
    const auto loaded = values(m);
    ASSERT_EQ(history.actions.size(), 1u);

    f.harness().inContext([&] { history.undo(); });
    EXPECT_EQ(values(m), before);
    EXPECT_EQ(m.loadedPreset.load(), 0);
    EXPECT_TRUE(m.presetIsDirty.load());
    EXPECT_EQ(m.params[60].getValue(), 0.f);

    // Redo applies the preset again without recording another step.
    f.harness().inContext([&] { history.redo(); });
    EXPECT_EQ(values(m), loaded);
    EXPECT_EQ(m.loadedPreset.load(), 4);
    EXPECT_EQ(history.actions.size(), 1u);
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());

    // Two loads of one preset are two steps; undoing the second leaves the first's result.
    f.harness().inContext([&] {
        m.loadPreset(1);
        m.params[0].setValue(0.25f);
        m.loadPreset(1);
        history.undo();
    });
    EXPECT_EQ(history.actions.size(), 3u);
    EXPECT_EQ(m.params[0].getValue(), 0.25f);
    EXPECT_EQ(m.loadedPreset.load(), 1);
}

TEST_F(FXPresetTest, UndoAndRedoLeaveModulesOfAnotherTypeOrNoneAlone) {
    ModuleFixture f(world.model(9));
    auto& chorus = f.as<FX<9>>();
    auto& reverb = f.harness().add(f.harness().create(*world.model(2)));
    const float reverbValue = reverb.params[0].getValue();

    FX<9>::PresetChangeAction action;
    action.moduleJson = f.harness().inContext([&] { return APP->engine->moduleToJson(&chorus); });
    action.presetIndex = 1;
    action.moduleId = reverb.id;
    reverb.params[0].setValue(0.123f);
    f.harness().inContext([&] {
        action.undo();
        action.redo();
    });
    EXPECT_EQ(reverb.params[0].getValue(), 0.123f);
    (void)reverbValue;

    action.moduleId = 987654321;
    chorus.params[0].setValue(0.5f);
    f.harness().inContext([&] {
        action.undo();
        action.redo();
    });
    EXPECT_EQ(chorus.params[0].getValue(), 0.5f);
    EXPECT_EQ(chorus.loadedPreset.load(), 0);
}

TEST_F(FXPresetTest, SavedStateNamesThePresetAndRecordsTheEngineValues) {
    ModuleFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    f.harness().inContext([&] { m.loadPreset(1); });
    m.presetIsDirty = true;
    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    json_t* j = m.makeModuleSpecificJson();
    EXPECT_EQ(json_integer_value(json_object_get(j, "loadedPreset")), 1);
    EXPECT_STREQ(json_string_value(json_object_get(j, "presetName")), "Only Time");
    EXPECT_TRUE(json_is_true(json_object_get(j, "presetIsDirty")));
    EXPECT_EQ(json_integer_value(json_object_get(j, "clockStyle")), 1);
    EXPECT_TRUE(json_is_false(json_object_get(j, "polyphonicMode")));
    json_t* natural = json_object_get(j, "paramNatural");
    ASSERT_EQ(json_array_size(natural), 12u);
    for (size_t i = 0; i < 12; ++i) {
        json_t* e = json_array_get(natural, i);
        EXPECT_EQ(json_integer_value(json_object_get(e, "index")), static_cast<json_int_t>(i));
        const int valtype = m.fxStorage->p[i].valtype;
        EXPECT_EQ(json_integer_value(json_object_get(e, "valtype")), valtype);
        EXPECT_EQ(json_object_get(e, "val_f") != nullptr, valtype == valtype_float);
        EXPECT_EQ(json_object_get(e, "val_i") != nullptr, valtype == valtype_int);
    }
    json_decref(j);

    // Reading back: only the same name at the same index restores the preset state.
    ModuleFixture g(world.model(9));
    auto& n = g.as<FX<9>>();
    auto read = [&](const char* text) {
        json_t* o = json_loads(text, 0, nullptr);
        n.readModuleSpecificJson(o);
        json_decref(o);
    };
    read(R"({"loadedPreset": 2, "presetName": "second group", "presetIsDirty": true})");
    EXPECT_EQ(n.loadedPreset.load(), 0);
    read(R"({"loadedPreset": 5, "presetName": "", "presetIsDirty": true})");
    read(R"({"loadedPreset": -1, "presetName": "First", "presetIsDirty": true})");
    read(R"({"loadedPreset": 2, "presetName": "Second Group"})");
    EXPECT_EQ(n.loadedPreset.load(), 0);
    EXPECT_FALSE(n.presetIsDirty.load());
    read(R"({"loadedPreset": 2, "presetName": "Second Group", "presetIsDirty": true})");
    EXPECT_EQ(n.loadedPreset.load(), 2);
    EXPECT_TRUE(n.presetIsDirty.load());

    // The style keeps the stored low byte, and a save writes it back as it was read.
    using Clock = decltype(n.clockProc);
    const struct {
        const char* stored;
        int style;
    } styles[] = {{R"({"clockStyle": 257})", 1},
                  {R"({"clockStyle": 2})", 2},
                  {R"({"clockStyle": 256})", 0},
                  {R"({"clockStyle": -1})", 255},
                  {R"({"clockStyle": "1"})", 0}};
    for (const auto& c : styles) {
        read(c.stored);
        EXPECT_EQ(n.clockProc.clockStyle.load(), c.style) << c.stored;
        json_t* back = n.makeModuleSpecificJson();
        EXPECT_EQ(json_integer_value(json_object_get(back, "clockStyle")), c.style) << c.stored;
        json_decref(back);
    }
    read(R"({"polyphonicMode": 1})");
    EXPECT_FALSE(n.polyphonicMode.load());
    read(R"({"polyphonicMode": true})");
    EXPECT_TRUE(n.polyphonicMode.load());

    // Types without a clock neither write nor read the style.
    ModuleFixture r(world.model(2));
    auto& reverb = r.as<FX<2>>();
    json_t* o = json_loads(R"({"clockStyle": 1})", 0, nullptr);
    reverb.readModuleSpecificJson(o);
    json_decref(o);
    EXPECT_EQ(reverb.clockProc.clockStyle.load(), Clock::QUARTER_NOTE);
    json_t* saved = reverb.makeModuleSpecificJson();
    EXPECT_EQ(json_object_get(saved, "clockStyle"), nullptr);
    json_decref(saved);

    // A module of a type without presets writes no preset state.
    ModuleFixture v(world.model(10));
    json_t* none = v.as<FX<10>>().makeModuleSpecificJson();
    EXPECT_EQ(json_object_get(none, "loadedPreset"), nullptr);
    EXPECT_EQ(json_object_get(none, "presetName"), nullptr);
    json_decref(none);
}

TEST_F(FXPresetTest, ARoundTripKeepsThePresetTheModeAndTheParameters) {
    ModuleFixture f(world.model(24));
    auto& m = f.as<FX<24>>();
    m.params[3].setValue(0.3f);
    auto copy = f.roundTrip();
    auto& n = copy->as<FX<24>>();
    EXPECT_TRUE(n.polyphonicMode.load());
    EXPECT_EQ(n.params[3].getValue(), 0.3f);
    EXPECT_EQ(n.loadedPreset.load(), m.loadedPreset.load());
}
