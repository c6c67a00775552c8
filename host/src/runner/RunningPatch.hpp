#pragma once
// A patch built from a patch document: its modules and cables on an engine of its own, run one
// sample at a time. Building checks everything first (models, module state, files, ports) and
// leaves nothing behind on failure, so nothing half-built ever runs.
#include "PatchDocument.hpp"
#include "PluginCatalog.hpp"
#include "StepSchedule.hpp"
#include "core/RunClock.hpp"

#include <rack/engine/Engine.hpp>
#include <zazivi/RackHarness.hpp>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zazivi::runner {

class RunningPatch {
  public:
    // Frames between two services (recordings written, dialogs answered): 1024, about 21 ms.
    static constexpr int kServiceFrames = 1024;

    explicit RunningPatch(float sampleRate);
    ~RunningPatch();
    RunningPatch(const RunningPatch&) = delete;
    RunningPatch& operator=(const RunningPatch&) = delete;

    bool build(const PatchDocument& document, const PluginCatalog& catalog, std::string& error);

    // Processes `frames` samples, servicing the host side every kServiceFrames. Parameters with
    // steps take each step's value before the sample at the step's time is processed. While a
    // TaskPoints lives (made before build, so that the modules' tasks have no thread), the tasks
    // run at its points.
    bool run(int64_t frames, std::string& error);
    // Writes recordings and answers dialogs; called between samples.
    bool service(std::string& error);
    // Ends the run: recordings flushed and closed.
    bool finish(std::string& error);

    // The document the patch was built from with every module's state as it is now: only each
    // module's "params", "data", "bypass" and neighbour ids can differ; every other key, at every
    // level, stays as it was and where it was.
    json_t* toJson();
    bool save(const std::string& path, std::string& error);
    bool hasNativeModules() const;
    // Draws every native module's graphic displays and writes them as PNG files into `folder`.
    bool saveDisplays(const std::string& folder, float pixelsPerMm, std::string& error);

    rack::engine::Engine& engine() { return harness_.engine(); }
    std::vector<rack::engine::Module*> modules() const { return harness_.modules(); }
    int64_t framesRun() const { return harness_.frame(); }

  private:
    // A parameter the patch changes while it runs, set through its quantity as a user would.
    struct ScheduledParam {
        rack::engine::ParamQuantity* quantity = nullptr;
        StepSchedule steps;
    };

    // A parameter the patch gives a value, as it held before the first sample: a module may set it
    // from its other parameters there, and the patch then plays something other than it says.
    struct WatchedParam {
        rack::engine::Module* module = nullptr;
        int id = 0;
        std::string place;
        bool restored = false;  // the entry gives the module its saved "data"
        float before = 0.f;
    };

    void clear();
    void warnAboutFirstSampleChanges();
    bool scheduleParams(rack::engine::Module& module, const PatchModuleEntry& entry, std::string& error);
    void takeParamSteps();

    // The modules and cables, on the patch's own engine; the modules' neighbours are the ones
    // their expander ids name.
    RackHarness harness_;
    std::string folder_;
    std::string from_;  // "PATCH.json: ", which begins each warning about the patch's contents
    JsonRef source_;    // the document as read
    std::vector<ScheduledParam> scheduled_;
    std::vector<WatchedParam> watched_;  // until the first sample has run
    RunClock clock_;                     // the run's time, as the Core modules count it
    double nextStepSeconds_ = std::numeric_limits<double>::infinity();  // the earliest step not yet taken
};

}  // namespace zazivi::runner
