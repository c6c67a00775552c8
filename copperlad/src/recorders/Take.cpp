#include "recorders/Take.hpp"

#include <algorithm>
#include <cmath>

namespace shapes {

namespace {
std::atomic<int32_t> takeVersionCounter{0};
constexpr int kTries = 1000;
}  // namespace

int32_t newTakeVersion() {
    return takeVersionCounter.fetch_add(1) + 1;
}

void TakeName::set(const char* text) {
    char copy[kLength + 1] = {};
    size_t n = std::strlen(text);
    if (n <= kLength) std::memcpy(copy, text, n);
    for (int tries = 0; tries < kTries; ++tries) {
        uint32_t s = sequence_.load();
        if (s & 1u) continue;
        if (!sequence_.compare_exchange_weak(s, s + 1)) continue;
        for (size_t i = 0; i <= kLength; ++i) text_[i].store(copy[i], std::memory_order_relaxed);
        sequence_.store(s + 2);
        return;
    }
}

void TakeName::read(char* out) const {
    for (int tries = 0; tries < kTries; ++tries) {
        uint32_t s = sequence_.load();
        if (s & 1u) continue;
        for (size_t i = 0; i < kLength; ++i) out[i] = text_[i].load(std::memory_order_relaxed);
        out[kLength] = 0;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sequence_.load() == s) return;
    }
    out[0] = 0;
}

std::string TakeName::get() const {
    char buffer[kLength + 1];
    read(buffer);
    return buffer;
}

void Take::clearMeta() {
    length = 0;
    mode = TAKE_SYNC;
    bars = 1.0;
    seconds = 0.0;
    bpm = 120.0;
    name.set("");
    modified = false;
    generation = newTakeVersion();
}

void Take::copyMetaFrom(const Take& other) {
    length = other.length;
    mode = other.mode;
    bars = other.bars;
    seconds = other.seconds;
    bpm = other.bpm;
    name.copyFrom(other.name);
    modified = other.modified.load();
    generation = other.generation.load();
}

double nearestLengthBars(double a) {
    if (!(a > 0.0) || !std::isfinite(a)) return 1.0;
    double best = kLengthBars[0];
    double bestDistance = std::fabs(std::log(best / a));
    for (double m : kLengthBars) {
        double d = std::fabs(std::log(m / a));
        if (d < bestDistance) {
            best = m;
            bestDistance = d;
        }
    }
    return best;
}

double effectiveBars(const Take& take) {
    if (take.mode != TAKE_FREE) return take.bars > 0.0 ? take.bars : 1.0;
    return nearestLengthBars(take.seconds * take.bpm / 240.0);
}

}  // namespace shapes
