#include "ModuleChecker.hpp"

#include "AllocationCounter.hpp"
#include "CheckNoise.hpp"
#include "CheckStartStates.hpp"
#include "CheckWaivers.hpp"
#include "HostVolumes.hpp"
#include "ModuleSweep.hpp"
#include "OutputJudge.hpp"
#include "ProcessWatchdog.hpp"
#include "ScratchCard.hpp"
#include "TaskPoints.hpp"
#ifdef ZAZIVI_WITH_PANELS
#include "ContextMenuModes.hpp"
#include "PanelPicture.hpp"
#endif

#include <rack/asset.hpp>
#include <rack/engine/ParamQuantity.hpp>
#include <rack/plugin/Plugin.hpp>
#include <rack/random.hpp>
#include <zazivi/BackgroundTasks.hpp>
#include <zazivi/RackHarness.hpp>

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include <unistd.h>

namespace zazivi::runner {

namespace {

namespace fs = std::filesystem;

constexpr float kCheckRates[] = {8000.f, 11025.f, 22050.f, 44100.f, 48000.f, 96000.f, 192000.f};
// A running module is moved through every rate, each far from the last.
constexpr float kRateChanges[] = {8000.f, 192000.f, 11025.f, 96000.f, 22050.f, 44100.f};
constexpr float kRunRate = 48000.f;
constexpr float kOutputBound = 12.f;
// Of the length of a default run: a fresh module at each rate.
constexpr double kRateRunShare = 0.25;
constexpr int kWriterAttempts = 3;
// Named in the cases of the fresh modules' second pass.
constexpr char kLateWork[] = " with its background work landing late";

enum class Feed { Unpatched, Constant, Noise };

struct Scenario {
    const char* label;
    Feed feed;
    float voltage;
    int channels;
    bool randomize;
};

// The first run is the module's first second, during which it may still allocate.
const Scenario kScenarios[] = {
    {"with unpatched inputs", Feed::Unpatched, 0.f, 0, false},
    {"with every input at 0 V", Feed::Constant, 0.f, 1, false},
    {"with every input at +10 V", Feed::Constant, 10.f, 1, false},
    {"with every input at -10 V", Feed::Constant, -10.f, 1, false},
    {"with noise on 1 channel", Feed::Noise, 0.f, 1, false},
    {"with noise on 4 channels", Feed::Noise, 0.f, 4, false},
    {"with randomized parameters", Feed::Noise, 0.f, 1, true},
};

// One module alone on a harness, every output patched, as a rack would hold it.
class CheckedModule {
  public:
    CheckedModule(rack::plugin::Model& model, float rate)
        : harness_(rate), module_(harness_.add(harness_.create(model))) {}
    RackHarness& harness() { return harness_; }
    rack::engine::Module& module() { return module_; }
    void patchOutputs() {
        for (int i = 0; i < module_.getNumOutputs(); ++i) harness_.holdOutput(module_, i);
    }
    // Every input patched with `channels` channels at 0 V, or unpatched for 0.
    void patchInputs(int channels) {
        for (int i = 0; i < module_.getNumInputs(); ++i) {
            if (channels > 0) {
                harness_.feedInput(module_, i, channels);
                module_.inputs[i].clearVoltages();
            } else {
                harness_.unfeedInput(module_, i);
            }
        }
    }
    void step() { harness_.step(); }
    /** Whether the coming step sees an input carry more channels than it ever did before. */
    bool newChannels() { return channelMarks_.rises(module_); }

  private:
    RackHarness harness_;
    rack::engine::Module& module_;
    ChannelHighWater channelMarks_;
};

// Runs `frames` samples; returns the first output outside the bound. Nothing in this loop
// allocates, so whatever the counter sees comes from the module.
Violation run(CheckedModule& h, int64_t frames, const Scenario& scenario, OutputJudge judge,
              CheckNoise& noise, bool countAllocations, bool allocatesForNewChannels,
              ProcessWatchdog& watchdog) {
    auto& module = h.module();
    const int numInputs = module.getNumInputs();
    for (int64_t f = 0; f < frames; ++f) {
        if (scenario.feed != Feed::Unpatched) {
            for (int i = 0; i < numInputs; ++i) {
                auto& in = module.inputs[i];
                for (int c = 0; c < scenario.channels; ++c)
                    in.voltages[c] = scenario.feed == Feed::Noise ? noise.volts() : scenario.voltage;
            }
        }
        const bool newChannels = h.newChannels();
        const bool count = countAllocations && !(newChannels && allocatesForNewChannels);
        if (count) AllocationCounter::begin();
        h.step();
        if (count) AllocationCounter::end();
        watchdog.tick();
        TaskPoints::runAt(h.harness().frame());
        judge.look(module, f);
    }
    return judge.violation();
}

std::string describe(CheckedModule& h, const Violation& v, const char* when, float rate) {
    auto& module = h.module();
    std::string name = module.outputInfos[v.output] ? module.outputInfos[v.output]->name : "";
    std::string text = "output " + std::to_string(v.output);
    if (!name.empty()) text += " \"" + name + "\"";
    if (v.channel > 0) text += " channel " + std::to_string(v.channel);
    text += violationText(v);
    char at[48];
    std::snprintf(at, sizeof at, " at %.4f s ", double(v.frame) / double(rate));
    return text + at + when;
}

// Whether two JSON values have the same shape: the same kind (true and false are one kind), the same
// keys and array lengths all the way down. The path of the first difference, or "".
std::string shapeDifference(json_t* a, json_t* b, const std::string& path) {
    auto kind = [](json_t* v) { return json_is_boolean(v) ? JSON_TRUE : json_typeof(v); };
    if (kind(a) != kind(b)) return path + " (changed kind after restoring)";
    if (json_is_object(a)) {
        const char* key;
        json_t* value;
        json_object_foreach(a, key, value) {
            json_t* other = json_object_get(b, key);
            if (!other) return path + "." + key + " (missing after restoring)";
            std::string d = shapeDifference(value, other, path + "." + key);
            if (!d.empty()) return d;
        }
        json_object_foreach(b, key, value) {
            if (!json_object_get(a, key)) return path + "." + key + " (appeared after restoring)";
        }
    }
    if (json_is_array(a)) {
        if (json_array_size(a) != json_array_size(b)) return path + " (changed length after restoring)";
        for (size_t i = 0; i < json_array_size(a); ++i) {
            std::string d = shapeDifference(json_array_get(a, i), json_array_get(b, i),
                                            path + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
    }
    return "";
}

// The path of the first difference between two JSON values, or "" when they are equal. Members
// named in `unrestored` are compared by shape only.
std::string firstDifference(json_t* a, json_t* b, const std::string& path,
                            const std::vector<std::string>& unrestored) {
    if (json_equal(a, b)) return "";
    if (json_is_object(a) && json_is_object(b)) {
        const char* key;
        json_t* value;
        json_object_foreach(a, key, value) {
            std::string at = path + "." + key;
            json_t* other = json_object_get(b, key);
            if (!other) return at + " (missing after restoring)";
            const bool shapeOnly = std::find(unrestored.begin(), unrestored.end(), key) != unrestored.end();
            std::string d =
                shapeOnly ? shapeDifference(value, other, at) : firstDifference(value, other, at, unrestored);
            if (!d.empty()) return d;
        }
        json_object_foreach(b, key, value) {
            if (!json_object_get(a, key)) return path + "." + key + " (appeared after restoring)";
        }
        return "";
    }
    if (json_is_array(a) && json_is_array(b) && json_array_size(a) == json_array_size(b)) {
        for (size_t i = 0; i < json_array_size(a); ++i) {
            std::string d = firstDifference(json_array_get(a, i), json_array_get(b, i),
                                            path + "[" + std::to_string(i) + "]", unrestored);
            if (!d.empty()) return d;
        }
        return "";
    }
    return path.empty() ? "the whole state" : path;
}

json_t* savedState(rack::engine::Module& module) {
    json_t* j = module.toJson();
    // The engine gives ids; the fresh module's differs.
    json_object_del(j, "id");
    return j;
}

template <typename F>
bool guarded(std::vector<std::string>& failures, const std::string& what, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        failures.push_back(what + " threw: " + e.what());
    } catch (...) {
        failures.push_back(what + " threw");
    }
    return false;
}

// The modes the waivers name in which outputs may grow without bound, found among the module's
// parameters by name.
UnboundedModes unboundedModes(const std::vector<CheckWaiver>& waivers, rack::engine::Module& module,
                              std::vector<std::string>& failures) {
    UnboundedModes modes;
    for (const auto& w : waivers) {
        if (!w.unbounded) continue;
        if (!w.unboundedParam) {
            modes.always = true;
            continue;
        }
        int found = -1;
        for (int id = 0; id < module.getNumParams() && found < 0; ++id)
            if (auto* q = module.getParamQuantity(id); q && q->name == w.unboundedParam) found = id;
        if (found < 0)
            failures.push_back(std::string("a waiver names the parameter \"") + w.unboundedParam +
                               "\", which the model does not have");
        else
            for (float mode : w.unboundedModes) modes.params.emplace_back(found, mode);
    }
    return modes;
}

// Puts a fresh module in a start state: its data merged in, its parameters set by name. False (with a
// failure) when the state names a parameter the model lacks.
bool startFrom(CheckedModule& h, const CheckStartState& start, std::vector<std::string>& failures) {
    if (start.data) {
        json_error_t error;
        json_t* data = json_loads(start.data, 0, &error);
        json_t* state = h.harness().inContext([&] { return savedState(h.module()); });
        json_t* saved = json_object_get(state, "data");
        if (!saved) json_object_set_new(state, "data", saved = json_object());
        json_object_update_recursive(saved, data);
        h.harness().loadState(h.module(), state);
        json_decref(state);
        json_decref(data);
    }
    if (!start.params) return true;
    json_error_t error;
    json_t* params = json_loads(start.params, 0, &error);
    const char* name;
    json_t* value;
    bool found = true;
    json_object_foreach(params, name, value) {
        rack::engine::ParamQuantity* q = nullptr;
        for (int id = 0; id < h.module().getNumParams() && !q; ++id)
            if (auto* p = h.module().getParamQuantity(id); p && p->name == name) q = p;
        if (!q) {
            failures.push_back(std::string("a start state names the parameter \"") + name +
                               "\", which the model does not have");
            found = false;
            continue;
        }
        h.harness().inContext([&] { q->setImmediateValue(float(json_number_value(value))); });
    }
    json_decref(params);
    return found;
}

// What the waivers allow a model, gathered: the bound of its outputs, whether process may allocate,
// the state members compared by shape only.
struct Waived {
    std::vector<CheckWaiver> waivers;
    float bound = kOutputBound;
    bool allowsAllocation = false;
    bool allocatesForNewChannels = false;
    std::vector<std::string> unrestored;
};

// A note per waiver, with its reason on the lines below when verbose.
Waived waivedFor(const std::string& plugin, const std::string& model, const CheckOptions& options,
                 CheckResult& result) {
    Waived w;
    w.waivers = waiversFor(plugin, model);
    for (const auto& waiver : w.waivers) {
        w.allowsAllocation |= waiver.allowsAllocation;
        w.allocatesForNewChannels |= waiver.allocatesForNewChannels;
        if (waiver.unrestoredStateMember) w.unrestored.push_back(waiver.unrestoredStateMember);
        if (waiver.outputBound > w.bound) w.bound = waiver.outputBound;
        std::string note = "waived for " + waiverSummary(waiver);
        if (options.verbose) note += std::string("\n") + waiver.reason;
        result.notes.push_back(note);
    }
    if (!options.judgeLevel) {
        w.bound = INFINITY;
        result.notes.push_back("output level not judged: a known fault still to mend");
    }
    return w;
}

// What the default runs of one check share.
struct Checking {
    const Waived& waived;
    const UnboundedModes& unbounded;
    ProcessWatchdog& watchdog;
    CheckNoise& noise;
    int64_t frames;  // of a default run
    CheckResult& result;

    OutputJudge judge(rack::engine::Module& module, Judge judge) const {
        OutputJudge j(judge == Judge::Bound ? waived.bound : INFINITY, judge);
        if (unbounded.inForce(module)) j.allowRestarts();
        return j;
    }
};

// Made and destroyed at every rate; the modes without a bound are found on the module at the run rate.
// False when a module could not be made.
bool createAtEveryRate(rack::plugin::Model& model, const std::vector<CheckWaiver>& waivers,
                       UnboundedModes& unbounded, CheckResult& result) {
    std::vector<std::string> unboundedFailures;
    for (float rate : kCheckRates) {
        char what[64];
        std::snprintf(what, sizeof what, "creating and destroying at %.0f Hz", double(rate));
        if (!guarded(result.failures, what, [&] {
                CheckedModule h(model, rate);
                if (rate == kRunRate) unbounded = unboundedModes(waivers, h.module(), unboundedFailures);
            }))
            return false;
    }
    result.failures.insert(result.failures.end(), unboundedFailures.begin(), unboundedFailures.end());
    return true;
}

// The default scenarios one after another on one module: outputs bounded, and no allocation after
// the first.
void runScenarios(CheckedModule& h, Checking& c) {
    const bool counting = AllocationCounter::installed();
    AllocationCounter::reset();
    bool first = true;
    for (const auto& scenario : kScenarios) {
        if (scenario.randomize)
            h.harness().inContext([&] { h.harness().engine().randomizeModule(&h.module()); });
        h.patchInputs(scenario.channels);
        c.watchdog.arm(c.result.name, scenario.label);
        Violation v = run(h, c.frames, scenario, c.judge(h.module(), Judge::Bound), c.noise,
                          counting && !first, c.waived.allocatesForNewChannels, c.watchdog);
        c.watchdog.disarm();
        ++c.result.cases;
        if (v.found) c.result.failures.push_back(describe(h, v, scenario.label, kRunRate));
        first = false;
    }
    if (counting && AllocationCounter::count() > 0 && !c.waived.allowsAllocation)
        c.result.failures.push_back("process allocated on the heap " +
                                    std::to_string(AllocationCounter::count()) +
                                    " times after the first second");
}

// Reset and rate changes while running: outputs must stay finite.
void runChanges(CheckedModule& h, Checking& c) {
    const Scenario noise1 = kScenarios[4];
    const int64_t shortRun = std::max<int64_t>(1, c.frames / 4);
    auto runJudgedFinite = [&](const std::string& when, float rate) {
        c.watchdog.arm(c.result.name, when);
        if (Violation v = run(h, shortRun, noise1, c.judge(h.module(), Judge::Finite), c.noise, false, false,
                              c.watchdog);
            v.found)
            c.result.failures.push_back(describe(h, v, when.c_str(), rate));
        ++c.result.cases;
    };
    h.harness().inContext([&] { h.harness().engine().resetModule(&h.module()); });
    h.patchInputs(noise1.channels);
    runJudgedFinite("after onReset", kRunRate);
    for (float rate : kRateChanges) {
        h.harness().setSampleRate(rate);
        char when[64];
        std::snprintf(when, sizeof when, "after changing the rate to %.0f Hz", double(rate));
        runJudgedFinite(when, rate);
    }
    c.watchdog.disarm();
}

// Saved, restored into a fresh module, saved again: the same JSON.
void compareRestored(rack::plugin::Model& model, CheckedModule& h, const std::vector<std::string>& unrestored,
                     CheckResult& result) {
    json_t* first = h.harness().inContext([&] { return savedState(h.module()); });
    json_t* second = nullptr;
    bool restored = guarded(result.failures, "restoring the saved state", [&] {
        RackHarness other(kRunRate);
        rack::engine::Module& fresh = other.add(other.create(model));
        other.loadState(fresh, first);
        second = other.inContext([&] { return savedState(fresh); });
    });
    if (restored) {
        std::string diff = firstDifference(first, second, "", unrestored);
        if (!diff.empty()) result.failures.push_back("state saved after restoring differs at " + diff);
    }
    json_decref(first);
    json_decref(second);
}

}  // namespace

ModuleChecker::ModuleChecker(CheckOptions options)
    : options_(options), watchdog_(std::make_unique<ProcessWatchdog>(options.watchdogSeconds)) {}

ModuleChecker::~ModuleChecker() = default;

CheckResult ModuleChecker::check(rack::plugin::Model& model) const {
    CheckResult result;
    const std::string pluginSlug = model.plugin ? model.plugin->slug : "";
    result.name = pluginSlug + "/" + model.slug;
    const Waived waived = waivedFor(pluginSlug, model.slug, options_, result);
    // Menu choices may change settings a plug-in keeps for every panel in the user folder (colours,
    // say); on a card of its own the check leaves the user's as they were, so the next check starts
    // from the same ones. Named for the process, as checks may run side by side in one host root.
    ScratchCard card(".zazivi-check-" + std::to_string(getpid()));
    if (!card.mounted()) result.notes.push_back("no card of its own: settings the menus change are kept");
    {
        // Every module judged here is made while the tasks get no thread of their own: they run at
        // the task points of each run, as a seeded `zazivi run` runs them, so what a module asked of
        // them (a voice's memory, a table) arrives at the same sample every time and the verdict
        // does not hang on the machine's timing.
        TaskPoints prompt;
        UnboundedModes unbounded;
        if (!createAtEveryRate(model, waived.waivers, unbounded, result)) return result;
        rack::random::seed(options_.seed);
        CheckNoise noise(options_.seed);
        if (!AllocationCounter::installed())
            result.notes.push_back("allocations not counted (this program has no allocation hooks)");
        const int64_t frames =
            std::max<int64_t>(1, int64_t(std::llround(options_.seconds * double(kRunRate))));
        Checking checking{waived, unbounded, *watchdog_, noise, frames, result};
        guarded(result.failures, "running", [&] {
            CheckedModule h(model, kRunRate);
            h.patchOutputs();
            runScenarios(h, checking);
            runChanges(h, checking);
            compareRestored(model, h, waived.unrestored, result);
        });
        SweepOptions sweepOptions;
        sweepOptions.model = result.name;
        sweepOptions.bound = waived.bound;
        sweepOptions.countAllocations = AllocationCounter::installed();
        sweepOptions.allocatesForNewChannels = waived.allocatesForNewChannels;
        sweepOptions.seed = options_.seed;
        sweepOptions.verbose = options_.verbose;
        sweepOptions.unbounded = unbounded;
        guarded(result.failures, "running fresh modules", [&] { fresh(model, sweepOptions, "", result); });
        {
            // Prompt tasks finish a fresh module's work before its outputs count; on the device
            // that work may take much longer, and the module plays on meanwhile. Its fresh runs
            // again with the tasks landing late, still at fixed points: one verdict a seed.
            TaskPoints late(TaskPoints::kLateFrames);
            guarded(result.failures, "running fresh modules whose background work lands late",
                    [&] { fresh(model, sweepOptions, kLateWork, result); });
        }
        guarded(result.failures, "sweeping", [&] { sweep(model, sweepOptions, result); });
    }
    guarded(result.failures, "running two modules that write files", [&] { twoWriters(model, result); });
    return result;
}

void ModuleChecker::fresh(rack::plugin::Model& model, const SweepOptions& options, const std::string& tasks,
                          CheckResult& result) const {
    const std::string pluginSlug = model.plugin ? model.plugin->slug : "";
    // From its first sample at every rate.
    for (float rate : kCheckRates) {
        rack::random::seed(options_.seed);
        CheckedModule h(model, rate);
        ModuleSweep sweep(h.harness(), h.module(), options, *watchdog_);
        char when[64];
        std::snprintf(when, sizeof when, "at %.0f Hz", double(rate));
        const int64_t frames =
            std::max<int64_t>(1, std::llround(options_.seconds * kRateRunShare * double(rate)));
        sweep.firstNoise(result.failures, frames, when + tasks);
        result.cases += sweep.cases();
    }
    // Bad values in the first blocks, in the default state and every start state the model has.
    std::vector<CheckStartState> starts = startStatesFor(pluginSlug, model.slug);
    starts.insert(starts.begin(), CheckStartState{"", "", nullptr, "in its default state"});
    for (const auto& start : starts) {
        for (float bad : {NAN, INFINITY}) {
            rack::random::seed(options_.seed);
            CheckedModule h(model, kRunRate);
            if (!startFrom(h, start, result.failures)) return;
            ModuleSweep sweep(h.harness(), h.module(), options, *watchdog_);
            sweep.firstBlocksBad(result.failures, bad, start.label + tasks);
            result.cases += sweep.cases();
        }
        if (start.seconds > 0.0) {
            rack::random::seed(options_.seed);
            CheckedModule h(model, kRunRate);
            if (!startFrom(h, start, result.failures)) return;
            ModuleSweep sweep(h.harness(), h.module(), options, *watchdog_);
            sweep.firstNoise(result.failures, std::llround(start.seconds * double(kRunRate)),
                             start.label + tasks, start.inputs);
            result.cases += sweep.cases();
        }
    }
}

void ModuleChecker::twoWriters(rack::plugin::Model& model, CheckResult& result) const {
    // Whole task intervals: the one module's last frame is a point, where its tasks run.
    const int64_t points = std::max<int64_t>(
        1, std::llround(options_.seconds * 0.25 * double(kRunRate) / double(TaskPoints::kPromptFrames)));
    const int64_t frames = points * TaskPoints::kPromptFrames;
    enum class Outcome { Written, NoCard, Unfinished };
    // What `count` modules side by side in one patch leave on a fresh card once their work is done.
    // One module runs its tasks at fixed points, so whether the model writes files, and which, is
    // known for the seed whatever the machine's load; two run theirs on threads of their own, as a
    // patch has them, as writers that collide do so by timing.
    auto written = [&](int count, std::map<std::string, std::string>& files) {
        ScratchCard card(".zazivi-check-card");
        if (!card.mounted()) return Outcome::NoCard;
        bool finished = true;
        {
            std::optional<TaskPoints> taskPoints;
            if (count == 1) taskPoints.emplace();
            rack::random::seed(options_.seed);
            RackHarness harness(kRunRate);
            std::vector<std::unique_ptr<DevaZazivi::VCVModuleRecord>> records;
            for (int i = 0; i < count; ++i) records.push_back(harness.create(model));
            std::vector<rack::engine::Module*> modules;
            for (auto& record : records) modules.push_back(&harness.add(std::move(record)));
            for (auto* m : modules) {
                for (int o = 0; o < m->getNumOutputs(); ++o) harness.holdOutput(*m, o);
                for (int i = 0; i < m->getNumInputs(); ++i) harness.feedInput(*m, i, 1);
            }
            CheckNoise noise(options_.seed);
            watchdog_->arm(result.name, std::to_string(count) + " modules in one patch writing files");
            for (int64_t f = 0; f < frames; ++f) {
                const float v = noise.volts();
                for (auto* m : modules)
                    for (int i = 0; i < m->getNumInputs(); ++i) m->inputs[size_t(i)].voltages[0] = v;
                harness.step();
                watchdog_->tick();
                TaskPoints::runAt(harness.frame());
            }
            watchdog_->disarm();
            finished = zazivi::tasks::waitUntilIdle();
        }
        finished = zazivi::tasks::waitUntilIdle() && finished;
        files = card.files();
        return finished ? Outcome::Written : Outcome::Unfinished;
    };
    auto couldNot = [&](Outcome outcome) {
        result.failures.push_back(std::string("two modules writing files could not be checked: ") +
                                  (outcome == Outcome::NoCard
                                       ? "no card could be made"
                                       : "their background tasks did not finish within 5 s"));
    };
    std::map<std::string, std::string> one;
    if (Outcome o = written(1, one); o != Outcome::Written) return couldNot(o);
    if (one.empty()) return;  // the model writes no files here
    result.notes.push_back("writes " + std::to_string(one.size()) +
                           " file(s) on a fresh card: checked with two modules in one patch");
    // Writers that collide do so only now and then: a few tries.
    for (int attempt = 0; attempt < kWriterAttempts; ++attempt) {
        std::map<std::string, std::string> two;
        if (Outcome o = written(2, two); o != Outcome::Written) return couldNot(o);
        ++result.cases;
        const size_t before = result.failures.size();
        for (const auto& [path, contents] : one) {
            auto it = two.find(path);
            if (it == two.end())
                result.failures.push_back("two modules in one patch on a fresh card leave no \"" + path +
                                          "\", which one module writes");
            else if (it->second != contents)
                result.failures.push_back("two modules in one patch on a fresh card leave \"" + path +
                                          "\" other than one module writes it");
        }
        if (result.failures.size() > before) return;
    }
}

void ModuleChecker::sweep(rack::plugin::Model& model, const SweepOptions& options,
                          CheckResult& result) const {
    const int64_t knobFrames = std::max<int64_t>(1, std::llround(options_.sweepSeconds * double(kRunRate)));
    auto sweepOn = [&](RackHarness& harness, rack::engine::Module& module, ModeMenu* menu) {
        ModuleSweep sweep(harness, module, options, *watchdog_, menu);
        // A fresh module makes what its first blocks need before the sweep judges it.
        sweep.warmUp();
        sweep.sweepModes(result.failures);
        sweep.sweepGrid(result.failures);
        // Before the huge inputs, whose remains (a line holding 1e30 V) only the finite judge allows.
        sweep.sweepKnobs(result.failures, knobFrames);
        sweep.sweepNonFinite(result.failures);
        result.cases += sweep.cases();
    };
#ifdef ZAZIVI_WITH_PANELS
    // Where the model has a panel, its context menu offers modes too.
    std::unique_ptr<ui::PanelSession> session;
    try {
        session = std::make_unique<ui::PanelSession>(&model, kRunRate);
    } catch (const ui::NoPanelError&) {
        // A model without a panel has no menu to sweep.
    } catch (const std::exception& e) {
        result.notes.push_back(std::string("the context menu was not swept: ") + e.what());
    }
    if (session) {
        session->stepUI(1);  // lays the panel out, as before a right click
        ContextMenuModes menu(*session);
        sweepOn(session->harness(), *session->module(), &menu);
        return;
    }
#endif
    CheckedModule h(model, kRunRate);
    sweepOn(h.harness(), h.module(), nullptr);
}

}  // namespace zazivi::runner
