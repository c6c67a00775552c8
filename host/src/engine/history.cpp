#include "rack/history.hpp"

#include "rack/context.hpp"
#include "rack/engine/Engine.hpp"

namespace rack::history {

namespace {
engine::Module* findModule(int64_t id) {
    engine::Engine* engine = contextGet()->engine;
    return engine ? engine->getModule(id) : nullptr;
}
}  // namespace

void ParamChange::undo() {
    if (engine::Module* m = findModule(moduleId)) contextGet()->engine->setParamValue(m, paramId, oldValue);
}

void ParamChange::redo() {
    if (engine::Module* m = findModule(moduleId)) contextGet()->engine->setParamValue(m, paramId, newValue);
}

ModuleChange::~ModuleChange() {
    json_decref(oldModuleJ);
    json_decref(newModuleJ);
}

void ModuleChange::undo() {
    if (engine::Module* m = findModule(moduleId)) contextGet()->engine->moduleFromJson(m, oldModuleJ);
}

void ModuleChange::redo() {
    if (engine::Module* m = findModule(moduleId)) contextGet()->engine->moduleFromJson(m, newModuleJ);
}

// Cables in the engine are heap objects; removing one through history deletes it.
void CableAdd::undo() {
    engine::Engine* engine = contextGet()->engine;
    if (!engine) return;
    if (engine::Cable* cable = engine->getCable(cableId)) {
        engine->removeCable(cable);
        delete cable;
    }
}

void CableAdd::redo() {
    engine::Engine* engine = contextGet()->engine;
    if (!engine || engine->getCable(cableId)) return;
    auto* cable = new engine::Cable;
    cable->id = cableId;
    cable->inputModule = engine->getModule(inputModuleId);
    cable->inputId = inputId;
    cable->outputModule = engine->getModule(outputModuleId);
    cable->outputId = outputId;
    if (!engine->addCable(cable)) delete cable;
}

ComplexAction::~ComplexAction() {
    for (Action* a : actions) delete a;
}

void ComplexAction::undo() {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) (*it)->undo();
}

void ComplexAction::redo() {
    for (Action* a : actions) a->redo();
}

State::~State() {
    clear();
}

void State::clear() {
    for (Action* a : actions) delete a;
    actions.clear();
    actionIndex = 0;
}

void State::push(Action* action) {
    if (!action) return;
    while (actions.size() > actionIndex) {
        delete actions.back();
        actions.pop_back();
    }
    actions.push_back(action);
    actionIndex = actions.size();
    while (actions.size() > maxActions) {
        delete actions.front();
        actions.pop_front();
        actionIndex--;
    }
}

void State::undo() {
    if (!canUndo()) return;
    actionIndex--;
    actions[actionIndex]->undo();
}

void State::redo() {
    if (!canRedo()) return;
    actions[actionIndex]->redo();
    actionIndex++;
}

std::string State::getUndoName() const {
    return canUndo() ? actions[actionIndex - 1]->name : "";
}

std::string State::getRedoName() const {
    return canRedo() ? actions[actionIndex]->name : "";
}

}  // namespace rack::history
