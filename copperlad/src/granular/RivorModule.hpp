#pragma once
// The common base of Mottly and Revvan: one engine host, the quality switch, the gate inputs, the
// per-sample hand-over of audio to the engine and back, the input gain settings, the buffer clear
// and the shared part of the menu and the saved state.
#include "common/TableIndex.hpp"
#include "common/ControlReaders.hpp"
#include "granular/host/EngineHost.hpp"
#include "granular/host/GrainCapture.hpp"
#include "plugin.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

// A three-state Schmitt trigger: unset until the input first crosses a threshold.
struct GateTrigger {
    enum State : uint8_t { LOW, HIGH, UNSET };
    State state = UNSET;
    bool Process(float v, float low = 0.1f, float high = 1.0f) {
        if (state == HIGH) {
            if (v <= low) state = LOW;
        } else if (v >= high) {
            state = HIGH;
        } else if (state == UNSET && v <= low) {
            state = LOW;
        }
        return state == HIGH;
    }
};

class RivorModule : public rack::engine::Module, public copperlad_rivor::ControlSource {
  public:
    enum SharedParams { HOLD_PARAM = 0, QUALITY_PARAM = 1 };
    enum SharedInputs { LEFT_INPUT = 0, RIGHT_INPUT = 1, HOLD_INPUT = 2, CLOCK_INPUT = 3 };
    enum SharedOutputs { LEFT_OUTPUT = 0, RIGHT_OUTPUT = 1, GATE_OUTPUT = 2 };
    enum SharedLights { QUALITY_LIGHT = 0, HOLD_LIGHT = 3 };

    struct Gates {
        bool freeze;
        bool clock;
    };

    explicit RivorModule(rivor::Processor::ModeLock lock);
    ~RivorModule() override;

    void configQuality();
    Gates processGates() {
        bool hold = holdTrigger.Process(inputs[HOLD_INPUT].getVoltage());
        bool clock = clockTrigger.Process(inputs[CLOCK_INPUT].getVoltage());
        return {params[HOLD_PARAM].getValue() > 0.5f || hold, clock};
    }
    // One sample through the engine host, its frame written into `frame` (see EngineHost::Process).
    // Inline in each module's process, which calls it every sample.
    void processEngine(const ProcessArgs& args, Gates gates, copperlad_rivor::HostFrameOut& frame) {
        if (++pairingCounter >= pairingInterval) {
            pairingCounter = 0;
            updatePairing();
        }
        qualityState = copperlad::tableIndex(params[QUALITY_PARAM].getValue() + 0.5f, 3);
        host.SetQuality(static_cast<copperlad_rivor::Quality>(qualityState));
        host.set_tape_hiss(tapeHiss.load(std::memory_order_relaxed));
        host.SetInputs(inputs[LEFT_INPUT].isConnected(), inputs[RIGHT_INPUT].isConnected());
        float left = inputs[LEFT_INPUT].getVoltage() * 0.2f;
        float right = inputs[RIGHT_INPUT].getVoltage() * 0.2f;
        if (copperlad_rivor::IsFinite(left) && copperlad_rivor::IsFinite(right)) {
            float level = inputLevel.load(std::memory_order_relaxed) * (1.0f - 2.0f * args.sampleTime);
            inputLevel.store(std::max(level, std::max(std::fabs(left), std::fabs(right))),
                             std::memory_order_relaxed);
        }
        host.Process({left, right, gates.freeze, gates.clock}, this, frame);
        if (outputs[RIGHT_OUTPUT].isConnected()) {
            outputs[LEFT_OUTPUT].setVoltage(frame.left * 5.0f);
        } else {
            outputs[LEFT_OUTPUT].setVoltage((frame.left + frame.right) * 2.5f);
        }
        outputs[RIGHT_OUTPUT].setVoltage(frame.right * 5.0f);
        outputs[GATE_OUTPUT].setVoltage(frame.gate ? 10.0f : 0.0f);
    }
    void updateSharedLights(bool on);
    void readSharedControls(copperlad_rivor::BlockControls* controls);

    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onReset() override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;

    // Panel side: a store framed by full fences; the audio side takes it by exchange.
    static void raise(std::atomic<uint8_t>& request) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        request.store(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }

    copperlad_rivor::EngineHost host;
    copperlad_rivor::GrainCaptureShared captureShared;
    bool isRevvan;
    int qualityState = 0;
    std::atomic<bool> autoGain{true};
    std::atomic<float> manualGainDb{0.0f};
    std::atomic<bool> tapeHiss{true};
    std::atomic<uint8_t> clearRequested{0};
    std::atomic<uint8_t> gainResetRequested{0};
    std::atomic<uint8_t> revvanDisplayFlag{0};
    std::atomic<uint32_t> controlsGeneration{0};
    std::atomic<float> inputLevel{0.0f};
    // What the menu shows of the engine, published with the lights: the input stage's linear gain
    // and whether the recording buffer still holds only silence.
    std::atomic<float> shownGain{0.0f};
    std::atomic<bool> shownBufferSilent{true};
    unsigned lightCounter = 0;
    unsigned lightDivider = 32;
    unsigned pairingCounter = 0;
    unsigned pairingInterval = 256;
    GateTrigger holdTrigger;
    GateTrigger clockTrigger;

  private:
    // Whether a Ferrow beside this module watches it, looked up every pairingInterval samples.
    void updatePairing();
};

// The manual gain's code on a fourth-root scale: 0 automatic, 1 for 0 dB up to 255 for 32 dB.
uint8_t ManualGainCode(bool automatic, float decibels);

// Quality switch with its four frames, centred on a position; the module may be absent.
rack::app::SvgSwitch* createQualityParamCentered(rack::math::Vec position, RivorModule* module);
void appendRivorMenu(rack::ui::Menu* menu, RivorModule* module);
rack::ui::MenuItem* createClearBufferItem(RivorModule* module);

// The lower half both granular panels share: shape, feedback, reverb and dry/wet with their CV jacks
// and amounts in four columns, then the audio inputs, the gate and the audio outputs.
template <class M>
void addRivorLowerSection(rack::app::ModuleWidget* w, M* module, const float (&columns)[4]) {
    using namespace rack;
    const int knobs[4] = {M::SHAPE_PARAM, M::FEEDBACK_PARAM, M::REVERB_PARAM, M::DRY_WET_PARAM};
    const int inputs[4] = {M::SHAPE_CV_INPUT, M::FEEDBACK_CV_INPUT, M::REVERB_CV_INPUT, M::DRY_WET_CV_INPUT};
    const int amounts[4] = {M::SHAPE_AMOUNT_PARAM, M::FEEDBACK_AMOUNT_PARAM, M::REVERB_AMOUNT_PARAM,
                            M::DRY_WET_AMOUNT_PARAM};
    for (int i = 0; i < 4; ++i)
        w->addParam(createParamCentered<RoundBlackKnob>(mm2px(Vec(columns[i], 82.096f)), module, knobs[i]));
    for (int i = 0; i < 4; ++i)
        w->addInput(createInputCentered<PJ301MPort>(mm2px(Vec(columns[i], 92.696f)), module, inputs[i]));
    for (int i = 0; i < 4; ++i)
        w->addParam(createParamCentered<Trimpot>(mm2px(Vec(columns[i], 101.696f)), module, amounts[i]));
    w->addInput(createInputCentered<PJ301MPort>(mm2px(Vec(15.25f, 114.3f)), module, M::LEFT_INPUT));
    w->addInput(createInputCentered<PJ301MPort>(mm2px(Vec(24.95f, 114.3f)), module, M::RIGHT_INPUT));
    w->addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(38.1f, 114.3f)), module, M::GATE_OUTPUT));
    w->addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(51.25f, 114.3f)), module, M::LEFT_OUTPUT));
    w->addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(60.95f, 114.3f)), module, M::RIGHT_OUTPUT));
}
