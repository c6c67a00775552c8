#include "recorders/StepDetector.hpp"

#include "common/Finite.hpp"

#include <algorithm>
#include <cmath>

namespace recorders {

using copperlad::clampVolts;

namespace {

float cleanVolts(float v) {
    return clampVolts(v);
}

// A clocked step takes its value once the input held still this closely, or 5 ms after its edge.
constexpr float kStillVolts = 0.003f;
constexpr double kLatestSettle = 0.005;

}  // namespace

double settleSeconds(int slewMode) {
    switch (slewMode) {
        case 1:
            return 0.01;
        case 2:
            return 0.04;
        default:
            return 0.002;
    }
}

bool StepDetector::append(EventLog& log, double time, float value) {
    if (log.count >= kMaxEvents) return false;
    if (log.count > 0) time = std::max(time, log.times[log.count - 1]);
    log.times[log.count] = time;
    log.values[log.count] = value;
    ++log.count;
    if (log.count >= kMaxEvents) full_ = true;
    return true;
}

void StepDetector::start(EventLog& log, float value, bool noInitialEvent) {
    const float v = cleanVolts(value);
    log.count = 0;
    full_ = gateHigh_ = open_ = false;
    lastInput_ = level_ = v;
    levelSum_ = v;
    levelCount_ = 1;
    lastIndex_ = 0;
    settled_ = true;
    pendingNew_ = false;
    candidateStart_ = levelStart_ = 0.0;
    if (!noInitialEvent) append(log, 0.0, v);
}

void StepDetector::stop(EventLog& log) {
    if (open_ && openIndex_ < log.count) log.values[openIndex_] = lastInput_;
    open_ = false;
}

void StepDetector::process(EventLog& log, double t, float value, bool clocked, bool gate, bool tick) {
    (void)tick;
    const float v = cleanVolts(value);
    lastInput_ = v;
    const double settle = settleSeconds(slewMode);

    if (clocked) {
        if (gate && !gateHigh_) {
            gateHigh_ = true;
            if (open_ && openIndex_ < log.count) log.values[openIndex_] = v;
            open_ = false;
            if (log.count < kMaxEvents && append(log, t, v)) {
                open_ = true;
                openIndex_ = log.count - 1;
                lastValue_ = v;
                edgeTime_ = changeTime_ = t;
            }
            return;
        }
        gateHigh_ = gate;
        if (open_) {
            if (std::fabs(v - lastValue_) > kStillVolts) {
                lastValue_ = v;
                changeTime_ = t;
            }
            if (!(t - changeTime_ < settle && t - edgeTime_ < kLatestSettle)) {
                if (openIndex_ < log.count) log.values[openIndex_] = v;
                open_ = false;
            }
        }
        return;
    }

    if (!detectMode) return;
    const float T = threshold;
    const float noise = T > 0.012f ? T / 4.f : 0.003f;
    if (settled_) {
        const bool hasStep = lastIndex_ < log.count;
        if (!hasStep || std::fabs(v - log.values[lastIndex_]) <= T || full_) {
            if (hasStep && std::fabs(v - level_) <= noise) {
                ++levelCount_;
                levelSum_ += v;
                log.values[lastIndex_] = static_cast<float>(levelSum_ / levelCount_);
            }
            return;
        }
        levelCount_ = 1;
        level_ = v;
        levelSum_ = v;
        candidateStart_ = levelStart_ = t;
        settled_ = false;
        pendingNew_ = true;
        return;
    }
    if (std::fabs(v - level_) <= noise) {
        ++levelCount_;
        levelSum_ += v;
    } else {
        levelCount_ = 1;
        level_ = v;
        levelSum_ = v;
        levelStart_ = t;
    }
    if (t - levelStart_ >= settle &&
        append(log, candidateStart_, static_cast<float>(levelSum_ / levelCount_))) {
        lastIndex_ = log.count - 1;
        settled_ = true;
        pendingNew_ = false;
    }
}

}  // namespace recorders
