#pragma once
// Folder and file routines of the modules that keep files: listings, small reads and preset names
// (whole-file replacement is in common/FileReplace.hpp). None throws or reports beyond its result.
#include <string>
#include <vector>

namespace shapes {

bool isPresetFileName(const std::string& name);
std::vector<std::string> sortedPresetNames(std::vector<std::string> listing);
/** "Preset %03d.json" numbered one past the largest "preset N.json" of the listing. */
std::string nextPresetName(const std::vector<std::string>& listing);
std::string lowerCase(std::string text);

/** The names in a folder, as the system lists them; empty when it cannot be opened. */
std::vector<std::string> fileNames(const std::string& folder);
/** The whole of a small file (cut after 64 KiB); false when it cannot be opened. */
bool readText(const std::string& path, std::string& out);
bool opensAsFolder(const std::string& folder);
bool ensureDirectory(const std::string& folder);
/** Removes a file, or failing that empties it (an empty file is never listed); false when
 * neither works. */
bool removeOrEmpty(const std::string& path);
/** "sdc:/Copperlad/<sub>" or "usb:/Copperlad/<sub>", whichever volume is present first and keeps
 * the folder on it; empty when neither does. */
std::string defaultFolderOn(const std::string& sub);
std::string defaultPresetFolder();

}  // namespace shapes
