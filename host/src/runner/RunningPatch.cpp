#include "RunningPatch.hpp"

#include "DisplayBuffer.hpp"
#include "FileError.hpp"
#include "ModuleEntryUpdate.hpp"
#include "NativeModule.hpp"
#include "TaskPoints.hpp"
#include "core/AudioOut.hpp"
#include "core/CoreModule.hpp"

#include <DevaZazivi/FileDialogs.hpp>
#include <rack/logger.hpp>
#include <rack/math.hpp>
#include <rack/plugin/Plugin.hpp>
#include <rack/string.hpp>

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>

namespace zazivi::runner {

namespace {

std::string describe(const rack::engine::Module& m) {
    std::string text = "module " + std::to_string(m.id);
    if (m.model)
        text += " (" + (m.model->plugin ? m.model->plugin->slug + "/" : std::string()) + m.model->slug + ")";
    return text;
}

std::string plural(size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A parameter holds only the values of its range, and a stepped one only whole steps: a value of
// the patch beyond them is held as the nearest one it can hold, which the user is told, since the
// patch then plays (and saves) something other than what it says.
void warnAboutParamValues(rack::engine::Module& module, const PatchModuleEntry& entry,
                          const std::string& from) {
    for (const auto& param : entry.params) {
        rack::engine::ParamQuantity* q = module.getParamQuantity(param.id);
        if (!q) continue;
        auto check = [&](float given, const std::string& at) {
            const float lo = q->getMinValue(), hi = q->getMaxValue();
            float held = rack::math::clampSafe(given, lo, hi);
            if (q->snapEnabled) held = std::round(held);
            if (held == given) return;
            const std::string what =
                rack::string::f("value %g of parameter %d \"%s\"", double(given), param.id, q->name.c_str());
            const bool inRange = given >= lo && given <= hi;
            WARN("%s%s: %s is %s %g .. %g; it is set to %g", from.c_str(), at.c_str(), what.c_str(),
                 inRange ? "not a whole step of its range" : "outside its range", double(lo), double(hi),
                 double(held));
        };
        if (param.value) check(*param.value, param.place);
        if (param.steps)
            for (const auto& step : param.steps->steps())
                check(step.value, param.place + rack::string::f(".steps (at %g s)", step.seconds));
    }
}

}  // namespace

RunningPatch::RunningPatch(float sampleRate) : harness_(sampleRate) {}

RunningPatch::~RunningPatch() {
    clear();
}

void RunningPatch::clear() {
    scheduled_.clear();
    watched_.clear();
    harness_.clear();
    source_ = JsonRef();
    clock_.reset();
    nextStepSeconds_ = std::numeric_limits<double>::infinity();
}

bool RunningPatch::build(const PatchDocument& document, const PluginCatalog& catalog, std::string& error) {
    clear();
    folder_ = document.folder;
    // Warnings about the patch's contents name its file, as the reader's own do.
    from_ = document.path.empty() ? std::string() : document.path + ": ";
    std::map<int64_t, rack::engine::Module*> byId;
    // Made and checked first; they join the engine once everything exists.
    std::vector<std::unique_ptr<DevaZazivi::VCVModuleRecord>> made;
    auto fail = [&](std::string message) {
        error = std::move(message);
        clear();
        return false;
    };

    for (const auto& entry : document.modules) {
        rack::plugin::Model* model = catalog.findModel(entry.plugin, entry.model);
        if (!model) return fail(entry.place + ": " + catalog.unknownModelReason(entry.plugin, entry.model));
        std::unique_ptr<DevaZazivi::VCVModuleRecord> record;
        try {
            record = harness_.create(*model);
        } catch (const std::exception& e) {
            return fail(entry.place + ": the module could not be created: " + e.what());
        } catch (...) {
            return fail(entry.place + ": the module could not be created");
        }
        if (!record || !record->module) return fail(entry.place + ": the module could not be created");
        rack::engine::Module* module = record->module.get();
        module->id = entry.id;
        for (const auto& param : entry.params) {
            if (param.id >= module->getNumParams())
                return fail(entry.place + ": there is no parameter " + std::to_string(param.id) +
                            " (the model has " + plural(size_t(module->getNumParams()), "parameter") + ")");
        }
        byId[entry.id] = module;
        made.push_back(std::move(record));
    }

    for (const auto& cable : document.cables) {
        rack::engine::Module* out = byId.at(cable.outputModuleId);
        rack::engine::Module* in = byId.at(cable.inputModuleId);
        if (cable.outputId >= out->getNumOutputs())
            return fail(cable.place + ": " + describe(*out) + " has no output " +
                        std::to_string(cable.outputId) + " (it has " +
                        plural(size_t(out->getNumOutputs()), "output") + ")");
        if (cable.inputId >= in->getNumInputs())
            return fail(cable.place + ": " + describe(*in) + " has no input " +
                        std::to_string(cable.inputId) + " (it has " +
                        plural(size_t(in->getNumInputs()), "input") + ")");
    }

    // Everything exists; now the modules join the engine and take their state.
    rack::engine::Engine& engine = harness_.engine();
    // One batch: the engine finds every module's neighbours once, not once per module.
    const std::vector<rack::engine::Module*> added = harness_.addAll(std::move(made));
    std::map<std::string, const std::string*> recordings;  // file -> the place of its AudioOut
    for (size_t i = 0; i < added.size(); ++i) {
        rack::engine::Module* module = added[i];
        const auto& entry = document.modules[i];
        try {
            harness_.loadState(*module, entry.json.get());
        } catch (const std::exception& e) {
            return fail(entry.place + ": its state could not be loaded: " + e.what());
        } catch (...) {
            return fail(entry.place + ": its state could not be loaded");
        }
        if (!scheduleParams(*module, entry, error)) return fail(error);
        warnAboutParamValues(*module, entry, from_);
        for (const auto& param : entry.params)
            if (param.value) watched_.push_back({module, param.id, param.place, entry.data.get() != nullptr});
        if (auto* core = dynamic_cast<CoreModule*>(module)) {
            std::vector<std::string> warnings;
            core->checkDataKeys(entry.place + ".data", warnings);
            for (const auto& warning : warnings) WARN("%s%s", from_.c_str(), warning.c_str());
            std::string why;
            if (!core->prepare(folder_, why)) return fail(entry.place + ": " + why);
        }
        // Two recordings into one file would leave only the last one's.
        if (auto* out = dynamic_cast<AudioOut*>(module)) {
            auto [at, fresh] = recordings.emplace(out->filePath(), &entry.place);
            if (!fresh)
                return fail(entry.place + ": \"" + out->filePath() + "\" is recorded by " + *at->second +
                            " already");
        }
    }
    engine.updateExpanders();
    if (recordings.empty()) WARN("the patch has no Core AudioOut module: the run writes no recording");

    for (const auto& cable : document.cables) {
        if (!harness_.connect(*byId.at(cable.outputModuleId), cable.outputId, *byId.at(cable.inputModuleId),
                              cable.inputId, cable.id))
            return fail(cable.place + ": the cable could not be connected");
    }
    source_ = document.root;
    return true;
}

bool RunningPatch::scheduleParams(rack::engine::Module& module, const PatchModuleEntry& entry,
                                  std::string& error) {
    for (const auto& param : entry.params) {
        if (!param.steps) continue;
        rack::engine::ParamQuantity* quantity = module.getParamQuantity(param.id);
        if (!quantity) {
            error = param.place + ": parameter " + std::to_string(param.id) + " cannot be set";
            return false;
        }
        // Without a value of its own the parameter starts at a step at time 0, if there is one.
        const auto& steps = param.steps->steps();
        if (!param.value && !steps.empty() && steps.front().seconds == 0.0)
            quantity->setValue(steps.front().value);
        if (!steps.empty()) scheduled_.push_back({quantity, *param.steps});
    }
    nextStepSeconds_ = 0.0;
    return true;
}

void RunningPatch::takeParamSteps() {
    const double now = clock_.seconds();
    nextStepSeconds_ = std::numeric_limits<double>::infinity();
    for (auto& param : scheduled_) {
        if (param.steps.advanceTo(now)) param.quantity->setValue(param.steps.current());
        nextStepSeconds_ = std::min(nextStepSeconds_, param.steps.nextSeconds());
    }
}

bool RunningPatch::run(int64_t frames, std::string& error) {
    // The time never falls within a segment of the run clock, so no step is due before the first
    // frame that reaches the earliest one; the test of the time waits for that frame.
    uint64_t stepSegment = ~uint64_t(0);
    int64_t stepFrame = 0;
    for (int64_t done = 0; done < frames;) {
        int64_t untilService = kServiceFrames - harness_.frame() % kServiceFrames;
        int64_t n = std::min(frames - done, untilService);
        for (int64_t i = 0; i < n;) {
            if (clock_.segment() != stepSegment || clock_.frames() >= stepFrame) {
                if (clock_.seconds() >= nextStepSeconds_) takeParamSteps();
                const double next = nextStepSeconds_;
                stepFrame = clock_.firstFrameWhere(next, [next](double s) { return s >= next; });
                stepSegment = clock_.segment();
            }
            // The frames before the next step is due run as one stretch, ending where tasks run; a
            // frame that starts a new segment of the clock runs alone, as the step's frame is then
            // found again.
            const float rate = harness_.sampleRate();
            int64_t k = rate == clock_.rate() ? std::min(n - i, stepFrame - clock_.frames()) : 1;
            k = std::min(k, TaskPoints::framesToNext(harness_.frame()));
            const bool firstSample = !watched_.empty();
            if (firstSample) {
                for (auto& w : watched_) w.before = w.module->params[size_t(w.id)].getValue();
                k = 1;
            }
            harness_.step(k);
            if (firstSample) warnAboutFirstSampleChanges();
            clock_.advance(rate, k);
            i += k;
            TaskPoints::runAt(harness_.frame());
        }
        done += n;
        if (harness_.frame() % kServiceFrames == 0 && !service(error)) return false;
    }
    return true;
}

void RunningPatch::warnAboutFirstSampleChanges() {
    for (const auto& w : watched_) {
        const float now = w.module->params[size_t(w.id)].getValue();
        // NaN compares unequal to itself, yet is no change.
        if (now == w.before || (std::isnan(now) && std::isnan(w.before))) continue;
        rack::engine::ParamQuantity* q = w.module->getParamQuantity(w.id);
        const std::string name = q ? " \"" + q->name + "\"" : "";
        const std::string reads = q ? " (\"" + q->getDisplayValueString() + q->getUnit() + "\")" : "";
        // A module may also set a value from its cables when it starts fresh (a mixer un-mutes an
        // input at its first cable) and keep the stored one when its saved state is restored; the
        // menu names no item for that, the saved "data" is what keeps it.
        const char* hint = w.restored
                               ? "zazivi menu tells what to set"
                               : "zazivi menu tells what to set; a value the module takes from its "
                                 "first cables stays as set only when the patch restores its \"data\": "
                                 "run with --save, then set the value in the file it wrote";
        WARN(
            "%s%s: parameter %d%s is set to %g, but the module changed it to %g%s at its first sample, "
            "following its other settings or cables; the patch plays and saves that (%s)",
            from_.c_str(), w.place.c_str(), w.id, name.c_str(), double(w.before), double(now), reads.c_str(),
            hint);
    }
    watched_.clear();
}

bool RunningPatch::service(std::string& error) {
    DevaZazivi::FileDialogHost::answerPending();
    for (rack::engine::Module* module : harness_.modules()) {
        if (auto* core = dynamic_cast<CoreModule*>(module)) {
            std::string why;
            if (!core->flush(why)) {
                error = describe(*module) + ": " + why;
                return false;
            }
        }
    }
    return true;
}

bool RunningPatch::finish(std::string& error) {
    bool ok = true;
    for (rack::engine::Module* module : harness_.modules()) {
        if (auto* core = dynamic_cast<CoreModule*>(module)) {
            std::string why;
            if (!core->finish(why) && ok) {
                error = describe(*module) + ": " + why;
                ok = false;
            }
        }
    }
    return ok;
}

json_t* RunningPatch::toJson() {
    json_t* root = source_ ? json_deep_copy(source_.get()) : json_pack("{s:[], s:[]}", "modules", "cables");
    json_t* entries = json_object_get(root, "modules");
    const std::vector<rack::engine::Module*> modules = harness_.modules();
    harness_.inContext([&] {
        for (size_t i = 0; i < modules.size(); ++i) {
            JsonRef state(harness_.engine().moduleToJson(modules[i]));
            updateModuleEntry(json_array_get(entries, i), state.get());
        }
    });
    return root;
}

bool RunningPatch::save(const std::string& path, std::string& error) {
    JsonRef root(toJson());
    // The Core modules' files are named relative to the patch; a patch saved elsewhere must still
    // name the same files where it can.
    const std::string saveFolder = std::filesystem::absolute(path).parent_path().string();
    json_t* entries = json_object_get(root.get(), "modules");
    const std::vector<rack::engine::Module*> modules = harness_.modules();
    for (size_t i = 0; i < modules.size(); ++i) {
        if (!dynamic_cast<CoreModule*>(modules[i])) continue;
        json_t* pathJ = json_object_get(json_object_get(json_array_get(entries, i), "data"), "path");
        if (!json_is_string(pathJ)) continue;
        std::optional<std::string> rebased =
            CoreModule::rebasePath(json_string_value(pathJ), folder_, saveFolder);
        if (rebased)
            json_string_set(pathJ, rebased->c_str());
        else
            WARN(
                "%s: the patch saved in %s cannot name \"%s\" outside its folder; it names the file of "
                "that name beside itself",
                describe(*modules[i]).c_str(), saveFolder.c_str(), json_string_value(pathJ));
    }
    // Nine digits carry every float; reals respelled as their float's shortest decimal print as such.
    errno = 0;
    if (json_dump_file(root.get(), path.c_str(), JSON_INDENT(2) | JSON_REAL_PRECISION(9)) != 0) {
        const int why = errno;
        error = "cannot write \"" + path + "\": " + plainFileError(path, true, why);
        return false;
    }
    return true;
}

bool RunningPatch::hasNativeModules() const {
    const std::vector<rack::engine::Module*> all = harness_.modules();
    return std::any_of(all.begin(), all.end(),
                       [](rack::engine::Module* m) { return dynamic_cast<NativeModule*>(m) != nullptr; });
}

bool RunningPatch::saveDisplays(const std::string& folder, float pixelsPerMm, std::string& error) {
    for (rack::engine::Module* module : harness_.modules()) {
        auto* native = dynamic_cast<NativeModule*>(module);
        if (!native) continue;
        for (const auto& display : native->displays()) {
            auto width = unsigned(std::lround(display.widthMm * pixelsPerMm));
            auto height = unsigned(std::lround(display.heightMm * pixelsPerMm));
            if (width == 0 || height == 0) continue;
            DisplayBuffer buffer(width, height);
            native->core().show_graphic_display(display.id, buffer.pixels(), width, nullptr);
            native->core().draw_graphic_display(display.id);
            native->core().hide_graphic_display(display.id);
            std::string name = native->model->slug + "-" + std::to_string(native->id) + "-display" +
                               std::to_string(display.id) + ".png";
            if (!buffer.savePng((std::filesystem::path(folder) / name).string(), error)) return false;
        }
    }
    return true;
}

}  // namespace zazivi::runner
