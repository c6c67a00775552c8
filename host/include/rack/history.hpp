#pragma once
// Undo and redo. Actions are pushed after a change was made; undo reverts the newest.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <jansson.h>

namespace rack::history {

struct Action {
    /** What the Edit menu shows after "Undo ". */
    std::string name;
    virtual ~Action() = default;
    virtual void undo() {}
    virtual void redo() {}
};

/** An action on one module, found again by id (the module may have been recreated). */
struct ModuleAction : Action {
    int64_t moduleId = -1;
};

struct ParamChange : ModuleAction {
    int paramId = -1;
    float oldValue = 0.f;
    float newValue = 0.f;
    void undo() override;
    void redo() override;
};

/** The module's whole state before and after (for example a preset load). Takes ownership of both. */
struct ModuleChange : ModuleAction {
    json_t* oldModuleJ = nullptr;
    json_t* newModuleJ = nullptr;
    ~ModuleChange() override;
    void undo() override;
    void redo() override;
};

struct CableAdd : Action {
    int64_t cableId = -1;
    int64_t inputModuleId = -1;
    int inputId = -1;
    int64_t outputModuleId = -1;
    int outputId = -1;
    void undo() override;
    void redo() override;
};

struct CableRemove : CableAdd {
    void undo() override { CableAdd::redo(); }
    void redo() override { CableAdd::undo(); }
};

/** Several actions undone together, in reverse order. Owns them. */
struct ComplexAction : Action {
    std::vector<Action*> actions;
    ~ComplexAction() override;
    void undo() override;
    void redo() override;
    void push(Action* action) { actions.push_back(action); }
    bool isEmpty() const { return actions.empty(); }
};

struct State {
    std::deque<Action*> actions;
    /** Index of the next action to redo; everything before it can be undone. */
    size_t actionIndex = 0;
    size_t maxActions = 100;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
    void clear();
    /** Takes ownership; drops whatever could be redone. */
    void push(Action* action);
    void undo();
    void redo();
    bool canUndo() const { return actionIndex > 0; }
    bool canRedo() const { return actionIndex < actions.size(); }
    std::string getUndoName() const;
    std::string getRedoName() const;
};

}  // namespace rack::history
