// A polyphonic gain with a clip light: the smallest module that uses every part of the host API a
// real module does (parameters, polyphonic ports, lights, JSON state, reset).
#include "plugin.hpp"

struct Gain : Module {
    enum ParamId { GAIN_PARAM, MODE_PARAM, PARAMS_LEN };
    enum InputId { IN_INPUT, INPUTS_LEN };
    enum OutputId { OUT_OUTPUT, OUTPUTS_LEN };
    enum LightId { CLIP_LIGHT, LIGHTS_LEN };

    /** Saved in "data" to prove the state round trip. */
    std::string label = "gain";

    Gain() {
        config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
        configParam(GAIN_PARAM, 0.f, 2.f, 1.f, "Gain", " dB", -10.f, 20.f);
        configSwitch(MODE_PARAM, 0.f, 2.f, 0.f, "Mode", {"Clean", "Clip", "Fold"});
        configInput(IN_INPUT, "Signal");
        configOutput(OUT_OUTPUT, "Signal");
        configLight(CLIP_LIGHT, "Clip");
        configBypass(IN_INPUT, OUT_OUTPUT);
    }

    void process(const ProcessArgs& args) override {
        int channels = std::max(1, inputs[IN_INPUT].getChannels());
        float gain = params[GAIN_PARAM].getValue();
        int mode = int(params[MODE_PARAM].getValue());
        bool clipped = false;
        outputs[OUT_OUTPUT].setChannels(channels);
        for (int c = 0; c < channels; c++) {
            float v = inputs[IN_INPUT].getPolyVoltage(c) * gain;
            if (mode == 1 && std::fabs(v) > 10.f) {
                v = math::clamp(v, -10.f, 10.f);
                clipped = true;
            }
            outputs[OUT_OUTPUT].setVoltage(v, c);
        }
        lights[CLIP_LIGHT].setBrightnessSmooth(clipped ? 1.f : 0.f, args.sampleTime);
    }

    void onReset() override { label = "gain"; }

    json_t* dataToJson() override {
        json_t* rootJ = json_object();
        json_object_set_new(rootJ, "label", json_string(label.c_str()));
        return rootJ;
    }

    void dataFromJson(json_t* rootJ) override {
        if (json_t* labelJ = json_object_get(rootJ, "label"); json_is_string(labelJ)) {
            label = json_string_value(labelJ);
        }
    }
};

struct GainWidget : ModuleWidget {
    GainWidget(Gain* module) {
        setModule(module);
        setPanel(createPanel(asset::plugin(pluginInstance, "res/Gain.svg")));
        addParam(createParamCentered<RoundBlackKnob>(mm2px(Vec(15.24, 30.0)), module, Gain::GAIN_PARAM));
        addParam(createParamCentered<CKSSThree>(mm2px(Vec(15.24, 52.0)), module, Gain::MODE_PARAM));
        addChild(
            createLightCentered<MediumLight<RedLight>>(mm2px(Vec(15.24, 68.0)), module, Gain::CLIP_LIGHT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(15.24, 88.0)), module, Gain::IN_INPUT));
        addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(15.24, 106.0)), module, Gain::OUT_OUTPUT));
    }

    void appendContextMenu(Menu* menu) override {
        auto* gain = dynamic_cast<Gain*>(module);
        if (!gain) return;
        menu->addChild(new MenuSeparator);
        menu->addChild(createMenuLabel("Label: " + gain->label));
    }
};

Model* modelGain = createModel<Gain, GainWidget>("Gain");
