#include "SpoolwickLane.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kTriggerLow = 0.45f;
constexpr float kTriggerHigh = 0.55f;
constexpr float kMinBpm = 1.f;
constexpr float kMaxBpm = 240.f;
}  // namespace

void SpoolwickLane::randomizeTable() {
    for (float& entry : pitchTable) entry = kPitchRange * rack::random::uniform();
}

void SpoolwickLane::stop() {
    stepIndex = 0;
    phase = 0.0;
    holdTimer = 0.0;
    dropped = false;
    envelope = 0.0;
    stage = STAGE_IDLE;
}

// A fall that ends at the same instant as the step clock's period would be
// decided by rounding alone: in exact arithmetic the boundary sample still
// finds one sample of fall left. Treating a fall with less than two samples to
// go as finished makes "fall time <= period" play every step at any sample rate.
bool SpoolwickLane::fallEndsNow(float fallTime, float sampleTime) const {
    const double remaining = envelope * fallTime / kEnvelopePeak;
    return remaining < 2.0 * sampleTime;
}

bool SpoolwickLane::startNote(float dynamics, float riseTime, double period) {
    const float d = std::clamp(dynamics, -1.f, 1.f);
    const float p = d * d * std::fabs(d);
    if (d > 0.f) {
        if (p > rack::random::uniform()) {
            const double spread = 1.0 + (0.2 * rack::random::uniform() - 0.1);
            holdTimer = riseTime + spread * length * period;
        }
    } else if (d < 0.f) {
        if (p > rack::random::uniform()) {
            envelope = 0.0;
            stage = STAGE_IDLE;
            dropped = true;
            return false;
        }
    }
    currentPitch = pitchTable[stepIndex];
    stage = STAGE_RISE;
    return true;
}

void SpoolwickLane::advanceEnvelope(float riseTime, float fallTime, float sampleTime) {
    switch (stage) {
        case STAGE_RISE:
            if (riseTime < kInstantTime)
                envelope = kEnvelopePeak;
            else
                envelope += kEnvelopePeak / riseTime * sampleTime;
            if (envelope >= kEnvelopePeak) {
                envelope = kEnvelopePeak;
                stage = holdTimer > 0.0 ? STAGE_HOLD : STAGE_FALL;
            }
            break;
        case STAGE_HOLD:
            envelope = kEnvelopePeak;
            if (holdTimer <= 0.0) stage = STAGE_FALL;
            break;
        case STAGE_FALL:
            if (fallTime < kInstantTime) {
                envelope = 0.0;
                stage = STAGE_IDLE;
                break;
            }
            envelope -= kEnvelopePeak / fallTime * sampleTime;
            if (envelope <= 0.0) {
                envelope = 0.0;
                stage = STAGE_IDLE;
            }
            break;
        default:
            break;
    }
}

SpoolwickLaneVoltages SpoolwickLane::process(const SpoolwickLaneControls& controls, float sampleTime) {
    if (runTrigger.process(controls.run, kTriggerLow, kTriggerHigh)) running = !running;
    if (randomizeTrigger.process(controls.randomize, kTriggerLow, kTriggerHigh)) randomizeTable();
    if (holdTimer > 0.0) holdTimer = std::max(holdTimer - sampleTime, 0.0);

    if (!running) {
        stop();
        return {};
    }

    const double period = 60.0 / std::clamp(controls.bpm, kMinBpm, kMaxBpm);
    phase += sampleTime;
    if (phase >= period) {
        phase -= period;
        stepIndex = (stepIndex + 1) % length;
        dropped = false;
        if (stage == STAGE_FALL && fallEndsNow(controls.fallTime, sampleTime)) {
            envelope = 0.0;
            stage = STAGE_IDLE;
        }
        if (holdTimer <= 0.0 && stage == STAGE_IDLE) {
            if (!startNote(controls.dynamics, controls.riseTime, period)) return {};
        }
    }

    advanceEnvelope(controls.riseTime, controls.fallTime, sampleTime);
    return {dropped ? 0.f : currentPitch, static_cast<float>(envelope)};
}
