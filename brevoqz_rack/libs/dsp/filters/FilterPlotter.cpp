#include "FilterPlotter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "FilterCoefficientMaker.h"

namespace vlk::filters {

namespace {

constexpr float kFloorDb = -100.f;
constexpr int kPlotBlockSize = 512;

int reverseBits(int x, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r = (r << 1) | ((x >> b) & 1);
    return r;
}

/** The plotter's record with its four comb lines, on the heap: 64 KB is too much for a job's stack. */
struct PlotRecord {
    QuadFilterUnitState state;
    std::vector<float> lines[4];

    PlotRecord() {
        std::memset(&state, 0, sizeof state);
        for (int i = 0; i < 4; ++i) {
            lines[i].assign(comb_line_length + comb_line_tail, 0.f);
            state.delayBuffer[i] = lines[i].data();
        }
    }
};

}  // namespace

FilterPlotter::FilterPlotter(int m) : fftSize(m), twiddles(m / 2), scratch(m), numSamples(m) {
    const float step = -2.f * static_cast<float>(M_PI) * (1.f / static_cast<float>(m));
    twiddles[0] = {1.f, -0.f};
    for (int k = 1; k < m / 2; ++k) {
        const float theta = static_cast<float>(k) * step;
        twiddles[k] = {std::cos(theta), std::sin(theta)};
    }
}

std::vector<float> FilterPlotter::magnitudes(const std::vector<float>& x) {
    const int m = fftSize;
    const int bits = static_cast<int>(std::lround(std::log2(m)));
    for (int i = 0; i < m; ++i) scratch[reverseBits(i, bits)] = {x[i], 0.f};
    for (int s = 2; s <= m; s *= 2) {
        const int stride = m / s;
        for (int b = 0; b < m; b += s) {
            for (int k = 0; k < s / 2; ++k) {
                const std::complex<float> t = twiddles[k * stride] * scratch[b + k + s / 2];
                scratch[b + k + s / 2] = scratch[b + k] - t;
                scratch[b + k] = scratch[b + k] + t;
            }
        }
    }
    std::vector<float> mag(m / 2 + 1);
    for (int k = 0; k <= m / 2; ++k) mag[k] = std::abs(scratch[k]);
    return mag;
}

std::vector<float> FilterPlotter::computeFrequencyResponse(const float* in, const float* out, int N) {
    std::vector<float> padIn(2 * N, 0.f), padOut(2 * N, 0.f);
    std::copy(in, in + N, padIn.begin());
    std::copy(out, out + N, padOut.begin());
    const std::vector<float> magIn = magnitudes(padIn);
    const std::vector<float> magOut = magnitudes(padOut);
    std::vector<float> H(N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k) {
        const float q = magOut[k] / magIn[k];
        // Silent bins give a zero or undefined ratio.
        H[k] = (q > 0.f && std::isfinite(q)) ? std::max(20.f * std::log10(q), kFloorDb) : kFloorDb;
    }
    return H;
}

std::vector<float> FilterPlotter::runFilter(FilterType type, FilterSubType subtype, float cutoff,
                                            float resonance, float sampleRate, const std::vector<float>& x) {
    const FilterUnitFn unit = GetQFPtrFilterUnit(type, subtype);
    if (!unit) return x;
    auto record = std::make_unique<PlotRecord>();
    FilterCoefficientMaker<detail::BasicTuningProvider> maker;
    maker.sampleRate = sampleRate;
    maker.sampleRateInv = 1.f / sampleRate;
    maker.blockSize = kPlotBlockSize;
    maker.blockSizeInv = 1.f / kPlotBlockSize;
    maker.MakeCoeffs(cutoff, resonance, type, subtype, nullptr, false);
    QuadFilterUnitState& s = record->state;
    for (int k = 0; k < n_cm_coeffs; ++k) {
        s.C[k] = _mm_set1_ps(maker.C[k]);
        s.dC[k] = _mm_set1_ps(maker.dC[k]);
    }
    s.sampleRate = maker.sampleRate;
    s.sampleRateInv = maker.sampleRateInv;
    s.active[0] = -1;
    std::vector<float> y(x.size());
    for (size_t j = 0; j < x.size(); ++j) y[j] = zazivi::simd::lane(unit(&s, _mm_set1_ps(x[j])), 0);
    return y;
}

std::pair<std::vector<float>, std::vector<float>> FilterPlotter::plotFilterMagnitudeResponse(
    FilterType type, FilterSubType subtype, float cutoff, float resonance, const FilterPlotParameters& p) {
    const int N = numSamples;
    const float ratio = p.endFreq / p.startFreq;
    const float L = std::log(ratio);
    const float K = (static_cast<float>(N) / L) * 2.f * static_cast<float>(M_PI) * p.startFreq;
    std::vector<float> x(N);
    for (int j = 0; j < N; ++j) {
        const float phase =
            K * (std::pow(ratio, static_cast<float>(j) / static_cast<float>(N)) - 1.f) + 0.017453292f;
        x[j] = p.inputAmplitude * std::sin(phase / p.sampleRate);
    }
    const std::vector<float> y = runFilter(type, subtype, cutoff, resonance, p.sampleRate, x);
    const std::vector<float> H = computeFrequencyResponse(x.data(), y.data(), N);
    const int n = static_cast<int>(H.size());

    float r = p.freqSmoothOctaves;
    if (r <= 1.f) r = std::sqrt(std::pow(2.f, r));  // half the window on each side
    std::vector<float> S(n, 0.f), F(n);
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(0, static_cast<int>(static_cast<float>(i) / r));
        // The window stops short of the last bin, so the last value is always 0.
        const int hi = std::min(static_cast<int>(static_cast<float>(i) * r) + 1, n - 1);
        if (lo < hi) {
            float sum = 0.f;
            for (int k = lo; k < hi; ++k) sum += H[k];
            S[i] = sum / static_cast<float>(hi - lo);
        }
        F[i] = static_cast<float>(i) * (0.5f / ((1.f / p.sampleRate) * static_cast<float>(n)));
    }
    return {std::move(F), std::move(S)};
}

}  // namespace vlk::filters

namespace brevo {

std::pair<std::vector<float>, std::vector<float>> calculateFilterResponseCurve(
    vlk::filters::FilterType type, vlk::filters::FilterSubType subtype, float cutoff, float resonance,
    float gain) {
    vlk::filters::FilterPlotter plotter(32768);
    vlk::filters::FilterPlotParameters p;
    p.sampleRate = 96000.f;
    p.startFreq = 20.f;
    p.endFreq = 20000.f;
    p.inputAmplitude = gain * 0.70710677f;
    p.freqSmoothOctaves = 0.083333336f;
    return plotter.plotFilterMagnitudeResponse(type, subtype, cutoff, resonance, p);
}

}  // namespace brevo
