// Revvan: the delay and slicing module. The engine runs its delay controller, following a clock
// or tapped tempo; the "Slice" button and gate turn it into a looper of the frozen memory.
#include "granular/Revvan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

using copperlad_rivor::CvReader;
using copperlad_rivor::KnobReader;

namespace {
// The bipolar knob response: a dead zone around the centre, exactly +-1 at the ends.
float bipolar(float y) {
    return std::fabs(y) < 0.03f ? 0.0f : y * 4.255319f * (std::fabs(y) - 0.03f);
}
}  // namespace

std::string Revvan::FilterParamQuantity::getDisplayValueString() {
    float t = bipolar(getValue() - 0.5f);
    if (t == 0.0f) return "Off";
    char text[32];
    std::snprintf(text, sizeof(text), "%s %.0f%%", t > 0.0f ? "High-pass" : "Low-pass",
                  std::fabs(t) * 100.0f);
    return text;
}

Revvan::Revvan() : RivorModule(rivor::Processor::MODE_LOCK_DELAY) {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);
    auto* slice = configSwitch<copperlad_rivor::LitButtonQuantity<rack::engine::SwitchQuantity>>(
        SLICE_PARAM, 0.0f, 1.0f, 0.0f, "Slice", {"Off", "On"});
    slice->randomizeEnabled = false;
    slice->stateText = [this] {
        return std::string("Slice: ") + (lights[HOLD_LIGHT].getBrightness() > 0.0f ? "On" : "Off");
    };
    configQuality();
    auto* tap = configSwitch(TAP_PARAM, 0.0f, 1.0f, 0.0f, "Tap tempo");
    tap->randomizeEnabled = false;
    configParam(TIME_PARAM, 0.0f, 1.0f, 0.0f, "Time");
    configParam(INTERVAL_PARAM, 0.0f, 1.0f, 0.35f, "Interval");
    configParam<copperlad_rivor::PitchParamQuantity>(PITCH_PARAM, 0.0f, 1.0f, 0.5f, "Pitch");
    configParam(SHAPE_PARAM, 0.0f, 1.0f, 0.0f, "Shape");
    configParam(FEEDBACK_PARAM, 0.0f, 1.0f, 0.0f, "Feedback");
    configParam(DRY_WET_PARAM, 0.0f, 1.0f, 0.5f, "Dry/wet");
    configParam(TIME_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Time attenurandomizer");
    configParam(PITCH_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Pitch attenurandomizer");
    configParam(SHAPE_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Shape attenurandomizer");
    configParam(FEEDBACK_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Feedback CV amount");
    configParam(DRY_WET_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Dry/wet CV amount");
    configParam<FilterParamQuantity>(FILTER_PARAM, 0.0f, 1.0f, 0.5f, "Filter");
    configParam(FILTER_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Filter CV amount");
    configParam(REVERB_PARAM, 0.0f, 1.0f, 0.0f, "Reverb");
    configParam(REVERB_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Reverb CV amount");

    const char* inputNames[NUM_INPUTS] = {"Audio L",     "Audio R",     "Slice gate",      "Clock",
                                          "Time CV",     "Interval CV", "1V/octave pitch", "Shape CV",
                                          "Feedback CV", "Dry/wet CV",  "Filter CV",       "Reverb CV"};
    for (int i = 0; i < NUM_INPUTS; ++i) configInput(i, inputNames[i]);
    configOutput(LEFT_OUTPUT, "Audio L");
    configOutput(RIGHT_OUTPUT, "Audio R");
    configOutput(GATE_OUTPUT, "Repeat gate");
    configLight(CLOCK_LIGHT, "Clock");
    configBypass(LEFT_INPUT, LEFT_OUTPUT);
    configBypass(RIGHT_INPUT, RIGHT_OUTPUT);

    timeKnob = {KnobReader::LINEAR, 0.05f, 0.0f, false, 0.0f, 0.001f};
    timeAmount = pitchAmount = shapeAmount =
        filterKnob = {KnobReader::BIPOLAR, 0.05f, 0.0f, false, 0.0f, 0.0f};
    pitchKnob = {KnobReader::PITCH, 0.05f, 0.0f, false, 0.0f, 0.0f};
    shapeKnob = intervalKnob = {KnobReader::LINEAR, 0.05f, 0.0f, false, 0.0f, 0.0f};
    timeCv = shapeCv = filterCv = {0.5f, -1.6f, 1.6f, 0.0f, 0.0f};
    pitchCv = {1.0f, -60.0f, 60.0f, 0.0f, 0.0f};
    intervalCv = {1.0f, -1.0f, 1.0f, 0.0f, 0.0f};
    feedbackCv = dryWetCv = reverbCv = {0.1f, -1.0f, 1.0f, 0.0f, 0.0f};
}

Revvan::~Revvan() = default;

void Revvan::ReadControls(copperlad_rivor::BlockControls* c) {
    readSharedControls(c);
    if (clearTempoRequested.exchange(0)) tempoSaved.store(false);
    auto amount = [this](int id) { return params[id].getValue() * 0.5f + 0.5f; };
    auto cv = [this](int id) { return inputs[id].getVoltage() * 0.2f; };
    auto connected = [this](int id) { return inputs[id].isConnected(); };
    c->parameters.time = {timeKnob.Read(params[TIME_PARAM].getValue()),
                          timeAmount.Read(amount(TIME_AMOUNT_PARAM)), timeCv.Read(cv(TIME_CV_INPUT)),
                          connected(TIME_CV_INPUT)};
    // The size control carries the tone filter in delay mode.
    c->parameters.size = {1.0f, filterKnob.Read(params[FILTER_PARAM].getValue()),
                          filterCv.Read(cv(FILTER_CV_INPUT)) * params[FILTER_AMOUNT_PARAM].getValue(),
                          connected(FILTER_CV_INPUT)};
    c->parameters.shape = {shapeKnob.Read(params[SHAPE_PARAM].getValue()),
                           shapeAmount.Read(amount(SHAPE_AMOUNT_PARAM)), shapeCv.Read(cv(SHAPE_CV_INPUT)),
                           connected(SHAPE_CV_INPUT)};
    c->parameters.pitch = {
        pitchKnob.Read(params[PITCH_PARAM].getValue()), pitchAmount.Read(amount(PITCH_AMOUNT_PARAM)),
        pitchCv.Read(inputs[PITCH_CV_INPUT].getVoltage() * 12.0f), connected(PITCH_CV_INPUT)};
    c->parameters.sort_flag = false;
    c->parameters.pitch_lock = nullptr;
    c->modulated.value = intervalKnob.Read(params[INTERVAL_PARAM].getValue());
    c->modulated.cv = connected(INTERVAL_CV_INPUT) ? intervalCv.Read(cv(INTERVAL_CV_INPUT)) : 0.0f;

    // Tells the display that the delay times are moving.
    bool moving =
        connected(INTERVAL_CV_INPUT) || bipolar(params[TIME_AMOUNT_PARAM].getValue() * 0.5f) != 0.0f;
    revvanDisplayFlag.store(moving ? 1 : 0, std::memory_order_relaxed);
    bool changed = false;
    auto detect = [&changed](float& last, float now) {
        if (std::fabs(now - last) > 0.005f) {
            changed |= last >= 0.0f;  // the first reading only records
            last = now;
        }
    };
    detect(lastTime, params[TIME_PARAM].getValue());
    detect(lastInterval, params[INTERVAL_PARAM].getValue());
    detect(lastTimeAmount, amount(TIME_AMOUNT_PARAM));
    if (changed) controlsGeneration.fetch_add(1);

    auto mix = [this, &cv](int knob, CvReader& reader, int input, int depth) {
        return std::clamp(
            params[knob].getValue() * 1.005f + reader.Read(cv(input)) * params[depth].getValue(), 0.0f, 1.0f);
    };
    c->mix.feedback = mix(FEEDBACK_PARAM, feedbackCv, FEEDBACK_CV_INPUT, FEEDBACK_AMOUNT_PARAM);
    c->mix.dry_wet = mix(DRY_WET_PARAM, dryWetCv, DRY_WET_CV_INPUT, DRY_WET_AMOUNT_PARAM);
    c->mix.reverb = mix(REVERB_PARAM, reverbCv, REVERB_CV_INPUT, REVERB_AMOUNT_PARAM);
    c->mix.output_flag = false;

    bool patched = clockPatched.load(std::memory_order_relaxed);
    if (clockSeen && patched) tempoSaved.store(true);
    c->clock_patched = patched;
    // A tap during the memory clear waits until the clear is over.
    if (tapPending && host.clear_steps_left() == 0) {
        c->seed_button = rivor::SEED_BUTTON_PRESSED;
        tempoSaved.store(true);
        tapPending = false;
    } else {
        c->seed_button = tempoSaved.load() ? rivor::SEED_BUTTON_RELEASED : rivor::SEED_BUTTON_LOCKED;
    }
    clockSeen = false;
}

void Revvan::process(const ProcessArgs& args) {
    Gates gates = processGates();
    clockPatched.store(inputs[CLOCK_INPUT].isConnected(), std::memory_order_relaxed);
    if (gates.clock) clockSeen = true;
    float v = params[TAP_PARAM].getValue();
    if (v > 0.5f) {
        if (tapButtonPrevious == 0) tapPending = true;  // one tap per press
        tapButtonPrevious = 1;
    } else {
        tapButtonPrevious = 0;
    }
    copperlad_rivor::HostFrameOut frame;
    processEngine(args, gates, frame);
    if (frame.gate && gatePrevious == 0) gateLight = 1.0f;
    gatePrevious = frame.gate ? 1 : 0;
    gateLight -= args.sampleTime * 12.5f;
    if (!(gateLight > 0.0f)) gateLight = 0.0f;
    if (++lightCounter >= lightDivider) {
        lightCounter = 0;
        updateSharedLights(gates.freeze);
        lights[CLOCK_LIGHT].setBrightness(gateLight);
    }
}

void Revvan::onReset() {
    RivorModule::onReset();
    raise(clearTempoRequested);
}

namespace {

struct RevvanWidget : rack::app::ModuleWidget {
    explicit RevvanWidget(Revvan* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Revvan.svg")));
        float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 365.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 365.0f)));

        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(11.9f, 15.875f)), module, Revvan::HOLD_INPUT));
        addParam(createLightParamCentered<VCVLightLatch<MediumSimpleLight<WhiteLight>>>(
            mm2px(Vec(20.4f, 15.875f)), module, Revvan::SLICE_PARAM, Revvan::HOLD_LIGHT));
        addParam(createQualityParamCentered(mm2px(Vec(38.1f, 15.875f)), module));
        addParam(createParamCentered<VCVButton>(mm2px(Vec(55.8f, 15.875f)), module, Revvan::TAP_PARAM));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(64.3f, 15.875f)), module, Revvan::CLOCK_INPUT));

        const float columns[4] = {12.6f, 29.6f, 46.6f, 63.6f};
        const int topKnobs[4] = {Revvan::TIME_PARAM, Revvan::INTERVAL_PARAM, Revvan::PITCH_PARAM,
                                 Revvan::FILTER_PARAM};
        const int topInputs[4] = {Revvan::TIME_CV_INPUT, Revvan::INTERVAL_CV_INPUT, Revvan::PITCH_CV_INPUT,
                                  Revvan::FILTER_CV_INPUT};
        for (int i = 0; i < 4; ++i)
            addParam(
                createParamCentered<RoundBlackKnob>(mm2px(Vec(columns[i], 42.088f)), module, topKnobs[i]));
        for (int i = 0; i < 4; ++i)
            addInput(createInputCentered<PJ301MPort>(mm2px(Vec(columns[i], 53.746f)), module, topInputs[i]));
        addParam(createParamCentered<Trimpot>(mm2px(Vec(12.6f, 62.746f)), module, Revvan::TIME_AMOUNT_PARAM));
        addChild(createLightCentered<MediumLight<WhiteLight>>(mm2px(Vec(29.6f, 62.746f)), module,
                                                              Revvan::CLOCK_LIGHT));
        addParam(
            createParamCentered<Trimpot>(mm2px(Vec(46.6f, 62.746f)), module, Revvan::PITCH_AMOUNT_PARAM));
        addParam(
            createParamCentered<Trimpot>(mm2px(Vec(63.6f, 62.746f)), module, Revvan::FILTER_AMOUNT_PARAM));

        addRivorLowerSection(this, module, columns);
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<Revvan*>(module);
        if (!m) return;
        menu->addChild(new rack::ui::MenuSeparator);
        appendRivorMenu(menu, m);
        menu->addChild(new rack::ui::MenuSeparator);
        auto* clearTempo = rack::createMenuItem("Clear saved tempo", "",
                                                [m] { RivorModule::raise(m->clearTempoRequested); });
        clearTempo->disabled = !m->tempoSaved.load() || m->clockPatched.load();
        menu->addChild(clearTempo);
        menu->addChild(createClearBufferItem(m));
    }
};

}  // namespace

rack::plugin::Model* modelRevvan = rack::createModel<Revvan, RevvanWidget>("Revvan");
