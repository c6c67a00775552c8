#include "ModuleChecker.hpp"

#include "AllocationCounter.hpp"
#include "CheckNoise.hpp"
#include "CheckWaivers.hpp"
#include "ModuleSweep.hpp"
#include "ProcessWatchdog.hpp"
#ifdef ZAZIVI_WITH_PANELS
#include "ContextMenuModes.hpp"
#include "PanelPicture.hpp"
#endif

#include <rack/plugin/Plugin.hpp>
#include <rack/random.hpp>
#include <zazivi/RackHarness.hpp>

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

namespace zazivi::runner {

namespace {

constexpr float kCheckRates[] = {44100.f, 48000.f, 96000.f};
constexpr float kRunRate = 48000.f;
constexpr float kOutputBound = 12.f;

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

struct Violation {
    bool found = false;
    int output = 0;
    int channel = 0;
    float value = 0.f;
    int64_t frame = 0;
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

  private:
    RackHarness harness_;
    rack::engine::Module& module_;
};

std::string volts(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g V", double(v));
    return text;
}

// Runs `frames` samples; returns the first output outside the bound. Nothing in this loop
// allocates, so whatever the counter sees comes from the module.
Violation run(CheckedModule& h, int64_t frames, const Scenario& scenario, float bound, CheckNoise& noise,
              bool countAllocations, ProcessWatchdog& watchdog) {
    Violation v;
    auto& module = h.module();
    const int numInputs = module.getNumInputs();
    const int numOutputs = module.getNumOutputs();
    for (int64_t f = 0; f < frames; ++f) {
        if (scenario.feed != Feed::Unpatched) {
            for (int i = 0; i < numInputs; ++i) {
                auto& in = module.inputs[i];
                for (int c = 0; c < scenario.channels; ++c)
                    in.voltages[c] = scenario.feed == Feed::Noise ? noise.volts() : scenario.voltage;
            }
        }
        if (countAllocations) AllocationCounter::begin();
        h.step();
        if (countAllocations) AllocationCounter::end();
        watchdog.tick();
        if (v.found) continue;
        for (int o = 0; o < numOutputs && !v.found; ++o) {
            const auto& out = module.outputs[o];
            int n = out.channels > 0 ? out.channels : 1;
            for (int c = 0; c < n; ++c) {
                float value = out.voltages[c];
                if (!std::isfinite(value) || std::fabs(value) > bound) {
                    v = {true, o, c, value, f};
                    break;
                }
            }
        }
    }
    return v;
}

std::string describe(CheckedModule& h, const Violation& v, const char* when, float rate) {
    auto& module = h.module();
    std::string name = module.outputInfos[v.output] ? module.outputInfos[v.output]->name : "";
    std::string text = "output " + std::to_string(v.output);
    if (!name.empty()) text += " \"" + name + "\"";
    if (v.channel > 0) text += " channel " + std::to_string(v.channel);
    text += std::isfinite(v.value) ? " reached " + volts(v.value) : " went non-finite";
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

}  // namespace

ModuleChecker::ModuleChecker(CheckOptions options)
    : options_(options), watchdog_(std::make_unique<ProcessWatchdog>(options.watchdogSeconds)) {}

ModuleChecker::~ModuleChecker() = default;

CheckResult ModuleChecker::check(rack::plugin::Model& model) const {
    CheckResult result;
    const std::string pluginSlug = model.plugin ? model.plugin->slug : "";
    result.name = pluginSlug + "/" + model.slug;
    auto& failures = result.failures;

    bool allowsAllocation = false;
    float bound = kOutputBound;
    std::vector<std::string> unrestored;
    for (const auto& w : waiversFor(pluginSlug, model.slug)) {
        allowsAllocation |= w.allowsAllocation;
        if (w.unrestoredStateMember) unrestored.push_back(w.unrestoredStateMember);
        if (w.outputBound > bound) bound = w.outputBound;
        result.notes.push_back(std::string("waived: ") + w.reason);
    }
    if (!options_.judgeLevel) {
        bound = INFINITY;
        result.notes.push_back("output level not judged: a known fault still to mend");
    }

    for (float rate : kCheckRates) {
        char what[64];
        std::snprintf(what, sizeof what, "creating and destroying at %.0f Hz", double(rate));
        if (!guarded(failures, what, [&] { CheckedModule h(model, rate); })) return result;
    }

    rack::random::seed(options_.seed);
    CheckNoise noise(options_.seed);
    const int64_t frames = std::max<int64_t>(1, int64_t(std::llround(options_.seconds * double(kRunRate))));
    const bool counting = AllocationCounter::installed();
    if (!counting) result.notes.push_back("allocations not counted (this program has no allocation hooks)");

    guarded(failures, "running", [&] {
        CheckedModule h(model, kRunRate);
        h.patchOutputs();
        AllocationCounter::reset();
        bool first = true;
        for (const auto& scenario : kScenarios) {
            if (scenario.randomize)
                h.harness().inContext([&] { h.harness().engine().randomizeModule(&h.module()); });
            h.patchInputs(scenario.channels);
            watchdog_->arm(result.name, scenario.label);
            Violation v = run(h, frames, scenario, bound, noise, counting && !first, *watchdog_);
            watchdog_->disarm();
            ++result.cases;
            if (v.found) failures.push_back(describe(h, v, scenario.label, kRunRate));
            first = false;
        }
        if (counting && AllocationCounter::count() > 0 && !allowsAllocation)
            failures.push_back("process allocated on the heap " + std::to_string(AllocationCounter::count()) +
                               " times after the first second");

        // Reset and rate changes while running: outputs must stay finite.
        const Scenario noise1 = kScenarios[4];
        const int64_t shortRun = std::max<int64_t>(1, frames / 4);
        const float infinite = INFINITY;
        h.harness().inContext([&] { h.harness().engine().resetModule(&h.module()); });
        h.patchInputs(noise1.channels);
        watchdog_->arm(result.name, "after onReset");
        if (Violation v = run(h, shortRun, noise1, infinite, noise, false, *watchdog_); v.found)
            failures.push_back(describe(h, v, "after onReset", kRunRate));
        ++result.cases;
        for (float rate : {96000.f, 44100.f}) {
            h.harness().setSampleRate(rate);
            char when[64];
            std::snprintf(when, sizeof when, "after changing the rate to %.0f Hz", double(rate));
            watchdog_->arm(result.name, when);
            if (Violation v = run(h, shortRun, noise1, infinite, noise, false, *watchdog_); v.found)
                failures.push_back(describe(h, v, when, rate));
            ++result.cases;
        }
        watchdog_->disarm();

        // Saved, restored into a fresh module, saved again: the same JSON.
        json_t* first_ = h.harness().inContext([&] { return savedState(h.module()); });
        json_t* second = nullptr;
        bool restored = guarded(failures, "restoring the saved state", [&] {
            RackHarness other(kRunRate);
            rack::engine::Module& fresh = other.add(other.create(model));
            other.loadState(fresh, first_);
            second = other.inContext([&] { return savedState(fresh); });
        });
        if (restored) {
            std::string diff = firstDifference(first_, second, "", unrestored);
            if (!diff.empty()) failures.push_back("state saved after restoring differs at " + diff);
        }
        json_decref(first_);
        json_decref(second);
    });
    guarded(failures, "sweeping", [&] { sweep(model, bound, result); });
    return result;
}

void ModuleChecker::sweep(rack::plugin::Model& model, float bound, CheckResult& result) const {
    SweepOptions options;
    options.model = result.name;
    options.bound = bound;
    options.countAllocations = AllocationCounter::installed();
    options.seed = options_.seed;
    options.verbose = options_.verbose;
    auto sweepOn = [&](RackHarness& harness, rack::engine::Module& module, ModeMenu* menu) {
        ModuleSweep sweep(harness, module, options, *watchdog_, menu);
        // A fresh module makes what its first blocks need before the sweep judges it.
        sweep.warmUp();
        sweep.sweepModes(result.failures);
        sweep.sweepGrid(result.failures);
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
