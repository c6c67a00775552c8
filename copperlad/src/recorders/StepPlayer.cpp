#include "recorders/StepPlayer.hpp"

#include "common/Finite.hpp"
#include "common/Random.hpp"
#include "common/TableIndex.hpp"

#include <algorithm>
#include <cmath>

namespace recorders {

using copperlad::clampFinite;
using copperlad::finiteOr;

bool ClockTicker::process(shapes::Timebase& tb, double bpm, int stepsPerBar, double dt) {
    if (std::isfinite(dt) && dt > 0.0) tb.sampleRate = std::max(1.0 / dt, 1.0);
    if (resetPending_) {
        tb.phase = 0.0;
        tb.cycle = 0;
        tb.clockSeen = tb.rateKnown = tb.clockRateActive = tb.clockMode = tb.restartArmed = false;
        tb.intervalCount = 0;
        tb.pulseIndex = 0;
        tb.phaseOffset = 0.0;
        resetPending_ = false;
    }
    tb.rate = clampFinite(bpm, 20.0, 300.0, 120.0) / 240.0;
    const double rate = finiteOr(tb.rate, 0.5);
    tb.phase += rate / tb.sampleRate;
    if (tb.phase >= 0.999999999) {
        ++tb.cycle;
        tb.phase = std::max(tb.phase - std::floor(tb.phase + 1e-9), 0.0);
    }
    const int n = std::max(stepsPerBar, 1);
    const int64_t position = static_cast<int64_t>(std::floor(n * tb.phase + 1e-9)) + tb.cycle * n;
    const bool tick = !started_ || (n == lastSteps_ && position != lastPosition_);
    lastPosition_ = position;
    lastSteps_ = n;
    started_ = true;
    return tick;
}

int addressStep(double volts, int count, int current) {
    if (count < 2) return 0;
    double x = std::isfinite(volts) && volts > 0.0 ? std::min(volts * 0.2, 1.0) : 0.0;
    const double at = count * x;
    if (current >= 0 && current < count && at >= current - 0.1 && at < current + 1.1) return current;
    return copperlad::tableIndex(at, count - 1);
}

int StepPlayer::next(int count, const PlayerInput& in) {
    if (count < 2) return 0;
    if (step >= count) {
        if (in.direction == DIR_PING_PONG) {
            pingDir = -1;
            return count - 1;
        }
        return in.direction == DIR_REVERSE ? count - 1 : 0;
    }
    switch (in.direction) {
        case DIR_REVERSE:
            return (step + count - 1) % count;
        case DIR_PING_PONG: {
            if (step + pingDir < 0 || step + pingDir > count - 1) {
                const int old = pingDir;
                pingDir = -pingDir;
                return step - old;
            }
            return step + pingDir;
        }
        case DIR_RANDOM: {
            const uint32_t r = copperlad::mulberry32(rngState);
            int e = static_cast<int>(std::floor((count - 1) * (r * 0x1p-32)));
            e = std::min(e, count - 2);
            return e >= step ? e + 1 : e;
        }
        default:
            return (step + 1) % count;
    }
}

void StepPlayer::clampTo(int length) {
    const int last = std::max(length - 1, 0);
    if (step > last) {
        step = last;
        elapsed = 0.0;
    }
}

void StepPlayer::rewind() {
    step = 0;
    pingDir = 1;
    elapsed = 0.0;
    finished = oneShotMode;
    armed = !oneShotMode;
}

void StepPlayer::restart() {
    step = 0;
    pingDir = 1;
    finished = false;
    elapsed = 0.0;
    passCount = 1;
}

PlayerStep StepPlayer::process(const StepSequence& seq, const PlayerInput& in) {
    PlayerStep out;
    const int n = std::clamp(seq.length, 0, kMaxSteps);
    const int len = in.playLength >= 1 && in.playLength <= n ? in.playLength : n;
    clampTo(n);

    const bool edge = in.trigger && !prevTrigger;
    prevTrigger = in.trigger;
    if (in.mode != PLAY_TRIGGER) armed = false;
    bool restartNow = followOneShot(in);
    const bool addressed = in.addressed >= 0;
    const bool addressingBegan = addressed && !addressedBefore;
    restartNow = followAddressing(in, addressed) || restartNow;

    if (n == 0) {
        out.step = 0;
        out.idle = in.oneShot && finished;
        return out;
    }
    // A restart in trigger mode waits for the next trigger; otherwise it plays the first step now.
    if (restartNow && !addressed && restartAsOnReset(in, out)) return out;
    if (addressed && !in.stepWaits) {
        const int target = std::min(len - 1, in.addressed);
        out.advanced = addressingBegan || target != step;
        step = target;
        elapsed = 0.0;
        out.step = step;
        return out;
    }
    if (in.reset && !addressed && restartAsOnReset(in, out)) return out;

    if (stepEvent(seq, in, edge))
        advance(in, len, addressed, out);
    else if (in.oneShot && finished && !addressed) {
        out.idle = true;
        if (in.mode == PLAY_FREE) elapsed = 0.0;
    }
    out.step = step;
    return out;
}

bool StepPlayer::followOneShot(const PlayerInput& in) {
    bool restartNow = false;
    if (in.oneShot && !oneShotMode) {
        armed = false;
        finished = true;
        step = 0;
        pingDir = 1;
        elapsed = 0.0;
    } else if (!in.oneShot && oneShotMode) {
        finished = false;
        restartNow = true;
    }
    oneShotMode = in.oneShot;
    return restartNow;
}

bool StepPlayer::followAddressing(const PlayerInput& in, bool addressed) {
    bool restartNow = false;
    if (!addressed && addressedBefore) {
        if (in.oneShot)
            finished = true;
        else
            restartNow = true;
    }
    addressedBefore = addressed;
    return restartNow;
}

bool StepPlayer::restartAsOnReset(const PlayerInput& in, PlayerStep& out) {
    if (in.mode == PLAY_TRIGGER) {
        armed = true;
        return false;
    }
    restart();
    out.advanced = true;
    out.step = step;
    return true;
}

bool StepPlayer::stepEvent(const StepSequence& seq, const PlayerInput& in, bool edge) {
    if (in.mode == PLAY_TRIGGER) {
        timing = false;
        return edge && in.connected;
    }
    if (in.mode == PLAY_CLOCK) {
        timing = false;
        return in.tick;
    }
    // Free play: each step lasts its own duration at the rate, never less than a sample.
    if (!timing) {
        elapsed = 0.0;
        timing = true;
    }
    const bool dtOk = std::isfinite(in.dt) && in.dt > 0.0;
    if (dtOk) elapsed += in.dt;
    const double rate = std::isfinite(in.rate) && in.rate > 0.0 ? in.rate : 1.0;
    const double duration = seq.durations[std::clamp(step, 0, kMaxSteps - 1)];
    const double D = std::isfinite(duration) ? std::max(duration * rate, in.dt) : in.dt;
    if (elapsed < D - 1e-12) return false;
    elapsed = std::min(std::max(0.0, elapsed - D), dtOk ? in.dt : 0.0);
    return true;
}

void StepPlayer::advance(const PlayerInput& in, int len, bool addressed, PlayerStep& out) {
    const int before = step;
    bool advanced = true;
    if (in.mode == PLAY_TRIGGER && armed) {
        armed = false;
        finished = false;
        step = 0;
        pingDir = 1;
        passCount = 1;
        if (step != before) elapsed = 0.0;
    } else if (in.oneShot && finished) {
        if (addressed) {
            step = std::min(len - 1, in.addressed);
        } else {
            advanced = false;
            out.idle = true;
            elapsed = 0.0;
        }
    } else if (in.oneShot && !addressed) {
        // A one-shot pass: the length, or there and back again for ping-pong.
        const int pass = in.direction == DIR_PING_PONG && len > 1 ? 2 * len - 1 : len;
        if (passCount >= pass) {
            finished = true;
            advanced = false;
            out.idle = true;
        } else {
            ++passCount;
            step = next(len, in);
        }
    } else {
        step = addressed ? std::min(len - 1, in.addressed) : next(len, in);
    }
    if (advanced) {
        if (in.mode != PLAY_FREE) elapsed = 0.0;
        out.advanced = true;
    }
}

}  // namespace recorders
