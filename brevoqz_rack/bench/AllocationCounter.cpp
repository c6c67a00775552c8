#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace brevobench {

namespace {
std::atomic<size_t> held{0};
std::atomic<size_t> peak{0};
// Each block carries its size in front, so delete knows what it frees.
constexpr size_t kHeader = alignof(std::max_align_t);
}  // namespace

void startCountingAllocations() {
    held = 0;
    peak = 0;
}

size_t peakAllocatedBytes() {
    return peak;
}

}  // namespace brevobench

void* operator new(size_t size) {
    auto* p = static_cast<unsigned char*>(std::malloc(size + brevobench::kHeader));
    if (!p) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(p) = size;
    const size_t now = brevobench::held += size;
    size_t previous = brevobench::peak;
    while (now > previous && !brevobench::peak.compare_exchange_weak(previous, now)) {
    }
    return p + brevobench::kHeader;
}

void operator delete(void* ptr) noexcept {
    if (!ptr) return;
    auto* p = static_cast<unsigned char*>(ptr) - brevobench::kHeader;
    const size_t size = *reinterpret_cast<size_t*>(p);
    // Blocks from before the start may be freed after it: never go below zero.
    size_t current = brevobench::held;
    while (!brevobench::held.compare_exchange_weak(current, current >= size ? current - size : 0)) {
    }
    std::free(p);
}

void operator delete(void* ptr, size_t) noexcept {
    operator delete(ptr);
}
