#pragma once
// Quillow's take record: a gesture sampled once per millisecond of recorded time.
#include "common/SharedPath.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace recorders {

inline constexpr int32_t kTakeCapacity = 180000;  // 3 minutes at 1000 samples per second
inline constexpr std::array<double, 7> kLengthBars = {0.25, 0.5, 1, 2, 4, 8, 16};

enum TakeMode : int32_t { TAKE_SYNC = 0, TAKE_FREE = 1 };

/** A fresh change stamp, shared by every engine and reader of the plug-in. */
int32_t newTakeVersion();

/** A take's name: the worker renames the playing take while the audio thread copies the name. */
using TakeName = copperlad::SharedPath<63>;

struct Take {
    std::vector<float> samples = std::vector<float>(kTakeCapacity, 0.f);
    int32_t length = 0;
    int32_t mode = TAKE_SYNC;
    double bars = 1.0;
    double seconds = 0.0;
    double bpm = 120.0;
    TakeName name;
    std::atomic<bool> modified{false};                  // the worker marks the playing take
    std::atomic<int32_t> generation{newTakeVersion()};  // the worker compares it while a punch renews it

    /** Everything but the samples, as a new empty take has it. */
    void clearMeta();
    /** Everything but the samples. */
    void copyMetaFrom(const Take& other);
};

/** Bars of a take: a sync take's own, a free take's length at its tempo snapped to the nearest of
 * kLengthBars on a log scale (ties to the shorter). */
double effectiveBars(const Take& take);
double nearestLengthBars(double bars);

}  // namespace recorders
