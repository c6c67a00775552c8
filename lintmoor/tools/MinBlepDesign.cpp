#include "MinBlepDesign.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace lintmoor::tools {
namespace {

// In-place radix-2 FFT (n a power of two). Twiddles are taken in double precision and rounded to T,
// so the single-precision transform is the same on every platform.
template <class T>
void fft(std::vector<std::complex<T>>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / double(length);
        for (size_t start = 0; start < n; start += length) {
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<T> twiddle(T(std::cos(angle * double(k))), T(std::sin(angle * double(k))));
                const std::complex<T> even = a[start + k];
                const std::complex<T> odd = a[start + k + length / 2] * twiddle;
                a[start + k] = even + odd;
                a[start + k + length / 2] = even - odd;
            }
        }
    }
    if (inverse)
        for (std::complex<T>& x : a) x /= T(n);
}

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Symmetric four-term Blackman-Harris window at t in [0, 1].
double blackmanHarris(double t) {
    const double w = 2.0 * std::numbers::pi * t;
    return 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2.0 * w) - 0.01168 * std::cos(3.0 * w);
}

// Below this fraction of the DC gain a magnitude is floored before its log is taken (-160 dB).
// An even-length symmetric kernel has an exact zero at Nyquist whose log must be given a finite
// value; that value, together with the single-precision round-off in the window's stop band, sets
// the overshoot of the step. The spectrum is taken in single precision, like the table it feeds,
// and these two choices give the reference shape: overshoot 1.09 at entry 97, dip 0.92 at 131.
constexpr double LOG_FLOOR_RELATIVE = 1e-8;

// Homomorphic minimum-phase reconstruction: keep the magnitude response, fold the real cepstrum
// onto its causal half (the Nyquist term is dropped) and exponentiate back.
std::vector<double> minimumPhase(const std::vector<double>& impulse) {
    const size_t n = impulse.size();
    std::vector<std::complex<float>> spectrum(n);
    for (size_t i = 0; i < n; ++i) spectrum[i] = float(impulse[i]);
    fft(spectrum, false);

    const double floor = LOG_FLOOR_RELATIVE * double(std::abs(spectrum[0]));
    std::vector<std::complex<double>> cepstrum(n);
    for (size_t i = 0; i < n; ++i) cepstrum[i] = std::log(std::max(double(std::abs(spectrum[i])), floor));
    fft(cepstrum, true);

    for (size_t i = 1; i < n / 2; ++i) cepstrum[i] *= 2.0;
    for (size_t i = n / 2; i < n; ++i) cepstrum[i] = 0.0;

    fft(cepstrum, false);
    for (std::complex<double>& bin : cepstrum) bin = std::exp(bin);
    fft(cepstrum, true);

    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = cepstrum[i].real();
    return out;
}

}  // namespace

std::vector<double> designMinBlep(int zeroCrossings, int oversampling) {
    const int n = 2 * zeroCrossings * oversampling;
    std::vector<double> impulse(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / double(n - 1);
        const double x = double(zeroCrossings) * (2.0 * t - 1.0);
        impulse[size_t(i)] = sinc(x) * blackmanHarris(t);
    }

    const std::vector<double> minPhase = minimumPhase(impulse);

    std::vector<double> step(size_t(n) + 1, 1.0);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += minPhase[size_t(i)];
        step[size_t(i)] = sum;
    }
    const double last = step[size_t(n) - 1];
    for (int i = 0; i < n; ++i) step[size_t(i)] /= last;
    step[size_t(n) - 1] = 1.0;
    return step;
}

}  // namespace lintmoor::tools
