#pragma once
// The patch that is running, as plug-ins see it.
#include <string_view>

namespace DevaZazivi::Patch {

// The storage volume the current patch was loaded from: "sdc:/" or "usb:/".
std::string_view get_volume();

// Host side: set when a patch is loaded. Anything but "usb:/" selects "sdc:/".
void set_volume(std::string_view volume);

}  // namespace DevaZazivi::Patch
