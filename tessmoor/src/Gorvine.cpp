// Gorvine: seven evenly spaced voltages between two ends. Unpatched, end A stands for 6 V and end B
// for 0 V, giving the fixed ladder 6 V down to 0 V.
#include "plugin.hpp"
#include "VoltageSource.hpp"

#include <memory>
#include <string>

namespace {
constexpr int OUTPUT_COUNT = 7;
// The outputs split the span from A to B into sixths.
constexpr int STEPS = OUTPUT_COUNT - 1;
constexpr float DEFAULT_A_VOLTS = 6.f;
// A light is full at 10 V of its polarity.
constexpr float LIGHT_FULL_VOLTS = 10.f;
}  // namespace

struct Gorvine : rack::engine::Module {
    enum InputId { A_INPUT, B_INPUT, INPUTS_LEN };
    enum OutputId { SPREAD_OUTPUT, OUTPUTS_LEN = SPREAD_OUTPUT + OUTPUT_COUNT };
    // Output i shows positive voltage on light 2i (green) and negative on light 2i + 1 (red).
    enum LightId { SPREAD_LIGHT, LIGHTS_LEN = SPREAD_LIGHT + 2 * OUTPUT_COUNT };

    Gorvine() : defaultA(DEFAULT_A_VOLTS) {
        config(0, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
        configInput(A_INPUT, "CV IN 1");
        configInput(B_INPUT, "CV IN 2");
        for (int i = 0; i < OUTPUT_COUNT; i++)
            configOutput(SPREAD_OUTPUT + i, "Output " + std::to_string(i + 1));
        portA = std::make_unique<VCVInput>(inputs[A_INPUT]);
        portB = std::make_unique<VCVInput>(inputs[B_INPUT]);
        a = std::make_unique<NormalledInput>(*portA, defaultA);
        b = std::make_unique<NormalledInput>(*portB, defaultB);
    }

    void process(const ProcessArgs&) override {
        // Both ends read once a sample, not once an output: each read goes through two virtual calls.
        const float va = a->getVoltage();
        const float vb = b->getVoltage();
        // Unrolled, so that each output's weights are constants: the lights' atomic stores keep the
        // compiler from unrolling it by itself. The lights' values are worked out into plain floats
        // first and stored after: stored as they were worked out, each output took a branch on its
        // sign.
        float brightness[2 * OUTPUT_COUNT];
#pragma GCC unroll 8
        for (int i = 0; i < OUTPUT_COUNT; i++) {
            const float v = (static_cast<float>(STEPS - i) * va) / static_cast<float>(STEPS) +
                            (static_cast<float>(i) * vb) / static_cast<float>(STEPS);
            outputs[SPREAD_OUTPUT + i].setVoltage(v);
            brightness[2 * i] = v >= 0.f ? v / LIGHT_FULL_VOLTS : 0.f;
            brightness[2 * i + 1] = v >= 0.f ? 0.f : -v / LIGHT_FULL_VOLTS;
        }
#pragma GCC unroll 14
        for (int i = 0; i < 2 * OUTPUT_COUNT; i++) lights[SPREAD_LIGHT + i].setBrightness(brightness[i]);
    }

    // The ports and fallbacks the two ends read through; the ends only refer to them.
    ConstantVoltage defaultA;
    ZeroVoltage defaultB;
    std::unique_ptr<VCVInput> portA;
    std::unique_ptr<VCVInput> portB;
    std::unique_ptr<NormalledInput> a;
    std::unique_ptr<NormalledInput> b;
};

struct GorvineWidget : rack::app::ModuleWidget {
    explicit GorvineWidget(Gorvine* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(createPanel(asset::plugin(pluginInstance, "res/Gorvine.svg")));

        const float outputY[OUTPUT_COUNT] = {16.9f, 32.53f, 48.2f, 64.0f, 79.6f, 95.3f, 111.05f};
        const float lightY[OUTPUT_COUNT] = {9.28f, 24.9f, 40.5f, 56.2f, 71.85f, 87.44f, 103.34f};
        for (int i = 0; i < OUTPUT_COUNT; i++) {
            outputPositions[i] = mm2px(Vec(22.45f, outputY[i]));
            lightPositions[i] = mm2px(Vec(23.21f, lightY[i]));
        }

        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(8.0f, 16.9f)), module, Gorvine::A_INPUT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(8.0f, 111.05f)), module, Gorvine::B_INPUT));
        for (int i = 0; i < OUTPUT_COUNT; i++) {
            addOutput(
                createOutputCentered<PJ301MPort>(outputPositions[i], module, Gorvine::SPREAD_OUTPUT + i));
            addChild(createLightCentered<MediumLight<GreenRedLight>>(lightPositions[i], module,
                                                                     Gorvine::SPREAD_LIGHT + 2 * i));
        }
    }

    rack::math::Vec outputPositions[OUTPUT_COUNT];
    rack::math::Vec lightPositions[OUTPUT_COUNT];
};

rack::plugin::Model* modelGorvine = rack::createModel<Gorvine, GorvineWidget>("Gorvine");
