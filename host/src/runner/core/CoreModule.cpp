#include "CoreModule.hpp"

#include <filesystem>

namespace zazivi::runner {

CoreModule::~CoreModule() {
    json_decref(data_);
}

void CoreModule::dataFromJson(json_t* root) {
    json_decref(data_);
    data_ = root ? json_deep_copy(root) : nullptr;
    dataChanged();
}

std::string CoreModule::resolvePath(const std::string& patchFolder, const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_absolute() || patchFolder.empty()) return p.string();
    return (std::filesystem::path(patchFolder) / p).lexically_normal().string();
}

std::string CoreModule::rebasePath(const std::string& path, const std::string& fromFolder,
                                   const std::string& toFolder) {
    std::filesystem::path p(path);
    if (p.is_absolute() || fromFolder == toFolder) return path;
    std::filesystem::path target =
        std::filesystem::absolute(resolvePath(fromFolder, path)).lexically_normal();
    std::filesystem::path rebased =
        target.lexically_relative(std::filesystem::absolute(toFolder).lexically_normal());
    return rebased.empty() ? target.string() : rebased.string();
}

}  // namespace zazivi::runner
