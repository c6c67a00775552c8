#include "files/HostVolumes.hpp"

#include <filesystem>
#include <system_error>

namespace files {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVolumes[] = {"sdc:", "usb:"};

bool hasDotDotComponent(const std::string& path, size_t start) {
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

/** The path with every link resolved, a dangling one too (writing through it would create its
 * target); empty when it cannot be resolved, as in a loop of links. Parts that do not exist are
 * kept as written. */
fs::path resolved(fs::path path) {
    constexpr int kMostLinks = 40;
    std::error_code ec;
    for (int hops = 0; hops < kMostLinks; ++hops) {
        path = fs::weakly_canonical(path, ec);
        if (ec) return {};
        // Existing links are resolved now; one still there is dangling, at the first part missing.
        fs::path prefix, rest;
        bool dangling = false;
        for (const fs::path& part : path) {
            if (dangling) {
                rest /= part;
                continue;
            }
            prefix /= part;
            dangling = fs::is_symlink(fs::symlink_status(prefix, ec));
        }
        if (!dangling) return path;
        const fs::path target = fs::read_symlink(prefix, ec);
        if (ec) return {};
        path = prefix.parent_path() / target / rest;
    }
    return {};
}

}  // namespace

bool isVolumePath(const std::string& path) {
    for (const char* volume : kVolumes)
        if (path.compare(0, 4, volume) == 0 && (path.size() == 4 || path[4] == '/')) return true;
    return false;
}

std::string volumeForm(const std::string& path) {
    if (!isVolumePath(path) || hasDotDotComponent(path, 5)) return {};
    return path.size() == 4 ? path + "/" : path;
}

bool staysOnVolume(const std::string& path) {
    const std::string form = volumeForm(path);
    if (form.empty()) return false;
    std::error_code ec;
    const fs::path root = fs::current_path(ec);
    if (ec) return false;
    const fs::path volume = fs::canonical(root / form.substr(0, 4), ec);
    if (ec || !fs::is_directory(volume, ec)) return false;
    // Extra slashes after the volume name ("sdc://x") name the same place as one.
    const fs::path target = resolved(volume / fs::path(form.substr(5)).relative_path());
    if (target.empty()) return false;
    const fs::path relative = target.lexically_relative(volume);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace files
