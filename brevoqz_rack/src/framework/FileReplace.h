#pragma once
// Whole-file replacement for the settings the plug-in keeps: the target always holds either its old
// text or the new one, after a power cut too, and writers that replace one file at once never meet.
#include <string>

namespace vlk::brevoqz_rack {

/** Writes the text to a temporary file of its own beside the target, flushes it to the disk,
 * renames it over the target and flushes the folder, so that the rename lasts. False (and the
 * target as it was, no temporary file left) when any step before the rename fails. */
bool replaceFile(const std::string& path, const std::string& text);

}  // namespace vlk::brevoqz_rack
