#pragma once
// The compiled-in index of the plug-in's data folder ("build/brevo-data" in the plug-in's asset
// folder). The filesystem layer asks these four functions first and falls back to the host's
// stat/opendir/readdir/closedir only when they do not handle a path or handle. They are local to the
// plug-in (hidden visibility) and report "not mine" through their results only, never errno.
#include <cstdint>
#include <string>

#define BREVO_ASSET_LOCAL extern "C" __attribute__((visibility("hidden")))

/** 1 when the index handles the path (isDirectory and size written), 0 otherwise. */
BREVO_ASSET_LOCAL int brevo_mm_asset_stat(const char* path, int* isDirectory, uint32_t* size);
/** A listing of a folder of the index, or null when the path is not an indexed folder. */
BREVO_ASSET_LOCAL void* brevo_mm_asset_opendir(const char* path, unsigned bufferSize);
/** 0 for a handle the index does not know; otherwise 1, with a null name at the end. */
BREVO_ASSET_LOCAL int brevo_mm_asset_readdir(void* handle, const char** name, int* isDirectory,
                                             void** buffer);
/** 1 when the handle was an open listing of the index (now freed), 0 otherwise. */
BREVO_ASSET_LOCAL int brevo_mm_asset_closedir(void* handle);

namespace Brevo::DataIndex {
/** Points the index at a data folder other than the plug-in's (tests; hosts that install the
    data folder elsewhere). Replaces the lazily computed root. */
void setRoot(const std::string& root);
/** The root the index compares paths with (computed on first use). */
std::string root();
}  // namespace Brevo::DataIndex
