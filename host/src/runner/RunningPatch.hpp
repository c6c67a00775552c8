#pragma once
// A patch built from a patch document: its modules and cables on an engine of its own, run one
// sample at a time. Building checks everything first (models, module state, files, ports) and
// leaves nothing behind on failure, so nothing half-built ever runs.
#include "PatchDocument.hpp"
#include "PluginCatalog.hpp"
#include "StepSchedule.hpp"
#include "core/RunClock.hpp"

#include <rack/context.hpp>
#include <rack/engine/Cable.hpp>
#include <rack/engine/Engine.hpp>
#include <rack/history.hpp>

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
    // steps take each step's value before the sample at the step's time is processed.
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
    // Draws every native module's graphic displays and writes them as PNG files into `folder`.
    bool saveDisplays(const std::string& folder, float pixelsPerMm, std::string& error);

    rack::engine::Engine& engine() { return engine_; }
    const std::vector<std::unique_ptr<rack::engine::Module>>& modules() const { return modules_; }
    int64_t framesRun() const { return engine_.getFrame(); }

  private:
    // A parameter the patch changes while it runs, set through its quantity as a user would.
    struct ScheduledParam {
        rack::engine::ParamQuantity* quantity = nullptr;
        StepSchedule steps;
    };

    void clear();
    bool scheduleParams(rack::engine::Module& module, const PatchModuleEntry& entry, std::string& error);
    void takeParamSteps();

    rack::engine::Engine engine_;
    rack::history::State history_;
    rack::Context context_;
    rack::Context* previousContext_ = nullptr;
    std::vector<std::unique_ptr<rack::engine::Module>> modules_;
    std::vector<std::unique_ptr<rack::engine::Cable>> cables_;
    std::string folder_;
    JsonRef source_;  // the document as read
    std::vector<ScheduledParam> scheduled_;
    RunClock clock_;  // the run's time, as the Core modules count it
    double nextStepSeconds_ = std::numeric_limits<double>::infinity();  // the earliest step not yet taken
};

}  // namespace zazivi::runner
