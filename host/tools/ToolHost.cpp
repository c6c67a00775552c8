#include "ToolHost.hpp"

#include <rack/asset.hpp>
#include <rack/logger.hpp>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#ifndef ZAZIVI_DEFAULT_PLUGIN_DIR
#define ZAZIVI_DEFAULT_PLUGIN_DIR "plugins"
#endif

namespace zazivi::tools {

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

std::unique_ptr<runner::ScratchCard> scratchCard(const char* verb) {
    auto card = std::make_unique<runner::ScratchCard>(
        runner::ScratchCard::kNamePrefix + std::string(verb) + "-" + std::to_string(::getpid()),
        runner::ScratchCard::Contents::CopyOfRoot);
    if (card->mounted()) return card;
    std::fprintf(stderr, "zazivi %s: no scratch card could be made in the host root\n", verb);
    return nullptr;
}

bool ToolHost::start(const CommandLine& options, std::string& error) {
    std::string plugins = absolutePath(options.value("plugins").value_or(ZAZIVI_DEFAULT_PLUGIN_DIR));
    std::string root = absolutePath(options.value("root").value_or(runner::HostVolumes::defaultRoot()));
    if (!volumes_.mount(root, error)) return false;
    // Information lines go to the root's log; the terminal shows warnings and errors (see main).
    std::string logError;
    if (!rack::logger::openFile((std::filesystem::path(root) / kLogFileName).string(), &logError))
        std::fprintf(stderr, "zazivi: %s\n", logError.c_str());
    catalog_.loadFolder(plugins, problems_);
    return true;
}

bool ToolHost::reportProblems() const {
    for (const auto& p : problems_) std::fprintf(stderr, "zazivi: %s\n", p.c_str());
    return !problems_.empty();
}

int ToolHost::selectOneModel(const char* verb, const std::string& name, const char* help,
                             rack::plugin::Model*& model) const {
    std::vector<rack::plugin::Model*> models;
    std::string error;
    // A name without a plug-in is looked up as one, so that a model's slug alone is told where it is.
    if (!catalog_.select(name, models, error)) {
        reportProblems();
        std::fprintf(stderr, "zazivi %s: %s\n", verb, error.c_str());
        return 1;
    }
    if (name.find('/') == std::string::npos) {
        std::fprintf(stderr, "zazivi %s: name one model as Plugin/Model\n%s", verb, help);
        return 2;
    }
    model = models.front();
    return -1;
}

}  // namespace zazivi::tools
