#pragma once
#include <string>

namespace rack::plugin {
struct Plugin;
}

namespace rack::asset {

/** The host's own resources (component art, fonts). */
std::string system(const std::string& filename = "");
/** The user's folder, where settings and user files live. */
std::string user(const std::string& filename = "");
/** A file of the plug-in's own folder ("res/..."). */
std::string plugin(plugin::Plugin* plugin, const std::string& filename = "");

/** The host sets its roots at start-up; tests point them at the build tree. */
void setSystemDir(const std::string& dir);
void setUserDir(const std::string& dir);
const std::string& systemDir();
const std::string& userDir();

}  // namespace rack::asset
