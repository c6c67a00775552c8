#include "tuner/FrequencyTracker.hpp"

#include <algorithm>
#include <cmath>

namespace {

void hann(std::vector<float>& w) {
    const size_t n = w.size();
    for (size_t i = 0; i < n; ++i)
        w[i] = n > 1 ? 0.5f * (1.f - std::cos(2.f * static_cast<float>(M_PI) * i / static_cast<float>(n - 1)))
                     : 1.f;
}

}  // namespace

DecimatedFrequencyTracker::DecimatedFrequencyTracker() {
    correlation_.reserve(kMaxWindow / 2);
    window_.reserve(kMaxWindow / 2);
    centred_.reserve(kMaxWindow);
    correlation_.resize(kMaxWindow / 2);
    window_.resize(kMaxWindow / 2);
    centred_.resize(kMaxWindow);
    hann(window_);
}

void DecimatedFrequencyTracker::setDecimation(int d, float sampleRate, float lowest) {
    decimation = std::max(1, d);
    decimatedRate = sampleRate / static_cast<float>(decimation);
    windowSize = std::max(std::min(static_cast<int>(2.f * decimatedRate / lowest), kMaxWindow), 64);
    const int n = windowSize;
    blockEnd_ = 4 * (n / 8);
    const int w = n / 2;
    correlation_.resize(w, 0.f);
    window_.resize(w, 0.f);
    centred_.resize(n, 0.f);
    hann(window_);
    smoothing = std::exp(-20.f / decimatedRate);
    // Enough units that one window's correlation finishes in about half the time the next fills.
    const float units = std::ceil(2.f * static_cast<float>(blockEnd_ / 4) * static_cast<float>(n / 2) /
                                  static_cast<float>(decimation * n));
    unitsPerCall = std::max(8, static_cast<int>(units));
    const int product = unitScale * unitsPerCall;
    budget = product <= 15 ? 1 : product / 8;
    state_ = 0;
    busy_ = false;
    cursor_ = 0;
    writeIndex_ = 0;
    decimationSum_ = 0.f;
    decimationCount_ = 0;
    skipCount_ = 0;
}

void DecimatedFrequencyTracker::reset() {
    state_ = 0;
    busy_ = false;
    cursor_ = 0;
    writeIndex_ = 0;
    decimationSum_ = 0.f;
    decimationCount_ = 0;
    skipCount_ = 0;
    frequency = smoothedFrequency = -1.f;
    clarity = 0.f;
}

void DecimatedFrequencyTracker::push(float x) {
    decimationSum_ += x;
    bool wrote = false;
    if (++decimationCount_ >= decimation) {
        buffer_[writeIndex_++] = decimationSum_ / static_cast<float>(decimation);
        decimationSum_ = 0.f;
        decimationCount_ = 0;
        wrote = true;
        if (writeIndex_ >= windowSize) {
            writeIndex_ = 0;
            // A window that arrives while the previous one is analysed is dropped.
            if (state_ == 0 && ++skipCount_ > skip) {
                skipCount_ = 0;
                std::copy(buffer_.begin(), buffer_.begin() + windowSize, snapshot_.begin());
                halfWindow_ = windowSize / 2;
                mean_ = 0.f;
                cursor_ = 0;
                busy_ = true;
                state_ = 1;
            }
        }
    }
    if (busy_) processChunk();
    if (wrote) {
        if (frequency > 0.f)
            smoothedFrequency = smoothedFrequency < 0.f
                                    ? frequency
                                    : smoothing * smoothedFrequency + (1.f - smoothing) * frequency;
        else
            smoothedFrequency = -1.f;
    }
}

void DecimatedFrequencyTracker::endAnalysis() {
    busy_ = false;
    state_ = 0;
    cursor_ = 0;
}

void DecimatedFrequencyTracker::processChunk() {
    // The analysis runs in budgeted units over several calls: the mean, the centred copy, the
    // correlation lag by lag, the best lag, then the first clear peak.
    int units = budget;
    while (units > 0) {
        switch (state_) {
            case 0:
                return;
            case 1:
                sumStep(units);
                break;
            case 2:
                centreStep(units);
                break;
            case 3:
                correlateStep(units);
                break;
            case 4:
                if (!bestLagStep(units)) return;
                break;
            case 5:
                if (!peakStep(units)) return;
                break;
            default:
                endAnalysis();
                return;
        }
    }
}

void DecimatedFrequencyTracker::sumStep(int& units) {
    const int n = windowSize;
    while (units > 0 && cursor_ < n) {
        for (int k = 0; k < 4 && cursor_ < n; ++k) mean_ += snapshot_[cursor_++];
        --units;
    }
    if (cursor_ >= n) {
        mean_ /= static_cast<float>(n);
        cursor_ = 0;
        state_ = 2;
    }
}

void DecimatedFrequencyTracker::centreStep(int& units) {
    const int n = windowSize;
    while (units > 0 && cursor_ < n) {
        for (int k = 0; k < 4 && cursor_ < n; ++k, ++cursor_) centred_[cursor_] = snapshot_[cursor_] - mean_;
        --units;
    }
    if (cursor_ >= n) {
        cursor_ = 0;
        cross_.fill(0.f);
        energyA_.fill(0.f);
        energyB_.fill(0.f);
        state_ = 3;
        lag_ = 1;
    }
}

void DecimatedFrequencyTracker::correlateStep(int& units) {
    const int w = halfWindow_;
    const int lag = lag_;
    // The windowed energy of the unshifted half is the same at every lag: it is summed, in the
    // same order, at lag 1 only. The sums are kept in locals so that they stay in registers
    // (stores through the members could alias the vectors' data).
    const bool firstLag = lag == 1;
    const float* centred = centred_.data();
    const float* window = window_.data();
    std::array<float, 4> cross = cross_, energyA = energyA_, energyB = energyB_;
    int cursor = cursor_;
    const auto run = [&]<bool WithEnergyA>() {
        while (units > 0 && cursor < blockEnd_) {
            for (int k = 0; k < 4; ++k) {
                const int i = cursor + k;
                const float a = centred[i] * window[i];
                const float b = centred[i + lag] * window[i];
                cross[k] += a * b;
                if constexpr (WithEnergyA) energyA[k] += a * a;
                energyB[k] += b * b;
            }
            cursor += 4;
            --units;
        }
    };
    if (firstLag)
        run.operator()<true>();
    else
        run.operator()<false>();
    cursor_ = cursor;
    if (cursor < blockEnd_) {
        cross_ = cross;
        energyA_ = energyA;
        energyB_ = energyB;
        return;
    }
    float crossSum = (cross[0] + cross[1]) + (cross[2] + cross[3]);
    float ea = firstLag ? (energyA[0] + energyA[1]) + (energyA[2] + energyA[3]) : windowEnergy_;
    float eb = (energyB[0] + energyB[1]) + (energyB[2] + energyB[3]);
    for (int i = blockEnd_; i < w; ++i) {
        const float a = centred[i] * window[i];
        const float b = centred[i + lag] * window[i];
        crossSum += a * b;
        if (firstLag) ea += a * a;
        eb += b * b;
    }
    if (firstLag) windowEnergy_ = ea;
    // The 1e-12 keeps silence (zero energy) from dividing by zero.
    correlation_[lag] = std::clamp(crossSum / (std::sqrt(ea * eb) + 1e-12f), -1.f, 1.f);
    ++lag_;
    cursor_ = 0;
    cross_.fill(0.f);
    energyA_.fill(0.f);
    energyB_.fill(0.f);
    --units;
    if (lag_ >= w) {
        bestValue_ = -2.f;
        bestLag_ = 1;
        cursor_ = 1;
        state_ = 4;
    }
}

bool DecimatedFrequencyTracker::bestLagStep(int& units) {
    const int w = halfWindow_;
    const std::vector<float>& r = correlation_;
    while (units > 0 && cursor_ < w) {
        for (int k = 0; k < 4 && cursor_ < w; ++k, ++cursor_)
            if (r[cursor_] > bestValue_) {
                bestValue_ = r[cursor_];
                bestLag_ = cursor_;
            }
        --units;
    }
    if (cursor_ < w) return true;
    clarity = bestValue_;
    if (bestValue_ < minClarity) {
        frequency = -1.f;
        endAnalysis();
        return false;
    }
    if (bestValue_ < minClarity + 0.1f) {
        endAnalysis();  // too unsure to change what is shown
        return false;
    }
    threshold_ = std::min(std::max(minClarity + 0.1f, 0.55f + 0.1f * (bestValue_ - 0.8f)), 0.88f);
    peakLag_ = 0;
    cursor_ = 2;
    dipLag_ = threshold_ > r[1] ? 1 : 0;
    state_ = 5;
    return true;
}

bool DecimatedFrequencyTracker::peakStep(int& units) {
    const int w = halfWindow_;
    const std::vector<float>& r = correlation_;
    // The first peak above the threshold after the correlation has dipped below it.
    const int maxScan = units * 4;
    int scanned = 0;
    while (cursor_ <= w - 2 && scanned < maxScan) {
        const int i = cursor_;
        if (dipLag_ == 0) {
            if (r[i] < threshold_) dipLag_ = i;
        } else if (r[i - 1] < r[i] && r[i] >= r[i + 1] && r[i] >= threshold_) {
            peakLag_ = i;
            resolve(i);
            return false;
        }
        ++cursor_;
        ++scanned;
    }
    units -= scanned / 4 + 1;
    if (cursor_ <= w - 2) return true;
    // None: the best lag, when it is a peak after the dip.
    const int b = std::max(bestLag_, 2);
    if (dipLag_ > 0 && dipLag_ < b && b < w - 1 && r[b] > r[b - 1] && r[b] >= r[b + 1]) {
        resolve(b);
    } else {
        frequency = -1.f;
        endAnalysis();
    }
    return false;
}

bool DecimatedFrequencyTracker::validDivision(int d, int c) const {
    const std::vector<float>& r = correlation_;
    const int w = halfWindow_;
    return d >= 1 && d < w - 1 && r[d] > r[d - 1] && r[d] >= r[d + 1] && r[d] >= 0.85f * r[c];
}

float DecimatedFrequencyTracker::parabolicPeak(int c) const {
    const std::vector<float>& r = correlation_;
    const float q = r[c - 1] + r[c + 1] - 2.f * r[c];
    const float offset = std::fabs(q) > 1e-12f ? 0.5f * (r[c - 1] - r[c + 1]) / q : 0.f;
    return static_cast<float>(c) + offset;
}

void DecimatedFrequencyTracker::resolve(int c) {
    const std::vector<float>& r = correlation_;
    const int w = halfWindow_;
    // A period holding several cycles is not taken for one: prefer a strong whole division.
    if (c > 3 && validDivision(c / 2, c)) c /= 2;
    if (c > 5 && validDivision(c / 3, c)) c /= 3;
    if (c > 7 && validDivision(c / 4, c)) c /= 4;
    if (c >= w - 1) {
        frequency = decimatedRate / static_cast<float>(c);
        endAnalysis();
        return;
    }
    float t = parabolicPeak(c);
    if (t <= 1.f) {
        frequency = decimatedRate / static_cast<float>(c);
        endAnalysis();
        return;
    }
    // Refine by the peaks at multiples of the period, which pin it down more finely.
    int k = static_cast<int>((w - 3) / t);
    if (k > 1) {
        int m = 2;
        for (;;) {
            const int j = static_cast<int>(std::round(t * m));
            if (j <= 1 || j >= w - 2) break;
            int p;
            if (r[j - 1] > r[j] && r[j - 1] >= r[j + 1]) {
                p = j - 1;
                if (p == 1) break;
            } else if (r[j] < r[j + 1]) {
                p = j + 1;
            } else {
                p = j;
            }
            if (p >= w - 2 || r[p - 1] > r[p] || r[p] < r[p + 1] || r[p] < 0.5f * r[c]) break;
            t = parabolicPeak(p) / static_cast<float>(m);
            k = static_cast<int>((w - 3) / t);
            const int next = std::min(k, 2 * m);
            if (next <= m) break;
            m = next;
        }
    }
    float f = decimatedRate / t;
    if (!std::isfinite(f) || f <= 0.f) f = decimatedRate / static_cast<float>(c);
    if (!std::isfinite(f) || f <= 0.f) f = -1.f;
    frequency = f;
    endAnalysis();
}

void DualRangeTracker::configure(float sampleRate) {
    audio.setDecimation(4, sampleRate, 16.f);
    audio.minClarity = 0.25f;
    slow.setDecimation(128, sampleRate, 0.5f);
    slow.minClarity = 0.15f;
    high.setDecimation(2, sampleRate, 100.f);
    resetHigh();
    high.minClarity = 0.25f;
    for (DecimatedFrequencyTracker* t : {&audio, &slow, &high}) {
        t->unitScale = 8;
        t->budget = t->unitsPerCall;
    }
}

void DualRangeTracker::resetHigh() {
    high.reset();
    highActive = false;
}

float DualRangeTracker::push(float x) {
    audio.push(x);
    slow.push(x);
    const float fA = audio.smoothedFrequency, cA = audio.clarity;
    const float fB = slow.smoothedFrequency, cB = slow.clarity;
    const bool audioTrusted = fA > 0.f && cA > 0.35f;
    const bool slowTrusted = fB > 0.f && cB > 0.25f;

    bool candidate = false;
    float fC = -1.f, cC = 0.f;
    if (audioTrusted && fA > 1500.f) {
        highActive = true;
        high.push(x);
        candidate = true;
        if (high.smoothedFrequency > 3000.f && high.clarity > 0.35f) {
            fC = high.smoothedFrequency;
            cC = high.clarity;
        } else {
            fC = fA;
            cC = cA;
        }
    } else {
        if (highActive) resetHigh();
        if (audioTrusted) {
            candidate = true;
            fC = fA;
            cC = cA;
        }
    }
    if (slowTrusted && (!candidate || cB > cC + 0.15f)) return fB;
    return candidate ? fC : -1.f;
}
