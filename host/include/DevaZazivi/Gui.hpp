#pragma once
// Messages for the person at the hardware. Headless, they go to the host's log.
#include <string_view>

namespace DevaZazivi::Gui {

// Shows `message` for `duration_ms` milliseconds. Not for the audio thread.
void notify_user(std::string_view message, int duration_ms);

}  // namespace DevaZazivi::Gui
