#include "NativeModule.hpp"

#include "DisplayBuffer.hpp"

#include <DevaZazivi/ModuleRegistry.hpp>
#include <DevaZazivi/PixelFormat.hpp>
#include <DevaZazivi/SmartCoreProcessor.hpp>

#include <cairo.h>
#include <gtest/gtest.h>

#include <zazivi/RackHarness.hpp>

#include <bit>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace zazivi::runner {
namespace {

using namespace DevaZazivi;

struct EchoInfo : ModuleInfoBase {
    static constexpr std::string_view slug{"Echo"};
    static constexpr std::string_view description{"Test module"};
    static constexpr uint32_t width_hp = 4;
    static constexpr std::array<Element, 8> Elements{{
        Knob{.place = {5, 10, 9, 9}, .name = "Level", .default_value = 0.25f},
        KnobSnapped{.place = {5, 20, 9, 9}, .name = "Grid", .num_pos = 3, .pos_names = {"Off", "4", "8"}},
        LitButton{.place = {5, 30, 7, 7}, .name = "Record"},
        JackInput{.place = {5, 40, 8, 8}, .name = "In"},
        JackInput{.place = {5, 50, 8, 8}, .name = "CV"},
        JackOutput{.place = {5, 60, 8, 8}, .name = "Out"},
        MenuChoice{.name = "Mode", .num_choices = 2, .choice_names = {"Trigger", "Gate"}},
        GraphicDisplay{.place = {1, 70, 10, 5, Coords::TopLeft}, .name = "Display"},
    }};
    static constexpr std::array<BypassRoute, 1> bypass_routes{{{0, 0}}};
};

static_assert(CoreHelper<EchoInfo>::NumParams == 4);
static_assert(CoreHelper<EchoInfo>::NumInputs == 2);
static_assert(CoreHelper<EchoInfo>::NumLights == 2);
static_assert(CoreHelper<EchoInfo>::kIndices[7].light_idx == 1);

// Output: In when patched (else -1) plus the three other parameters; light 0 follows Level.
class EchoCore : public SmartCoreProcessor<EchoInfo> {
  public:
    void update() override {
        setOutput(0, (inputPatched(0) ? input(0) : -1.f) + param(1) * 100.f + param(3) * 1000.f);
        setLight(0, param(0));
    }
    void set_samplerate(float rate) override { sampleRate = rate; }
    void set_param(int id, float value) override {
        ++paramsSet;
        SmartCoreProcessor<EchoInfo>::set_param(id, value);
    }
    void show_graphic_display(int id, std::span<uint32_t> pixels, unsigned width, lv_obj_t*) override {
        if (id == 1) {
            shown = pixels;
            shownWidth = width;
        }
    }
    bool draw_graphic_display(int id) override {
        if (id != 1 || shown.empty()) return false;
        for (auto& p : shown) p = packARGB(200, 100, 50, 255);
        return true;
    }
    void hide_graphic_display(int) override { shown = {}; }
    float sampleRate = 0.f;
    int paramsSet = 0;
    std::span<uint32_t> shown;
    unsigned shownWidth = 0;
};

const NativeModuleRecord& echoRecord() {
    static const NativeModuleRecord* record = [] {
        register_module(
            "TestBrand", "Echo", [] { return std::make_unique<EchoCore>(); },
            ModuleInfoView::makeView<EchoInfo>(), "TestBrand/Echo.png");
        return NativeModules::find("TestBrand", "Echo");
    }();
    return *record;
}

TEST(NativeModule, RegistrationKeepsTheTableAndRefusesASecondSlug) {
    const auto& r = echoRecord();
    EXPECT_EQ(r.counts.num_params, 4);
    EXPECT_EQ(r.counts.num_outputs, 1);
    EXPECT_EQ(r.faceplate, "TestBrand/Echo.png");
    ASSERT_EQ(r.bypass_routes.size(), 1u);
    EXPECT_FALSE(register_module(
        "TestBrand", "Echo", [] { return std::make_unique<EchoCore>(); },
        ModuleInfoView::makeView<EchoInfo>(), ""));
}

TEST(NativeModule, HandsTheCoreNormalisedControlsAndPatchedInputs) {
    RackHarness h(48000.f);
    auto& m = dynamic_cast<NativeModule&>(h.add(std::make_unique<NativeModule>(echoRecord())));
    auto& core = static_cast<EchoCore&>(m.core());
    EXPECT_FLOAT_EQ(m.params[0].getValue(), 0.25f);  // the knob's default
    EXPECT_EQ(m.paramQuantities[1]->getDisplayValueString(), "Off");
    m.params[1].setValue(2.f);  // "8", the last of three positions: 1.0 for the core
    m.params[3].setValue(1.f);  // "Gate"
    h.setSampleRate(96000.f);
    EXPECT_EQ(core.sampleRate, 96000.f);

    h.holdOutput(m, 0);
    h.step();
    EXPECT_FLOAT_EQ(m.outputs[0].getVoltage(), -1.f + 100.f + 1000.f);
    EXPECT_FLOAT_EQ(m.lights[0].getBrightness(), 0.25f);

    h.feedInput(m, 0);
    m.inputs[0].setVoltage(3.f);
    h.step();
    EXPECT_FLOAT_EQ(m.outputs[0].getVoltage(), 3.f + 1100.f);

    h.unfeedInput(m, 0);
    h.step();
    EXPECT_FLOAT_EQ(m.outputs[0].getVoltage(), -1.f + 1100.f);
    ASSERT_EQ(m.displays().size(), 1u);
    EXPECT_EQ(m.displays()[0].id, 1);
}

TEST(NativeModule, HandsOverOnlyTheParametersThatMoved) {
    RackHarness h(48000.f);
    auto& m = dynamic_cast<NativeModule&>(h.add(std::make_unique<NativeModule>(echoRecord())));
    auto& core = static_cast<EchoCore&>(m.core());
    h.step();
    core.paramsSet = 0;
    h.step();
    EXPECT_EQ(core.paramsSet, 0);
    struct Case {
        int param;
        float value;
        int sets;  // calls the step makes
        float given;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {0, 0.5f, 1, 0.5f}, {0, 0.5f, 0, 0.5f}, {0, 0.25f, 1, 0.25f}, {0, 0.f, 1, 0.f},  {0, -0.f, 1, -0.f},
        {0, nan, 1, nan},   {0, nan, 0, nan},   {1, 1.f, 1, 0.5f},    {1, 1.f, 0, 0.5f}, {1, 2.f, 1, 1.f},
    };
    for (const Case& c : cases) {
        m.params[c.param].setValue(c.value);
        core.paramsSet = 0;
        h.step();
        EXPECT_EQ(core.paramsSet, c.sets) << c.param << " " << c.value;
        EXPECT_EQ(std::bit_cast<uint32_t>(core.get_param(c.param)), std::bit_cast<uint32_t>(c.given))
            << c.param << " " << c.value;
    }
}

TEST(NativeModule, DisplayDrawsIntoABufferSavedAsPng) {
    NativeModule m(echoRecord());
    DisplayBuffer buffer(12, 6);
    m.core().show_graphic_display(1, buffer.pixels(), buffer.width(), nullptr);
    ASSERT_TRUE(m.core().draw_graphic_display(1));
    m.core().hide_graphic_display(1);

    std::string path = ::testing::TempDir() + "native-display-" + std::to_string(::getpid()) + ".png";
    std::string error;
    ASSERT_TRUE(buffer.savePng(path, error)) << error;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 12);
    EXPECT_EQ(cairo_image_surface_get_height(png), 6);
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png) +
                                            5 * cairo_image_surface_get_stride(png));
    EXPECT_EQ(row[11], packARGB(200, 100, 50, 255));
    cairo_surface_destroy(png);
    std::filesystem::remove(path);
}

TEST(SmartCoreProcessor, IgnoresIdsOutsideItsCounts) {
    EchoCore core;
    core.set_param(99, 1.f);
    EXPECT_EQ(core.get_param(99), 0.f);
    EXPECT_EQ(core.get_output(-1), 0.f);
    core.update();
    EXPECT_FLOAT_EQ(core.get_output(0), -1.f);
}

}  // namespace
}  // namespace zazivi::runner
