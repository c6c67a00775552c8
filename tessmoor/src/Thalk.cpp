// Thalk: a four-by-four matrix mixer with an aux input that joins output 1 on a fifth output
// through a fading mute.
#include "plugin.hpp"

#include <zazivi/FusedMultiplyAdd.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace {
// Names of inputs A to D; the gain knobs are named from them too (A1 ... D4).
const std::string inputNames[4] = {"A", "B", "C", "D"};
// The two aux parameters follow the sixteen gains.
const int MUTE_PARAM = 16;
const int AUX_GAIN_PARAM = 17;

constexpr int MATRIX_SIZE = 4;
// The fade is recomputed once every 32 samples (frames whose five low bits are 0).
constexpr int64_t FADE_UPDATE_MASK = 31;
constexpr double FADE_OUT_SECONDS = 0.0125;
constexpr double FADE_IN_SECONDS = 0.00125;
// Below (fading out) or above (fading in) these the fade snaps to its end so it stops updating.
constexpr float FADE_SILENT = 0.001f;
constexpr float FADE_OPEN = 0.999f;
}  // namespace

struct Thalk : rack::engine::Module {
    enum InputId { MIX_INPUT, AUX_INPUT = MIX_INPUT + MATRIX_SIZE, INPUTS_LEN };
    enum OutputId { MIX_OUTPUT, AUX_OUTPUT = MIX_OUTPUT + MATRIX_SIZE, OUTPUTS_LEN };
    static constexpr int PARAMS_LEN = MATRIX_SIZE * MATRIX_SIZE + 2;

    Thalk() {
        config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, 0);
        for (int j = 0; j < MATRIX_SIZE; j++) {
            configInput(MIX_INPUT + j, inputNames[j]);
            configOutput(MIX_OUTPUT + j, std::to_string(j + 1));
        }
        configInput(AUX_INPUT, "Aux");
        configOutput(AUX_OUTPUT, "1+Aux");
        for (int j = 0; j < MATRIX_SIZE; j++)
            for (int k = 0; k < MATRIX_SIZE; k++)
                configParam(gainParam(j, k), 0.f, 1.f, 0.f, inputNames[j] + std::to_string(k + 1));
        configParam(MUTE_PARAM, 0.f, 1.f, 0.f, "Aux Mute");
        configParam(AUX_GAIN_PARAM, 0.f, 1.f, 0.f, "2x gain for Auxiliary Input");
    }

    /** The gain from input j (0 = A) to output k + 1. */
    static int gainParam(int j, int k) { return j + MATRIX_SIZE * k; }

    void process(const ProcessArgs& args) override {
        float in[MATRIX_SIZE];
        for (int j = 0; j < MATRIX_SIZE; j++) in[j] = inputs[MIX_INPUT + j].getVoltage();
        float out[MATRIX_SIZE];
        // Unrolled: the knobs' atomic loads keep the compiler from unrolling the matrix by itself,
        // and the loops' counting cost nearly as much as the sums.
#pragma GCC unroll 4
        for (int k = 0; k < MATRIX_SIZE; k++) {
            float sum = 0.f;
#pragma GCC unroll 4
            for (int j = 0; j < MATRIX_SIZE; j++)
                sum = zazivi::fusedMultiplyAdd(params[gainParam(j, k)].getValue(), in[j], sum);
            out[k] = sum;
            outputs[MIX_OUTPUT + k].setVoltage(sum);
        }

        updateFade(args);
        const float auxGain = params[AUX_GAIN_PARAM].getValue() > 0.5f ? 2.f : 1.f;
        outputs[AUX_OUTPUT].setVoltage(out[0] + fade * inputs[AUX_INPUT].getVoltage() * auxGain);
    }

    // A module whose switch is open from the start sees no change: its fade-in counts from the
    // host's frame 0.
    int64_t changeFrame = 0;
    float fade = 0.f;
    uint8_t muted = 0;

  private:
    /** The fade follows the time since the last switch change, not its own previous value, so every
     *  change restarts the curve. */
    void updateFade(const ProcessArgs& args) {
        const bool muteWanted = params[MUTE_PARAM].getValue() == 0.f;
        if (muted && !muteWanted) {
            changeFrame = args.frame;
            muted = 0;
        } else if (!muted && muteWanted) {
            changeFrame = args.frame;
            muted = 1;
        }
        if ((args.frame & FADE_UPDATE_MASK) != 0) return;

        const float t = static_cast<float>(args.frame - changeFrame) / args.sampleRate;
        if (muteWanted && fade > 0.f) {
            fade = static_cast<float>(std::exp(-t / FADE_OUT_SECONDS));
            if (fade < FADE_SILENT) fade = 0.f;
        } else if (!muteWanted && fade < 1.f) {
            fade = static_cast<float>(1.0 - std::exp(-t / FADE_IN_SECONDS));
            if (fade > FADE_OPEN) fade = 1.f;
        }
    }
};

/** A small horizontal two-position toggle: left is 0, right is 1. */
struct SubMiniToggleHoriz2pos : rack::app::SvgSwitch {
    SubMiniToggleHoriz2pos() {
        addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/SubMiniToggleH_0.svg")));
        addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/SubMiniToggleH_2.svg")));
    }
};

struct ThalkWidget : rack::app::ModuleWidget {
    explicit ThalkWidget(Thalk* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(createPanel(asset::plugin(pluginInstance, "res/Thalk.svg")));

        for (int j = 0; j < MATRIX_SIZE; j++) {
            const float x = 6.9f + 11.82f * static_cast<float>(j);
            addInput(createInputCentered<PJ301MPort>(mm2px(Vec(x, 19.55f)), module, Thalk::MIX_INPUT + j));
            addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(x, 32.4f)), module, Thalk::MIX_OUTPUT + j));
        }
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(54.15f, 19.55f)), module, Thalk::AUX_INPUT));
        addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(54.15f, 32.4f)), module, Thalk::AUX_OUTPUT));
        addParam(createParamCentered<SubMiniToggleHoriz2pos>(mm2px(Vec(52.9f, 45.25f)), module, MUTE_PARAM));
        for (int j = 0; j < MATRIX_SIZE; j++)
            for (int k = 0; k < MATRIX_SIZE; k++)
                addParam(createParamCentered<Trimpot>(
                    mm2px(Vec(8.57f + 14.6f * static_cast<float>(k), 58.4f + 16.05f * static_cast<float>(j))),
                    module, Thalk::gainParam(j, k)));
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* thalk = static_cast<Thalk*>(module);
        // The browser's preview has no module for the item to read or write.
        if (!thalk) return;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createBoolMenuItem(
            "2x gain for Auxiliary Input", "",
            [=] { return thalk->params[AUX_GAIN_PARAM].getValue() > 0.5f; },
            [=](bool doubled) { thalk->params[AUX_GAIN_PARAM].setValue(doubled ? 1.f : 0.f); }));
    }
};

rack::plugin::Model* modelThalk = rack::createModel<Thalk, ThalkWidget>("Thalk");
