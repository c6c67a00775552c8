#include "CoreModule.hpp"

#include <filesystem>

namespace zazivi::runner {

CoreModule::~CoreModule() { json_decref(data_); }

void CoreModule::dataFromJson(json_t* root) {
    json_decref(data_);
    data_ = root ? json_deep_copy(root) : nullptr;
    dataChanged();
}

std::string CoreModule::resolvePath(const std::string& patchFolder, const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_absolute() || patchFolder.empty())
        return p.string();
    return (std::filesystem::path(patchFolder) / p).lexically_normal().string();
}

} // namespace zazivi::runner
