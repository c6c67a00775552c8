#pragma once
// Mimoran's step detector: per sample of a recording it writes the onsets of steps (a time and a
// settled value each) into a fixed event log, clocked by a gate or detected from the input itself.
#include <array>
#include <cstdint>

namespace recorders {

inline constexpr int32_t kMaxEvents = 1024;

struct EventLog {
    int32_t count = 0;
    std::array<double, kMaxEvents> times{};  // seconds since the recording started, never decreasing
    std::array<float, kMaxEvents> values{};  // volts
};

/** Detection thresholds (volts) offered by the module, default index 3. */
inline constexpr std::array<float, 5> kThresholds = {0.01f, 1.f / 48, 1.f / 24, 1.f / 12, 1.f / 6};
/** Seconds a value must hold before it counts as settled, by slew setting. */
double settleSeconds(int slewMode);

class StepDetector {
  public:
    int slewMode = 0;
    bool detectMode = true;
    float threshold = kThresholds[3];

    void start(EventLog& log, float value, bool noInitialEvent);
    void process(EventLog& log, double time, float value, bool clocked, bool gate, bool tick);
    void stop(EventLog& log);
    bool full() const { return full_; }
    /** A clocked event waits for its value to settle. */
    bool waiting() const { return open_; }

  private:
    bool append(EventLog& log, double time, float value);

    bool full_ = false;
    float lastInput_ = 0.f;
    bool gateHigh_ = false;
    bool open_ = false;
    int32_t openIndex_ = 0;
    double edgeTime_ = 0.0;
    double changeTime_ = 0.0;
    float lastValue_ = 0.f;
    bool settled_ = true;
    bool pendingNew_ = false;
    double candidateStart_ = 0.0;
    double levelStart_ = 0.0;
    float level_ = 0.f;
    double levelSum_ = 0.0;
    int32_t levelCount_ = 0;
    int32_t lastIndex_ = 0;
};

}  // namespace recorders
