#include "HostVolumes.hpp"

#include "FileError.hpp"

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
    // The root is a folder of the user's that the command writes into; a message names it as such
    // and says how to give another.
    auto refuse = [&](const std::string& why) {
        error = "cannot use \"" + (ec ? root : absolute.string()) + "\" as the host root: " + why +
                " (--root DIR names another)";
        return false;
    };
    if (ec) return refuse(ec.message());
    for (const char* sub : {"sdc:", "usb:", "user"}) {
        fs::create_directories(absolute / sub, ec);
        if (ec || !fs::is_directory(absolute / sub)) {
            const std::string why =
                ec ? plainFileError((absolute / sub).string(), true, ec.value()) : "not a folder";
            ec.clear();
            return refuse("cannot create \"" + (absolute / sub).string() + "\": " + why);
        }
    }
    if (::access(absolute.c_str(), W_OK) != 0) return refuse(plainFileError(absolute.string(), true, errno));
    if (chdir(absolute.c_str()) != 0)
        return refuse("cannot enter it: " + plainFileError(absolute.string(), false, errno));
    root_ = absolute.string();
    rack::asset::setUserDir((absolute / "user").string());
    return true;
}

std::string HostVolumes::volumeFolder(const std::string& volume) const {
    return (fs::path(root_) / (volume == "usb:/" ? "usb:" : "sdc:")).string();
}

}  // namespace zazivi::runner
