#include "MSEGModulationHelper.h"

#include <algorithm>
#include <cmath>
#include <optional>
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
    // A loop of zero length wraps to its start: wrapInto has no cycle to divide by.
    double u = wrapInto(t - ms->durationToLoopEnd, ms->durationLoopStartToLoopEnd);
    u += ms->segmentStart[std::max(ms->loopStart, 0)];
    int i = findSegment(ms, u, true);
    if (i < 0) return 0;
    timeAlongSegment = static_cast<float>(u - ms->segmentStart[i]);
    return i;
}

namespace {

using Segment = MSEGStorage::segment;

// Where on the shape a time falls: the segment, how far into it, and whether it lies in the release
// tail after a sustain loop. `value` is set when the time needs no segment evaluated at all.
struct Location {
    int idx{-1};
    float timeAlong{0.f};
    bool inTail{false};
    std::optional<float> value;
};

// What one segment's shape is drawn from at one time: its end points and control value (moved when
// the release tail starts from the output caught at the release), the position 0..1 along it and the
// deform in both its plain and its bend form.
struct ShapePoint {
    const Segment& seg;
    float v, cp, w;
    float x, d, b;
    float timeAlong;
};

// The first evaluation after the gate falls remembers where the output was, so the tail starts there.
void latchRelease(EvaluatorState* es, double t) {
    if (es->has_triggered || !es->released) return;
    es->releaseStartPhase = t;
    es->releaseStartValue = es->lastOutput;
    es->has_triggered = true;
}

// Once released from a sustain loop, time runs on from the loop's end, counted from the release.
Location locateInTail(const MSEGStorage* ms, const EvaluatorState* es, double t) {
    const int n = ms->n_activeSegments;
    Location at;
    if (ms->loopEnd < 0 || ms->loopEnd >= n) {
        at.value = es->releaseStartValue;
        return at;
    }
    at.inTail = true;
    if (t == es->releaseStartPhase) {
        at.idx = ms->loopEnd + 1;
        // With the loop ending on the last segment nothing follows the loop: the shape ends on that
        // segment's value rather than reading the inactive record after it.
        if (at.idx >= n) at.value = ms->segments[n - 1].nv1;
        return at;
    }
    double u = (t - es->releaseStartPhase) + ms->segmentEnd[ms->loopEnd];
    at.idx = findSegment(ms, u, false);
    if (at.idx < 0) {
        at.value = ms->segments[n - 1].nv1;
        return at;
    }
    at.timeAlong = static_cast<float>(u - ms->segmentStart[at.idx]);
    return at;
}

Location locate(MSEGStorage* ms, const EvaluatorState* es, double t, bool forceOneShot) {
    if (es->has_triggered && ms->loopMode == 3) return locateInTail(ms, es, t);
    Location at;
    at.idx = timeToSegment(ms, t, forceOneShot || ms->loopMode == 1 || ms->editMode == 1, at.timeAlong);
    if (at.idx < 0 || at.idx >= ms->n_activeSegments) at.value = 0.f;
    return at;
}

// Entering a segment (or coming back to its start) raises its envelope retriggers; true when it did.
bool noteEntry(EvaluatorState* es, const Segment& seg, int idx, float timeAlong) {
    if (!(es->timeAlongSegment > timeAlong || idx != es->lastSegmentEvaluated)) return false;
    es->lastSegmentEvaluated = idx;
    es->retrigger_FEG = seg.retriggerFEG;
    es->retrigger_AEG = seg.retriggerAEG;
    return true;
}

float segmentDeform(const Segment& seg, float deform) {
    float d = seg.useDeform ? std::clamp(deform, -1.f, 1.f) : 0.f;
    return seg.invertDeform ? -d : d;
}

ShapePoint shapePoint(const MSEGStorage* ms, const EvaluatorState* es, const Location& at, float d) {
    const Segment& seg = ms->segments[at.idx];
    ShapePoint p{seg,
                 seg.v0,
                 seg.cpv,
                 seg.nv1,
                 at.timeAlong / seg.duration,
                 d,
                 -0.5f * std::clamp(d, -3.f, 3.f),
                 at.timeAlong};
    if (at.inTail && at.idx == ms->loopEnd + 1) {
        // The segment after the loop starts from the released output, its control point moved along
        // in the same proportion between the ends.
        p.v = es->releaseStartValue;
        float ratio = seg.nv1 != seg.v0 ? (seg.cpv - seg.v0) / (seg.nv1 - seg.v0) : 0.5f;
        p.cp = p.v + (seg.nv1 - p.v) * ratio;
    }
    return p;
}

double curvedRamp(const ShapePoint& p) {
    float y = 2.f * static_cast<float>(warp(p.x, p.seg.cpv)) - 1.f;
    float y2 = bend(bend(y, p.b), p.b);
    return p.v + (p.w - p.v) * (y2 + 1.f) * 0.5f;
}

double sCurve(const ShapePoint& p) {
    double xx = p.x;
    if (std::fabs(p.d) > 0.0001f) xx = (std::exp(10.0 * p.d * xx) - 1.0) / (std::exp(10.0 * p.d) - 1.0);
    double x2 = xx <= 0.5 ? 0.5 * warp(2.0 * xx, p.seg.cpv) : 1.0 - 0.5 * warp(2.0 - 2.0 * xx, p.seg.cpv);
    return p.v + (p.w - p.v) * x2;
}

double quadBezier(const ShapePoint& p) {
    const Segment& seg = p.seg;
    double tc = static_cast<double>(seg.duration) * seg.cpduration;
    if (std::fabs(tc - seg.duration * 0.5) < 0.00001) tc += 0.0001;
    double B = 4.0 * tc - seg.duration;
    double A = seg.duration - B;
    double disc = B * B + 4.0 * A * p.timeAlong;
    if (A == 0.0 || disc < 0.0) return p.v + (p.w - p.v) * p.x;
    double s = (std::sqrt(disc) - B) / (2.0 * A);
    s = powerDeform(s, p.d);
    double P = 2.0 * p.cp - (p.v + p.w) * 0.5;
    return (1 - s) * (1 - s) * p.v + 2 * (1 - s) * s * P + s * s * p.w;
}

// One of the repeating waves over m cycles, from +1 at the segment's start.
float periodicWave(uint8_t type, int m, float x, float d) {
    switch (type) {
        case MSEGStorage::SINE:
            return std::cos(static_cast<float>((2 * m + 1) * M_PI) * x);
        case MSEGStorage::SAWTOOTH:
            return static_cast<float>(1.0 - 2.0 * frac((m + 1.0) * x));
        case MSEGStorage::TRIANGLE: {
            double f = frac((m + 0.5) * x);
            return static_cast<float>(f < 0.5 ? 1.0 - 4.0 * f : 4.0 * (f - 0.5) - 1.0);
        }
        default:  // square, its duty cycle set by the deform
            return ((d + 1.f) * 0.5f <= frac((m + 1.0) * x)) ? -1.f : 1.f;
    }
}

double periodic(const ShapePoint& p) {
    float y = periodicWave(p.seg.type, cycleCountFloat(p.seg.cpv), p.x, p.d);
    float y2 = bend(bend(y, p.b), p.b);
    return p.w + (static_cast<double>(p.v) - p.w) * (y2 + 1.0) * 0.5;
}

double stairs(const ShapePoint& p) {
    const int m = cycleCountDouble(p.seg.cpv);
    float q = static_cast<float>(static_cast<int>((m + 2) * p.timeAlong / p.seg.duration)) /
              static_cast<float>(m + 1);
    double qq = powerDeform(q, p.d);
    return (1 - qq) * p.v + qq * p.w;
}

double smoothStairs(const ShapePoint& p) {
    const double m2 = cycleCountDouble(p.seg.cpv) + 2;
    double xp = p.d < 0 ? std::pow(static_cast<double>(p.x), 1.0 + 0.7 * p.d)
                        : std::pow(static_cast<double>(p.x), 1.0 + 3.0 * p.d);
    double f = std::floor(m2 * xp) / m2;
    double y = 2.0 * (xp - f) * m2 - 1.0;
    double s = f + (1.0 + y * y * y) / (2.0 * m2);
    return p.v + s * (p.w - p.v);
}

// Steps the random walk on to x: each step drifts toward the end value and spreads by the control
// value, reflected where it would leave -1..1.
void walkTo(EvaluatorState* es, const ShapePoint& p) {
    const float oneMinus = 1.f - p.seg.cpduration;
    const float dt = std::max(0.2f * oneMinus * oneMinus, 0.0001f);
    const float spread = 0.1f * p.cp;
    while (es->msegwalk_time < p.x) {
        float h = std::min(dt, 1.f - es->msegwalk_time);
        float drift = (p.w - es->msegwalk_value) / (1.f - es->msegwalk_time) * h;
        float r = es->uniform();
        float z = es->msegwalk_value + drift;
        float up = z + spread > 1.f ? 1.f - z : spread;
        float down = z - spread < -1.f ? z + 1.f : spread;
        float step = std::clamp(drift + r * (r > 0 ? up : down), -1.f, 1.f);
        es->msegwalk_value += step;
        es->msegwalk_time += h;
    }
}

double brownian(const ShapePoint& p, EvaluatorState* es, bool entered) {
    if (entered) {
        es->msegwalk_value = p.v;
        es->msegwalk_output = p.v;
        es->msegwalk_time = 0.f;
    }
    if (p.x >= 1.f) return p.w;
    if (p.x <= 0.f) return p.v;
    if (es->msegwalk_time >= p.x) return es->msegwalk_output;
    walkTo(es, p);
    float value = es->msegwalk_value;
    if (p.cp < 0) {
        // A negative control value quantises the walk into steps.
        int g = static_cast<int>(std::floor(-24.f * p.cp) + 1.f);
        value = std::floor(g * value) / g;
    }
    es->msegwalk_output = std::clamp(value, -1.f, 1.f);
    return es->msegwalk_output;
}

double bump(const ShapePoint& p) {
    double dn = -static_cast<double>(p.d);
    double g = (1.0 - dn) * 0.5;
    double k = 20.0 + 500.0 * g * g * g;
    double height = std::exp(-k * (p.x - 0.5) * (p.x - 0.5));
    return (p.v + (static_cast<double>(p.w) - p.v) * p.x) +
           height * (p.seg.cpv - (static_cast<double>(p.v) + p.w) * 0.5);
}

double shapeValue(const ShapePoint& p, EvaluatorState* es, bool entered) {
    switch (p.seg.type) {
        case MSEGStorage::CURVED_RAMP:
            return curvedRamp(p);
        case MSEGStorage::SCURVE:
            return sCurve(p);
        case MSEGStorage::QUAD_BEZIER:
            return quadBezier(p);
        case MSEGStorage::SINE:
        case MSEGStorage::SQUARE:
        case MSEGStorage::TRIANGLE:
        case MSEGStorage::SAWTOOTH:
            return periodic(p);
        case MSEGStorage::STAIRS:
            return stairs(p);
        case MSEGStorage::SMOOTH_STAIRS:
            return smoothStairs(p);
        case MSEGStorage::BROWNIAN:
            return brownian(p, es, entered);
        case MSEGStorage::HOLD:
            return p.v;
        case MSEGStorage::BUMP:
            return bump(p);
        default:
            return p.seg.v0;
    }
}

// A ramp or S-curve between equal ends is flat: its value is the end value, unclamped.
bool isFlat(const ShapePoint& p) {
    return (p.seg.type == MSEGStorage::CURVED_RAMP || p.seg.type == MSEGStorage::SCURVE) && p.v == p.w;
}

}  // namespace

float valueAt(int cycle, float phase, float deform, MSEGStorage* ms, EvaluatorState* es, bool forceOneShot) {
    const int n = ms->n_activeSegments;
    if (n <= 0) return deform;
    const double t = static_cast<double>(cycle) + phase;
    es->retrigger_FEG = false;
    es->retrigger_AEG = false;

    if (t >= ms->totalDuration && (forceOneShot || ms->loopMode == 1) && ms->editMode != 1)
        return ms->segments[n - 1].nv1;

    latchRelease(es, t);
    const Location at = locate(ms, es, t, forceOneShot);
    if (at.value) return *at.value;

    const Segment& seg = ms->segments[at.idx];
    const bool entered = noteEntry(es, seg, at.idx, at.timeAlong);
    const float d = segmentDeform(seg, deform);
    if (seg.duration <= 0.f) return (seg.v0 + seg.nv1) * 0.5f;

    const ShapePoint p = shapePoint(ms, es, at, d);
    if (isFlat(p)) {
        // A flat segment is not the last output: a release latched on it starts from the last value
        // a shaped segment gave.
        es->timeAlongSegment = at.timeAlong;
        return p.v;
    }
    float out = std::clamp(static_cast<float>(shapeValue(p, es, entered)), -1.f, 1.f);
    es->lastOutput = out;
    es->timeAlongSegment = at.timeAlong;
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
