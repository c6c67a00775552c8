#include "rack/engine/Engine.hpp"

#include <algorithm>

namespace rack::engine {

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::setSampleRate(float rate) {
    if (!(rate > 0.f)) return;
    sampleRate = rate;
    Module::SampleRateChangeEvent e;
    e.sampleRate = sampleRate;
    e.sampleTime = 1.f / sampleRate;
    for (Module* m : modules) m->onSampleRateChange(e);
}

void Engine::stepFrame() {
    Module::ProcessArgs args;
    args.sampleRate = sampleRate;
    args.sampleTime = 1.f / sampleRate;
    args.frame = frame;
    for (Module* m : modules) {
        if (m->isBypassed()) {
            for (Output& out : m->outputs) {
                out.clearVoltages();
                out.setChannels(1);
            }
            for (const Module::BypassRoute& route : m->bypassRoutes) {
                if (route.inputId < 0 || route.inputId >= int(m->inputs.size())) continue;
                if (route.outputId < 0 || route.outputId >= int(m->outputs.size())) continue;
                Input& in = m->inputs[route.inputId];
                Output& out = m->outputs[route.outputId];
                out.setChannels(in.getChannels());
                for (int c = 0; c < in.getChannels(); c++) out.setVoltage(in.getVoltage(c), c);
            }
        } else {
            m->process(args);
        }
    }
    stepCables();
    stepExpanders();
    frame++;
}

void Engine::stepCables() {
    for (Cable* cable : cables) {
        Output& out = cable->outputModule->outputs[cable->outputId];
        Input& in = cable->inputModule->inputs[cable->inputId];
        int channels = std::max<int>(1, out.channels);
        for (int c = 0; c < PORT_MAX_CHANNELS; c++) in.voltages[c] = c < channels ? out.voltages[c] : 0.f;
        in.channels = uint8_t(channels);
    }
}

void Engine::stepExpanders() {
    for (Module* m : modules) {
        for (Module::Expander* e : {&m->leftExpander, &m->rightExpander}) {
            if (e->messageFlipRequested) {
                std::swap(e->producerMessage, e->consumerMessage);
                e->messageFlipRequested = false;
            }
        }
    }
}

int64_t Engine::takeId(int64_t wanted) {
    if (wanted >= 0 && moduleById.find(wanted) == moduleById.end()) {
        nextId = std::max(nextId, wanted + 1);
        return wanted;
    }
    while (moduleById.count(nextId)) nextId++;
    return nextId++;
}

void Engine::addModule(Module* module) {
    if (!module || std::find(modules.begin(), modules.end(), module) != modules.end()) return;
    module->id = takeId(module->id);
    modules.push_back(module);
    moduleById[module->id] = module;
    module->onAdd(Module::AddEvent{});
    Module::SampleRateChangeEvent e;
    e.sampleRate = sampleRate;
    e.sampleTime = 1.f / sampleRate;
    module->onSampleRateChange(e);
    updateExpanders();
}

void Engine::removeModule(Module* module) {
    auto it = std::find(modules.begin(), modules.end(), module);
    if (it == modules.end()) return;
    // Cables to or from the module go with it.
    std::vector<Cable*> attached;
    for (Cable* c : cables) {
        if (c->inputModule == module || c->outputModule == module) attached.push_back(c);
    }
    for (Cable* c : attached) removeCable(c);
    module->onRemove(Module::RemoveEvent{});
    modules.erase(it);
    moduleById.erase(module->id);
    for (Module* m : modules) {
        for (Module::Expander* e : {&m->leftExpander, &m->rightExpander}) {
            if (e->module == module) {
                e->module = nullptr;
                m->onExpanderChange(Module::ExpanderChangeEvent{uint8_t(e == &m->leftExpander ? 0 : 1)});
            }
        }
    }
}

Module* Engine::getModule(int64_t moduleId) const {
    auto it = moduleById.find(moduleId);
    return it == moduleById.end() ? nullptr : it->second;
}

std::vector<int64_t> Engine::getModuleIds() const {
    std::vector<int64_t> ids;
    for (Module* m : modules) ids.push_back(m->id);
    return ids;
}

void Engine::resetModule(Module* module) {
    module->onReset(Module::ResetEvent{});
}

void Engine::randomizeModule(Module* module) {
    module->onRandomize(Module::RandomizeEvent{});
}

void Engine::bypassModule(Module* module, bool bypassed) {
    if (module->isBypassed() == bypassed) return;
    module->setBypassed(bypassed);
    if (bypassed) {
        module->onBypass(Module::BypassEvent{});
    } else {
        module->onUnBypass(Module::UnBypassEvent{});
    }
}

json_t* Engine::moduleToJson(Module* module) {
    return module->toJson();
}

void Engine::moduleFromJson(Module* module, json_t* rootJ) {
    module->fromJson(rootJ);
    updateExpanders();
}

void Engine::updateExpander(Module* module, Module::Expander& expander, uint8_t side) {
    Module* neighbour = expander.moduleId >= 0 ? getModule(expander.moduleId) : nullptr;
    if (neighbour == module) neighbour = nullptr;
    if (neighbour != expander.module) {
        expander.module = neighbour;
        module->onExpanderChange(Module::ExpanderChangeEvent{side});
    }
}

void Engine::updateExpanders() {
    for (Module* m : modules) {
        updateExpander(m, m->leftExpander, 0);
        updateExpander(m, m->rightExpander, 1);
    }
}

void Engine::setParamValue(Module* module, int paramId, float value) {
    if (paramId < 0 || paramId >= int(module->params.size())) return;
    module->params[paramId].setValue(value);
}

float Engine::getParamValue(Module* module, int paramId) const {
    if (paramId < 0 || paramId >= int(module->params.size())) return 0.f;
    return module->params[paramId].getValue();
}

bool Engine::addCable(Cable* cable) {
    if (!cable || !cable->inputModule || !cable->outputModule) return false;
    if (!getModule(cable->inputModule->id) || !getModule(cable->outputModule->id)) return false;
    if (cable->inputId < 0 || cable->inputId >= int(cable->inputModule->inputs.size())) return false;
    if (cable->outputId < 0 || cable->outputId >= int(cable->outputModule->outputs.size())) return false;
    for (Cable* c : cables) {
        if (c == cable) return false;
        if (c->inputModule == cable->inputModule && c->inputId == cable->inputId) return false;
    }
    if (cable->id < 0 || getCable(cable->id)) {
        int64_t id = 1;
        for (Cable* c : cables) id = std::max(id, c->id + 1);
        cable->id = id;
    }
    cables.push_back(cable);
    Output& out = cable->outputModule->outputs[cable->outputId];
    bool outputWasFree = out.channels == 0;
    if (outputWasFree) out.channels = 1;
    Input& in = cable->inputModule->inputs[cable->inputId];
    in.channels = std::max<uint8_t>(1, out.channels);
    if (outputWasFree) {
        cable->outputModule->onPortChange(Module::PortChangeEvent{true, Port::OUTPUT, cable->outputId});
    }
    cable->inputModule->onPortChange(Module::PortChangeEvent{true, Port::INPUT, cable->inputId});
    return true;
}

void Engine::removeCable(Cable* cable) {
    auto it = std::find(cables.begin(), cables.end(), cable);
    if (it == cables.end()) return;
    cables.erase(it);
    Input& in = cable->inputModule->inputs[cable->inputId];
    in.channels = 0;
    in.clearVoltages();
    cable->inputModule->onPortChange(Module::PortChangeEvent{false, Port::INPUT, cable->inputId});
    bool outputStillUsed = std::any_of(cables.begin(), cables.end(), [&](Cable* c) {
        return c->outputModule == cable->outputModule && c->outputId == cable->outputId;
    });
    if (!outputStillUsed) {
        Output& out = cable->outputModule->outputs[cable->outputId];
        out.channels = 0;
        out.clearVoltages();
        cable->outputModule->onPortChange(Module::PortChangeEvent{false, Port::OUTPUT, cable->outputId});
    }
}

Cable* Engine::getCable(int64_t cableId) const {
    for (Cable* c : cables) {
        if (c->id == cableId) return c;
    }
    return nullptr;
}

std::vector<int64_t> Engine::getCableIds() const {
    std::vector<int64_t> ids;
    for (Cable* c : cables) ids.push_back(c->id);
    return ids;
}

void Engine::clear() {
    while (!cables.empty()) removeCable(cables.back());
    while (!modules.empty()) removeModule(modules.back());
}

}  // namespace rack::engine
