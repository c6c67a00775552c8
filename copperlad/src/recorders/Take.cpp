#include "recorders/Take.hpp"

#include <algorithm>
#include <cmath>

namespace recorders {

namespace {
std::atomic<int32_t> takeVersionCounter{0};
}  // namespace

int32_t newTakeVersion() {
    return takeVersionCounter.fetch_add(1) + 1;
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

}  // namespace recorders
