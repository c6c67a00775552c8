#include "rack/asset.hpp"

#include <cstdlib>

#include "rack/plugin/Plugin.hpp"
#include "rack/system.hpp"

namespace rack::asset {

namespace {
std::string& systemRoot() {
    static std::string root = [] {
        const char* env = std::getenv("ZAZIVI_SYSTEM_DIR");
#ifdef ZAZIVI_DEFAULT_SYSTEM_DIR
        return std::string(env ? env : ZAZIVI_DEFAULT_SYSTEM_DIR);
#else
        return std::string(env ? env : ".");
#endif
    }();
    return root;
}

std::string& userRoot() {
    static std::string root = [] {
        if (const char* env = std::getenv("ZAZIVI_USER_DIR")) return std::string(env);
        if (const char* xdg = std::getenv("XDG_DATA_HOME")) return system::join(xdg, "zazivi");
        if (const char* home = std::getenv("HOME")) return system::join(home, ".local/share/zazivi");
        return std::string("zazivi-user");
    }();
    return root;
}
}  // namespace

std::string system(const std::string& filename) {
    return system::join(systemRoot(), filename);
}

std::string user(const std::string& filename) {
    return system::join(userRoot(), filename);
}

std::string plugin(plugin::Plugin* plugin, const std::string& filename) {
    if (!plugin) return filename;
    return system::join(plugin->path, filename);
}

void setSystemDir(const std::string& dir) {
    systemRoot() = dir;
}

void setUserDir(const std::string& dir) {
    userRoot() = dir;
}

const std::string& systemDir() {
    return systemRoot();
}

const std::string& userDir() {
    return userRoot();
}

}  // namespace rack::asset
