#pragma once
// Quillow's take record: a gesture sampled once per millisecond of recorded time.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace shapes {

inline constexpr int32_t kTakeCapacity = 180000;  // 3 minutes at 1000 samples per second
inline constexpr std::array<double, 7> kLengthBars = {0.25, 0.5, 1, 2, 4, 8, 16};

enum TakeMode : int32_t { TAKE_SYNC = 0, TAKE_FREE = 1 };

/** A fresh change stamp, shared by every engine and reader of the plug-in. */
int32_t newTakeVersion();

/** A take's name. The worker renames the playing take while the audio thread copies the name, so
 * the text sits behind a sequence counter: a writer moves it from even to odd by compare-and-swap,
 * writes, and moves it on to the next even value; a reader keeps a copy only when the counter was
 * even and unchanged around it. Neither side waits or allocates; a write that finds no quiet moment
 * in 1000 tries is dropped, a read that finds none gives the empty name. */
class TakeName {
  public:
    static constexpr size_t kLength = 63;

    void set(const char* text);
    void set(const std::string& text) { set(text.c_str()); }
    /** Copies the name into out (kLength + 1 bytes, zero-terminated). */
    void read(char* out) const;
    std::string get() const;
    void copyFrom(const TakeName& other) {
        char buffer[kLength + 1];
        other.read(buffer);
        set(buffer);
    }

  private:
    std::array<std::atomic<char>, kLength + 1> text_{};
    std::atomic<uint32_t> sequence_{0};
};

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

}  // namespace shapes
