#pragma once
// The SDK version word a plug-in was built against; the host reads it to decide whether it can
// load the plug-in.
#include <cstdint>

namespace DevaZazivi {
/** Defined once in every plug-in by DEVAZAZIVI_SDK_VERSION_EXPORT. */
uint32_t sdk_version();
}  // namespace DevaZazivi

/** Put in exactly one source file of a plug-in (its entry) with the version it reports. */
#define DEVAZAZIVI_SDK_VERSION_EXPORT(version)                      \
    namespace DevaZazivi {                                          \
    __attribute__((visibility("default"))) uint32_t sdk_version() { \
        return (version);                                           \
    }                                                               \
    }
