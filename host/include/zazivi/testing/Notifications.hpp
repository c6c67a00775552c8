#pragma once
// What modules told the user through DevaZazivi::Gui::notify_user, kept for tests to read.
#include <string>
#include <vector>

namespace zazivi::testing {

struct Notification {
    std::string text;
    int durationMs = 0;
};

/** The notifications shown since the last call (at most the newest 64), oldest first; clears them. */
std::vector<Notification> takeNotifications();

}  // namespace zazivi::testing
