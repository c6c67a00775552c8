#include "WavetableDesign.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace copperlad_tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kHarmonics = 64;

// Sum of sine harmonics with the given amplitudes (index 0 is the fundamental) and phases.
std::vector<double> additive(const std::vector<double>& amplitude, const std::vector<double>& phase = {}) {
    std::vector<double> wave(kCycle, 0.0);
    for (size_t h = 0; h < amplitude.size(); ++h) {
        if (amplitude[h] == 0.0) continue;
        double p = phase.empty() ? 0.0 : phase[h];
        for (int k = 0; k < kCycle; ++k)
            wave[k] += amplitude[h] * std::sin(2.0 * kPi * (h + 1) * k / kCycle + p);
    }
    return wave;
}

double gaussian(double x, double centre, double width) {
    double d = (x - centre) / width;
    return std::exp(-0.5 * d * d);
}

// A deterministic value in [0, 1) for a pair of integers.
double hashed(int a, int b) {
    uint32_t x = static_cast<uint32_t>(a) * 2654435761u ^ static_cast<uint32_t>(b) * 2246822519u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return (x & 0xFFFFFF) / 16777216.0;
}

}  // namespace

std::vector<double> designWave(int bank, double t) {
    std::vector<double> a(kHarmonics, 0.0);
    switch (bank) {
        case 0:  // sine growing into a saw: more harmonics as t rises
            for (int h = 1; h <= kHarmonics; ++h) a[h - 1] = h == 1 ? 1.0 : std::pow(t, 1.0 + 0.15 * h) / h;
            return additive(a);
        case 1:  // saw to square: even harmonics fade out
            for (int h = 1; h <= kHarmonics; ++h) a[h - 1] = (h % 2 == 0 ? 1.0 - t : 1.0) / h;
            return additive(a);
        case 2: {  // pulse width from 50 % down to 3 %
            double width = 0.5 - 0.47 * t;
            for (int h = 1; h <= kHarmonics; ++h) a[h - 1] = std::sin(kPi * h * width) / h;
            std::vector<double> phase(kHarmonics, kPi / 2.0);
            return additive(a, phase);
        }
        case 3:  // a formant sweeping from the 2nd to the 24th harmonic over a low fundamental
            for (int h = 1; h <= kHarmonics; ++h)
                a[h - 1] = 0.25 / h + gaussian(h, 2.0 + 22.0 * t, 1.5 + 2.0 * t);
            return additive(a);
        case 4: {  // two formants moving apart, vowel-like
            double f1 = 3.0 + 4.0 * t, f2 = 8.0 + 14.0 * t;
            for (int h = 1; h <= kHarmonics; ++h)
                a[h - 1] = 0.3 / h + gaussian(h, f1, 1.2) + 0.6 * gaussian(h, f2, 2.0);
            return additive(a);
        }
        case 5: {  // phase modulation with a rising index
            std::vector<double> wave(kCycle);
            double index = 4.0 * t;
            for (int k = 0; k < kCycle; ++k) {
                double x = 2.0 * kPi * k / kCycle;
                wave[k] = std::sin(x + index * std::sin(2.0 * x));
            }
            return wave;
        }
        case 6: {  // triangle folded harder and harder
            std::vector<double> wave(kCycle);
            double gain = 1.0 + 3.0 * t;
            for (int k = 0; k < kCycle; ++k) {
                double x = 2.0 * kPi * k / kCycle;
                wave[k] = std::sin(gain * kPi / 2.0 * std::sin(x));
            }
            return wave;
        }
        case 7: {  // drawbar organ registrations
            const double bars[4][6] = {{1, 0, 0.5, 0, 0, 0},
                                       {1, 0.8, 0.6, 0.4, 0, 0},
                                       {1, 0.5, 0.8, 0.3, 0.6, 0.2},
                                       {0.6, 1, 0.7, 0.8, 0.5, 0.6}};
            const int harmonic[6] = {1, 2, 3, 4, 6, 8};
            double s = t * 3.0;
            int i = std::min(static_cast<int>(s), 2);
            double f = s - i;
            for (int b = 0; b < 6; ++b) a[harmonic[b] - 1] = bars[i][b] + f * (bars[i + 1][b] - bars[i][b]);
            return additive(a);
        }
        case 8:  // odd harmonics ladder: the square's spectrum climbing in from the top
            for (int h = 1; h <= kHarmonics; h += 2) a[h - 1] = (h <= 1 + 40 * t ? 1.0 : 0.0) / std::sqrt(h);
            return additive(a);
        case 9:  // comb: a notch pattern sliding through a bright spectrum
            for (int h = 1; h <= kHarmonics; ++h)
                a[h - 1] = (0.55 + 0.45 * std::cos(2.0 * kPi * (h * (0.1 + 0.3 * t)))) / std::pow(h, 0.8);
            return additive(a);
        case 10:  // even harmonics rising over a sine
            for (int h = 1; h <= kHarmonics; ++h)
                a[h - 1] = h == 1 ? 1.0 : (h % 2 == 0 ? t / (0.5 * h) : 0.0);
            return additive(a);
        default: {  // fixed scattered phases, the bandwidth opening from 4 to 64 harmonics
            std::vector<double> phase(kHarmonics);
            double top = 4.0 + 60.0 * t;
            for (int h = 1; h <= kHarmonics; ++h) {
                a[h - 1] = (h <= top ? 1.0 : 0.0) / std::sqrt(h);
                phase[h - 1] = 2.0 * kPi * hashed(bank, h);
            }
            return additive(a, phase);
        }
    }
}

std::vector<int16_t> designTable() {
    std::vector<int16_t> table(static_cast<size_t>(kBanks) * kWavesPerBank * kStride);
    for (int b = 0; b < kBanks; ++b) {
        for (int w = 0; w < kWavesPerBank; ++w) {
            std::vector<double> wave = designWave(b, w / 15.0);
            double mean = std::accumulate(wave.begin(), wave.end(), 0.0) / kCycle;
            for (double& v : wave) v -= mean;
            double peak = 1e-12;
            for (double v : wave) peak = std::max(peak, std::fabs(v));
            // Scale to full step, then further down if the running sum would leave 16 bits.
            double scale = kMaxStep / peak;
            double sum = 0.0, low = 0.0, high = 0.0;
            for (double v : wave) {
                sum += v * scale;
                low = std::min(low, sum);
                high = std::max(high, sum);
            }
            if (high - low > 65000.0) scale *= 65000.0 / (high - low);
            std::vector<int32_t> steps(kCycle);
            int32_t total = 0;
            for (int k = 0; k < kCycle; ++k) {
                steps[k] = static_cast<int32_t>(std::lround(wave[k] * scale));
                total += steps[k];
            }
            // Exactly zero-mean in integers, so the running sum closes the cycle.
            for (int k = 0; total != 0; k = (k + 1) % kCycle) {
                int32_t fix = total > 0 ? -1 : 1;
                if (std::abs(steps[k] + fix) <= kMaxStep) {
                    steps[k] += fix;
                    total += fix;
                }
            }
            std::vector<int32_t> sums(kCycle);
            int32_t running = 0, lowest = 0, highest = 0;
            for (int k = 0; k < kCycle; ++k) {
                running += steps[k];
                sums[k] = running;
                lowest = std::min(lowest, running);
                highest = std::max(highest, running);
            }
            int32_t centre = (lowest + highest) / 2;
            int16_t* out = table.data() + static_cast<size_t>(b * kWavesPerBank + w) * kStride;
            for (int k = 0; k < kCycle; ++k) out[k] = static_cast<int16_t>(sums[k] - centre);
            for (int k = 0; k < 4; ++k) out[kCycle + k] = out[k];
        }
    }
    return table;
}

}  // namespace copperlad_tools
