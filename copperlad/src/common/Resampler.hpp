#pragma once
// Band-limited rate converter for frames of C interpolated channels and K channels carried by
// nearest frame (gate levels). Kaiser-windowed sinc; integer rate pairs use a polyphase table
// while it fits the room reserved at construction, others interpolate the kernel per output.
#include "common/TableIndex.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace copperlad_rivor {

// The windowed-sinc shape: 16 zero crossings at 128 entries each, Kaiser window with beta 7.
struct KernelShape {
    static constexpr int kEntries = 2050;

    // I0(2a) as the series 1 + sum (a^k / k!)^2, stopped once a term falls below 1e-12 of the sum.
    static double BesselI0Half(double a) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k <= 63; ++k) {
            term *= a / k;
            double squared = term * term;
            if (squared < 1e-12 * sum) break;
            sum += squared;
        }
        return sum;
    }

    static std::array<double, kEntries> Build() {
        std::array<double, kEntries> t{};
        const double normaliser = BesselI0Half(3.5);
        for (int i = 0; i < 2048; ++i) {
            double x = i / 128.0;
            double r = x / 16.0;
            double w = BesselI0Half(3.5 * std::sqrt(1.0 - r * r)) / normaliser;
            double s = i == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            t[i] = s * w;
        }
        t[2048] = t[2049] = 0.0;
        return t;
    }
};

template <int C, int K>
class Resampler {
  public:
    static constexpr int kChannels = C + K;
    static constexpr int kHistory = 2048;
    static constexpr size_t kPolyphaseRoom = 16384;
    using FrameType = std::array<float, kChannels>;

    Resampler() {
        (void)Shape();
        polyphase_.reserve(kPolyphaseRoom);
        kernel_.fill(0.0f);
        history_.fill(FrameType{});
    }

    // The shared shape, built on the first construction of this converter type.
    static const std::array<double, KernelShape::kEntries>& Shape() {
        static const std::array<double, KernelShape::kEntries> shape = KernelShape::Build();
        return shape;
    }

    // Rebuilds for new rates (only when they differ from the ones built for), then empties the
    // stream.
    void Reset(float in_rate, float out_rate) {
        if (in_rate != in_rate_ || out_rate != out_rate_) Rebuild(in_rate, out_rate);
        history_.fill(FrameType{});
        written_ = 0;
        position_ = 0;
        fraction_ = 0.0;
        phase_ = 0;
        pass_pending_ = false;
    }

    void Write(const FrameType& frame) {
        if (bypass_) {
            pass_frame_ = frame;
            pass_pending_ = true;
            return;
        }
        history_[written_ % kHistory] = frame;
        ++written_;
    }

    bool CanRead() const {
        if (bypass_) return pass_pending_;
        return position_ + half_width_ < static_cast<int64_t>(written_);
    }

    FrameType Read() {
        if (bypass_) {
            pass_pending_ = false;
            return pass_frame_;
        }
        FrameType out{};
        const int taps = 2 * half_width_;
        const int64_t first = position_ - half_width_ + 1;
        if (polyphase_ready_) {
            const float* coefficients = polyphase_.data() + static_cast<size_t>(phase_) * taps;
            for (int k = 0; k < taps; ++k) {
                const FrameType& tap = history_[static_cast<uint64_t>(first + k) % kHistory];
                for (int c = 0; c < C; ++c) out[c] += coefficients[k] * tap[c];
            }
        } else {
            float t = static_cast<float>(fraction_);
            for (int k = 0; k < taps; ++k) {
                float coefficient = Kernel(std::fabs(static_cast<float>(half_width_ - 1 - k) + t));
                const FrameType& tap = history_[static_cast<uint64_t>(first + k) % kHistory];
                for (int c = 0; c < C; ++c) out[c] += coefficient * tap[c];
            }
        }
        bool later = polyphase_ready_ ? 2 * phase_ > phases_ : fraction_ > 0.5;
        const FrameType& nearest = history_[static_cast<uint64_t>(position_ + (later ? 1 : 0)) % kHistory];
        for (int c = C; c < kChannels; ++c) out[c] = nearest[c];
        if (polyphase_ready_) {
            phase_ += cycle_in_;
            position_ += phase_ / phases_;
            phase_ %= phases_;
        } else {
            fraction_ += ratio_;
            double whole = std::floor(fraction_);
            position_ += static_cast<int64_t>(whole);
            fraction_ -= whole;
        }
        return out;
    }

    bool bypass() const { return bypass_; }
    bool polyphase_ready() const { return polyphase_ready_; }
    int32_t half_width() const { return half_width_; }
    int32_t phases() const { return phases_; }
    float cutoff() const { return cutoff_; }
    size_t polyphase_capacity() const { return polyphase_.capacity(); }

  private:
    float Kernel(float d) const {
        float p = d * table_step_;
        if (p > 2048.0f) return kernel_[2048];
        int32_t i = copperlad::tableIndex(p, 2047);
        return kernel_[i] + (p - static_cast<float>(i)) * (kernel_[i + 1] - kernel_[i]);
    }

    void Rebuild(float in_rate, float out_rate) {
        in_rate_ = in_rate;
        out_rate_ = out_rate;
        bypass_ = in_rate == out_rate;
        ratio_ = static_cast<double>(in_rate) / static_cast<double>(out_rate);
        polyphase_ready_ = false;
        if (bypass_) return;
        float r = out_rate / in_rate;
        if (r < 1.0f) {
            // 17.777779 = 16 crossings / (2 x 0.45): the kernel's reach in input frames.
            half_width_ = std::min(static_cast<int32_t>(std::ceil(17.777779f / r)), 570);
            cutoff_ = 0.45f * r;
        } else {
            half_width_ = 18;
            cutoff_ = 0.45f;
        }
        const auto& shape = Shape();
        for (int i = 0; i < KernelShape::kEntries; ++i)
            kernel_[i] = static_cast<float>(shape[i] * 2.0 * cutoff_);
        table_step_ = cutoff_ * 256.0f;
        bool whole = in_rate >= 1.0f && out_rate >= 1.0f && in_rate == std::floor(in_rate) &&
                     out_rate == std::floor(out_rate);
        if (!whole) return;
        int64_t in = static_cast<int64_t>(in_rate), out = static_cast<int64_t>(out_rate);
        int64_t g = std::gcd(in, out);
        int64_t phases = out / g;
        int64_t taps = 2 * static_cast<int64_t>(half_width_);
        // A table that would not fit the reserved room would allocate: interpolate instead.
        if (taps * phases > static_cast<int64_t>(kPolyphaseRoom)) return;
        phases_ = static_cast<int32_t>(phases);
        cycle_in_ = static_cast<int32_t>(in / g);
        polyphase_.resize(static_cast<size_t>(taps * phases));
        for (int32_t j = 0; j < phases_; ++j) {
            for (int32_t k = 0; k < taps; ++k) {
                float d = std::fabs(static_cast<float>(half_width_ - 1 - k) +
                                    static_cast<float>(j) / static_cast<float>(phases_));
                polyphase_[static_cast<size_t>(j * taps + k)] = Kernel(d);
            }
        }
        polyphase_ready_ = true;
    }

    float in_rate_ = 0.0f;
    float out_rate_ = 0.0f;
    bool bypass_ = true;
    double ratio_ = 1.0;
    float cutoff_ = 0.45f;
    float table_step_ = 1.0f;
    int32_t half_width_ = 1;
    std::array<float, KernelShape::kEntries> kernel_;
    std::array<FrameType, kHistory> history_;
    uint64_t written_ = 0;
    int64_t position_ = 0;
    double fraction_ = 0.0;
    bool polyphase_ready_ = false;
    std::vector<float> polyphase_;
    int32_t cycle_in_ = 1;
    int32_t phases_ = 1;
    int32_t phase_ = 0;
    FrameType pass_frame_{};
    bool pass_pending_ = false;
};

}  // namespace copperlad_rivor
