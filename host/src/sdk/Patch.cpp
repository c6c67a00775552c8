#include <DevaZazivi/Patch.hpp>

#include <atomic>

namespace DevaZazivi::Patch {

namespace {
constexpr std::string_view kSdc = "sdc:/";
constexpr std::string_view kUsb = "usb:/";
// Read from any thread; written only when a patch is loaded.
std::atomic<bool> currentIsUsb{false};
}  // namespace

std::string_view get_volume() {
    return currentIsUsb.load(std::memory_order_relaxed) ? kUsb : kSdc;
}

void set_volume(std::string_view volume) {
    currentIsUsb.store(volume == kUsb, std::memory_order_relaxed);
}

}  // namespace DevaZazivi::Patch
