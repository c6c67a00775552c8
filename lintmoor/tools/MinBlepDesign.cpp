#include "MinBlepDesign.hpp"

#include <cmath>
#include <complex>
#include <numbers>

namespace lintmoor::tools {
namespace {

using Complex = std::complex<double>;

// A plain O(n^2) DFT: the table is designed once, offline, at a size of a few hundred points,
// and a plain transform keeps the tool free of any FFT library.
std::vector<Complex> dft(const std::vector<Complex>& in, bool inverse) {
    const size_t n = in.size();
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<Complex> out(n);
    for (size_t k = 0; k < n; ++k) {
        Complex sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double angle = sign * 2.0 * std::numbers::pi * double((k * i) % n) / double(n);
            sum += in[i] * std::polar(1.0, angle);
        }
        out[k] = inverse ? sum / double(n) : sum;
    }
    return out;
}

double sinc(double x) {
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Periodic four-term Blackman-Harris window at t in [0, 1).
double blackmanHarris(double t) {
    const double w = 2.0 * std::numbers::pi * t;
    return 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2.0 * w) - 0.01168 * std::cos(3.0 * w);
}

// Homomorphic minimum-phase reconstruction: keep the magnitude response, fold the real cepstrum
// onto its causal half and exponentiate back.
std::vector<double> minimumPhase(const std::vector<double>& impulse) {
    const size_t n = impulse.size();
    std::vector<Complex> spectrum = dft(std::vector<Complex>(impulse.begin(), impulse.end()), false);
    for (Complex& bin : spectrum)
        bin = std::log(std::max(std::abs(bin), 1e-300));
    const std::vector<Complex> cepstrum = dft(spectrum, true);

    std::vector<Complex> folded(n, 0.0);
    folded[0] = cepstrum[0];
    for (size_t i = 1; i < n / 2; ++i)
        folded[i] = 2.0 * cepstrum[i];
    folded[n / 2] = cepstrum[n / 2];

    std::vector<Complex> logSpectrum = dft(folded, false);
    for (Complex& bin : logSpectrum)
        bin = std::exp(bin);
    const std::vector<Complex> result = dft(logSpectrum, true);

    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = result[i].real();
    return out;
}

} // namespace

std::vector<double> designMinBlep(int zeroCrossings, int oversampling) {
    const int n = 2 * zeroCrossings * oversampling;
    std::vector<double> impulse(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double x = double(i - n / 2) / double(oversampling);
        impulse[size_t(i)] = sinc(x) * blackmanHarris(double(i) / double(n));
    }

    const std::vector<double> minPhase = minimumPhase(impulse);

    std::vector<double> step(size_t(n) + 1, 1.0);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += minPhase[size_t(i)];
        step[size_t(i)] = sum;
    }
    const double last = step[size_t(n) - 1];
    for (int i = 0; i < n; ++i)
        step[size_t(i)] /= last;
    step[size_t(n) - 1] = 1.0;
    return step;
}

} // namespace lintmoor::tools
