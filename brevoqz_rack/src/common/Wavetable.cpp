#include "Wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Half-band lowpass for the mip levels, 63 taps, symmetric (tap 62 - t equals tap t).
constexpr float hrfilterHalf[32] = {
    -9.637663e-08f,  -2.2165136e-06f, -1.2005091e-06f, 1.7962764e-05f,  1.7730845e-05f, -5.8988866e-05f,
    -8.9800415e-05f, 0.00012339102f,  0.00029645168f,  -0.00015731835f, -0.0007465035f, 1.2046367e-18f,
    0.0015252803f,   0.0006605535f,   -0.0025884514f,  -0.0022829666f,  0.0036186331f,  0.0053848103f,
    -0.0038858203f,  -0.010366649f,   0.002154163f,    0.017290542f,    0.0033832083f,  -0.025699832f,
    -0.015368784f,   0.03457865f,     0.038758956f,    -0.042511478f,   -0.08959933f,   0.04802388f,
    0.31252542f,     0.4499996f};

// The same filter in integers for the 16-bit levels (64 entries, only 0..62 used).
constexpr int32_t HRFilterI16Half[32] = {1,    33,   -8,  -48,   31,  72,   -74,   -92,   143,  95,   -240,
                                         -66,  364,  -14, -505,  168, 642,  -416,  -748,  779,  782,  -1279,
                                         -687, 1951, 375, -2874, 331, 4293, -1957, -7315, 7773, 31275};

constexpr float hrTap(int t) {
    return t < 32 ? hrfilterHalf[t] : hrfilterHalf[62 - t];
}
constexpr int32_t hrTapI16(int t) {
    return t < 32 ? HRFilterI16Half[t] : HRFilterI16Half[63 - t];
}

int log2Floor(int n) {
    int r = 0;
    while (n > 1) {
        n >>= 1;
        ++r;
    }
    return r;
}

// Levels above 0: ceil(log2 n) - 1, at most 15.
int mipLevelsAbove0(int n) {
    int c = 0;
    while ((1 << c) < n && c < 31) ++c;
    return std::min(c - 1, max_mipmap_levels - 1);
}

void fillGuards(int16_t* frame, int e) {
    int k = std::min(e, 4);
    for (int i = 0; i < k; ++i) frame[e + 4 + i] = frame[4 + i];
    for (int i = 0; i < k; ++i) frame[i] = frame[e + i];
}

}  // namespace

Wavetable::Wavetable() = default;

Wavetable::~Wavetable() {
    releaseBlocks();
}

void Wavetable::releaseBlocks() {
    std::free(float_data);
    std::free(int16_data);
    float_data = nullptr;
    int16_data = nullptr;
    allocated_elements = 0;
}

size_t Wavetable::requiredElements(int n_samples, int frames) {
    size_t total = 0;
    for (int e = n_samples; e >= 1; e >>= 1)
        total += static_cast<size_t>(frames + 3) * static_cast<size_t>(e + 12);
    return total;
}

size_t Wavetable::floatLevelStart(int level, int tables) const {
    size_t start = 0;
    size_t all = static_cast<size_t>(tables) * static_cast<size_t>(n_samples);
    for (int k = 0; k < level; ++k) start += all >> k;
    return start;
}

size_t Wavetable::int16LevelStart(int level, int tables) const {
    size_t start = 0;
    size_t all = static_cast<size_t>(tables) * static_cast<size_t>(n_samples);
    for (int k = 0; k < level; ++k) start += (all >> k) + static_cast<size_t>(FIRipol_N) * tables;
    return start;
}

bool Wavetable::BuildWT(void* data, wt_header& header, bool append_silence) {
    const int frames = header.n_tables;
    const int total = frames + (append_silence ? 3 : 0);
    if (header.n_samples < 1 || header.n_samples > max_wtable_samples || total < 0 || total > max_subtables)
        return false;

    // Capacity for three more frames than asked covers the silent frames and the pad frames below.
    const size_t needed = requiredElements(header.n_samples, frames);
    if (needed > allocated_elements || !float_data || !int16_data) {
        // The record is emptied before allocating: should the allocation fail, a player sees "not
        // built" (never pointers into freed blocks) until a later build succeeds.
        has_been_built = false;
        for (auto& level : float_tables) std::fill(std::begin(level), std::end(level), nullptr);
        for (auto& level : int16_tables) std::fill(std::begin(level), std::end(level), nullptr);
        releaseBlocks();
        float_data = static_cast<float*>(std::calloc(needed, sizeof(float)));
        int16_data = static_cast<int16_t*>(std::calloc(needed, sizeof(int16_t)));
        if (!float_data || !int16_data) {
            releaseBlocks();
            n_tables = 0;
            n_samples = 0;
            return false;
        }
        allocated_elements = needed;
    }

    flags = header.flags;
    n_tables = frames;
    n_samples = header.n_samples;
    if (append_silence) n_tables = total;
    n_samples_log2 = log2Floor(n_samples);
    inv_n_samples = 1.0f / static_cast<float>(n_samples);

    const int n = n_samples;
    for (int j = 0; j < n_tables; ++j) {
        float_tables[0][j] = float_data + static_cast<size_t>(j) * n;
        int16_tables[0][j] = int16_data + static_cast<size_t>(j) * (n + FIRipol_N);
    }

    // A table of fewer than three frames still offers three float frames to players that blend
    // neighbours. The pad frames live after every level of the real frames (the capacity reserves
    // three extra frames at every level), outside the space MipMapWT writes the next levels into.
    if (n_tables < min_F32_tables) {
        // Level l of the real frames ends before floatLevelStart(l + 1); for lengths that are not a
        // power of two that is past the sum of the frames' own lengths, so the pads start after it.
        size_t padStart = 0;
        for (int l = 0; l < max_mipmap_levels && (n >> l) >= 1; ++l)
            padStart = floatLevelStart(l + 1, n_tables);
        for (int j = n_tables; j < min_F32_tables; ++j) {
            for (int l = 0; l < max_mipmap_levels && (n >> l) >= 1; ++l) {
                float* frame = float_data + padStart;
                std::fill(frame, frame + (n >> l), 0.f);
                float_tables[l][j] = frame;
                padStart += static_cast<size_t>(n >> l);
            }
        }
    }

    const bool int16Data = (flags & wtf_int16) != 0;
    const float int16Scale = (flags & wtf_int16_is_16) ? 1.0f / 32768.0f : 1.0f / 16384.0f;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int k = 0; k < frames; ++k) {
        int16_t* f16 = int16_tables[0][k];
        float* ff = float_tables[0][k];
        if (int16Data) {
            std::memcpy(f16 + FIRoffsetI16, bytes + static_cast<size_t>(k) * n * 2,
                        static_cast<size_t>(n) * 2);
            for (int i = 0; i < n; ++i) ff[i] = static_cast<float>(f16[FIRoffsetI16 + i]) * int16Scale;
        } else {
            std::memcpy(ff, bytes + static_cast<size_t>(k) * n * 4, static_cast<size_t>(n) * 4);
            for (int i = 0; i < n; ++i) {
                // Float data comes from files: a NaN or infinity would play as such (and has no 16-bit
                // value), so it reads as silence. A finite sample plays as it is, past full scale too;
                // its 16-bit form is held at full scale, clamped before the conversion, which keeps it
                // defined.
                if (!std::isfinite(ff[i])) ff[i] = 0.f;
                const float scaled = std::clamp(ff[i] * 16384.f, -16384.f, 16383.f);
                f16[FIRoffsetI16 + i] = static_cast<int16_t>(scaled);  // truncation toward zero
            }
        }
    }
    // Silent frames are silent in their guards too (a reused block may hold an older table there).
    for (int k = frames; k < n_tables; ++k) {
        std::fill(float_tables[0][k], float_tables[0][k] + n, 0.f);
        std::fill(int16_tables[0][k], int16_tables[0][k] + n + FIRipol_N, int16_t(0));
    }
    for (int k = 0; k < frames; ++k) {
        int16_t* f16 = int16_tables[0][k];
        for (int i = 0; i < 4; ++i) f16[i] = f16[n + i];
        for (int i = 0; i < 4; ++i) f16[n + 4 + i] = f16[4 + i];
    }

    MipMapWT();
    has_been_built = true;
    return true;
}

void Wavetable::MipMapWT() {
    const int n = n_samples;
    const int T = n_tables;
    if (n <= 2 || T <= 0) return;
    const int levels = mipLevelsAbove0(n);
    const bool isSample = (flags & wtf_is_sample) != 0;
    const float sampleScale = (flags & wtf_int16_is_16) ? 32768.f : 16384.f;

    for (int l = 1; l <= levels; ++l) {
        const int N = n >> (l - 1);
        const int e = n >> l;
        const int mask = N - 1;
        const size_t fStart = floatLevelStart(l, T);
        const size_t iStart = int16LevelStart(l, T);
        for (int j = 0; j < T; ++j) {
            float_tables[l][j] = float_data + fStart + static_cast<size_t>(j) * e;
            int16_tables[l][j] = int16_data + iStart + static_cast<size_t>(j) * (e + FIRipol_N);
        }
        for (int j = 0; j < T; ++j) {
            float* out = float_tables[l][j];
            int16_t* out16 = int16_tables[l][j];
            const float* in = float_tables[l - 1][j];
            const int16_t* in16 = int16_tables[l - 1][j];
            for (int q = 0; q < e; ++q) {
                float sum = 0.f;
                if (!isSample) {
                    int32_t isum = 0;
                    for (int t = 0; t < 63; ++t) {
                        int p = (2 * q - 31 + t) & mask;
                        sum = std::fma(hrTap(t), in[p], sum);
                        // Wrapping 32-bit sum, made explicit through unsigned arithmetic.
                        isum = static_cast<int32_t>(
                            static_cast<uint32_t>(isum) +
                            static_cast<uint32_t>(hrTapI16(t) *
                                                  static_cast<int32_t>(in16[FIRoffsetI16 + p])));
                    }
                    out[q] = sum;
                    out16[FIRoffsetI16 + q] = static_cast<int16_t>(static_cast<uint32_t>(isum) >> 16);
                } else {
                    for (int t = 0; t < 63; ++t) {
                        int p = 2 * q - 31 + t;
                        int f = j + p / N;
                        if (f < 0) f = 0;
                        if (f >= T) continue;
                        sum = std::fma(hrTap(t), float_tables[l - 1][f][p & mask], sum);
                    }
                    out[q] = sum;
                    float scaled = sum * sampleScale;
                    out16[FIRoffsetI16 + q] = static_cast<int16_t>(std::clamp(scaled, -32768.f, 32767.f));
                }
            }
            fillGuards(out16, e);
        }
    }
}
