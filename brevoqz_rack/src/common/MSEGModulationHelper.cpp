#include "MSEGModulationHelper.h"

#include <algorithm>
#include <cmath>
#include <rack/random.hpp>

namespace Brevo::MSEG {

namespace {

float bend(float y, float b) {
    return y - b * y * y + b;
}

// Exponential time warp of the curved ramp and S-curve, steered by the control value.
double warp(double x, float cpv) {
    float c = (cpv + 1.f) * 0.5f;
    float q = c > 0.f ? (1.f - c) / c : 1000000.f;
    q = std::clamp(q, 0.00001f, 1000000.f);
    double k = 2.0 * std::log(static_cast<double>(q));
    if (std::fabs(k) > 0.001) return (std::exp(k * x) - 1.0) / (std::exp(k) - 1.0);
    return x;
}

int cycleCountFloat(float cpv) {
    return static_cast<int>(((std::exp((cpv + 1.f) * 2.5f) - 1.f) / 147.41316f) * 100.f);
}

int cycleCountDouble(float cpv) {
    return static_cast<int>(((std::exp((static_cast<double>(cpv) + 1.0) * 2.5) - 1.0) / 147.4131591025766) *
                            100.0);
}

double frac(double x) {
    return x - std::floor(x);
}

double powerDeform(double s, float d) {
    if (d < 0) return std::pow(s, 1.0 + 0.7 * d);
    if (d > 0) return std::pow(s, 1.0 + 3.0 * d);
    return s;
}

void resetSegments(MSEGStorage* ms) {
    for (auto& s : ms->segments) {
        s = MSEGStorage::segment();
        s.duration = 0.f;
        s.cpduration = 0.5f;
        s.dragcpratio = 0.5f;
        s.useDeform = true;
        s.type = MSEGStorage::CURVED_RAMP;
    }
}

int findSegment(const MSEGStorage* ms, double t, bool inclusiveEnd) {
    for (int i = 0; i < ms->n_activeSegments; ++i) {
        if (ms->segmentStart[i] <= t && (inclusiveEnd ? t <= ms->segmentEnd[i] : t < ms->segmentEnd[i]))
            return i;
    }
    return -1;
}

// t reduced into [0, period); a period of zero or less has no cycle to wrap into, so 0.
double wrapInto(double t, float period) {
    if (!(period > 0.f)) return 0.0;
    // Whole periods counted in double: a tiny period can hold more of them than an int.
    float product = static_cast<float>(std::trunc(t / period)) * period;
    double r = t - product;
    if (r < 0) r += period;
    return r;
}

}  // namespace

// Seeded from the host's generator: it differs from run to run as on the device, and repeats when
// the host's run is seeded.
EvaluatorState::EvaluatorState() {
    seed(rack::random::u32());
}

EvaluatorState::EvaluatorState(uint32_t s) {
    seed(s);
}

void EvaluatorState::seed(uint32_t s) {
    randomState.seed(s);
}

float EvaluatorState::uniform() {
    return randomState.nextIn(randomLow, randomHigh);
}

void rebuildCache(MSEGStorage* ms) {
    for (auto& s : ms->segments) {
        if (!std::isfinite(s.v0)) s.v0 = 0.f;
        if (!std::isfinite(s.cpv)) s.cpv = 0.f;
        if (!std::isfinite(s.duration)) s.duration = 0.1f;
        if (!std::isfinite(s.cpduration)) s.cpduration = 0.6f;
    }
    const int n = std::clamp(ms->n_activeSegments, 0, MSEGStorage::max_msegs);
    ms->n_activeSegments = n;
    // Loop points outside the active segments mean "none" (-1), below as well as above.
    if (ms->loopStart >= n || ms->loopStart < -1) ms->loopStart = -1;
    if (ms->loopEnd >= n || ms->loopEnd < -1) ms->loopEnd = -1;

    float t = 0.f;
    for (int i = 0; i < n; ++i) {
        auto& s = ms->segments[i];
        ms->segmentStart[i] = t;
        t += s.duration;
        ms->segmentEnd[i] = t;
        if (i + 1 < n)
            s.nv1 = ms->segments[i + 1].v0;
        else if (ms->endpointMode == 1)
            s.nv1 = ms->segments[0].v0;
        if (s.nv1 != s.v0) s.dragcpratio = (s.cpv - s.v0) / (s.nv1 - s.v0);
    }
    ms->totalDuration = t;

    if (ms->editMode == 0) {
        ms->envelopeModeDuration = ms->totalDuration;
        if (n >= 1) ms->envelopeModeNV1 = ms->segments[n - 1].nv1;
    } else if (ms->totalDuration != 1.f) {
        ms->totalDuration = 1.f;
        if (n >= 1) ms->segmentEnd[n - 1] = 1.f;
    }

    for (int i = 0; i < n; ++i) {
        auto& s = ms->segments[i];
        if (!std::isfinite(s.cpduration)) s.cpduration = 0.5f;
        s.cpduration = std::clamp(s.cpduration, 0.f, 1.f);
        s.cpv = std::isfinite(s.cpv) ? std::clamp(s.cpv, -1.f, 1.f) : 0.f;
    }

    if (n == 0) {
        ms->durationToLoopEnd = ms->totalDuration;
        ms->durationLoopStartToLoopEnd = ms->totalDuration;
        return;
    }
    ms->durationToLoopEnd = ms->loopEnd >= 0 ? ms->segmentEnd[ms->loopEnd] : ms->totalDuration;
    int endSeg = ms->loopEnd >= 0 ? ms->loopEnd : n - 1;
    ms->durationLoopStartToLoopEnd = ms->segmentEnd[endSeg] - ms->segmentStart[std::max(ms->loopStart, 0)];
}

int timeToSegment(MSEGStorage* ms, double t, bool loopWhole, float& timeAlongSegment) {
    if (ms->totalDuration < 0) return -1;
    if (loopWhole) {
        if (t >= ms->totalDuration) t = wrapInto(t, ms->totalDuration);
        int i = findSegment(ms, t, false);
        if (i >= 0) timeAlongSegment = static_cast<float>(t - ms->segmentStart[i]);
        return i;
    }
    if (t <= ms->durationToLoopEnd) {
        int i = findSegment(ms, t, true);
        if (i < 0) return 0;
        timeAlongSegment = static_cast<float>(t - ms->segmentStart[i]);
        return i;
    }
    if (ms->loopStart >= 0 && ms->loopEnd >= 0 && ms->loopEnd < ms->loopStart) {
        timeAlongSegment = ms->segments[ms->loopEnd].duration;
        return ms->loopEnd;
    }
    // Fault mended: a loop of zero length used to divide by zero here.
    double u = wrapInto(t - ms->durationToLoopEnd, ms->durationLoopStartToLoopEnd);
    u += ms->segmentStart[std::max(ms->loopStart, 0)];
    int i = findSegment(ms, u, true);
    if (i < 0) return 0;
    timeAlongSegment = static_cast<float>(u - ms->segmentStart[i]);
    return i;
}

float valueAt(int cycle, float phase, float deform, MSEGStorage* ms, EvaluatorState* es, bool forceOneShot) {
    const int n = ms->n_activeSegments;
    if (n <= 0) return deform;
    const double t = static_cast<double>(cycle) + phase;
    es->retrigger_FEG = false;
    es->retrigger_AEG = false;

    if (t >= ms->totalDuration && (forceOneShot || ms->loopMode == 1) && ms->editMode != 1)
        return ms->segments[n - 1].nv1;

    if (!es->has_triggered && es->released) {
        es->releaseStartPhase = t;
        es->releaseStartValue = es->lastOutput;
        es->has_triggered = true;
    }

    int idx = -1;
    float timeAlong = 0.f;
    bool inTail = false;
    if (es->has_triggered && ms->loopMode == 3) {
        if (ms->loopEnd < 0 || ms->loopEnd >= n) return es->releaseStartValue;
        inTail = true;
        if (t == es->releaseStartPhase) {
            idx = ms->loopEnd + 1;
            // Fault mended: with the loop ending on the last segment the tail used to read the inactive
            // record after it (or past the array); nothing follows the loop, so the shape ends.
            if (idx >= n) return ms->segments[n - 1].nv1;
            timeAlong = 0.f;
        } else {
            double u = (t - es->releaseStartPhase) + ms->segmentEnd[ms->loopEnd];
            idx = findSegment(ms, u, false);
            if (idx < 0) return ms->segments[n - 1].nv1;
            timeAlong = static_cast<float>(u - ms->segmentStart[idx]);
        }
    } else {
        idx = timeToSegment(ms, t, forceOneShot || ms->loopMode == 1 || ms->editMode == 1, timeAlong);
        if (idx < 0 || idx >= n) return 0.f;
    }

    const auto& seg = ms->segments[idx];
    bool segmentEntered = false;
    if (es->timeAlongSegment > timeAlong || idx != es->lastSegmentEvaluated) {
        es->lastSegmentEvaluated = idx;
        es->retrigger_FEG = seg.retriggerFEG;
        es->retrigger_AEG = seg.retriggerAEG;
        segmentEntered = true;
    }

    float d = seg.useDeform ? std::clamp(deform, -1.f, 1.f) : 0.f;
    if (seg.invertDeform) d = -d;

    if (seg.duration <= 0.f) return (seg.v0 + seg.nv1) * 0.5f;

    float v = seg.v0;
    float cp = seg.cpv;
    if (inTail && idx == ms->loopEnd + 1) {
        v = es->releaseStartValue;
        float ratio = seg.nv1 != seg.v0 ? (seg.cpv - seg.v0) / (seg.nv1 - seg.v0) : 0.5f;
        cp = v + (seg.nv1 - v) * ratio;
    }
    const float w = seg.nv1;
    const float x = timeAlong / seg.duration;
    const float b = -0.5f * std::clamp(d, -3.f, 3.f);
    double res = 0.0;

    switch (seg.type) {
        case MSEGStorage::CURVED_RAMP: {
            if (v == w) {
                // Fault mended: this flat segment used not to count as the last output, so a release
                // from a sustain on it started from an older value (the attack's peak) and jumped.
                es->timeAlongSegment = timeAlong;
                es->lastOutput = std::clamp(v, -1.f, 1.f);
                return v;
            }
            float y = 2.f * static_cast<float>(warp(x, seg.cpv)) - 1.f;
            float y2 = bend(bend(y, b), b);
            res = v + (w - v) * (y2 + 1.f) * 0.5f;
            break;
        }
        case MSEGStorage::SCURVE: {
            if (v == w) {
                es->timeAlongSegment = timeAlong;
                es->lastOutput = std::clamp(v, -1.f, 1.f);
                return v;
            }
            double xx = x;
            if (std::fabs(d) > 0.0001f) xx = (std::exp(10.0 * d * xx) - 1.0) / (std::exp(10.0 * d) - 1.0);
            double x2 = xx <= 0.5 ? 0.5 * warp(2.0 * xx, seg.cpv) : 1.0 - 0.5 * warp(2.0 - 2.0 * xx, seg.cpv);
            res = v + (w - v) * x2;
            break;
        }
        case MSEGStorage::QUAD_BEZIER: {
            double tc = static_cast<double>(seg.duration) * seg.cpduration;
            if (std::fabs(tc - seg.duration * 0.5) < 0.00001) tc += 0.0001;
            double B = 4.0 * tc - seg.duration;
            double A = seg.duration - B;
            double disc = B * B + 4.0 * A * timeAlong;
            if (A == 0.0 || disc < 0.0) {
                res = v + (w - v) * x;
            } else {
                double s = (std::sqrt(disc) - B) / (2.0 * A);
                s = powerDeform(s, d);
                double P = 2.0 * cp - (v + w) * 0.5;
                res = (1 - s) * (1 - s) * v + 2 * (1 - s) * s * P + s * s * w;
            }
            break;
        }
        case MSEGStorage::SINE:
        case MSEGStorage::SQUARE:
        case MSEGStorage::TRIANGLE:
        case MSEGStorage::SAWTOOTH: {
            const int m = cycleCountFloat(seg.cpv);
            float y = 0.f;
            if (seg.type == MSEGStorage::SINE) {
                y = std::cos(static_cast<float>((2 * m + 1) * M_PI) * x);
            } else if (seg.type == MSEGStorage::SAWTOOTH) {
                y = static_cast<float>(1.0 - 2.0 * frac((m + 1.0) * x));
            } else if (seg.type == MSEGStorage::TRIANGLE) {
                double f = frac((m + 0.5) * x);
                y = static_cast<float>(f < 0.5 ? 1.0 - 4.0 * f : 4.0 * (f - 0.5) - 1.0);
            } else {
                y = ((d + 1.f) * 0.5f <= frac((m + 1.0) * x)) ? -1.f : 1.f;
            }
            float y2 = bend(bend(y, b), b);
            res = w + (static_cast<double>(v) - w) * (y2 + 1.0) * 0.5;
            break;
        }
        case MSEGStorage::STAIRS: {
            const int m = cycleCountDouble(seg.cpv);
            float q = static_cast<float>(static_cast<int>((m + 2) * timeAlong / seg.duration)) /
                      static_cast<float>(m + 1);
            double qq = powerDeform(q, d);
            res = (1 - qq) * v + qq * w;
            break;
        }
        case MSEGStorage::SMOOTH_STAIRS: {
            const double m2 = cycleCountDouble(seg.cpv) + 2;
            double xp = d < 0 ? std::pow(static_cast<double>(x), 1.0 + 0.7 * d)
                              : std::pow(static_cast<double>(x), 1.0 + 3.0 * d);
            double f = std::floor(m2 * xp) / m2;
            double y = 2.0 * (xp - f) * m2 - 1.0;
            double s = f + (1.0 + y * y * y) / (2.0 * m2);
            res = v + s * (w - v);
            break;
        }
        case MSEGStorage::BROWNIAN: {
            if (segmentEntered) {
                es->msegwalk_value = v;
                es->msegwalk_output = v;
                es->msegwalk_time = 0.f;
            }
            if (x >= 1.f) {
                res = w;
                break;
            }
            if (x <= 0.f) {
                res = v;
                break;
            }
            if (es->msegwalk_time >= x) {
                res = es->msegwalk_output;
                break;
            }
            const float oneMinus = 1.f - seg.cpduration;
            const float dt = std::max(0.2f * oneMinus * oneMinus, 0.0001f);
            const float spread = 0.1f * cp;
            while (es->msegwalk_time < x) {
                float h = std::min(dt, 1.f - es->msegwalk_time);
                float drift = (w - es->msegwalk_value) / (1.f - es->msegwalk_time) * h;
                float r = es->uniform();
                float z = es->msegwalk_value + drift;
                float up = z + spread > 1.f ? 1.f - z : spread;
                float down = z - spread < -1.f ? z + 1.f : spread;
                float step = std::clamp(drift + r * (r > 0 ? up : down), -1.f, 1.f);
                es->msegwalk_value += step;
                es->msegwalk_time += h;
            }
            float value = es->msegwalk_value;
            if (cp < 0) {
                int g = static_cast<int>(std::floor(-24.f * cp) + 1.f);
                value = std::floor(g * value) / g;
            }
            es->msegwalk_output = std::clamp(value, -1.f, 1.f);
            res = es->msegwalk_output;
            break;
        }
        case MSEGStorage::HOLD:
            res = v;
            break;
        case MSEGStorage::BUMP: {
            double dn = -static_cast<double>(d);
            double g = (1.0 - dn) * 0.5;
            double k = 20.0 + 500.0 * g * g * g;
            double bump = std::exp(-k * (x - 0.5) * (x - 0.5));
            res = (v + (static_cast<double>(w) - v) * x) +
                  bump * (seg.cpv - (static_cast<double>(v) + w) * 0.5);
            break;
        }
        default:
            res = seg.v0;
            break;
    }

    float out = std::clamp(static_cast<float>(res), -1.f, 1.f);
    es->lastOutput = out;
    es->timeAlongSegment = timeAlong;
    return out;
}

void createInitVoiceMSEG(MSEGStorage* ms) {
    resetSegments(ms);
    ms->endpointMode = 2;
    ms->editMode = 0;
    ms->loopMode = 3;
    ms->n_activeSegments = 4;
    ms->loopStart = 2;
    ms->loopEnd = 2;
    const float table[4][4] = {
        {1.f, 0.f, 0.5f, 0.8f}, {1.f, 1.f, 0.5f, 0.8f}, {1.f, 0.5f, 0.8f, 0.5f}, {1.f, 0.5f, 0.8f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        auto& s = ms->segments[i];
        s.duration = table[i][0];
        s.v0 = table[i][1];
        s.cpduration = table[i][2];
        s.cpv = table[i][3];
    }
    ms->segments[3].nv1 = 0.f;
    rebuildCache(ms);
}

void createInitSceneMSEG(MSEGStorage* ms) {
    resetSegments(ms);
    ms->editMode = 1;
    ms->loopMode = 2;
    ms->n_activeSegments = 4;
    ms->loopStart = 0;
    ms->loopEnd = 3;
    const float v0s[4] = {0.f, 1.f, 0.f, -1.f};
    for (int i = 0; i < 4; ++i) {
        auto& s = ms->segments[i];
        s.duration = 0.25f;
        s.cpduration = 0.5f;
        s.cpv = 0.f;
        s.v0 = v0s[i];
        s.invertDeform = (i == 1 || i == 3);
    }
    rebuildCache(ms);
}

}  // namespace Brevo::MSEG
