#include "HostVolumes.hpp"

#include <rack/asset.hpp>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace zazivi::runner {

namespace fs = std::filesystem;

std::string HostVolumes::defaultRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return (fs::path(data) / "zazivi").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "zazivi").string();
    return (fs::temp_directory_path() / ("zazivi-" + std::to_string(getuid()))).string();
}

bool HostVolumes::mount(const std::string& root, std::string& error) {
    std::error_code ec;
    fs::path absolute = fs::absolute(root, ec);
    if (ec) {
        error = "cannot use \"" + root + "\" as the host root: " + ec.message();
        return false;
    }
    for (const char* sub : {"sdc:", "usb:", "user"}) {
        fs::create_directories(absolute / sub, ec);
        if (ec || !fs::is_directory(absolute / sub)) {
            error = "cannot create \"" + (absolute / sub).string() + "\"" + (ec ? ": " + ec.message() : "");
            return false;
        }
    }
    if (chdir(absolute.c_str()) != 0) {
        error = "cannot enter the host root \"" + absolute.string() + "\"";
        return false;
    }
    root_ = absolute.string();
    rack::asset::setUserDir((absolute / "user").string());
    return true;
}

std::string HostVolumes::volumeFolder(const std::string& volume) const {
    return (fs::path(root_) / (volume == "usb:/" ? "usb:" : "sdc:")).string();
}

}  // namespace zazivi::runner
