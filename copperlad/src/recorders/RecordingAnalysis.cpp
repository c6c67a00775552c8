#include "recorders/RecordingAnalysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace recorders {

namespace {

struct Times {
    const double* t;
    int32_t count;
};

struct Trial {
    double origin = 0.0;
    double period = 0.0;  // a pair of steps
    double swing = 0.5;
    int32_t matched = 0;
    int32_t offBeats = 0;
    double error = 0.0;
};

constexpr int kListSize = 10;
constexpr int kMaxCandidates = 50;

int parity(int64_t index) {
    return static_cast<int>(((index % 2) + 2) % 2);
}

int64_t floorHalf(int64_t index) {
    return index >= 0 ? index / 2 : -((-index + 1) / 2);
}

bool better(const Trial& a, const Trial& b) {
    return a.matched > b.matched || (a.matched == b.matched && a.error < b.error);
}

void keepSmallest(std::array<double, kListSize>& list, int& count, double x) {
    for (int i = 0; i < count; ++i)
        if (std::fabs(list[i] - x) <= 0.02 * x) return;
    if (count < kListSize) {
        list[count++] = x;
        return;
    }
    int largest = 0;
    for (int i = 1; i < count; ++i)
        if (list[i] > list[largest]) largest = i;
    if (x < list[largest]) list[largest] = x;
}

void score(const Times& times, Trial& trial) {
    trial.matched = trial.offBeats = 0;
    trial.error = 0.0;
    for (int32_t i = 0; i < times.count; ++i) {
        GridPoint g = gridPoint(times.t[i], trial.period, trial.swing, trial.origin);
        if (std::fabs(g.deviation) <= 0.05 * trial.period) {
            ++trial.matched;
            if (parity(g.index)) ++trial.offBeats;
            trial.error += g.deviation * g.deviation;
        }
    }
}

void refine(const Times& times, Trial& trial, bool allowSwing) {
    if (times.count < 2) return;
    const double b0 = trial.origin;
    const double c = std::max(std::fabs(times.t[0] - b0), std::fabs(times.t[times.count - 1] - b0));
    double window = 8.0 * trial.period;
    int coverage = c <= window ? 1 : 0;
    for (int pass = 0; pass < 64; ++pass) {
        const double tolerance = 0.5 * trial.period * (pass == 0 ? 0.4 : 0.2);
        double n = 0, sC = 0, sD = 0, sCC = 0, sDD = 0, sCD = 0, sV = 0, sCV = 0, sDV = 0;
        for (int32_t i = 0; i < times.count; ++i) {
            const double t = times.t[i];
            if (std::fabs(t - b0) > window) continue;
            GridPoint g = gridPoint(t, trial.period, trial.swing, trial.origin);
            if (std::fabs(g.deviation) > tolerance) continue;
            const double v = t - trial.origin;
            const double C = parity(g.index);
            const double D = static_cast<double>(floorHalf(g.index));
            n += 1;
            sC += C;
            sD += D;
            sCC += C * C;
            sDD += D * D;
            sCD += C * D;
            sV += v;
            sCV += C * v;
            sDV += D * v;
        }
        if (n >= 2) {
            double s = trial.swing;
            if (allowSwing && sC >= 2 && n - sC >= 2) {
                // Normal equations of v = A D + B C + w.
                const double m[3][3] = {{sDD, sCD, sD}, {sCD, sCC, sC}, {sD, sC, n}};
                const double r[3] = {sDV, sCV, sV};
                auto det3 = [](const double a[3][3]) {
                    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
                };
                const double det = det3(m);
                if (std::fabs(det) > 1e-9) {
                    double ma[3][3], mb[3][3];
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j) ma[i][j] = mb[i][j] = m[i][j];
                    for (int i = 0; i < 3; ++i) {
                        ma[i][0] = r[i];
                        mb[i][1] = r[i];
                    }
                    const double A = det3(ma) / det;
                    const double B = det3(mb) / det;
                    if (A > 0) s = std::clamp(B / A, 0.5, 0.75);
                }
            }
            const double sX = sD + s * sC;
            const double sXX = sDD + 2.0 * s * sCD + s * s * sCC;
            const double sXV = sDV + s * sCV;
            const double den = n * sXX - sX * sX;
            if (std::fabs(den) > 1e-12) {
                const double A = (n * sXV - sX * sV) / den;
                const double w = (sV - A * sX) / n;
                if (std::isfinite(A) && A >= 0.8 * trial.period && A <= 1.25 * trial.period) {
                    trial.period = A;
                    trial.swing = s;
                    trial.origin += w;
                }
            }
        }
        if (coverage > 1) break;
        window *= 2.0;
        if (c <= window) ++coverage;
    }
}

/** The largest duration difference between consecutive events, for the last event's length. */
double largestGap(const EventLog& log, int32_t n) {
    double gap = 0.0;
    for (int32_t i = 1; i < n; ++i) {
        double d = log.times[i] - log.times[i - 1];
        if (d > 0.0 && std::isfinite(d)) gap = std::max(gap, d);
    }
    return gap;
}

void finishSequence(StepSequence& seq, double tempo, double swing, bool grid) {
    seq.tempoBpm = tempo;
    seq.swing = static_cast<float>(swing);
    seq.grid = grid;
    resetMatchingSet(seq);
}

/** Loop search: the shortest period s whose repetition covers the end of v[0..n-1] at least twice
 * and at least half of it. */
bool findLoop(const std::array<float, kMaxEvents>& v, int32_t n, int32_t maxPeriod, int32_t& length,
              int32_t& start) {
    for (int32_t s = 1; 2 * s <= n && s <= maxPeriod; ++s) {
        int32_t L = s;
        for (int32_t j = n - 1; j >= s && std::fabs(v[j] - v[j - s]) <= 0.005f; --j) ++L;
        if (2 * s <= L && n <= 2 * L) {
            length = s;
            start = n - L;
            return true;
        }
    }
    return false;
}

}  // namespace

GridPoint gridPoint(double t, double pair, double swing, double origin) {
    const double u = (t - origin) / pair;
    if (!(pair > 0.0) || !(std::fabs(u) < 1e9)) return {0, t - origin};
    const double f = std::floor(u);
    const double d = u - f;
    const double r = 1.0 - d;
    const auto base = static_cast<int64_t>(f);
    if (d <= r && d <= std::fabs(d - swing)) return {2 * base, d * pair};
    if (std::fabs(d - swing) <= r) return {2 * base + 1, (d - swing) * pair};
    return {2 * base + 2, (d - 1.0) * pair};
}

namespace {

using Candidates = std::array<double, kMaxCandidates>;

/** Step lengths worth trying: the shortest gaps between onsets and their halves, thirds and
 * quarters, and half of the shortest gaps across two onsets, each once. */
int gatherCandidates(const Times& times, Candidates& candidates) {
    const int32_t b = times.count;
    std::array<double, kListSize> singles{}, doubles{};
    int singleCount = 0, doubleCount = 0;
    for (int32_t i = 1; i < b; ++i) {
        const double d = times.t[i] - times.t[i - 1];
        if (d >= 0.001) keepSmallest(singles, singleCount, d);
        if (i >= 2) {
            const double p = times.t[i - 1] - times.t[i - 2];
            if (d + p >= 0.002) keepSmallest(doubles, doubleCount, d + p);
        }
    }
    int candidateCount = 0;
    auto addCandidate = [&](double c) {
        if (candidateCount >= kMaxCandidates || !(c >= 0.001) || !std::isfinite(c)) return;
        for (int i = 0; i < candidateCount; ++i)
            if (std::fabs(c - candidates[i]) <= 0.005 * candidates[i]) return;
        candidates[candidateCount++] = c;
    };
    for (int i = 0; i < singleCount; ++i)
        for (int div = 1; div <= 4; ++div) addCandidate(singles[i] / div);
    for (int i = 0; i < doubleCount; ++i) addCandidate(doubles[i] / 2.0);
    return candidateCount;
}

/** The two best swung grids of a coarse scan around each anchor. */
struct SwingScan {
    Trial best, second;
    int count = 0;

    void offer(const Trial& trial) {
        if (count == 0 || better(trial, best)) {
            if (count > 0) second = best;
            best = trial;
            count = std::min(count + 1, 2);
        } else if (count == 1 || better(trial, second)) {
            second = trial;
            count = 2;
        }
    }
};

void scanSwings(const Times& times, double P, const std::array<Trial, 3>& anchorTrials, int32_t anchors,
                SwingScan& scan) {
    const int32_t b = times.count;
    for (int32_t a = 0; a < anchors; ++a) {
        const double anchor = times.t[a];
        const double* lo = std::lower_bound(times.t, times.t + b, anchor - 16.0 * P);
        const double* hi = std::upper_bound(times.t, times.t + b, anchor + 16.0 * P);
        for (double period : {P, anchorTrials[a].period}) {
            for (int j = 1; j <= 50; ++j) {
                const double K = 0.5 + 0.005 * j;
                for (double origin : {anchor, anchor - K * period}) {
                    Trial trial;
                    trial.origin = origin;
                    trial.period = period;
                    trial.swing = K;
                    for (const double* t = lo; t < hi; ++t) {
                        GridPoint g = gridPoint(*t, period, K, origin);
                        if (std::fabs(g.deviation) <= 0.05 * period) {
                            ++trial.matched;
                            trial.error += g.deviation * g.deviation;
                        }
                    }
                    scan.offer(trial);
                }
            }
        }
    }
}

/** The grid of one candidate step: the best straight grid from the first anchors, replaced by the
 * best swung one when that matches clearly more onsets or fits them much tighter. */
Trial fitCandidate(const Times& times, double candidate) {
    const int32_t b = times.count;
    const int32_t anchors = std::min<int32_t>(b, 3);
    const double P = 2.0 * candidate;
    std::array<Trial, 3> anchorTrials{};
    Trial straight;
    bool haveStraight = false;
    for (int32_t a = 0; a < anchors; ++a) {
        Trial trial;
        trial.origin = times.t[a];
        trial.period = P;
        refine(times, trial, false);
        score(times, trial);
        anchorTrials[a] = trial;
        if (!haveStraight || better(trial, straight)) {
            straight = trial;
            haveStraight = true;
        }
    }
    SwingScan scan;
    scanSwings(times, P, anchorTrials, anchors, scan);
    Trial swung;
    bool haveSwung = false;
    for (int k = 0; k < scan.count; ++k) {
        Trial trial = k == 0 ? scan.best : scan.second;
        refine(times, trial, true);
        score(times, trial);
        if (!haveSwung || better(trial, swung)) {
            swung = trial;
            haveSwung = true;
        }
    }
    if (haveSwung && swung.offBeats > 3) {
        const double swungRms = std::sqrt(swung.error / std::max(swung.matched, 1));
        const double straightRms = std::sqrt(straight.error / std::max(straight.matched, 1));
        const bool moreMatches = swung.matched >= straight.matched + 0.05 * b && swung.swing > 0.5;
        const bool tighter =
            swung.matched >= straight.matched && swung.swing >= 0.52 && swungRms < 0.5 * straightRms;
        if (moreMatches || tighter) return swung;
    }
    return straight;
}

/** The longest period among the results, the better fit among near-equal ones. */
Trial longestResult(const std::array<Trial, kMaxCandidates>& results, int resultCount) {
    Trial best = results[0];
    for (int i = 1; i < resultCount; ++i) {
        const Trial& r = results[i];
        if (r.period > best.period * 1.01)
            best = r;
        else if (r.period >= 0.99 * best.period && better(r, best))
            best = r;
    }
    return best;
}

/** A grid two or three times finer replaces the chosen one when onsets need it. */
bool finerGrid(const Times& times, const std::array<Trial, kMaxCandidates>& results, int resultCount,
               const Trial& best, Trial& finer) {
    const int32_t b = times.count;
    bool haveFiner = false;
    const double D = best.period;
    for (int i = 0; i < resultCount; ++i) {
        const Trial& r = results[i];
        const double F = r.period;
        const double ratio = D / F;
        const double G = std::round(ratio);
        if (!((G == 2.0 || G == 3.0) && std::fabs(ratio - G) <= 0.03 && r.matched > best.matched)) continue;
        int needed = 0;
        bool rejected = false;
        for (int32_t k = 0; k < b && !rejected; ++k) {
            GridPoint fine = gridPoint(times.t[k], F, r.swing, r.origin);
            GridPoint coarse = gridPoint(times.t[k], D, best.swing, best.origin);
            if (std::fabs(fine.deviation) <= 0.05 * F && std::fabs(coarse.deviation) > 0.05 * D) {
                if (std::fabs(fine.deviation) > 0.015 * F) rejected = true;
                ++needed;
            }
        }
        if (rejected || needed < (G == 2.0 ? 1 : 2)) continue;
        if (!haveFiner || r.matched > finer.matched ||
            (r.matched == finer.matched && r.period > finer.period)) {
            finer = r;
            haveFiner = true;
        }
    }
    return haveFiner;
}

}  // namespace

GridFit fitGrid(const EventLog& log, double endTime) {
    (void)endTime;
    GridFit fit;
    const int32_t n = std::min(log.count, kMaxEvents);
    if (n < 2) return fit;
    // The detect mode's event at time 0 is where recording began, not an onset.
    const int32_t first = n > 2 && !(log.times[0] > 0.0) ? 1 : 0;
    const Times times{log.times.data() + first, n - first};
    const int32_t b = times.count;

    Candidates candidates{};
    const int candidateCount = gatherCandidates(times, candidates);
    std::array<Trial, kMaxCandidates> results{};
    int resultCount = 0;
    for (int ci = 0; ci < candidateCount; ++ci) {
        const Trial chosen = fitCandidate(times, candidates[ci]);
        if (chosen.matched >= 0.9 * b && resultCount < kMaxCandidates) results[resultCount++] = chosen;
    }
    if (resultCount == 0) return fit;

    Trial best = longestResult(results, resultCount);
    Trial finer;
    if (finerGrid(times, results, resultCount, best, finer)) best = finer;

    fit.found = true;
    fit.swing = best.swing;
    fit.step = best.period / 2.0;
    fit.origin = best.origin + std::floor((log.times[0] - best.origin) / best.period) * best.period;
    return fit;
}

void analyze(const EventLog& log, double endTime, Analysis& out) {
    out = Analysis{};
    const int32_t n = std::min(log.count, kMaxEvents);
    if (n < 2) return;
    const double end = std::max(endTime, log.times[n - 1]);
    const double maxGap = largestGap(log, n);
    out.fit = fitGrid(log, endTime);
    const bool grid = out.fit.found;
    const double tempo = grid ? 15.0 / out.fit.step : 120.0;
    const double swing = grid ? out.fit.swing : 0.5;

    auto eventDuration = [&](int32_t i) {
        if (i < n - 1) {
            double d = log.times[i + 1] - log.times[i];
            return d > 0.0 && std::isfinite(d) ? d : 0.0;
        }
        double d = std::min(end - log.times[i], maxGap);
        return d > 0.0 ? d : 0.0;
    };
    StepSequence& raw = out.rawSequence;
    raw.length = std::min(n, kMaxSteps);
    for (int32_t i = 0; i < raw.length; ++i) {
        raw.values[i] = log.values[i];
        raw.durations[i] = static_cast<float>(eventDuration(i));
    }
    finishSequence(raw, tempo, swing, grid);

    // Working arrays of the gridded sequence before it is cut to a sequence's 256 steps.
    std::array<float, kMaxEvents> values{};
    std::array<float, kMaxEvents> durations{};
    int32_t steps = 0;
    int32_t beforeFinalRun = 0;
    if (grid) {
        const double P = 2.0 * out.fit.step;
        auto indexOf = [&](double t) { return gridPoint(t, P, swing, out.fit.origin).index; };
        auto write = [&](float value, int64_t fromIndex, int64_t count) {
            for (int64_t k = 0; k < count; ++k) {
                if (steps >= kMaxEvents) {
                    out.truncated = true;
                    return;
                }
                values[steps] = value;
                durations[steps] =
                    static_cast<float>(parity(fromIndex + k) == 0 ? P * swing : P * (1.0 - swing));
                ++steps;
            }
        };
        int64_t pendingIndex = indexOf(log.times[0]);
        float pendingValue = log.values[0];
        int64_t longest = 1;
        for (int32_t i = 1; i < n; ++i) {
            const int64_t g = indexOf(log.times[i]);
            if (g > pendingIndex) {
                const int64_t run = std::max<int64_t>(1, g - pendingIndex);
                write(pendingValue, pendingIndex, run);
                longest = std::max(longest, run);
                pendingIndex = g;
            }
            pendingValue = log.values[i];
        }
        beforeFinalRun = steps;
        const int64_t run = std::min(std::max<int64_t>(1, indexOf(end) - pendingIndex), longest);
        write(pendingValue, pendingIndex, run);
    } else {
        steps = n;
        for (int32_t i = 0; i < n; ++i) {
            values[i] = log.values[i];
            durations[i] = static_cast<float>(eventDuration(i));
        }
        beforeFinalRun = n - 1;
    }

    int32_t loopLength = 0, loopStart = 0;
    bool loop = findLoop(values, steps, steps, loopLength, loopStart);
    const int32_t m = beforeFinalRun + 1;
    if (!loop && m > 1 && m < steps) loop = findLoop(values, m, (m - 2) / 2 + 1, loopLength, loopStart);

    auto fill = [&](StepSequence& seq, int32_t from, int32_t count) {
        if (count > kMaxSteps) {
            count = kMaxSteps;
            out.truncated = true;
        }
        seq.length = count;
        for (int32_t i = 0; i < count; ++i) {
            seq.values[i] = values[from + i];
            seq.durations[i] = durations[from + i];
        }
        finishSequence(seq, tempo, swing, grid);
    };
    if (loop) {
        out.loopLength = loopLength;
        out.loopStart = loopStart;
        fill(out.loopSequence, loopStart, loopLength);
    } else {
        fill(out.loopSequence, 0, steps);
    }
    fill(out.gridSequence, 0, std::min(steps, kMaxSteps));
    out.gridSteps = steps;
    out.status = grid ? ANALYSIS_GRID : ANALYSIS_NO_GRID;
}

}  // namespace recorders
