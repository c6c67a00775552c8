// Cadrel: four lanes of stochastic passages. Each passage raises a smoothed control voltage above
// the lane's floor for a random time; passages start at random events (mean gap from Density), on a
// lane's trigger input, or from the guarantee that keeps one enabled lane playing.
#include "plugin.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr int LANE_COUNT = 4;
// Trigger thresholds of the enable buttons and the trigger inputs.
constexpr float TRIGGER_LOW = 0.45f;
constexpr float TRIGGER_HIGH = 0.55f;
// Passage lengths and mean gaps both span 5 s to 90 s on an exponential knob.
constexpr float SHORTEST_SECONDS = 5.f;
constexpr float LONGEST_RATIO = 18.f;
constexpr float SHORTEST_GAP_SECONDS = 0.01f;
constexpr float LANE_FULL_VOLTS = 5.f;

const char* const ROMAN[LANE_COUNT] = {"I", "II", "III", "IV"};

/** 5 s at 0, 90 s at 1, exponential between. */
float exponentialSeconds(float knob) {
    return SHORTEST_SECONDS * std::pow(LONGEST_RATIO, knob);
}

/** A lane's base passage length and the coefficients of its rise and fall lags, computed again only
 *  when its Duration knob or the sample rate moves: a held knob costs a comparison, not a power and
 *  two exponentials a sample. A NaN knob never compares equal and is computed every time. */
struct LaneTiming {
    float knob = std::numeric_limits<float>::quiet_NaN();
    float sampleRate = 0.f;
    float baseDuration = 0.f;
    float aRise = 0.f;
    float aFall = 0.f;

    void update(float durationKnob, float rate) {
        if (durationKnob == knob && rate == sampleRate) return;
        knob = durationKnob;
        sampleRate = rate;
        baseDuration = exponentialSeconds(durationKnob);
        // One-pole lags with the rise and fall times as time constants, both scaled to the passage.
        const float riseTime = rack::math::clamp(0.2f * baseDuration, 0.03f, 2.f);
        const float fallTime = rack::math::clamp(0.4f * baseDuration, 0.3f, 25.f);
        aRise = std::exp(-1.f / (rate * riseTime));
        aFall = std::exp(-1.f / (rate * fallTime));
    }
};

}  // namespace

struct Cadrel : rack::engine::Module {
    enum ParamId {
        DENSITY_PARAM,
        GAP_JITTER_PARAM,
        DURATION_JITTER_PARAM,
        GUARANTEE_PARAM,
        ENABLE_PARAM,
        WEIGHT_PARAM = ENABLE_PARAM + LANE_COUNT,
        DURATION_PARAM = WEIGHT_PARAM + LANE_COUNT,
        FLOOR_PARAM = DURATION_PARAM + LANE_COUNT,
        PARAMS_LEN = FLOOR_PARAM + LANE_COUNT
    };
    enum InputId { DENSITY_INPUT, TRIG_INPUT, INPUTS_LEN = TRIG_INPUT + LANE_COUNT };
    enum OutputId { LANE_OUTPUT, OUTPUTS_LEN = LANE_OUTPUT + LANE_COUNT };
    // Every light is red, green, blue on three consecutive ids.
    enum LightId {
        LANE_LIGHT,
        GUARANTEE_LIGHT = LANE_LIGHT + 3 * LANE_COUNT,
        LIGHTS_LEN = GUARANTEE_LIGHT + 3
    };

    Cadrel() {
        config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
        configParam(DENSITY_PARAM, 0.f, 1.f, 0.7f, "Density", "%", 0.f, 100.f);
        configParam(GAP_JITTER_PARAM, 0.f, 1.f, 0.25f, "Gap Jitter", "%", 0.f, 100.f);
        configParam(DURATION_JITTER_PARAM, 0.f, 1.f, 0.25f, "Duration Jitter", "%", 0.f, 100.f);
        configSwitch(GUARANTEE_PARAM, 0.f, 1.f, 0.f, "Guarantee one lane", {"Off", "On"});
        for (int i = 0; i < LANE_COUNT; i++)
            configButton(ENABLE_PARAM + i, "Lane " + std::to_string(i + 1) + " Enable");
        for (int i = 0; i < LANE_COUNT; i++)
            configParam(WEIGHT_PARAM + i, 0.f, 1.f, 0.8f, std::string("Weight ") + ROMAN[i], "%", 0.f, 100.f);
        for (int i = 0; i < LANE_COUNT; i++)
            configParam(DURATION_PARAM + i, 0.f, 1.f, 0.5f, std::string("Duration ") + ROMAN[i]);
        for (int i = 0; i < LANE_COUNT; i++)
            configParam(FLOOR_PARAM + i, 0.f, 1.f, 0.f, std::string("Floor ") + ROMAN[i], "%", 0.f, 100.f);
        configInput(DENSITY_INPUT, "Density CV");
        for (int i = 0; i < LANE_COUNT; i++) configInput(TRIG_INPUT + i, "Trig " + std::to_string(i + 1));
        for (int i = 0; i < LANE_COUNT; i++)
            configOutput(LANE_OUTPUT + i, std::string("Lane CV ") + ROMAN[i]);
        for (int i = 0; i < LANE_COUNT; i++) configLight(LANE_LIGHT + 3 * i, "Lane " + std::to_string(i + 1));
        configLight(GUARANTEE_LIGHT);
    }

    ~Cadrel() override = default;

    void process(const ProcessArgs& args) override {
        const float density = rack::math::clamp(readDensity(), 0.f, 1.f);
        const float durationJitter = rack::math::clamp(params[DURATION_JITTER_PARAM].getValue(), 0.f, 1.f);
        const float gapJitter = params[GAP_JITTER_PARAM].getValue();
        const bool guarantee = params[GUARANTEE_PARAM].getValue() > 0.5f;
        float weight[LANE_COUNT];
        float baseDuration[LANE_COUNT];
        for (int i = 0; i < LANE_COUNT; i++) {
            weight[i] = rack::math::clamp(params[WEIGHT_PARAM + i].getValue(), 0.f, 1.f);
            timing[i].update(rack::math::clamp(params[DURATION_PARAM + i].getValue(), 0.f, 1.f),
                             args.sampleRate);
            baseDuration[i] = timing[i].baseDuration;
        }

        if (!initialised) {
            initialised = true;
            for (int i = 0; i < LANE_COUNT; i++) laneEnabled[i] = true;
            silenceLanes();
        }

        toggleEnabledLanes();
        startTriggeredPassages(baseDuration, durationJitter);

        // The mean gap is wanted only when a gap is drawn, so its power is taken only then.
        float gap = gapTimer;
        if (!started) {
            // The first event comes after a random part of one mean gap.
            started = true;
            gap = rack::random::uniform() * exponentialSeconds(1.f - density);
            silenceLanes();
        }

        for (int i = 0; i < LANE_COUNT; i++) advanceLane(i, args.sampleTime);

        gap -= args.sampleTime;
        gapTimer = gap;
        if (gap <= 0.f)
            randomEvent(weight, baseDuration, durationJitter, exponentialSeconds(1.f - density), gapJitter);

        if (guarantee) {
            const int lane = guaranteedLane(weight);
            if (lane >= 0) startPassage(lane, baseDuration[lane], durationJitter);
        }

        for (int i = 0; i < LANE_COUNT; i++) {
            smoothLevel(i);
            showLane(i);
        }
        // White while the guarantee is on, red while it is off.
        lights[GUARANTEE_LIGHT + 0].setBrightness(1.f);
        lights[GUARANTEE_LIGHT + 1].setBrightness(guarantee ? 1.f : 0.f);
        lights[GUARANTEE_LIGHT + 2].setBrightness(guarantee ? 1.f : 0.f);
    }

    json_t* dataToJson() override {
        json_t* enabled = json_array();
        for (int i = 0; i < LANE_COUNT; i++) json_array_append_new(enabled, json_boolean(laneEnabled[i]));
        json_t* root = json_object();
        json_object_set_new(root, "laneEnabled", enabled);
        return root;
    }

    void dataFromJson(json_t* root) override {
        const json_t* enabled = json_object_get(root, "laneEnabled");
        if (json_is_array(enabled)) {
            for (size_t i = 0; i < LANE_COUNT && i < json_array_size(enabled); i++)
                laneEnabled[i] = json_is_true(json_array_get(enabled, i));
        }
        // Whatever was loaded, the first sample keeps it rather than enabling every lane.
        initialised = true;
    }

    float gate[LANE_COUNT] = {};
    float level[LANE_COUNT] = {};
    float remaining[LANE_COUNT] = {};
    float gapTimer = 0.f;
    bool started = false;
    rack::dsp::SchmittTrigger buttonTriggers[LANE_COUNT];
    rack::dsp::SchmittTrigger inputTriggers[LANE_COUNT];
    bool laneEnabled[LANE_COUNT] = {true, true, true, true};
    bool initialised = false;
    LaneTiming timing[LANE_COUNT];

  private:
    void toggleEnabledLanes() {
        for (int i = 0; i < LANE_COUNT; i++) {
            if (!buttonTriggers[i].process(params[ENABLE_PARAM + i].getValue(), TRIGGER_LOW, TRIGGER_HIGH))
                continue;
            laneEnabled[i] = !laneEnabled[i];
            if (!laneEnabled[i]) {
                remaining[i] = 0.f;
                gate[i] = 0.f;
            }
        }
    }

    /** A disabled or unpatched lane's trigger is not fed and keeps its state. */
    void startTriggeredPassages(const float* baseDuration, float durationJitter) {
        for (int i = 0; i < LANE_COUNT; i++) {
            rack::engine::Input& trig = inputs[TRIG_INPUT + i];
            if (laneEnabled[i] && trig.getChannels() > 0 &&
                inputTriggers[i].process(trig.getVoltage(0), TRIGGER_LOW, TRIGGER_HIGH))
                startPassage(i, baseDuration[i], durationJitter);
        }
    }

    /** Each idle lane joins the event on its own with probability equal to its weight; a playing
     *  lane is left alone. The next gap replaces the timer, dropping the overshoot below 0, and is
     *  uniform within +-30 % of the mean gap at full jitter. */
    void randomEvent(const float* weight, const float* baseDuration, float durationJitter, float meanGap,
                     float gapJitter) {
        for (int i = 0; i < LANE_COUNT; i++) {
            if (laneEnabled[i] && remaining[i] <= 0.f && weight[i] > 0.f &&
                weight[i] > rack::random::uniform())
                startPassage(i, baseDuration[i], durationJitter);
        }
        const float g = rack::math::clamp(0.3f * rack::math::clamp(gapJitter, 0.f, 1.f), 0.f, 1.f);
        gapTimer = std::fmax(meanGap * (1.f - g + 2.f * g * rack::random::uniform()), SHORTEST_GAP_SECONDS);
    }

    /** The Density CV replaces the knob while patched. */
    float readDensity() {
        rack::engine::Input& cv = inputs[DENSITY_INPUT];
        if (cv.getChannels() > 0) return rack::math::clamp(cv.getVoltage(0) / 10.f, 0.f, 1.f);
        return params[DENSITY_PARAM].getValue();
    }

    void silenceLanes() {
        for (int i = 0; i < LANE_COUNT; i++) {
            gate[i] = 0.f;
            level[i] = 0.f;
            remaining[i] = 0.f;
        }
    }

    /** A start replaces the remaining time of a running passage instead of adding to it. The length
     *  is the base duration scaled by a factor uniform in [1 - J, 1 + J], J at most 0.5. */
    void startPassage(int lane, float baseDuration, float durationJitter) {
        const float j = rack::math::clamp(0.5f * durationJitter, 0.f, 1.f);
        remaining[lane] = std::fmax(baseDuration * (1.f - j + 2.f * j * rack::random::uniform()), 0.f);
        gate[lane] = 1.f;
    }

    void advanceLane(int lane, float dt) {
        if (!laneEnabled[lane]) {
            remaining[lane] = 0.f;
            gate[lane] = 0.f;
        } else if (remaining[lane] > 0.f) {
            remaining[lane] -= dt;
            if (remaining[lane] > 0.f) {
                gate[lane] = 1.f;
            } else {
                remaining[lane] = 0.f;
                gate[lane] = 0.f;
            }
        } else {
            gate[lane] = 0.f;
        }
    }

    /** The enabled lane with the greatest weight (the lowest-numbered among equals) when no enabled
     *  lane plays; -1 when one plays or none is enabled. */
    int guaranteedLane(const float* weight) const {
        int best = -1;
        for (int i = 0; i < LANE_COUNT; i++) {
            if (!laneEnabled[i]) continue;
            if (remaining[i] > 0.f) return -1;
            if (best < 0 || weight[i] > weight[best]) best = i;
        }
        return best;
    }

    void smoothLevel(int lane) {
        const float target = laneEnabled[lane] ? gate[lane] : 0.f;
        const float a = target > level[lane] ? timing[lane].aRise : timing[lane].aFall;
        level[lane] = rack::math::clamp(target + a * (level[lane] - target), 0.f, 1.f);
    }

    void showLane(int lane) {
        rack::engine::Light* rgb = &lights[LANE_LIGHT + 3 * lane];
        if (laneEnabled[lane]) {
            const float floor = rack::math::clamp(params[FLOOR_PARAM + lane].getValue(), 0.f, 1.f);
            outputs[LANE_OUTPUT + lane].setVoltage(LANE_FULL_VOLTS * (floor + (1.f - floor) * level[lane]));
            for (int c = 0; c < 3; c++) rgb[c].setBrightness(level[lane]);
        } else {
            outputs[LANE_OUTPUT + lane].setVoltage(0.f);
            rgb[0].setBrightness(1.f);
            rgb[1].setBrightness(0.f);
            rgb[2].setBrightness(0.f);
        }
    }
};

struct CadrelWidget : rack::app::ModuleWidget {
    static constexpr const char* LIGHT_ART = "res/ComponentLibrary/MediumLight.svg";

    explicit CadrelWidget(Cadrel* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(createPanel(asset::plugin(pluginInstance, "res/Cadrel.svg")));

        const float width = box.size.x;
        addChild(createWidget<ThemedScrew>(Vec(15.f, 0.f)));
        addChild(createWidget<ThemedScrew>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ThemedScrew>(Vec(15.f, 365.f)));
        addChild(createWidget<ThemedScrew>(Vec(width - 30.f, 365.f)));

        addParam(createParamCentered<RoundBlackKnob>(Vec(73.f, 40.f), module, Cadrel::DENSITY_PARAM));
        addParam(createParamCentered<RoundBlackKnob>(Vec(33.f, 40.f), module, Cadrel::GAP_JITTER_PARAM));
        addParam(
            createParamCentered<RoundBlackKnob>(Vec(113.f, 40.f), module, Cadrel::DURATION_JITTER_PARAM));
        addParam(createParamCentered<CKSS>(Vec(143.f, 40.f), module, Cadrel::GUARANTEE_PARAM));
        addSvgLight(createLightCentered<MediumLight<RedGreenBlueLight>>(Vec(143.f, 60.f), module,
                                                                        Cadrel::GUARANTEE_LIGHT),
                    LIGHT_ART);
        addInput(createInputCentered<PJ301MPort>(Vec(73.f, 76.f), module, Cadrel::DENSITY_INPUT));

        const float laneX[LANE_COUNT] = {22.f, 56.f, 90.f, 124.f};
        for (int i = 0; i < LANE_COUNT; i++)
            addParam(createParamCentered<TL1105>(Vec(laneX[i], 105.f), module, Cadrel::ENABLE_PARAM + i));
        for (int i = 0; i < LANE_COUNT; i++)
            addSvgLight(createLightCentered<MediumLight<RedGreenBlueLight>>(Vec(laneX[i], 122.f), module,
                                                                            Cadrel::LANE_LIGHT + 3 * i),
                        LIGHT_ART);
        for (int i = 0; i < LANE_COUNT; i++)
            addParam(
                createParamCentered<RoundBlackKnob>(Vec(laneX[i], 150.f), module, Cadrel::WEIGHT_PARAM + i));
        for (int i = 0; i < LANE_COUNT; i++)
            addParam(createParamCentered<RoundBlackKnob>(Vec(laneX[i], 190.f), module,
                                                         Cadrel::DURATION_PARAM + i));
        for (int i = 0; i < LANE_COUNT; i++)
            addParam(
                createParamCentered<RoundBlackKnob>(Vec(laneX[i], 230.f), module, Cadrel::FLOOR_PARAM + i));
        for (int i = 0; i < LANE_COUNT; i++)
            addOutput(
                createOutputCentered<PJ301MPort>(Vec(laneX[i], 340.f), module, Cadrel::LANE_OUTPUT + i));
        for (int i = 0; i < LANE_COUNT; i++)
            addInput(createInputCentered<PJ301MPort>(Vec(laneX[i], 305.f), module, Cadrel::TRIG_INPUT + i));
    }

    ~CadrelWidget() override = default;
};

rack::plugin::Model* modelCadrel = rack::createModel<Cadrel, CadrelWidget>("cadrel");
