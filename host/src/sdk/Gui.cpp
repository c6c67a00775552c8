#include <DevaZazivi/Gui.hpp>

#include <rack/logger.hpp>

#include <string>

namespace DevaZazivi::Gui {

void notify_user(std::string_view message, int duration_ms) {
    std::string text(message);
    INFO("Notification (%d ms): %s", duration_ms, text.c_str());
}

}  // namespace DevaZazivi::Gui
