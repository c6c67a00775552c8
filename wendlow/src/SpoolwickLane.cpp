#include "SpoolwickLane.hpp"

#include <zazivi/FusedMultiplyAdd.hpp>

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
    phase = 0.f;
    holdTimer = 0.f;
    dropped = false;
    envelope = 0.f;
    stage = STAGE_IDLE;
}

bool SpoolwickLane::startNote(float dynamics, float riseTime, float period) {
    const float d = std::clamp(dynamics, -1.f, 1.f);
    const float p = d * d * std::fabs(d);
    if (d > 0.f) {
        if (p > rack::random::uniform()) {
            // The rise plus 0.9 to 1.1 whole cycles of the lane.
            const float spread = 1.f + zazivi::fusedMultiplyAdd(0.2f, rack::random::uniform(), -0.1f);
            holdTimer = zazivi::fusedMultiplyAdd(spread * static_cast<float>(length), period, riseTime);
        }
    } else if (d < 0.f) {
        if (p > rack::random::uniform()) {
            envelope = 0.f;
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
                envelope = zazivi::fusedMultiplyAdd(kEnvelopePeak / riseTime, sampleTime, envelope);
            if (envelope >= kEnvelopePeak) {
                envelope = kEnvelopePeak;
                stage = holdTimer > 0.f ? STAGE_HOLD : STAGE_FALL;
            }
            break;
        case STAGE_HOLD:
            envelope = kEnvelopePeak;
            if (holdTimer <= 0.f) stage = STAGE_FALL;
            break;
        case STAGE_FALL:
            if (fallTime < kInstantTime) {
                envelope = 0.f;
                stage = STAGE_IDLE;
                break;
            }
            envelope = zazivi::fusedMultiplyAdd(-(kEnvelopePeak / fallTime), sampleTime, envelope);
            if (envelope <= 0.f) {
                envelope = 0.f;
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
    if (holdTimer > 0.f) holdTimer = std::max(holdTimer - sampleTime, 0.f);

    if (!running) {
        stop();
        return {};
    }

    const float period = 60.f / std::clamp(controls.bpm, kMinBpm, kMaxBpm);
    phase += sampleTime;
    if (phase >= period) {
        // The remainder carries over, so the clock does not drift.
        phase -= period;
        stepIndex = (stepIndex + 1) % length;
        dropped = false;
        // A boundary that finds a note still sounding plays nothing.
        if (holdTimer <= 0.f && stage == STAGE_IDLE) {
            if (!startNote(controls.dynamics, controls.riseTime, period)) return {};
        }
    }

    advanceEnvelope(controls.riseTime, controls.fallTime, sampleTime);
    return {dropped ? 0.f : currentPitch, envelope};
}
