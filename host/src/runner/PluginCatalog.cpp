#include "PluginCatalog.hpp"

#include "PatchDocumentKeys.hpp"

#include <rack/logger.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>

namespace zazivi::runner {

namespace {

using InitFunction = void (*)(rack::plugin::Plugin*);
using VersionFunction = uint32_t (*)();

// DevaZazivi::sdk_version(), as the compiler names it.
constexpr const char* kSdkVersionSymbol = "_ZN10DevaZazivi11sdk_versionEv";
constexpr uint32_t kSdkMajor = 0x01;

// A library's init runs once per process: its models are statics of the library, handed to one
// plug-in record and freed with it.
std::set<void*>& initialisedLibraries() {
    static std::set<void*> libraries;
    return libraries;
}

}  // namespace

struct PluginCatalog::Loaded {
    // The library stays mapped for the life of the process: models and static tables of the
    // plug-in may be referenced until exit.
    void* handle = nullptr;
    uint32_t sdkVersion = 0;
    rack::plugin::Plugin plugin;
    std::vector<std::unique_ptr<NativeModel>> nativeModels;

    ~Loaded() {
        // The host owns the models a plug-in handed over.
        for (rack::plugin::Model* m : plugin.models) {
            bool native = std::any_of(nativeModels.begin(), nativeModels.end(),
                                      [&](const auto& n) { return n.get() == m; });
            if (!native) delete m;
        }
        plugin.models.clear();
    }
};

PluginCatalog::PluginCatalog() = default;
PluginCatalog::~PluginCatalog() = default;

bool PluginCatalog::loadFolder(const std::string& folder, std::vector<std::string>& problems) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        problems.push_back("plug-in folder \"" + folder + "\" does not exist");
        return false;
    }
    std::vector<fs::path> candidates;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory(ec)) candidates.push_back(entry.path());
    }
    if (ec) {
        problems.push_back("cannot read plug-in folder \"" + folder + "\": " + ec.message());
        return false;
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& path : candidates) {
        if (!fs::exists(path / "plugin.so", ec)) continue;
        std::string error;
        if (!loadPlugin(path.string(), error)) problems.push_back(error);
    }
    return true;
}

bool PluginCatalog::loadPlugin(const std::string& pluginFolder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = fs::absolute(pluginFolder, ec);
    std::string slug = folder.filename().string();
    if (slug.empty()) slug = folder.parent_path().filename().string();
    if (findPlugin(slug)) {
        error = "plug-in " + slug + ": a plug-in of that name is already loaded";
        return false;
    }
    std::string library = (folder / "plugin.so").string();
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "plug-in " + slug + ": cannot load " + library + ": " + (why ? why : "unknown error");
        return false;
    }

    if (initialisedLibraries().count(handle)) {
        error = "plug-in " + slug + ": " + library + " is already loaded by this process";
        dlclose(handle);
        return false;
    }

    auto loaded = std::make_unique<Loaded>();
    loaded->handle = handle;
    if (auto version = reinterpret_cast<VersionFunction>(dlsym(handle, kSdkVersionSymbol))) {
        loaded->sdkVersion = version();
        if ((loaded->sdkVersion >> 24) != kSdkMajor) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%08x", unsigned(loaded->sdkVersion));
            error = "plug-in " + slug + ": built for SDK version " + text + ", which this host cannot run";
            dlclose(handle);
            return false;
        }
    } else {
        WARN("Plug-in %s does not report its SDK version", slug.c_str());
    }
    auto init = reinterpret_cast<InitFunction>(dlsym(handle, "init"));
    if (!init) {
        error = "plug-in " + slug + ": " + library + " has no init function";
        dlclose(handle);
        return false;
    }

    loaded->plugin.slug = slug;
    loaded->plugin.name = slug;
    loaded->plugin.path = folder.string();
    const size_t nativeBefore = DevaZazivi::NativeModules::all().size();
    initialisedLibraries().insert(handle);
    try {
        init(&loaded->plugin);
    } catch (const std::exception& e) {
        DevaZazivi::NativeModules::truncate(nativeBefore);
        error = "plug-in " + slug + ": init failed: " + e.what();
        return false;
    } catch (...) {
        DevaZazivi::NativeModules::truncate(nativeBefore);
        error = "plug-in " + slug + ": init failed";
        return false;
    }

    // Native modules registered during init join the plug-in whose slug is their brand (normally
    // the plug-in itself).
    const auto& natives = DevaZazivi::NativeModules::all();
    for (size_t i = nativeBefore; i < natives.size(); ++i) {
        const auto& record = natives[i];
        if (record.brand != slug)
            WARN("Native module %s/%s of plug-in %s is listed under %s", record.brand.c_str(),
                 record.slug.c_str(), slug.c_str(), slug.c_str());
        if (loaded->plugin.getModel(record.slug)) {
            WARN("Native module %s/%s has the slug of a model; skipped", slug.c_str(), record.slug.c_str());
            continue;
        }
        auto model = std::make_unique<NativeModel>(record);
        loaded->plugin.addModel(model.get());
        loaded->nativeModels.push_back(std::move(model));
    }
    loaded_.push_back(std::move(loaded));
    return true;
}

std::vector<rack::plugin::Plugin*> PluginCatalog::plugins() const {
    std::vector<rack::plugin::Plugin*> out{const_cast<CorePlugin&>(core_).plugin()};
    for (const auto& l : loaded_) out.push_back(&l->plugin);
    return out;
}

rack::plugin::Plugin* PluginCatalog::findPlugin(const std::string& slug) const {
    for (auto* p : plugins())
        if (p->slug == slug) return p;
    return nullptr;
}

rack::plugin::Model* PluginCatalog::findModel(const std::string& pluginSlug,
                                              const std::string& modelSlug) const {
    rack::plugin::Plugin* p = findPlugin(pluginSlug);
    return p ? p->getModel(modelSlug) : nullptr;
}

std::vector<std::string> PluginCatalog::modelsNamed(const std::string& name) const {
    auto lower = [](std::string text) {
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lower(name);
    std::vector<std::string> exact, ending;
    if (wanted.empty()) return exact;
    for (rack::plugin::Plugin* p : plugins()) {
        for (rack::plugin::Model* m : p->models) {
            const std::string slug = lower(m->slug);
            if (slug == wanted)
                exact.push_back(p->slug + "/" + m->slug);
            else if (slug.size() > wanted.size() && slug.ends_with(wanted))
                ending.push_back(p->slug + "/" + m->slug);
        }
    }
    return exact.empty() ? ending : exact;
}

std::string PluginCatalog::unknownModelReason(const std::string& pluginSlug,
                                              const std::string& modelSlug) const {
    // A suggestion names the model in full, "Plugin/Model", as a command line and a patch give it.
    auto suggest = [](const std::string& name) { return ", did you mean \"" + name + "\"?"; };
    // The model of `plugin` that `modelSlug` names or is a misspelling of, in full; empty for none.
    auto modelOf = [&](rack::plugin::Plugin& plugin) -> std::string {
        if (plugin.getModel(modelSlug)) return plugin.slug + "/" + modelSlug;
        std::vector<std::string_view> models;
        for (rack::plugin::Model* model : plugin.models) models.push_back(model->slug);
        const std::string_view near = nearestKey(modelSlug, models);
        return near.empty() ? std::string() : plugin.slug + "/" + std::string(near);
    };
    // No misspelling near: the name may be a model's of another plug-in, or without its plug-in.
    auto elsewhere = [&](const std::string& given) {
        constexpr size_t kMostNamed = 4;
        const std::vector<std::string> found = modelsNamed(given);
        if (found.empty() || found.size() > kMostNamed) return std::string();
        std::string text = ", did you mean ";
        for (size_t i = 0; i < found.size(); ++i)
            text += (i == 0 ? "" : i + 1 == found.size() ? " or " : ", ") + ("\"" + found[i] + "\"");
        return text + "?";
    };
    rack::plugin::Plugin* p = findPlugin(pluginSlug);
    if (!p) {
        std::vector<std::string_view> slugs;
        for (rack::plugin::Plugin* plugin : plugins()) slugs.push_back(plugin->slug);
        const std::string_view near = nearestKey(pluginSlug, slugs);
        std::string hint;
        if (!near.empty()) {
            const std::string model =
                modelSlug.empty() ? std::string() : modelOf(*findPlugin(std::string(near)));
            hint = suggest(model.empty() ? std::string(near) : model);
        }
        if (hint.empty()) hint = elsewhere(modelSlug.empty() ? pluginSlug : modelSlug);
        return "no plug-in \"" + pluginSlug + "\" is loaded" + hint;
    }
    const std::string model = modelOf(*p);
    const std::string hint = model.empty() ? elsewhere(modelSlug) : suggest(model);
    return "plug-in " + pluginSlug + " has no model \"" + modelSlug + "\"" + hint;
}

bool PluginCatalog::select(const std::string& pattern, std::vector<rack::plugin::Model*>& out,
                           std::string& error) const {
    size_t slash = pattern.find('/');
    std::string pluginSlug = pattern.substr(0, slash);
    std::string modelSlug = slash == std::string::npos ? std::string() : pattern.substr(slash + 1);
    rack::plugin::Plugin* p = findPlugin(pluginSlug);
    if (!p) {
        error = unknownModelReason(pluginSlug, modelSlug);
        return false;
    }
    if (slash == std::string::npos) {
        out.insert(out.end(), p->models.begin(), p->models.end());
        return true;
    }
    rack::plugin::Model* m = p->getModel(modelSlug);
    if (!m) {
        error = unknownModelReason(pluginSlug, modelSlug);
        return false;
    }
    out.push_back(m);
    return true;
}

uint32_t PluginCatalog::sdkVersion(const std::string& slug) const {
    for (const auto& l : loaded_)
        if (l->plugin.slug == slug) return l->sdkVersion;
    return 0;
}

}  // namespace zazivi::runner
