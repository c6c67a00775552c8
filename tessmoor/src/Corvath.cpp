// Corvath: a two-channel stage counter. Four stages flip on triggers; with only the first trigger
// input patched they ripple as a four-bit binary counter. Output A sums the A sliders of the stages
// that are not energized, output B the B sliders of those that are.
#include "plugin.hpp"
#include "TriggerInput.hpp"
#include "VoltageSource.hpp"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int STAGE_COUNT = 4;
// A stage's counter reaches this on every second trigger, which is what flips the next stage.
constexpr int32_t RIPPLE_COUNT = 2;

/** Formats the JSON key of a stage's energized state; stage is 0 to 3. */
std::string energizedKey(int stage) {
    char key[32];
    std::snprintf(key, sizeof(key), "energized_channel%d", stage);
    return key;
}

/** A saved energized state truncated to one byte, or the energized default when the key is
 *  missing. A present key of another type reads as its integer value, which is 0. A byte other than
 *  0 and 1 is kept: that stage feeds neither output until its next trigger. */
uint8_t readEnergized(const json_t* value) {
    return value != nullptr ? static_cast<uint8_t>(json_integer_value(value)) : 1;
}

}  // namespace

/** One flip-flop of the counter with its two sliders and their lights. */
struct CorvathStage {
    CorvathStage(rack::engine::Param& sliderA, rack::engine::Param& sliderB, rack::engine::Light& lightA,
                 rack::engine::Light& lightB, TriggerInput& trigger)
        : a(sliderA), b(sliderB), lightA(lightA), lightB(lightB), trigger(trigger) {}

    void flip() {
        counter.count = counter.count < counter.target ? counter.count + 1 : 1;
        energized = energized == 0 ? 1 : 0;
    }

    void restart(uint8_t state) {
        counter.count = 0;
        energized = state;
    }

    /** The A slider lights while the stage feeds output A (state 0), the B slider while it feeds B. */
    void showState() {
        lightA.setBrightness(energized == 0 ? 1.f : 0.f);
        lightB.setBrightness(energized == 1 ? 1.f : 0.f);
    }

    uint8_t energized = 1;
    CountTo counter{RIPPLE_COUNT};
    VCVParam a;
    VCVParam b;
    rack::engine::Light& lightA;
    rack::engine::Light& lightB;
    TriggerInput& trigger;
};

/** One output channel: the scaled sum of its sliders over the stages in its state. */
struct CorvathChannel {
    CorvathChannel(uint8_t channel, rack::engine::Light& levelLight, rack::engine::Output& output,
                   rack::engine::Param& range, std::array<CorvathStage*, STAGE_COUNT> stages)
        : channel(channel), levelLight(levelLight), output(output), range(range), stages(stages) {}

    void update() {
        // Only exactly 1 selects the wide range; the menu shows anything above 0.5 as checked.
        const bool wide = range.getValue() == 1.f;
        const float step = wide ? 2.f : 1.25f;
        const float fullScale = wide ? 8.f : 5.f;
        float sum = 0.f;
        for (CorvathStage* stage : stages) {
            if (channel == 0 && stage->energized == 0) sum += step * stage->a.getVoltage();
            if (channel == 1 && stage->energized == 1) sum += step * stage->b.getVoltage();
        }
        output.setVoltage(sum);
        levelLight.setBrightness(sum / fullScale);
    }

    uint8_t channel;
    rack::engine::Light& levelLight;
    rack::engine::Output& output;
    rack::engine::Param& range;
    std::array<CorvathStage*, STAGE_COUNT> stages;
};

struct Corvath : rack::engine::Module {
    enum ParamId {
        RANGE_A_PARAM,
        RANGE_B_PARAM,
        STAGE_A_PARAM,
        STAGE_B_PARAM = STAGE_A_PARAM + STAGE_COUNT,
        PARAMS_LEN = STAGE_B_PARAM + STAGE_COUNT
    };
    enum InputId { RESET_A_INPUT, RESET_B_INPUT, TRIGGER_INPUT, INPUTS_LEN = TRIGGER_INPUT + STAGE_COUNT };
    enum OutputId { CHANNEL_A_OUTPUT, CHANNEL_B_OUTPUT, OUTPUTS_LEN };
    enum LightId {
        LEVEL_A_LIGHT,
        LEVEL_B_LIGHT,
        STAGE_A_LIGHT,
        STAGE_B_LIGHT = STAGE_A_LIGHT + STAGE_COUNT,
        LIGHTS_LEN = STAGE_B_LIGHT + STAGE_COUNT
    };

    Corvath() {
        config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
        configParam(RANGE_A_PARAM, 0.f, 1.f, 0.f, "Channel A Wider Voltage Range");
        configParam(RANGE_B_PARAM, 0.f, 1.f, 0.f, "Channel B Wider Voltage Range");
        for (int i = 0; i < STAGE_COUNT; i++)
            configParam(STAGE_A_PARAM + i, 0.f, 1.f, 0.f, "Channel A Stage " + std::to_string(i + 1));
        for (int i = 0; i < STAGE_COUNT; i++)
            configParam(STAGE_B_PARAM + i, 0.f, 1.f, 0.f, "Channel B Stage " + std::to_string(i + 1));
        configInput(RESET_A_INPUT, "Reset A");
        configInput(RESET_B_INPUT, "Reset B");
        for (int i = 0; i < STAGE_COUNT; i++)
            configInput(TRIGGER_INPUT + i, "Trigger " + std::to_string(i + 1));
        configOutput(CHANNEL_A_OUTPUT, "Channel A Output V/Oct");
        configOutput(CHANNEL_B_OUTPUT, "Channel B Output V/Oct");

        buildStages();
        resetA = &makeTrigger<SimpleTrigger>(makeSource<VCVInput>(inputs[RESET_A_INPUT]));
        resetB = &makeTrigger<SimpleTrigger>(makeSource<VCVInput>(inputs[RESET_B_INPUT]));
        std::array<CorvathStage*, STAGE_COUNT> stagePointers{};
        for (int i = 0; i < STAGE_COUNT; i++) stagePointers[i] = stages[i].get();
        channelA = std::make_unique<CorvathChannel>(0, lights[LEVEL_A_LIGHT], outputs[CHANNEL_A_OUTPUT],
                                                    params[RANGE_A_PARAM], stagePointers);
        channelB = std::make_unique<CorvathChannel>(1, lights[LEVEL_B_LIGHT], outputs[CHANNEL_B_OUTPUT],
                                                    params[RANGE_B_PARAM], stagePointers);
    }

    void process(const ProcessArgs&) override {
        // A reset wins the sample: the other reset and the stage triggers are not polled, so an edge
        // arriving with it is seen on the next sample if the input is still high.
        if (resetA->isTriggered()) {
            restartStages(1);
        } else if (resetB->isTriggered()) {
            restartStages(0);
        } else {
            // Ascending order lets a count reaching 2 in one stage fire the next in the same sample.
            for (auto& stage : stages) {
                if (stage->trigger.isTriggered()) stage->flip();
                stage->showState();
            }
        }
        channelA->update();
        channelB->update();
    }

    json_t* dataToJson() override {
        json_t* root = json_object();
        for (int i = 0; i < STAGE_COUNT; i++)
            json_object_set_new(root, energizedKey(i).c_str(), json_integer(stages[i]->energized));
        return root;
    }

    void dataFromJson(json_t* root) override {
        for (int i = 0; i < STAGE_COUNT; i++)
            stages[i]->restart(readEnergized(json_object_get(root, energizedKey(i).c_str())));
    }

    void onReset(const ResetEvent& e) override {
        Module::onReset(e);
        restartStages(1);
    }

    void onRandomize(const RandomizeEvent& e) override {
        Module::onRandomize(e);
        for (auto& stage : stages) stage->restart(rack::random::uniform() >= 0.5f ? 1 : 0);
    }

    std::array<std::unique_ptr<CorvathStage>, STAGE_COUNT> stages;

  private:
    /** Stage 1 listens to its own input; each later stage to its own input when patched, otherwise
     *  to the previous stage's counter. */
    void buildStages() {
        for (int i = 0; i < STAGE_COUNT; i++) {
            VoltageSource& port = makeSource<VCVInput>(inputs[TRIGGER_INPUT + i]);
            TriggerInput* trigger = nullptr;
            if (i == 0) {
                trigger = &makeTrigger<SimpleTrigger>(port);
            } else {
                VoltageSource& source = makeSource<NormalledInput>(port, stages[i - 1]->counter);
                trigger = &makeTrigger<NormalledTrigger>(makeTrigger<SimpleTrigger>(source));
            }
            stages[i] = std::make_unique<CorvathStage>(params[STAGE_A_PARAM + i], params[STAGE_B_PARAM + i],
                                                       lights[STAGE_A_LIGHT + i], lights[STAGE_B_LIGHT + i],
                                                       *trigger);
        }
    }

    void restartStages(uint8_t state) {
        for (auto& stage : stages) stage->restart(state);
    }

    // The module owns every source and trigger it builds; the objects only refer to each other.
    template <typename T, typename... Args>
    T& makeSource(Args&&... args) {
        auto source = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *source;
        ownedSources.push_back(std::move(source));
        return result;
    }

    template <typename T, typename... Args>
    T& makeTrigger(Args&&... args) {
        auto trigger = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *trigger;
        ownedTriggers.push_back(std::move(trigger));
        return result;
    }

    std::vector<std::unique_ptr<VoltageSource>> ownedSources;
    std::vector<std::unique_ptr<TriggerInput>> ownedTriggers;
    SimpleTrigger* resetA = nullptr;
    SimpleTrigger* resetB = nullptr;
    std::unique_ptr<CorvathChannel> channelA;
    std::unique_ptr<CorvathChannel> channelB;
};

struct CorvathWidget : rack::app::ModuleWidget {
    explicit CorvathWidget(Corvath* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(createPanel(asset::plugin(pluginInstance, "res/Corvath.svg")));

        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(5.9f, 17.62f)), module, Corvath::RESET_A_INPUT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(18.85f, 17.62f)), module, Corvath::RESET_B_INPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(31.7f, 17.62f)), module, Corvath::CHANNEL_A_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(44.7f, 17.62f)), module, Corvath::CHANNEL_B_OUTPUT));
        addChild(createLightCentered<MediumLight<GreenLight>>(mm2px(Vec(25.8f, 13.52f)), module,
                                                              Corvath::LEVEL_A_LIGHT));
        addChild(createLightCentered<MediumLight<RedLight>>(mm2px(Vec(37.98f, 13.52f)), module,
                                                            Corvath::LEVEL_B_LIGHT));

        const float triggerX[STAGE_COUNT] = {6.0f, 18.85f, 31.75f, 44.7f};
        const float sliderX[STAGE_COUNT] = {6.1f, 18.85f, 31.7f, 44.5f};
        for (int i = 0; i < STAGE_COUNT; i++) {
            addInput(createInputCentered<PJ301MPort>(mm2px(Vec(triggerX[i], 30.7f)), module,
                                                     Corvath::TRIGGER_INPUT + i));
            addParam(createLightParamCentered<VCVLightSlider<GreenLight>>(mm2px(Vec(sliderX[i], 58.2f)),
                                                                          module, Corvath::STAGE_A_PARAM + i,
                                                                          Corvath::STAGE_A_LIGHT + i));
            addParam(createLightParamCentered<VCVLightSlider<RedLight>>(mm2px(Vec(sliderX[i], 97.4f)), module,
                                                                        Corvath::STAGE_B_PARAM + i,
                                                                        Corvath::STAGE_B_LIGHT + i));
        }
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* corvath = static_cast<Corvath*>(module);
        // The browser's preview has no module for the items to read or write.
        if (!corvath) return;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rangeItem(corvath, "2V range for channel A", Corvath::RANGE_A_PARAM));
        menu->addChild(rangeItem(corvath, "2V range for channel B", Corvath::RANGE_B_PARAM));
    }

  private:
    static rack::ui::MenuItem* rangeItem(Corvath* corvath, const std::string& text, int paramId) {
        return rack::createBoolMenuItem(
            text, "", [=] { return corvath->params[paramId].getValue() > 0.5f; },
            [=](bool wide) { corvath->params[paramId].setValue(wide ? 1.f : 0.f); });
    }
};

rack::plugin::Model* modelCorvath = rack::createModel<Corvath, CorvathWidget>("Corvath");
