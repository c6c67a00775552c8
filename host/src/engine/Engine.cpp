#include "rack/engine/Engine.hpp"

#include <zazivi/FlushDenormals.hpp>

#include <algorithm>

namespace rack::engine {

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::setSampleRate(float rate) {
    if (!(rate > 0.f)) return;
    sampleRate = rate;
    sampleTime = 1.f / sampleRate;
    Module::SampleRateChangeEvent e;
    e.sampleRate = sampleRate;
    e.sampleTime = sampleTime;
    for (Module* m : modules) m->onSampleRateChange(e);
}

Engine::ModuleStep Engine::stepOf(Module* module) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    // The function the module's virtual process reaches (a GCC extension): the dynamic type of a
    // module does not change while it is in the engine.
    auto process = reinterpret_cast<ModuleStep::Process>(module->*(&Module::process));
#pragma GCC diagnostic pop
    return {module, process};
}

namespace {

// Lanes at or above the output's channel count arrive as 0 V.
alignas(16) constexpr uint32_t kLaneMasks[PORT_MAX_CHANNELS][PORT_MAX_CHANNELS] = {
    {~0u, 0u, 0u, 0u}, {~0u, ~0u, 0u, 0u}, {~0u, ~0u, ~0u, 0u}, {~0u, ~0u, ~0u, ~0u}};

__m128 laneMask(int lanes) {
    return _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks[lanes - 1]));
}

// A cable from an output of more than one channel: out of line, so that the usual mono cable's
// copy stays a few instructions.
[[gnu::noinline]] void carryChannels(const Output* from, Input* to) {
    const int channels = from->channels;
    _mm_store_ps(to->voltages,
                 _mm_and_ps(_mm_load_ps(from->voltages), laneMask(std::min(channels, PORT_MAX_CHANNELS))));
    to->channels = uint8_t(channels);
}

// A bypassed module's step: its outputs silent, or its bypass routes' inputs.
[[gnu::noinline]] void passBypassed(Module& m) {
    for (Output& out : m.outputs) {
        out.clearVoltages();
        out.setChannels(1);
    }
    for (const Module::BypassRoute& route : m.bypassRoutes) {
        if (route.inputId < 0 || route.inputId >= int(m.inputs.size())) continue;
        if (route.outputId < 0 || route.outputId >= int(m.outputs.size())) continue;
        Input& in = m.inputs[route.inputId];
        Output& out = m.outputs[route.outputId];
        out.setChannels(in.getChannels());
        for (int c = 0; c < in.getChannels(); c++) out.setVoltage(in.getVoltage(c), c);
    }
}

}  // namespace

inline void Engine::stepCables() {
    // An unpatched output (0 channels) still delivers one channel. Read once, before the loop: the
    // vector stores may alias anything, the mask table and the list's bounds included.
    const __m128 oneLane = laneMask(1);
    const CableRoute* route = routes.data();
    const CableRoute* const pairsEnd = route + (routes.size() & ~size_t(1));
    auto carry = [oneLane](const CableRoute& r) {
        const Output* from = r.from;
        Input* to = r.to;
        if (from->channels > 1) [[unlikely]] {
            carryChannels(from, to);
            return;
        }
        _mm_store_ps(to->voltages, _mm_and_ps(_mm_load_ps(from->voltages), oneLane));
        to->channels = 1;
    };
    // Two cables a turn: the loop's own counting is a fair part of a cable's copy.
    for (; route != pairsEnd; route += 2) {
        carry(route[0]);
        carry(route[1]);
    }
    if (routes.size() & 1) carry(*route);
}

inline void Engine::stepExpanders() {
    for (Module* m : modules) {
        for (Module::Expander* e : {&m->leftExpander, &m->rightExpander}) {
            if (e->messageFlipRequested) {
                std::swap(e->producerMessage, e->consumerMessage);
                e->messageFlipRequested = false;
            }
        }
    }
}

void Engine::stepFrame() {
    // Modules compute as on the device's audio thread, whichever thread steps the engine.
    zazivi::FlushDenormalsScope mode;
    Module::ProcessArgs args;
    args.sampleRate = sampleRate;
    args.sampleTime = sampleTime;
    args.frame = frame;
    for (const ModuleStep& step : steps) {
        Module* m = step.module;
        if (m->isBypassed()) [[unlikely]] {
            passBypassed(*m);
        } else {
            step.process(m, args);
        }
    }
    stepCables();
    stepExpanders();
    frame++;
}

int64_t Engine::takeId(int64_t wanted) {
    if (wanted >= 0 && wanted <= kMaxModuleId && moduleById.find(wanted) == moduleById.end()) {
        nextId = std::max(nextId, wanted + 1);
        return wanted;
    }
    // A module may have taken kMaxModuleId itself; new ids then look for a gap from the bottom.
    if (nextId > kMaxModuleId) nextId = 0;
    while (moduleById.count(nextId)) nextId++;
    return nextId++;
}

bool Engine::insertModule(Module* module) {
    if (!module || !moduleSet.insert(module).second) return false;
    module->id = takeId(module->id);
    modules.push_back(module);
    steps.push_back(stepOf(module));
    moduleById[module->id] = module;
    module->onAdd(Module::AddEvent{});
    Module::SampleRateChangeEvent e;
    e.sampleRate = sampleRate;
    e.sampleTime = 1.f / sampleRate;
    module->onSampleRateChange(e);
    return true;
}

void Engine::addModule(Module* module) {
    if (insertModule(module)) updateExpanders();
}

void Engine::addModules(const std::vector<Module*>& added) {
    bool any = false;
    for (Module* module : added) any = insertModule(module) || any;
    if (any) updateExpanders();
}

void Engine::removeModule(Module* module) {
    auto it = std::find(modules.begin(), modules.end(), module);
    if (it == modules.end()) return;
    // Cables to or from the module go with it.
    for (size_t i = cables.size(); i-- > 0;) {
        if (cables[i]->inputModule == module || cables[i]->outputModule == module) removeCableAt(i);
    }
    module->onRemove(Module::RemoveEvent{});
    forgetModule(it);
    for (Module* m : modules) {
        for (Module::Expander* e : {&m->leftExpander, &m->rightExpander}) {
            if (e->module == module) {
                e->module = nullptr;
                m->onExpanderChange(Module::ExpanderChangeEvent{uint8_t(e == &m->leftExpander ? 0 : 1)});
            }
        }
    }
}

void Engine::forgetModule(std::vector<Module*>::iterator it) {
    Module* module = *it;
    steps.erase(steps.begin() + (it - modules.begin()));
    modules.erase(it);
    moduleSet.erase(module);
    auto byId = moduleById.find(module->id);
    if (byId != moduleById.end() && byId->second == module) moduleById.erase(byId);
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
    // Only this module's neighbour ids can have changed.
    if (moduleSet.count(module)) {
        updateExpander(module, module->leftExpander, 0);
        updateExpander(module, module->rightExpander, 1);
    }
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
    if (!moduleSet.count(cable->inputModule) || !moduleSet.count(cable->outputModule)) return false;
    if (cable->inputId < 0 || cable->inputId >= int(cable->inputModule->inputs.size())) return false;
    if (cable->outputId < 0 || cable->outputId >= int(cable->outputModule->outputs.size())) return false;
    auto sameCable = cableById.find(cable->id);
    if (sameCable != cableById.end() && sameCable->second == cable) return false;
    if (inputsTaken.count({cable->inputModule, cable->inputId})) return false;
    if (cable->id < 0 || cable->id > kMaxModuleId || sameCable != cableById.end()) cable->id = nextCableId;
    nextCableId = std::max(nextCableId, cable->id + 1);
    cables.push_back(cable);
    routes.push_back(
        {&cable->outputModule->outputs[cable->outputId], &cable->inputModule->inputs[cable->inputId]});
    cableById[cable->id] = cable;
    inputsTaken.insert({cable->inputModule, cable->inputId});
    outputCables[{cable->outputModule, cable->outputId}]++;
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
    auto it = cableById.find(cable ? cable->id : -1);
    if (it == cableById.end() || it->second != cable) return;
    // Searched from the end: clearing removes the last cable first.
    auto at = std::find(cables.rbegin(), cables.rend(), cable);
    removeCableAt(size_t(std::distance(at, cables.rend())) - 1);
}

void Engine::removeCableAt(size_t index) {
    Cable* cable = cables[index];
    cables.erase(cables.begin() + std::ptrdiff_t(index));
    routes.erase(routes.begin() + std::ptrdiff_t(index));
    cableById.erase(cable->id);
    inputsTaken.erase({cable->inputModule, cable->inputId});
    Input& in = cable->inputModule->inputs[cable->inputId];
    in.channels = 0;
    in.clearVoltages();
    cable->inputModule->onPortChange(Module::PortChangeEvent{false, Port::INPUT, cable->inputId});
    auto uses = outputCables.find({cable->outputModule, cable->outputId});
    if (uses != outputCables.end() && --uses->second == 0) {
        outputCables.erase(uses);
        Output& out = cable->outputModule->outputs[cable->outputId];
        out.channels = 0;
        out.clearVoltages();
        cable->outputModule->onPortChange(Module::PortChangeEvent{false, Port::OUTPUT, cable->outputId});
    }
}

Cable* Engine::getCable(int64_t cableId) const {
    auto it = cableById.find(cableId);
    return it == cableById.end() ? nullptr : it->second;
}

std::vector<int64_t> Engine::getCableIds() const {
    std::vector<int64_t> ids;
    for (Cable* c : cables) ids.push_back(c->id);
    return ids;
}

void Engine::clear() {
    while (!cables.empty()) removeCableAt(cables.size() - 1);
    // Every module leaves, the last added first; a neighbour still in the engine hears that its
    // neighbour left, as with removeModule, but without a search over all modules per removal.
    std::unordered_map<const Module*, size_t> position;
    for (size_t i = 0; i < modules.size(); ++i) position[modules[i]] = i;
    std::vector<std::vector<std::pair<Module*, uint8_t>>> pointingAt(modules.size());
    for (Module* m : modules) {
        for (uint8_t side : {0, 1}) {
            const Module::Expander& e = side == 0 ? m->leftExpander : m->rightExpander;
            auto it = e.module ? position.find(e.module) : position.end();
            if (it != position.end()) pointingAt[it->second].push_back({m, side});
        }
    }
    while (!modules.empty()) {
        Module* module = modules.back();
        module->onRemove(Module::RemoveEvent{});
        forgetModule(modules.end() - 1);
        for (auto [m, side] : pointingAt[modules.size()]) {
            Module::Expander& e = side == 0 ? m->leftExpander : m->rightExpander;
            if (!moduleSet.count(m) || e.module != module) continue;
            e.module = nullptr;
            m->onExpanderChange(Module::ExpanderChangeEvent{side});
        }
    }
}

}  // namespace rack::engine
