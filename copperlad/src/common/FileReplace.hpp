#pragma once
// Whole-file replacement, the one way the plug-in's modules write a file (presets, sequences,
// takes, the factory set): the target always holds either its old text or the new one, after a
// power cut too, and writers that replace files in one folder at once never meet.
#include <string>

namespace copperlad {

/** Writes the text to a temporary file of its own in the target's folder, flushes it to the disk,
 * renames it over the target and flushes the folder, so that the rename lasts. False (and the
 * target as it was, no temporary file left) when any step before the rename fails. */
bool writeFileReplacing(const std::string& path, const std::string& text);

}  // namespace copperlad
