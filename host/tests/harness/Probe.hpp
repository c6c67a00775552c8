#pragma once
// A module that records what the host tells it: port events, rates, neighbour changes, the engine
// it sees while processing. Output 0 carries frame + 1 on three channels; output 1 copies input 0.
#include <rack.hpp>

#include <vector>

namespace zazivi::testing {

struct Probe : rack::engine::Module {
    std::vector<PortChangeEvent> portEvents;
    std::vector<float> rateEvents;
    std::vector<uint8_t> expanderEvents;
    float processRate = 0.f;
    float engineRateInProcess = 0.f;
    rack::engine::Engine* engineInProcess = nullptr;

    Probe() {
        config(1, 2, 2);
        configParam(0, 0.f, 10.f, 0.f, "Offset");
    }
    void process(const ProcessArgs& args) override {
        processRate = args.sampleRate;
        engineInProcess = APP->engine;
        engineRateInProcess = APP->engine->getSampleRate();
        outputs[0].setChannels(3);
        for (int c = 0; c < 3; c++) outputs[0].setVoltage(float(args.frame + 1) + float(c) * 100.f, c);
        outputs[1].setChannels(inputs[0].getChannels());
        for (int c = 0; c < inputs[0].getChannels(); c++)
            outputs[1].setVoltage(inputs[0].getVoltage(c) + params[0].getValue(), c);
    }
    void onPortChange(const PortChangeEvent& e) override { portEvents.push_back(e); }
    void onSampleRateChange(const SampleRateChangeEvent& e) override { rateEvents.push_back(e.sampleRate); }
    void onExpanderChange(const ExpanderChangeEvent& e) override { expanderEvents.push_back(e.side); }
};

struct ProbeWidget : rack::app::ModuleWidget {
    explicit ProbeWidget(Probe* module) { setModule(module); }
};

inline bool sameEvent(const rack::engine::Module::PortChangeEvent& e, bool connecting,
                      rack::engine::Port::Type type, int portId) {
    return e.connecting == connecting && e.type == type && e.portId == portId;
}

}  // namespace zazivi::testing
