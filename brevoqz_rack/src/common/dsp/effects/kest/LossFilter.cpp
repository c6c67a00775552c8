#include "LossFilter.h"

#include "basic_blocks/dsp/BlockRamp.h"

#include <algorithm>
#include <cmath>

namespace kestdsp {

namespace {
constexpr double kPi = 3.141592653589793;
}

void LossFIR::process(float* l, float* r, int n) {
    if (order == 0) {
        std::fill_n(l, n, 0.f);
        std::fill_n(r, n, 0.f);
        return;
    }
    for (int j = 0; j < n; ++j) {
        write(l[j], r[j]);
        const float* x = &ring[2 * position];
        __m128 acc = _mm_setzero_ps();
        for (int k = 0; k < order; ++k) {
            const __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x + 2 * k)));
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(taps[k]), pair));
        }
        alignas(16) float y[4];
        _mm_store_ps(y, acc);
        l[j] = y[0];
        r[j] = y[1];
        stepBack();
    }
}

void LossFIR::store(const float* l, const float* r, int n) {
    if (order == 0) return;
    for (int j = 0; j < n; ++j) {
        write(l[j], r[j]);
        stepBack();
    }
}

void LossFIR::processPair(LossFIR& a, LossFIR& b, const std::vector<float>& pairedTaps, float* l, float* r,
                          float* bl, float* br, int n) {
    if (a.order == 0) {
        a.process(l, r, n);
        b.process(bl, br, n);
        return;
    }
    for (int j = 0; j < n; ++j) {
        a.write(l[j], r[j]);
        b.write(bl[j], br[j]);
        const float* x = &a.ring[2 * a.position];
        __m128 acc = _mm_setzero_ps();
        for (int k = 0; k < a.order; ++k) {
            const __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x + 2 * k)));
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(&pairedTaps[4 * k]), _mm_movelh_ps(pair, pair)));
        }
        alignas(16) float y[4];
        _mm_store_ps(y, acc);
        l[j] = y[0];
        r[j] = y[1];
        bl[j] = y[2];
        br[j] = y[3];
        a.stepBack();
        b.stepBack();
    }
}

LossFilter::LossFilter(BrevoStorage* s, int baseOrder) : head_bump(s), base_order(baseOrder), storage(s) {
    head_bump.b0 = {1.0, 1.0};
    head_bump.snap_next = false;
}

void LossFilter::prepare(float sampleRate, int /*blockSize*/) {
    sample_rate = sampleRate;
    rate_factor = sampleRate / 44100.f;
    tap_count = static_cast<int>(static_cast<float>(base_order) * rate_factor);
    design_taps.assign(tap_count, 0.f);
    design_spectrum.assign(tap_count, 0.f);
    paired_taps.assign(4 * static_cast<size_t>(tap_count), 0.f);
    speed = 30.f;
    spacing = 0.1f;
    gap = 1.f;
    thickness = 0.1f;
    calcCoefs();
    for (auto& s : fir_sections) s = std::make_unique<LossFIR>(design_taps);
    prev_speed = speed;
    prev_spacing = spacing;
    prev_gap = gap;
    prev_thickness = thickness;
}

void LossFilter::set_params(float newSpeed, float newSpacing, float newGap, float newThickness) {
    speed = newSpeed;
    spacing = newSpacing;
    gap = newGap;
    thickness = newThickness;
}

void LossFilter::calcCoefs() {
    const int N = tap_count;
    bin_width = sample_rate / static_cast<float>(N);
    if (N > 1) {
        for (int k = 0; k < N / 2; ++k) {
            const float f = std::max(static_cast<float>(k) * bin_width, 20.f);
            const double w = 2 * kPi * f / (speed * 0.0254);
            const float S = static_cast<float>(std::exp(-w * spacing * 1e-6));
            const double t = w * thickness * 1e-6;
            const double thick = (1 - std::exp(-t)) / t;
            const double g = w * gap * 1e-6 * 0.5;
            const double gapLoss = std::sin(g) / g;
            const float H = static_cast<float>(static_cast<float>(thick * S) * gapLoss);
            design_spectrum[k] = design_spectrum[N - 1 - k] = H;
        }
        std::fill(design_taps.begin(), design_taps.end(), 0.f);
        for (int n = 0; n < N / 2; ++n) {
            float s = 0.f;
            for (int k = 0; k < N; ++k)
                s = static_cast<float>(static_cast<double>(s) + static_cast<double>(design_spectrum[k]) *
                                                                    std::cos(2 * kPi * k * n / N));
            design_taps[N / 2 + n] = design_taps[N / 2 - n] = s / static_cast<float>(N);
        }
    }
    calcHeadBumpFilter(speed, gap * 1e-6f, head_bump);
}

void LossFilter::calcHeadBumpFilter(float speedIps, float gapMeters, Biquad& filter) {
    const float fb = (speedIps * 0.0254f) / (gapMeters * 500.f);
    const float g = std::max((1000.f - std::fabs(fb - 100.f)) * 1.5f / 100.f, 1.f);
    const double L = std::log10(static_cast<double>(g));
    const double G0 = storage->db_to_linear(static_cast<float>(20 * L));
    const double GB = storage->db_to_linear(static_cast<float>(10 * L));

    double c[5] = {0, 0, 1, 0, 0};  // a1, a2, b0, b1, b2
    if (std::fabs(G0 - 1) > 1e-5) {
        const double w0 = 2 * kPi * fb * storage->sampleRateDoubleInv;
        const double dw = 2 * w0 * 0.17415534987450326;
        const double pi2 = kPi * kPi;
        double G2 = G0 * G0;
        const double GB2 = GB * GB;
        const double F = std::fabs(G2 - GB2), F00 = std::fabs(GB2 - 1);
        const double wp = w0 * w0 - pi2;
        const double G1 =
            std::sqrt((wp * wp + G2 * F00 * pi2 * dw * dw / F) / (wp * wp + F00 * pi2 * dw * dw / F));
        double tan2, wl, tanWl;
        if (w0 > kPi) {
            G2 = (0.9999 * G1) * (0.9999 * G1);
            tan2 = 39999999997.82952;
            wl = 2.6417456305123626;
            tanWl = 3.917567372517952;
        } else {
            const double t0 = std::tan(w0 / 2);
            tan2 = t0 * t0;
            wl = w0 * static_cast<double>(0.8408964276313782f);
            tanWl = std::tan(wl / 2);
        }
        const double G = std::sqrt(G2);
        const double G00 = std::fabs(G2 - 1), G11 = std::fabs(G2 - G1 * G1), F11 = std::fabs(GB2 - G1 * G1);
        const double F01 = std::fabs(GB2 - G1), G01 = std::fabs(G2 - G1);
        const double W2 = std::sqrt(G11 / G00) * tan2;
        const double delta =
            std::fabs(2 * std::atan(std::sqrt(G11 / G00) * std::sqrt(F00 / F11) * tan2 / tanWl) - wl);
        const double DW = (1 + std::sqrt(F00 / F11) * W2) * std::tan(delta / 2);
        const double C = F11 * DW * DW - 2 * W2 * (F01 - std::sqrt(F00 * F11));
        const double D = 2 * W2 * (G01 - std::sqrt(G00 * G11));
        const double A = std::sqrt((C + D) / F);
        const double B = std::sqrt((G * G * C + GB2 * D) / F);
        const double a0 = 1 + W2 + A;
        c[0] = -2 * (1 - W2) / a0;
        c[1] = (1 + W2 - A) / a0;
        c[2] = (G1 + W2 + B) / a0;
        c[3] = -2 * (G1 - W2) / a0;
        c[4] = (G1 - B + W2) / a0;
    }
    vlk::filters::Biquad::SmoothedCoefficient* k[5] = {&filter.a1, &filter.a2, &filter.b0, &filter.b1,
                                                       &filter.b2};
    for (int i = 0; i < 5; ++i) {
        k[i]->target = c[i];
        if (filter.snap_next) k[i]->current = c[i];
    }
    filter.snap_next = false;
}

void LossFilter::process(float* left, float* right) {
    const bool changed =
        speed != prev_speed || spacing != prev_spacing || thickness != prev_thickness || gap != prev_gap;
    LossFIR& active = *fir_sections[active_section];
    LossFIR& idle = *fir_sections[1 - active_section];
    if (changed && fade_count == 0) {
        calcCoefs();
        idle.taps = design_taps;
        prev_speed = speed;
        prev_spacing = spacing;
        prev_thickness = thickness;
        prev_gap = gap;
        fade_count = fade_length;
        for (int k = 0; k < tap_count; ++k) {
            paired_taps[4 * k] = paired_taps[4 * k + 1] = active.taps[k];
            paired_taps[4 * k + 2] = paired_taps[4 * k + 3] = idle.taps[k];
        }
    }
    if (fade_count > 0) {
        std::copy_n(left, block_size, fade_left);
        std::copy_n(right, block_size, fade_right);
        // Both sections hold the same input history, so one pass serves both.
        LossFIR::processPair(active, idle, paired_taps, left, right, fade_left, fade_right, block_size);
        const float t = static_cast<float>(fade_count) / fade_length;
        const int next = fade_count <= block_size ? 0 : fade_count - block_size;
        fade_count = next;
        using vlk::basic_blocks::dsp::StepRamp, vlk::basic_blocks::dsp::StepScale;
        StepRamp<StepScale::Count> fade(t, static_cast<float>(next) / fade_length,
                                        static_cast<float>(block_size));
        for (int j = 0; j < block_size; ++j) {
            const float u = fade.value;
            left[j] = u * left[j] + (1.f - u) * fade_left[j];
            right[j] = u * right[j] + (1.f - u) * fade_right[j];
            fade.advance();
        }
        if (next == 0) active_section = 1 - active_section;
    } else {
        idle.store(left, right, block_size);  // kept warm for the next crossfade
        active.process(left, right, block_size);
    }
    head_bump.process_block(left, right);
}

}  // namespace kestdsp
