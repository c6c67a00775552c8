#pragma once
// Why the system refused a file, in plain words for a message that already names the file.
#include <string>

namespace zazivi::runner {

// `systemError` is errno right after the failure; `writing` tells whether the file was to be
// written (a missing folder) or read (a missing file).
std::string plainFileError(const std::string& path, bool writing, int systemError);

// Why a file at `path` could not be written, found before anything is made for it: its folder is
// missing, not a folder, or not writable, the path is a folder, or the system refuses to open the
// file for writing. An existing file is left as it was, and none is left behind. Empty when
// nothing stands in the way.
std::string unwritableFileReason(const std::string& path);

}  // namespace zazivi::runner
