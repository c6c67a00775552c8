#pragma once
// Measures the magnitude response of any filter type by running its real unit on a logarithmic sine
// sweep and comparing the spectra before and after. Everything is built per call, apart from the
// audio path: meant for a background job.
#include <complex>
#include <utility>
#include <vector>

#include "QuadFilterUnitState.h"

namespace vlk::filters {

struct FilterPlotParameters {
    float sampleRate{48000.f};
    float startFreq{20.f};
    float endFreq{20000.f};
    float inputAmplitude{1.f};
    /** Width of the smoothing window in octaves; above 1 it is taken as a frequency ratio. */
    float freqSmoothOctaves{1.f / 12.f};
};

class FilterPlotter {
  public:
    /** m-point transform and a sweep of m samples; m a power of two. */
    explicit FilterPlotter(int m = 32768);

    /** (frequencies in Hz, magnitudes in dB), each N/2 + 1 long. */
    std::pair<std::vector<float>, std::vector<float>> plotFilterMagnitudeResponse(
        FilterType type, FilterSubType subtype, float cutoff, float resonance,
        const FilterPlotParameters& params);

    /** 20 log10 |OUT| / |IN| per bin, N/2 + 1 values, -100 dB for silent or undefined bins. */
    std::vector<float> computeFrequencyResponse(const float* in, const float* out, int N);

    int fftSize;
    std::vector<std::complex<float>> twiddles;
    std::vector<std::complex<float>> scratch;
    int numSamples;

  private:
    /** The magnitudes of bins 0 .. m/2 of the first m samples of x. */
    std::vector<float> magnitudes(const std::vector<float>& x);
    std::vector<float> runFilter(FilterType type, FilterSubType subtype, float cutoff, float resonance,
                                 float sampleRate, const std::vector<float>& x);
};

}  // namespace vlk::filters

namespace brevo {

/** The VCF panel's curve: 96 kHz, 20 Hz to 20 kHz, amplitude gain / sqrt 2, smoothed over 1/12 octave. */
std::pair<std::vector<float>, std::vector<float>> calculateFilterResponseCurve(
    vlk::filters::FilterType type, vlk::filters::FilterSubType subtype, float cutoff, float resonance,
    float gain);

}  // namespace brevo
