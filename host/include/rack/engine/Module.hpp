#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <jansson.h>

#include <DevaZazivi/VCVModuleWrapper.hpp>

#include "rack/engine/Light.hpp"
#include "rack/engine/Param.hpp"
#include "rack/engine/ParamQuantity.hpp"
#include "rack/engine/Port.hpp"

namespace rack::plugin {
struct Model;
}

namespace rack::engine {

/** A module instance: its parameters, ports and lights, its per-sample work and its state.
 * Allocated 16-byte aligned so that four-lane members of subclasses are safe on every target. */
struct alignas(16) Module : VCVModuleWrapper {
    plugin::Model* model = nullptr;
    /** Unique within a patch; -1 until the engine adds the module. */
    int64_t id = -1;

    std::vector<Param> params;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::vector<Light> lights;

    /** Owned by the module. */
    std::vector<ParamQuantity*> paramQuantities;
    std::vector<PortInfo*> inputInfos;
    std::vector<PortInfo*> outputInfos;
    std::vector<LightInfo*> lightInfos;

    /** The neighbour on one side; the engine updates it when modules move. */
    struct Expander {
        int64_t moduleId = -1;
        Module* module = nullptr;
        void* producerMessage = nullptr;
        void* consumerMessage = nullptr;
        bool messageFlipRequested = false;
        void requestMessageFlip() { messageFlipRequested = true; }
    };
    Expander leftExpander;
    Expander rightExpander;

    /** When bypassed, this input feeds this output directly. */
    struct BypassRoute {
        int inputId = -1;
        int outputId = -1;
    };
    std::vector<BypassRoute> bypassRoutes;

    Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    virtual ~Module();

    /** Sizes the parameter, port and light arrays; call once in the constructor. */
    void config(int numParams, int numInputs, int numOutputs, int numLights = 0);

    template <class TParamQuantity = ParamQuantity>
    TParamQuantity* configParam(int paramId, float minValue, float maxValue, float defaultValue,
                                std::string name = "", std::string unit = "", float displayBase = 0.f,
                                float displayMultiplier = 1.f, float displayOffset = 0.f) {
        if (paramId < 0 || paramId >= int(params.size())) return nullptr;
        delete paramQuantities[paramId];
        auto* q = new TParamQuantity;
        q->module = this;
        q->paramId = paramId;
        q->minValue = minValue;
        q->maxValue = maxValue;
        q->defaultValue = defaultValue;
        q->name = std::move(name);
        q->unit = std::move(unit);
        q->displayBase = displayBase;
        q->displayMultiplier = displayMultiplier;
        q->displayOffset = displayOffset;
        paramQuantities[paramId] = q;
        params[paramId].value = q->getDefaultValue();
        return q;
    }

    template <class TSwitchQuantity = SwitchQuantity>
    TSwitchQuantity* configSwitch(int paramId, float minValue, float maxValue, float defaultValue,
                                  std::string name = "", std::vector<std::string> labels = {}) {
        auto* q = configParam<TSwitchQuantity>(paramId, minValue, maxValue, defaultValue, std::move(name));
        if (!q) return nullptr;
        q->snapEnabled = true;
        q->smoothEnabled = false;
        q->labels = std::move(labels);
        return q;
    }

    /** A momentary button: not randomized, value 0 or 1. */
    template <class TSwitchQuantity = SwitchQuantity>
    TSwitchQuantity* configButton(int paramId, std::string name = "") {
        auto* q = configParam<TSwitchQuantity>(paramId, 0.f, 1.f, 0.f, std::move(name));
        if (!q) return nullptr;
        q->snapEnabled = true;
        q->randomizeEnabled = false;
        return q;
    }

    template <class TPortInfo = PortInfo>
    TPortInfo* configInput(int portId, std::string name = "", std::string description = "") {
        return configPort<TPortInfo>(inputInfos, Port::INPUT, portId, std::move(name),
                                     std::move(description));
    }
    template <class TPortInfo = PortInfo>
    TPortInfo* configOutput(int portId, std::string name = "", std::string description = "") {
        return configPort<TPortInfo>(outputInfos, Port::OUTPUT, portId, std::move(name),
                                     std::move(description));
    }
    template <class TLightInfo = LightInfo>
    TLightInfo* configLight(int lightId, std::string name = "", std::string description = "") {
        if (lightId < 0 || lightId >= int(lights.size())) return nullptr;
        delete lightInfos[lightId];
        auto* info = new TLightInfo;
        info->module = this;
        info->lightId = lightId;
        info->name = std::move(name);
        info->description = std::move(description);
        lightInfos[lightId] = info;
        return info;
    }
    void configBypass(int inputId, int outputId) { bypassRoutes.push_back({inputId, outputId}); }

    Param& getParam(int i) { return params[i]; }
    Input& getInput(int i) { return inputs[i]; }
    Output& getOutput(int i) { return outputs[i]; }
    Light& getLight(int i) { return lights[i]; }
    ParamQuantity* getParamQuantity(int i) { return paramQuantities[i]; }
    PortInfo* getInputInfo(int i) { return inputInfos[i]; }
    PortInfo* getOutputInfo(int i) { return outputInfos[i]; }
    LightInfo* getLightInfo(int i) { return lightInfos[i]; }
    int getNumParams() const { return int(params.size()); }
    int getNumInputs() const { return int(inputs.size()); }
    int getNumOutputs() const { return int(outputs.size()); }
    int getNumLights() const { return int(lights.size()); }
    int64_t getId() const { return id; }
    plugin::Model* getModel() const { return model; }
    Expander& getLeftExpander() { return leftExpander; }
    Expander& getRightExpander() { return rightExpander; }

    /** Sample rate, sample time and frame count: the host's own record (VCVModuleWrapper). */
    using ProcessArgs = VCVModuleWrapper::ProcessArgs;
    /** Called once per sample on the audio thread. */
    virtual void process(const ProcessArgs& args) { (void)args; }

    /** The whole module as the patch stores it: ids, params, bypass and "data". */
    virtual json_t* toJson();
    virtual void fromJson(json_t* rootJ);
    virtual json_t* paramsToJson();
    virtual void paramsFromJson(json_t* rootJ);
    /** The module's own state beyond parameter values; nullptr when it has none. */
    virtual json_t* dataToJson() { return nullptr; }
    virtual void dataFromJson(json_t* rootJ) { (void)rootJ; }

    bool isBypassed() const { return bypassed; }
    void setBypassed(bool b) { bypassed = b; }

    struct AddEvent {};
    struct RemoveEvent {};
    struct BypassEvent {};
    struct UnBypassEvent {};
    struct PortChangeEvent {
        bool connecting = false;
        Port::Type type = Port::INPUT;
        int portId = -1;
    };
    struct SampleRateChangeEvent {
        float sampleRate = 0.f;
        float sampleTime = 0.f;
    };
    struct ExpanderChangeEvent {
        /** 0 for the left neighbour, 1 for the right. */
        uint8_t side = 0;
    };
    struct ResetEvent {};
    struct RandomizeEvent {};
    struct SaveEvent {};

    virtual void onAdd(const AddEvent& e) {
        (void)e;
        onAdd();
    }
    virtual void onRemove(const RemoveEvent& e) {
        (void)e;
        onRemove();
    }
    virtual void onBypass(const BypassEvent& e) { (void)e; }
    virtual void onUnBypass(const UnBypassEvent& e) { (void)e; }
    virtual void onPortChange(const PortChangeEvent& e) { (void)e; }
    virtual void onSampleRateChange(const SampleRateChangeEvent& e) {
        (void)e;
        onSampleRateChange();
    }
    virtual void onExpanderChange(const ExpanderChangeEvent& e) { (void)e; }
    /** Resets every parameter that allows it to its default, then calls onReset(). */
    virtual void onReset(const ResetEvent& e);
    /** Randomizes every parameter that allows it, then calls onRandomize(). */
    virtual void onRandomize(const RandomizeEvent& e);
    virtual void onSave(const SaveEvent& e) { (void)e; }

    // The older argument-less forms; the event forms above call them.
    virtual void onAdd() {}
    virtual void onRemove() {}
    virtual void onSampleRateChange() {}
    virtual void onReset() {}
    virtual void onRandomize() {}

  private:
    bool bypassed = false;

    template <class TPortInfo>
    TPortInfo* configPort(std::vector<PortInfo*>& infos, Port::Type type, int portId, std::string name,
                          std::string description) {
        if (portId < 0 || portId >= int(infos.size())) return nullptr;
        delete infos[portId];
        auto* info = new TPortInfo;
        info->module = this;
        info->type = type;
        info->portId = portId;
        info->name = std::move(name);
        info->description = std::move(description);
        infos[portId] = info;
        return info;
    }
};

}  // namespace rack::engine
