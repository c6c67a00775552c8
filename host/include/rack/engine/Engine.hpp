#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <jansson.h>

#include "rack/engine/Cable.hpp"
#include "rack/engine/Module.hpp"

namespace rack::engine {

/** Runs a patch: modules in the order they were added, one sample at a time, cables carrying each
 * output's voltages and channel count to its input for the next sample. The engine does not own
 * modules or cables; whoever adds them deletes them after removing them. */
struct Engine {
    Engine();
    ~Engine();

    float getSampleRate() const { return sampleRate; }
    float getSampleTime() const { return sampleTime; }
    /** Tells every module of the new rate. */
    void setSampleRate(float rate);
    int64_t getFrame() const { return frame; }

    /** Processes every module once, then moves cable values and expander messages. */
    void stepFrame();
    void step(int frames) {
        for (int i = 0; i < frames; i++) stepFrame();
    }

    /** Module ids are whole numbers a patch file can hold exactly: JSON readers keep integers up
     * to 2^53 without rounding. */
    static constexpr int64_t kMaxModuleId = int64_t(1) << 53;

    /** Assigns an id when the module has none (-1), or one outside 0..kMaxModuleId or taken, and
     * calls its add event; then finds every module's neighbours. */
    void addModule(Module* module);
    /** Adds several modules in order and finds the neighbours once, so loading a patch takes time
     * in proportion to its size. */
    void addModules(const std::vector<Module*>& added);
    void removeModule(Module* module);
    Module* getModule(int64_t moduleId) const;
    std::vector<int64_t> getModuleIds() const;
    size_t getNumModules() const { return modules.size(); }
    void resetModule(Module* module);
    void randomizeModule(Module* module);
    void bypassModule(Module* module, bool bypassed);
    json_t* moduleToJson(Module* module);
    /** Loads the module's state and finds its own neighbours from the ids it read. */
    void moduleFromJson(Module* module, json_t* rootJ);
    /** Finds each module's neighbours from its leftExpander/rightExpander module ids. */
    void updateExpanders();

    void setParamValue(Module* module, int paramId, float value);
    float getParamValue(Module* module, int paramId) const;

    /** Connects; an input takes one cable. Returns false (and adds nothing) for a bad cable. */
    bool addCable(Cable* cable);
    void removeCable(Cable* cable);
    Cable* getCable(int64_t cableId) const;
    std::vector<int64_t> getCableIds() const;

    /** Removes every cable and module (without deleting them). */
    void clear();

  private:
    float sampleRate = 48000.f;
    float sampleTime = 1.f / 48000.f;  // kept with the rate, so a frame does not divide for it
    int64_t frame = 0;
    int64_t nextId = 1;
    int64_t nextCableId = 1;
    std::vector<Module*> modules;
    /** Each module of `modules`, in its order, with the function its process reaches, so that a
     * step calls it without reading the module's virtual table. */
    struct ModuleStep {
        using Process = void (*)(Module*, const Module::ProcessArgs&);
        Module* module;
        Process process;
    };
    std::vector<ModuleStep> steps;
    std::unordered_set<const Module*> moduleSet;
    std::map<int64_t, Module*> moduleById;
    std::vector<Cable*> cables;
    /** Each cable's two ports, in the order of `cables`, so a step reaches the voltages without
     * going through the cable and both modules: those are cold by the time every module has
     * processed. A module's ports are made when it is configured, before it joins the engine, and
     * do not move while it is in the engine. */
    struct CableRoute {
        const Output* from;
        Input* to;
    };
    std::vector<CableRoute> routes;
    std::unordered_map<int64_t, Cable*> cableById;
    std::set<std::pair<const Module*, int>> inputsTaken;
    std::map<std::pair<const Module*, int>, int> outputCables;  // cables leaving each output
    static ModuleStep stepOf(Module* module);
    void stepCables();
    void stepExpanders();
    bool insertModule(Module* module);
    void updateExpander(Module* module, Module::Expander& expander, uint8_t side);
    void removeCableAt(size_t index);
    void forgetModule(std::vector<Module*>::iterator it);
    int64_t takeId(int64_t wanted);
};

}  // namespace rack::engine
