// The program scripts/arm-cost.sh runs under qemu-arm while qemu logs every translation block it
// executes: a patch, or one model fed as its benchmark feeds it, stepped by the engine. Before the
// steps it writes what the trace counter needs to attribute the blocks (the engine's per-sample
// step, each module's process in the engine's order, where each object was loaded) into the
// --info file, and then calls zazivi_cost_ready(), whose name the counter finds in the trace.
//
//   zazivi_step_cost --info FILE [--plugins DIR] [--warmup W] [--frames N]
//                    (--patch PATCH.json | --model Plugin/Model [--channels C] [--param ID=VALUE]...)
//   zazivi_step_cost --list [--plugins DIR]     every Plugin/Model of the plug-in folder
#include "../ModelFeed.hpp"
#include "HostVolumes.hpp"
#include "PatchDocument.hpp"
#include "PluginCatalog.hpp"
#include "RunningPatch.hpp"
#include "TaskPoints.hpp"

#include <rack/engine/Engine.hpp>
#include <rack/logger.hpp>
#include <rack/plugin/Plugin.hpp>
#include <rack/random.hpp>
#include <zazivi/RackHarness.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The counter starts attributing blocks once it sees this function run: the info file is complete.
extern "C" __attribute__((noinline)) void zazivi_cost_ready() {
    asm volatile("");
}

namespace {

namespace fs = std::filesystem;
using rack::engine::Module;

// Thumb code has its entry points' lowest bit set; the blocks start at the even address.
uintptr_t codeAddress(uintptr_t p) {
    return p & ~uintptr_t(1);
}

uintptr_t stepFrameAddress() {
    void (rack::engine::Engine::*step)() = &rack::engine::Engine::stepFrame;
    uintptr_t address = 0;
    std::memcpy(&address, &step, sizeof address);  // a non-virtual member's pointer holds its entry
    return codeAddress(address);
}

uintptr_t processAddress(Module& module) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    // The function the module's virtual call reaches (a GCC extension).
    auto entry = reinterpret_cast<void (*)(Module*, const Module::ProcessArgs&)>(module.*(&Module::process));
#pragma GCC diagnostic pop
    return codeAddress(reinterpret_cast<uintptr_t>(entry));
}

int writeObject(dl_phdr_info* info, size_t, void* out) {
    std::fprintf(static_cast<FILE*>(out), "object 0x%lx %s\n", static_cast<unsigned long>(info->dlpi_addr),
                 info->dlpi_name[0] ? info->dlpi_name : "-");
    return 0;
}

struct Options {
    std::string plugins = ZAZIVI_DEFAULT_PLUGIN_DIR;
    std::string info;
    std::string patch;
    std::string model;
    int channels = 1;
    // Knob values set on the model before the first step (a choice such as an effect's type).
    std::vector<std::pair<int, float>> params;
    long warmup = 2000;
    long frames = 2000;
    bool list = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--list")
            o.list = true;
        else if (a == "--plugins" && more)
            o.plugins = argv[++i];
        else if (a == "--info" && more)
            o.info = argv[++i];
        else if (a == "--patch" && more)
            o.patch = argv[++i];
        else if (a == "--model" && more)
            o.model = argv[++i];
        else if (a == "--channels" && more)
            o.channels = std::atoi(argv[++i]);
        else if (a == "--param" && more) {
            const std::string v = argv[++i];
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) return false;
            o.params.emplace_back(std::atoi(v.substr(0, eq).c_str()),
                                  std::strtof(v.c_str() + eq + 1, nullptr));
        } else if (a == "--warmup" && more)
            o.warmup = std::atol(argv[++i]);
        else if (a == "--frames" && more)
            o.frames = std::atol(argv[++i]);
        else
            return false;
    }
    if (o.list) return true;
    return !o.info.empty() && (o.patch.empty() != o.model.empty()) && o.channels >= 1 &&
           o.channels <= rack::engine::PORT_MAX_CHANNELS && o.warmup >= 0 && o.frames > 0;
}

// Writes the info file and marks the start of the trace that counts.
bool announce(const Options& o, const std::vector<Module*>& modules, const std::vector<std::string>& labels) {
    FILE* f = std::fopen(o.info.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "frames %ld %ld\nstep 0x%lx\n", o.warmup, o.frames,
                 static_cast<unsigned long>(stepFrameAddress()));
    for (size_t i = 0; i < modules.size(); ++i)
        std::fprintf(f, "module 0x%lx %s\n", static_cast<unsigned long>(processAddress(*modules[i])),
                     labels[i].c_str());
    dl_iterate_phdr(writeObject, f);
    std::fclose(f);
    zazivi_cost_ready();
    return true;
}

int runModel(const Options& o, zazivi::runner::PluginCatalog& catalog) {
    const auto slash = o.model.find('/');
    rack::plugin::Model* model = slash == std::string::npos
                                     ? nullptr
                                     : catalog.findModel(o.model.substr(0, slash), o.model.substr(slash + 1));
    if (!model) {
        std::fprintf(stderr, "zazivi_step_cost: no model %s\n", o.model.c_str());
        return 1;
    }
    rack::random::seed(1);
    zazivi::RackHarness h(zazivi::bench::ModelFeed::kRate);
    Module& module = h.add(h.create(*model));
    for (const auto& [id, value] : o.params) {
        if (id < 0 || id >= module.getNumParams()) {
            std::fprintf(stderr, "zazivi_step_cost: %s has no parameter %d\n", o.model.c_str(), id);
            return 1;
        }
        module.params[id].setValue(value);
    }
    zazivi::bench::ModelFeed feed(h, module, o.channels);
    if (!announce(o, {&module}, {o.model})) return 1;
    for (long i = 0; i < o.warmup + o.frames; ++i) {
        feed.next();
        h.step();
        zazivi::runner::TaskPoints::runAt(h.frame());
    }
    return 0;
}

int runPatch(const Options& o, const zazivi::runner::PluginCatalog& catalog) {
    zazivi::runner::PatchDocument document;
    std::string error;
    if (!zazivi::runner::readPatchFile(o.patch, document, error)) {
        std::fprintf(stderr, "zazivi_step_cost: %s\n", error.c_str());
        return 1;
    }
    rack::random::seed(1);
    zazivi::runner::RunningPatch patch{zazivi::bench::ModelFeed::kRate};
    if (!patch.build(document, catalog, error)) {
        std::fprintf(stderr, "zazivi_step_cost: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> labels;
    for (const auto& entry : document.modules)
        labels.push_back(std::to_string(entry.id) + ":" + entry.plugin + "/" + entry.model);
    if (!announce(o, patch.modules(), labels)) return 1;
    if (!patch.run(o.warmup + o.frames, error) || !patch.finish(error)) {
        std::fprintf(stderr, "zazivi_step_cost: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The plug-ins the run needs: the model's, the patch's, or every one for --list. Loading only
// those keeps the traced start short.
std::set<std::string> neededPlugins(const Options& o) {
    if (!o.model.empty()) return {o.model.substr(0, o.model.find('/'))};
    std::set<std::string> slugs;
    zazivi::runner::PatchDocument document;
    std::string error;
    if (!o.patch.empty() && zazivi::runner::readPatchFile(o.patch, document, error))
        for (const auto& entry : document.modules) slugs.insert(entry.plugin);
    return slugs;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: zazivi_step_cost --info FILE [--plugins DIR] [--warmup W] [--frames N] "
                     "(--patch PATCH.json | --model Plugin/Model [--channels C] [--param ID=VALUE]...)\n"
                     "       zazivi_step_cost --list [--plugins DIR]\n");
        return 2;
    }
    // Mounting the volumes makes the host root the working folder.
    o.plugins = fs::absolute(o.plugins).string();
    if (!o.patch.empty()) o.patch = fs::absolute(o.patch).string();
    if (!o.info.empty()) o.info = fs::absolute(o.info).string();
    rack::logger::setTerminalLevel(rack::logger::WARN_LEVEL);
    // Modules write their files under the volumes: a host root of the run's own, gone at the end.
    std::string root = (fs::temp_directory_path() / "zazivi-cost-XXXXXX").string();
    if (!mkdtemp(root.data())) {
        std::fprintf(stderr, "zazivi_step_cost: cannot create a host root under %s\n", root.c_str());
        return 1;
    }
    zazivi::runner::HostVolumes volumes;
    std::string error;
    if (!volumes.mount(root, error)) {
        std::fprintf(stderr, "zazivi_step_cost: %s\n", error.c_str());
        return 1;
    }
    // Background tasks run between steps on this thread, so that every run repeats exactly.
    zazivi::runner::TaskPoints taskPoints;
    static zazivi::runner::PluginCatalog catalog;
    std::vector<std::string> problems;
    const std::string& plugins = o.plugins;
    if (o.list) {
        catalog.loadFolder(plugins, problems);
    } else {
        for (const auto& slug : neededPlugins(o)) {
            if (!fs::is_directory(fs::path(plugins) / slug)) continue;  // Core, or missing: build says
            if (!catalog.loadPlugin((fs::path(plugins) / slug).string(), error)) problems.push_back(error);
        }
    }
    for (const auto& p : problems) std::fprintf(stderr, "zazivi_step_cost: %s\n", p.c_str());
    int status = 0;
    if (o.list) {
        for (auto* plugin : catalog.plugins())
            for (auto* model : plugin->models)
                std::printf("%s/%s\n", plugin->slug.c_str(), model->slug.c_str());
    } else {
        status = o.model.empty() ? runPatch(o, catalog) : runModel(o, catalog);
    }
    std::error_code ignored;
    fs::remove_all(volumes.root(), ignored);
    return status;
}
