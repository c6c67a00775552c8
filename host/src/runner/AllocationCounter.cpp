#include "AllocationCounter.hpp"

#include <atomic>

namespace zazivi::runner::AllocationCounter {

namespace {
// Plain data only: the hooks run inside malloc, where nothing may be constructed lazily.
thread_local bool counting = false;
std::atomic<uint64_t> total{0};
std::atomic<bool> hooks{false};
}  // namespace

bool installed() {
    return hooks.load(std::memory_order_relaxed);
}
void begin() {
    counting = true;
}
void end() {
    counting = false;
}
uint64_t count() {
    return total.load(std::memory_order_relaxed);
}
void reset() {
    total.store(0, std::memory_order_relaxed);
}

void note() {
    if (counting) total.fetch_add(1, std::memory_order_relaxed);
}

void markInstalled() {
    hooks.store(true, std::memory_order_relaxed);
}

}  // namespace zazivi::runner::AllocationCounter
