#include "CoreModule.hpp"

#include "../PatchDocumentKeys.hpp"

#include <filesystem>

namespace zazivi::runner {

CoreModule::~CoreModule() {
    json_decref(data_);
}

std::vector<CoreModule::DataKey> CoreModule::dataKeys() const {
    // AudioIn and AudioOut name their file, and that is all.
    return {{"path", "",
             "the WAV file: a name in the patch's folder (\"take.wav\", \"takes/1.wav\") or on a "
             "volume (\"sdc:/take.wav\", \"usb:/take.wav\")"}};
}

void CoreModule::checkDataKeys(const std::string& place, std::vector<std::string>& warnings) const {
    std::vector<std::string_view> known;
    for (const DataKey& k : dataKeys())
        if (k.within.empty()) known.push_back(k.key);
    warnUnknownKeys(data_, known, place, warnings);
}

void CoreModule::dataFromJson(json_t* root) {
    json_decref(data_);
    data_ = root ? json_deep_copy(root) : nullptr;
    dataChanged();
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kVolumes[] = {"sdc:/", "usb:/"};

const char* volumeOf(const std::string& path) {
    for (const char* volume : kVolumes)
        if (path.rfind(volume, 0) == 0) return volume;
    return nullptr;
}

// `inner` lies strictly inside `folder`; both are absolute and normal.
bool isInside(const fs::path& inner, const fs::path& folder) {
    fs::path relative = inner.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

bool CoreModule::resolvePath(const std::string& patchFolder, const std::string& path, std::string& file,
                             std::string& error) {
    std::error_code ec;
    const char* volume = volumeOf(path);
    fs::path folder = volume ? fs::current_path(ec) / std::string(volume, 4)
                             : fs::path(patchFolder.empty() ? "." : patchFolder);
    fs::path relative = volume ? fs::path(path.substr(5)) : fs::path(path);
    const std::string where = volume ? std::string("the volume ") + volume : "the patch's folder";
    fs::path realFolder = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(realFolder, ec)) {
        error = where + " (\"" + folder.string() + "\") is not there";
        return false;
    }
    fs::path target;
    if (!relative.is_absolute()) target = fs::weakly_canonical(realFolder / relative, ec);
    if (relative.is_absolute() || ec || !isInside(target, realFolder)) {
        error = "\"path\" \"" + path + "\" leads outside " + where +
                "; a Core module names a file in the patch's folder or on a volume (\"sdc:/...\" or "
                "\"usb:/...\")";
        return false;
    }
    file = target.string();
    return true;
}

std::optional<std::string> CoreModule::rebasePath(const std::string& path, const std::string& fromFolder,
                                                  const std::string& toFolder) {
    fs::path p(path);
    if (volumeOf(path) || p.is_absolute() || fromFolder == toFolder) return path;
    fs::path target = fs::absolute(fs::path(fromFolder) / p).lexically_normal();
    fs::path folder = fs::absolute(toFolder).lexically_normal();
    if (!isInside(target, folder)) return std::nullopt;
    return target.lexically_relative(folder).string();
}

}  // namespace zazivi::runner
