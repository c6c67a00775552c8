#include <DevaZazivi/Gui.hpp>

#include <rack/logger.hpp>
#include <zazivi/testing/Notifications.hpp>

#include <mutex>
#include <string>

namespace {

// The newest notifications, for tests; bounded so that a long run does not grow it.
constexpr size_t kKept = 64;
std::mutex gMutex;
std::vector<zazivi::testing::Notification> gShown;

}  // namespace

namespace DevaZazivi::Gui {

void notify_user(std::string_view message, int duration_ms) {
    std::string text(message);
    INFO("Notification (%d ms): %s", duration_ms, text.c_str());
    std::lock_guard<std::mutex> lock(gMutex);
    if (gShown.size() >= kKept) gShown.erase(gShown.begin());
    gShown.push_back({std::move(text), duration_ms});
}

}  // namespace DevaZazivi::Gui

namespace zazivi::testing {

std::vector<Notification> takeNotifications() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<Notification> out;
    out.swap(gShown);
    return out;
}

}  // namespace zazivi::testing
