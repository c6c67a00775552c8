#include "rack/engine/Module.hpp"

#include "rack/plugin/Model.hpp"
#include "rack/plugin/Plugin.hpp"

namespace rack::engine {

Module::Module() = default;

Module::~Module() {
    for (ParamQuantity* q : paramQuantities) delete q;
    for (PortInfo* i : inputInfos) delete i;
    for (PortInfo* i : outputInfos) delete i;
    for (LightInfo* i : lightInfos) delete i;
}

void Module::config(int numParams, int numInputs, int numOutputs, int numLights) {
    // A second config replaces the first; the old descriptions go with it.
    for (ParamQuantity* q : paramQuantities) delete q;
    for (PortInfo* i : inputInfos) delete i;
    for (PortInfo* i : outputInfos) delete i;
    for (LightInfo* i : lightInfos) delete i;

    params.assign(numParams, Param{});
    inputs.assign(numInputs, Input{});
    outputs.assign(numOutputs, Output{});
    lights.assign(numLights, Light{});
    paramQuantities.assign(numParams, nullptr);
    inputInfos.assign(numInputs, nullptr);
    outputInfos.assign(numOutputs, nullptr);
    lightInfos.assign(numLights, nullptr);
    // Every parameter and port gets a description, so the host never meets a null one.
    for (int i = 0; i < numParams; i++) configParam(i, 0.f, 1.f, 0.f);
    for (int i = 0; i < numInputs; i++) configInput(i);
    for (int i = 0; i < numOutputs; i++) configOutput(i);
}

json_t* Module::paramsToJson() {
    json_t* paramsJ = json_array();
    for (size_t i = 0; i < paramQuantities.size(); i++) {
        ParamQuantity* q = paramQuantities[i];
        if (!q) continue;
        json_t* paramJ = q->toJson();
        json_object_set_new(paramJ, "id", json_integer(json_int_t(i)));
        json_array_append_new(paramsJ, paramJ);
    }
    return paramsJ;
}

void Module::paramsFromJson(json_t* rootJ) {
    if (!json_is_array(rootJ)) return;
    size_t i;
    json_t* paramJ;
    json_array_foreach(rootJ, i, paramJ) {
        // Older patches have no "id" and list the parameters in order.
        size_t paramId = i;
        json_t* idJ = json_object_get(paramJ, "id");
        if (json_is_integer(idJ)) {
            json_int_t id = json_integer_value(idJ);
            if (id < 0) continue;
            paramId = size_t(id);
        }
        if (paramId >= paramQuantities.size() || !paramQuantities[paramId]) continue;
        paramQuantities[paramId]->fromJson(paramJ);
    }
}

json_t* Module::toJson() {
    json_t* rootJ = json_object();
    if (id >= 0) json_object_set_new(rootJ, "id", json_integer(id));
    if (model) {
        if (model->plugin) json_object_set_new(rootJ, "plugin", json_string(model->plugin->slug.c_str()));
        json_object_set_new(rootJ, "model", json_string(model->slug.c_str()));
    }
    json_object_set_new(rootJ, "params", paramsToJson());
    if (bypassed) json_object_set_new(rootJ, "bypass", json_true());
    if (leftExpander.moduleId >= 0)
        json_object_set_new(rootJ, "leftModuleId", json_integer(leftExpander.moduleId));
    if (rightExpander.moduleId >= 0)
        json_object_set_new(rootJ, "rightModuleId", json_integer(rightExpander.moduleId));
    if (json_t* dataJ = dataToJson()) json_object_set_new(rootJ, "data", dataJ);
    return rootJ;
}

void Module::fromJson(json_t* rootJ) {
    if (!json_is_object(rootJ)) return;
    paramsFromJson(json_object_get(rootJ, "params"));
    json_t* bypassJ = json_object_get(rootJ, "bypass");
    if (!bypassJ) bypassJ = json_object_get(rootJ, "disabled");
    if (bypassJ) bypassed = json_is_true(bypassJ);
    json_t* leftJ = json_object_get(rootJ, "leftModuleId");
    if (json_is_integer(leftJ)) leftExpander.moduleId = json_integer_value(leftJ);
    json_t* rightJ = json_object_get(rootJ, "rightModuleId");
    if (json_is_integer(rightJ)) rightExpander.moduleId = json_integer_value(rightJ);
    json_t* dataJ = json_object_get(rootJ, "data");
    if (dataJ) dataFromJson(dataJ);
}

void Module::onReset(const ResetEvent& e) {
    (void)e;
    for (ParamQuantity* q : paramQuantities) {
        if (q && q->resetEnabled) q->reset();
    }
    onReset();
}

void Module::onRandomize(const RandomizeEvent& e) {
    (void)e;
    for (ParamQuantity* q : paramQuantities) {
        if (q && q->randomizeEnabled) q->randomize();
    }
    onRandomize();
}

}  // namespace rack::engine
