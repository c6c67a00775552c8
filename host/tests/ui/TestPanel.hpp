#pragma once
// A small module and panel with one of each kind of panel part, for the panel tests.
#include <DevaZazivi/MenuUndoFilter.hpp>
#include <rack.hpp>

namespace zazivi::uitest {

/** `recording` stands for content that changes while the module runs (a take): it is saved, but
 * the module keeps it out of menu undo steps. */
struct TestModule : rack::engine::Module, MenuUndoFilter {
    enum ParamIds { CUTOFF_PARAM, MODE_SWITCH_PARAM, NUM_PARAMS };
    enum InputIds { IN_INPUT, NUM_INPUTS };
    enum OutputIds { NUM_OUTPUTS };
    enum LightIds { ACTIVE_LIGHT, NUM_LIGHTS };

    int mode = 0;
    bool invert = false;
    int recording = 0;

    TestModule() {
        config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);
        configParam(CUTOFF_PARAM, 0.f, 1.f, 0.5f, "Cutoff", " %", 0.f, 100.f);
        configSwitch(MODE_SWITCH_PARAM, 0.f, 1.f, 0.f, "Range", {"Low", "High"});
        configInput(IN_INPUT, "Audio");
        configLight(ACTIVE_LIGHT, "Active");
    }

    json_t* dataToJson() override {
        json_t* root = json_object();
        json_object_set_new(root, "mode", json_integer(mode));
        json_object_set_new(root, "invert", json_boolean(invert));
        json_object_set_new(root, "recording", json_integer(recording));
        return root;
    }
    void dataFromJson(json_t* root) override {
        mode = static_cast<int>(json_integer_value(json_object_get(root, "mode")));
        invert = json_is_true(json_object_get(root, "invert"));
        if (json_t* r = json_object_get(root, "recording"))
            recording = static_cast<int>(json_integer_value(r));
    }
    void filterMenuUndoJson(json_t* moduleJ) override {
        if (json_t* data = json_object_get(moduleJ, "data")) json_object_del(data, "recording");
    }
};

/** Draws a green line across the middle and a magenta dot, on the light layer. */
struct TestDisplay : rack::app::LedDisplay {
    void drawLayer(const DrawArgs& args, int layer) override {
        if (layer == 1) {
            nvgBeginPath(args.vg);
            nvgMoveTo(args.vg, 4, box.size.y / 2);
            nvgLineTo(args.vg, box.size.x - 4, box.size.y / 2);
            nvgStrokeColor(args.vg, nvgRGB(0, 255, 0));
            nvgStrokeWidth(args.vg, 3.f);
            nvgStroke(args.vg);
            nvgBeginPath(args.vg);
            nvgCircle(args.vg, 20, 15, 6);
            nvgFillColor(args.vg, nvgRGB(255, 0, 255));
            nvgFill(args.vg);
        }
        LedDisplay::drawLayer(args, layer);
    }
};

struct TestModuleWidget : rack::app::ModuleWidget {
    static constexpr float kKnobX = 75.f, kKnobY = 100.f;

    explicit TestModuleWidget(TestModule* module);
    void appendContextMenu(rack::ui::Menu* menu) override;
};

rack::plugin::Model* testModel();
/** The faceplate art of the test panel. */
std::string testPanelSvg();

}  // namespace zazivi::uitest
