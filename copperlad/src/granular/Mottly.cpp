// Mottly: the granular texture module. A stereo input is recorded continuously and grains of the
// recording are replayed with controllable position, density, size, shape and pitch.
#include "common/ControlReaders.hpp"
#include "granular/Mottly.hpp"

#include <algorithm>
#include <cmath>

using copperlad_rivor::CvReader;
using copperlad_rivor::KnobReader;

Mottly::Mottly() : RivorModule(rivor::Processor::MODE_LOCK_GRANULAR) {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);
    auto* freeze = configSwitch<copperlad_rivor::LitButtonQuantity<rack::engine::SwitchQuantity>>(
        FREEZE_PARAM, 0.0f, 1.0f, 0.0f, "Freeze", {"Off", "On"});
    freeze->randomizeEnabled = false;
    freeze->stateText = [this] {
        return std::string("Freeze: ") + (lights[HOLD_LIGHT].getBrightness() > 0.0f ? "On" : "Off");
    };
    configQuality();
    configParam(TIME_PARAM, 0.0f, 1.0f, 0.5f, "Time");
    configParam(DENSITY_PARAM, 0.0f, 1.0f, 0.5f, "Density");
    configParam<copperlad_rivor::PitchParamQuantity>(PITCH_PARAM, 0.0f, 1.0f, 0.5f, "Pitch");
    configParam(SIZE_PARAM, -1.0f, 1.0f, 0.0f, "Size");
    configParam(SHAPE_PARAM, 0.0f, 1.0f, 0.5f, "Shape");
    configParam(FEEDBACK_PARAM, 0.0f, 1.0f, 0.0f, "Feedback");
    configParam(REVERB_PARAM, 0.0f, 1.0f, 0.0f, "Reverb");
    configParam(DRY_WET_PARAM, 0.0f, 1.0f, 0.5f, "Dry/wet");
    configParam(TIME_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Time attenurandomizer");
    configParam(PITCH_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Pitch attenurandomizer");
    configParam(SIZE_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Size attenurandomizer");
    configParam(SHAPE_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Shape attenurandomizer");
    configParam(FEEDBACK_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Feedback CV amount");
    configParam(REVERB_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Reverb CV amount");
    configParam(DRY_WET_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Dry/wet CV amount");
    auto* seed = configParam<copperlad_rivor::LitButtonQuantity<rack::engine::ParamQuantity>>(
        SEED_PARAM, 0.0f, 1.0f, 0.0f, "Seed (hold 4 s to lock)");
    seed->snapEnabled = true;
    seed->randomizeEnabled = false;
    seed->stateText = [this] { return std::string("Seed: ") + (seedLocked ? "Locked" : "Unlocked"); };

    const char* inputNames[NUM_INPUTS] = {"Audio L",  "Audio R",     "Freeze gate",     "Seed/clock",
                                          "Time CV",  "Density CV",  "1V/octave pitch", "Size CV",
                                          "Shape CV", "Feedback CV", "Reverb CV",       "Dry/wet CV"};
    for (int i = 0; i < NUM_INPUTS; ++i) configInput(i, inputNames[i]);
    configOutput(LEFT_OUTPUT, "Audio L");
    configOutput(RIGHT_OUTPUT, "Audio R");
    configOutput(GATE_OUTPUT, "Grain gate");
    configLight(GRAIN_LIGHT, "Grain");
    configBypass(LEFT_INPUT, LEFT_OUTPUT);
    configBypass(RIGHT_INPUT, RIGHT_OUTPUT);

    timeKnob = {KnobReader::LINEAR, 0.05f, 0.0f, false, 0.0f, 0.001f};
    timeAmount = sizeAmount = shapeAmount =
        pitchAmount = {KnobReader::BIPOLAR, 0.05f, 0.0f, false, 0.0f, 0.0f};
    sizeKnob = shapeKnob = densityKnob = {KnobReader::LINEAR, 0.05f, 0.0f, false, 0.0f, 0.0f};
    pitchKnob = {KnobReader::PITCH, 0.05f, 0.0f, false, 0.0f, 0.0f};
    timeCv = sizeCv = shapeCv = {0.5f, -1.6f, 1.6f, 0.0f, 0.0f};
    pitchCv = {1.0f, -60.0f, 60.0f, 0.0f, 0.0f};
    densityCv = {1.0f, -1.0f, 1.0f, 0.0f, 0.0f};
    feedbackCv = dryWetCv = reverbCv = {0.1f, -1.0f, 1.0f, 0.0f, 0.0f};
}

Mottly::~Mottly() = default;

void Mottly::ReadControls(copperlad_rivor::BlockControls* c) {
    readSharedControls(c);
    if (pitchLockChanged.exchange(0)) {
        pitchLock.Set(pitchScale.load(std::memory_order_relaxed), pitchRoot.load(std::memory_order_relaxed));
    }
    auto amount = [this](int id) { return params[id].getValue() * 0.5f + 0.5f; };
    auto cv = [this](int id) { return inputs[id].getVoltage() * 0.2f; };
    auto fill = [this](rivor::RandomizedParameter& p, float base, float amt, float value, int input) {
        p = {base, amt, value, inputs[input].isConnected()};
    };
    fill(c->parameters.time, timeKnob.Read(params[TIME_PARAM].getValue()),
         timeAmount.Read(amount(TIME_AMOUNT_PARAM)), timeCv.Read(cv(TIME_CV_INPUT)), TIME_CV_INPUT);
    // "Size" reaches the engine unmapped; the engine clamps it to 0..1.
    fill(c->parameters.size, sizeKnob.Read(params[SIZE_PARAM].getValue()),
         sizeAmount.Read(amount(SIZE_AMOUNT_PARAM)), sizeCv.Read(cv(SIZE_CV_INPUT)), SIZE_CV_INPUT);
    fill(c->parameters.shape, shapeKnob.Read(params[SHAPE_PARAM].getValue()),
         shapeAmount.Read(amount(SHAPE_AMOUNT_PARAM)), shapeCv.Read(cv(SHAPE_CV_INPUT)), SHAPE_CV_INPUT);
    fill(c->parameters.pitch, pitchKnob.Read(params[PITCH_PARAM].getValue()),
         pitchAmount.Read(amount(PITCH_AMOUNT_PARAM)),
         pitchCv.Read(inputs[PITCH_CV_INPUT].getVoltage() * 12.0f), PITCH_CV_INPUT);
    c->parameters.sort_flag = false;
    c->parameters.pitch_lock = pitchLock.scale != 0 ? &pitchLock : nullptr;
    c->modulated.value = densityKnob.Read(params[DENSITY_PARAM].getValue());
    c->modulated.cv = inputs[DENSITY_CV_INPUT].isConnected() ? densityCv.Read(cv(DENSITY_CV_INPUT)) : 0.0f;
    auto mix = [this, &cv](int knob, CvReader& reader, int input, int depth) {
        return std::clamp(
            params[knob].getValue() * 1.005f + reader.Read(cv(input)) * params[depth].getValue(), 0.0f, 1.0f);
    };
    c->mix.feedback = mix(FEEDBACK_PARAM, feedbackCv, FEEDBACK_CV_INPUT, FEEDBACK_AMOUNT_PARAM);
    c->mix.dry_wet = mix(DRY_WET_PARAM, dryWetCv, DRY_WET_CV_INPUT, DRY_WET_AMOUNT_PARAM);
    c->mix.reverb = mix(REVERB_PARAM, reverbCv, REVERB_CV_INPUT, REVERB_AMOUNT_PARAM);
    c->mix.output_flag = false;
    c->seed_button = seedLocked    ? rivor::SEED_BUTTON_LOCKED
                     : seedPressed ? rivor::SEED_BUTTON_PRESSED
                                   : rivor::SEED_BUTTON_RELEASED;
    c->clock_patched = inputs[CLOCK_INPUT].isConnected();
}

void Mottly::processSeedButton(float dt) {
    float v = params[SEED_PARAM].getValue();
    if (v > 0.5f) {
        bool hold = false;
        if (seedButtonPrevious == 0) {
            seedButtonPrevious = 1;
            seedLocked = false;
            seedPressed = true;
            seedHoldTime = 0.0f;
            hold = true;
        } else {
            // Held, or held since construction: a press found at start waits for a release.
            seedButtonPrevious = 1;
            hold = seedPressed;
        }
        if (hold) {
            seedHoldTime += dt;
            if (seedHoldTime >= 4.0f) {
                seedLocked = true;
                seedPressed = false;
            }
        }
    } else {
        seedButtonPrevious = 0;
        seedPressed = false;
    }
}

void Mottly::process(const ProcessArgs& args) {
    Gates gates = processGates();
    processSeedButton(args.sampleTime);
    copperlad_rivor::HostFrameOut frame;
    processEngine(args, gates, frame);
    if (frame.gate && grainGatePrevious == 0) {
        uint32_t n = host.active_grains();
        grainLight = n < 6 ? 0.4f + 0.1f * static_cast<float>(n) : 1.0f;
    }
    grainGatePrevious = frame.gate ? 1 : 0;
    grainLight -= args.sampleTime * 12.5f;
    if (!(grainLight > 0.0f)) grainLight = 0.0f;
    if (++lightCounter >= lightDivider) {
        lightCounter = 0;
        updateSharedLights(gates.freeze);
        lights[GRAIN_LIGHT].setBrightness(grainLight);
        seedBlinkPhase += 32.0f * args.sampleTime * 0.48828122f;
        seedBlinkPhase -= std::floor(seedBlinkPhase);
        float seedLight = 0.0f;
        if (seedLocked)
            seedLight = 0.25f + 0.75f * (1.0f - std::fabs(2.0f * seedBlinkPhase - 1.0f));
        else if (seedPressed || gates.clock)
            seedLight = 1.0f;
        lights[SEED_LIGHT].setBrightness(seedLight);
    }
}

json_t* Mottly::dataToJson() {
    json_t* root = RivorModule::dataToJson();
    json_object_set_new(root, "seedState", json_integer(seedLocked ? 0 : 1));
    json_object_set_new(root, "pitchScale", json_integer(pitchScale.load()));
    json_object_set_new(root, "pitchRoot", json_integer(pitchRoot.load()));
    return root;
}

void Mottly::dataFromJson(json_t* root) {
    RivorModule::dataFromJson(root);
    json_t* seed = json_object_get(root, "seedState");
    seedLocked = json_is_integer(seed) ? json_integer_value(seed) == 0 : true;
    json_t* scale = json_object_get(root, "pitchScale");
    json_t* legacy = json_object_get(root, "pitchLock");
    // The older "pitchLock" counts only where "pitchScale" is missing; a present key of another
    // type reads as its integer value, 0.
    if (scale != nullptr)
        pitchScale.store(static_cast<int>(std::clamp<json_int_t>(json_integer_value(scale), 0, 7)));
    else if (legacy != nullptr)
        pitchScale.store(static_cast<int>(std::clamp<json_int_t>(json_integer_value(legacy), 0, 2)));
    else
        pitchScale.store(0);
    json_t* root_note = json_object_get(root, "pitchRoot");
    pitchRoot.store(json_is_integer(root_note)
                        ? static_cast<int>(std::clamp<json_int_t>(json_integer_value(root_note), 0, 11))
                        : 0);
    raise(pitchLockChanged);
}

void Mottly::onReset() {
    RivorModule::onReset();
    seedLocked = true;
    seedPressed = false;
    pitchScale.store(0);
    pitchRoot.store(0);
    raise(pitchLockChanged);
}

namespace {

const std::vector<std::string> kScaleLabels{"Off",   "Octaves", "Octaves + 5ths",   "Chromatic",
                                            "Major", "Minor",   "Major pentatonic", "Minor pentatonic"};
const std::vector<std::string> kRootLabels{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct MottlyWidget : rack::app::ModuleWidget {
    explicit MottlyWidget(Mottly* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Mottly.svg")));
        float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 365.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 365.0f)));

        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(11.9f, 15.875f)), module, Mottly::HOLD_INPUT));
        addParam(createLightParamCentered<VCVLightLatch<MediumSimpleLight<WhiteLight>>>(
            mm2px(Vec(20.4f, 15.875f)), module, Mottly::FREEZE_PARAM, Mottly::HOLD_LIGHT));
        addParam(createQualityParamCentered(mm2px(Vec(38.1f, 15.875f)), module));
        addParam(createLightParamCentered<LightButton<VCVButton, MediumSimpleLight<WhiteLight>>>(
            mm2px(Vec(55.8f, 15.875f)), module, Mottly::SEED_PARAM, Mottly::SEED_LIGHT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(64.3f, 15.875f)), module, Mottly::CLOCK_INPUT));

        const float columns[4] = {12.6f, 29.6f, 46.6f, 63.6f};
        const int topKnobs[4] = {Mottly::TIME_PARAM, Mottly::DENSITY_PARAM, Mottly::PITCH_PARAM,
                                 Mottly::SIZE_PARAM};
        const int topInputs[4] = {Mottly::TIME_CV_INPUT, Mottly::DENSITY_CV_INPUT, Mottly::PITCH_CV_INPUT,
                                  Mottly::SIZE_CV_INPUT};
        for (int i = 0; i < 4; ++i)
            addParam(
                createParamCentered<RoundBlackKnob>(mm2px(Vec(columns[i], 42.088f)), module, topKnobs[i]));
        for (int i = 0; i < 4; ++i)
            addInput(createInputCentered<PJ301MPort>(mm2px(Vec(columns[i], 53.746f)), module, topInputs[i]));
        addParam(createParamCentered<Trimpot>(mm2px(Vec(12.6f, 62.746f)), module, Mottly::TIME_AMOUNT_PARAM));
        addChild(createLightCentered<MediumLight<WhiteLight>>(mm2px(Vec(29.6f, 62.746f)), module,
                                                              Mottly::GRAIN_LIGHT));
        addParam(
            createParamCentered<Trimpot>(mm2px(Vec(46.6f, 62.746f)), module, Mottly::PITCH_AMOUNT_PARAM));
        addParam(createParamCentered<Trimpot>(mm2px(Vec(63.6f, 62.746f)), module, Mottly::SIZE_AMOUNT_PARAM));

        addRivorLowerSection(this, module, columns);
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<Mottly*>(module);
        if (!m) return;
        menu->addChild(new rack::ui::MenuSeparator);
        appendRivorMenu(menu, m);
        menu->addChild(rack::createIndexSubmenuItem(
            "Lock pitch", kScaleLabels, [m] { return static_cast<size_t>(m->pitchScale.load()); },
            [m](size_t i) {
                m->pitchScale.store(static_cast<int>(i));
                RivorModule::raise(m->pitchLockChanged);
            }));
        menu->addChild(rack::createIndexSubmenuItem(
            "Root", kRootLabels, [m] { return static_cast<size_t>(m->pitchRoot.load()); },
            [m](size_t i) {
                m->pitchRoot.store(static_cast<int>(i));
                RivorModule::raise(m->pitchLockChanged);
            }));
        menu->addChild(createClearBufferItem(m));
    }
};

}  // namespace

rack::plugin::Model* modelMottly = rack::createModel<Mottly, MottlyWidget>("Mottly");
