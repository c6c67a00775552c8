#include "Glimsy.hpp"
#include "PanelParts.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {
// Every intermediate value is held within the swing of the circuit this models.
constexpr float RAIL = 10.5f;

float rail(float x) {
    return rack::math::clamp(x, -RAIL, RAIL);
}
}  // namespace

Glimsy::Glimsy() {
    std::fill(std::begin(amplitudeControl), std::end(amplitudeControl),
              std::numeric_limits<float>::quiet_NaN());
    config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
    configParam(WIDTH_PARAM, 0.f, 1.f, 0.4f, "Width (both pulses)", "%", 0.f, 100.f);
    configParam(WIDTH_CV_PARAM, 0.f, 1.f, 0.f, "Width CV amount", "%", 0.f, 100.f);
    configParam(DISTANCE_PARAM, 0.f, 1.f, 0.6f, "Distance (pulse 2 from pulse 1)", "%", 0.f, 100.f);
    configParam(DISTANCE_CV_PARAM, 0.f, 1.f, 0.f, "Distance CV amount", "%", 0.f, 100.f);
    configParam(AMPLITUDE_PARAM, -1.f, 1.f, 0.5f, "Pulse 2 amplitude", "%", 0.f, 100.f);
    configParam(AMPLITUDE_CV_PARAM, 0.f, 1.f, 0.f, "Amplitude CV amount", "%", 0.f, 100.f);
    configInput(IN_INPUT, "In", "Wave to animate: saw, triangle or sine, +/-5 V");
    configInput(WIDTH_INPUT, "Width CV", "+5 V = full knob turn");
    configInput(DISTANCE_INPUT, "Distance CV", "+5 V = full knob turn");
    configInput(AMPLITUDE_INPUT, "Amplitude CV", "About +6 V = full knob turn");
    configOutput(OUT_OUTPUT, "Out", "Double pulse");
    configLight(PULSE1_LIGHT, "Pulse 1");
    configLight(PULSE2_LIGHT, "Pulse 2");
}

float Glimsy::fractionAbove(float p, float x, float t) {
    const bool wasAbove = p > t;
    const bool isAbove = x > t;
    // A crossing implies p != x, so neither division can be by zero.
    if (wasAbove != isAbove) return isAbove ? (x - t) / (x - p) : (p - t) / (p - x);
    return wasAbove ? 1.f : 0.f;
}

void Glimsy::process(const ProcessArgs& args) {
    int channels = 1;
    for (int i = 0; i < INPUTS_LEN; ++i) channels = std::max(channels, inputs[i].getChannels());

    const float width = params[WIDTH_PARAM].getValue();
    const float widthAmount = params[WIDTH_CV_PARAM].getValue();
    const float distance = params[DISTANCE_PARAM].getValue();
    const float distanceAmount = params[DISTANCE_CV_PARAM].getValue();
    const float amplitude = params[AMPLITUDE_PARAM].getValue();
    const float amplitudeAmount = params[AMPLITUDE_CV_PARAM].getValue();

    float pulse1 = 0.f;
    float pulse2 = 0.f;
    for (int c = 0; c < channels; ++c) {
        const float x = rail(-0.47f * (inputs[IN_INPUT].getPolyVoltage(c) + 5.f));
        const float t1 =
            rail(-0.454545f * (5.f * width + widthAmount * inputs[WIDTH_INPUT].getPolyVoltage(c)));
        const float t2 =
            rail(-0.454545f * (5.f * distance + distanceAmount * inputs[DISTANCE_INPUT].getPolyVoltage(c)));
        const float t3 = rail(t2 + t1);
        const float p = previous[c];

        const float f1 = fractionAbove(p, x, t1);
        const float f2 = t3 < t2 ? fractionAbove(p, x, t3) - fractionAbove(p, x, t2) : 0.f;
        const float t4 = std::max(t1, t3);
        const float f3 = t4 < t2 ? fractionAbove(p, x, t4) - fractionAbove(p, x, t2) : 0.f;

        const float m = rail(1.4666667f * (6.068151f * amplitude +
                                           amplitudeAmount * inputs[AMPLITUDE_INPUT].getPolyVoltage(c)));
        // The amplitude's saturation is computed again only when its control moves.
        if (m != amplitudeControl[c]) {
            amplitudeControl[c] = m;
            saturatedAmplitude[c] = rail(std::tanh(m * 0.00452488707f / 0.0517f) * 0.000342592597f * 47000.f);
        }
        const float m2 = saturatedAmplitude[c];
        const float g = 0.833333313f * m2;
        const float h = rail(g + 15.3f) - RAIL;

        outputs[OUT_OUTPUT].setVoltage(0.5f * (RAIL * f1 + g * f2 + (h - g) * f3), c);
        previous[c] = x;
        if (c == 0) {
            pulse1 = f1;
            pulse2 = f2;
        }
    }
    outputs[OUT_OUTPUT].setChannels(channels);

    lights[PULSE1_LIGHT].setBrightnessSmooth(pulse1, args.sampleTime, 30.f);
    lights[PULSE2_LIGHT].setBrightnessSmooth(pulse2, args.sampleTime, 30.f);
}

void Glimsy::onReset() {
    for (float& p : previous) p = 0.f;
}

struct GlimsyWidget : rack::app::ModuleWidget, PanelCaptions {
    explicit GlimsyWidget(Glimsy* module) {
        setModule(module);
        setPanel(rack::createPanel(rack::asset::plugin(pluginInstance, "res/Glimsy.svg")));
        addScrews(this);

        label(25.4f, 6.f, "GLIMSY", 15.f);
        label(9.6f, 15.f, "WIDTH", 10.f);
        label(25.4f, 15.f, "DIST", 10.f);
        label(41.2f, 15.f, "AMP", 10.f);
        label(17.f, 94.5f, "1", 8.f);
        label(37.f, 94.5f, "2", 8.f);
        label(12.f, 104.f, "IN", 10.f);
        label(38.8f, 104.f, "OUT", 10.f);

        using rack::componentlibrary::PJ301MPort;
        const float columns[] = {9.6f, 25.4f, 41.2f};
        for (int i = 0; i < 3; ++i) {
            addParam(rack::createParamCentered<MediumSilverKnob>(mm(columns[i], 23.f), module,
                                                                 Glimsy::WIDTH_PARAM + 2 * i));
            addParam(rack::createParamCentered<SmallSilverKnob>(mm(columns[i], 40.f), module,
                                                                Glimsy::WIDTH_CV_PARAM + 2 * i));
            addInput(
                rack::createInputCentered<PJ301MPort>(mm(columns[i], 53.f), module, Glimsy::WIDTH_INPUT + i));
        }

        using Light = rack::componentlibrary::SmallLight<TBrightBlueLight<>>;
        addChild(rack::createLightCentered<Light>(mm(14.f, 94.5f), module, Glimsy::PULSE1_LIGHT));
        addChild(rack::createLightCentered<Light>(mm(34.f, 94.5f), module, Glimsy::PULSE2_LIGHT));

        addInput(rack::createInputCentered<PJ301MPort>(mm(12.f, 112.f), module, Glimsy::IN_INPUT));
        addOutput(rack::createOutputCentered<PJ301MPort>(mm(38.8f, 112.f), module, Glimsy::OUT_OUTPUT));
    }
    ~GlimsyWidget() override = default;
};

rack::plugin::Model* modelGlimsy = rack::createModel<Glimsy, GlimsyWidget>("Glimsy");
