#include "RunningPatch.hpp"

#include "DisplayBuffer.hpp"
#include "NativeModule.hpp"
#include "core/CoreModule.hpp"

#include <DevaZazivi/FileDialogs.hpp>
#include <rack/plugin/Plugin.hpp>

#include <cmath>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>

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

}  // namespace

RunningPatch::RunningPatch(float sampleRate) : harness_(sampleRate) {}

RunningPatch::~RunningPatch() {
    clear();
}

void RunningPatch::clear() {
    scheduled_.clear();
    harness_.clear();
    clock_.reset();
    nextStepSeconds_ = std::numeric_limits<double>::infinity();
}

bool RunningPatch::build(const PatchDocument& document, const PluginCatalog& catalog, std::string& error) {
    clear();
    folder_ = document.folder;
    std::map<int64_t, rack::engine::Module*> byId;
    // Made and checked first; they join the engine once everything exists.
    std::vector<std::unique_ptr<DevaZazivi::VCVModuleRecord>> made;
    auto fail = [&](std::string message) {
        error = std::move(message);
        clear();
        return false;
    };

    for (const auto& entry : document.modules) {
        if (!catalog.findPlugin(entry.plugin))
            return fail(entry.place + ": no plug-in \"" + entry.plugin + "\" is loaded");
        rack::plugin::Model* model = catalog.findModel(entry.plugin, entry.model);
        if (!model)
            return fail(entry.place + ": plug-in " + entry.plugin + " has no model \"" + entry.model + "\"");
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
    for (size_t i = 0; i < made.size(); ++i) {
        rack::engine::Module* module = &harness_.add(std::move(made[i]));
        const auto& entry = document.modules[i];
        try {
            harness_.loadState(*module, entry.json.get());
        } catch (const std::exception& e) {
            return fail(entry.place + ": its state could not be loaded: " + e.what());
        } catch (...) {
            return fail(entry.place + ": its state could not be loaded");
        }
        if (!scheduleParams(*module, entry, error)) return fail(error);
        if (auto* core = dynamic_cast<CoreModule*>(module)) {
            std::string why;
            if (!core->prepare(folder_, why)) return fail(entry.place + ": " + why);
        }
    }
    engine.updateExpanders();

    for (const auto& cable : document.cables) {
        if (!harness_.connect(*byId.at(cable.outputModuleId), cable.outputId, *byId.at(cable.inputModuleId),
                              cable.inputId))
            return fail(cable.place + ": the cable could not be connected");
    }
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
    for (int64_t done = 0; done < frames;) {
        int64_t untilService = kServiceFrames - harness_.frame() % kServiceFrames;
        int64_t n = std::min(frames - done, untilService);
        for (int64_t i = 0; i < n; ++i) {
            if (clock_.seconds() >= nextStepSeconds_) takeParamSteps();
            harness_.step();
            clock_.advance(harness_.sampleRate());
        }
        done += n;
        if (harness_.frame() % kServiceFrames == 0 && !service(error)) return false;
    }
    return true;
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
    json_t* root = json_object();
    json_t* modules = json_array();
    harness_.inContext([&] {
        for (rack::engine::Module* module : harness_.modules())
            json_array_append_new(modules, harness_.engine().moduleToJson(module));
    });
    json_object_set_new(root, "modules", modules);
    json_t* cables = json_array();
    for (rack::engine::Cable* cable : harness_.cables()) {
        json_t* c = json_object();
        json_object_set_new(c, "id", json_integer(cable->id));
        json_object_set_new(c, "outputModuleId", json_integer(cable->outputModule->id));
        json_object_set_new(c, "outputId", json_integer(cable->outputId));
        json_object_set_new(c, "inputModuleId", json_integer(cable->inputModule->id));
        json_object_set_new(c, "inputId", json_integer(cable->inputId));
        json_array_append_new(cables, c);
    }
    json_object_set_new(root, "cables", cables);
    return root;
}

bool RunningPatch::save(const std::string& path, std::string& error) {
    json_t* root = toJson();
    // The Core modules' files are named relative to the patch; a patch saved elsewhere must still
    // name the same files.
    const std::string saveFolder = std::filesystem::absolute(path).parent_path().string();
    const std::vector<rack::engine::Module*> modules = harness_.modules();
    size_t index;
    json_t* moduleJ;
    json_array_foreach(json_object_get(root, "modules"), index, moduleJ) {
        if (!dynamic_cast<CoreModule*>(modules[index])) continue;
        json_t* pathJ = json_object_get(json_object_get(moduleJ, "data"), "path");
        if (json_is_string(pathJ)) {
            json_string_set(pathJ,
                            CoreModule::rebasePath(json_string_value(pathJ), folder_, saveFolder).c_str());
        }
    }
    int result = json_dump_file(root, path.c_str(), JSON_INDENT(2) | JSON_REAL_PRECISION(9));
    json_decref(root);
    if (result != 0) {
        error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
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
