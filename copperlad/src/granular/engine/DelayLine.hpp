#pragma once
// The granular engine's audio memory: a circular recording held in 8-bit mu-law, 12-bit or 16-bit
// samples inside three memory blocks lent by the engine host, read back at fractional positions.
#include "common/Frame.hpp"
#include "granular/engine/Tables.hpp"

#include <zazivi/simd.hpp>

#include <cstdint>
#include <cstring>

namespace rivor {

enum Resolution : uint8_t {
    RESOLUTION_8_BIT_MU_LAW = 0,
    RESOLUTION_12_BIT = 1,
    RESOLUTION_16_BIT = 2,
};

inline constexpr int32_t kFreezeBufferFrames = 256;
// Three-byte groups per 12-bit block; the block's last byte stays unused.
inline constexpr int32_t kGroupsPerBlock = 87381;

template <Resolution resolution, int32_t length, int32_t channels, uint32_t block_size, uint32_t num_blocks>
class DelayLine {
  public:
    static constexpr int32_t kLength = length;
    static constexpr int32_t kChannels = channels;
    static constexpr Resolution kResolution = resolution;
    // Where a stereo frame sits: the block of frame i is i / kStereoFramesPerBlock.
    static constexpr uint32_t kStereoFrameBytes = resolution == RESOLUTION_16_BIT   ? 4
                                                  : resolution == RESOLUTION_12_BIT ? 3
                                                                                    : 2;
    static constexpr uint32_t kStereoFramesPerBlock = resolution == RESOLUTION_12_BIT
                                                          ? static_cast<uint32_t>(kGroupsPerBlock)
                                                          : block_size / kStereoFrameBytes;

    void Init(uint8_t* const* blocks, Frame<float>* freeze_buffer) {
        for (uint32_t i = 0; i < num_blocks; ++i) blocks_[i] = blocks[i];
        freeze_buffer_ = freeze_buffer;
        Reset();
    }

    void Reset() {
        write_position_ = 0;
        freeze_count_ = 0;
        crossfade_length_ = 0;
        recorded_count_ = length;
        frozen_ = false;
    }

    void Clear() {
        Reset();
        uint8_t silence = resolution == RESOLUTION_8_BIT_MU_LAW ? Lin2MuLaw(0) : 0;
        for (uint32_t i = 0; i < num_blocks; ++i) std::memset(blocks_[i], silence, block_size);
        std::memset(static_cast<void*>(freeze_buffer_), 0, sizeof(Frame<float>) * kFreezeBufferFrames);
    }

    void Write(Frame<float> frame, bool freeze) {
        if (freeze) {
            if (!frozen_) {
                freeze_buffer_[0] = frame;
                freeze_count_ = 1;
            } else if (freeze_count_ <= kFreezeBufferFrames - 1) {
                freeze_buffer_[freeze_count_] = frame;
                ++freeze_count_;
            }
            frozen_ = true;
            return;
        }
        if (frozen_ && freeze_count_ != 0) crossfade_length_ = freeze_count_;
        if (freeze_count_ != 0) {
            // Fade from what arrived after the freeze began back to the live input.
            float t = static_cast<float>(freeze_count_) / static_cast<float>(crossfade_length_);
            float w = t * t * (3.0f - 2.0f * t);
            const Frame<float>& captured = freeze_buffer_[crossfade_length_ - freeze_count_];
            frame.l += w * (captured.l - frame.l);
            frame.r += w * (captured.r - frame.r);
            --freeze_count_;
        }
        Store(write_position_, frame);
        if (write_position_ <= 3) Store(write_position_ + length, frame);
        write_position_ = write_position_ == 0 ? length - 1 : write_position_ - 1;
        if (recorded_count_ < length) ++recorded_count_;
        frozen_ = false;
    }

    // Catmull-Rom read at a delay in 1/1024 frame (0 is the oldest frame, 1024 the newest). A mono
    // line returns its one channel in both halves of the frame. The frame index is taken modulo the
    // length, so a delay beyond the length wraps round to newer audio; a negative one lands in the
    // line as well.
    Frame<float> ReadHermite(int32_t position) const {
        // An arithmetic shift: a negative position keeps its fraction in the low bits.
        const int32_t d = position >> 10;
        const float t = static_cast<float>(position & 1023) * (1.0f / 1024.0f);
        // write_position_ + length - 1 stays below 2 * length and |d| below 2^21: no overflow.
        int32_t i = (write_position_ + length - 1 + d) % length;
        i += i < 0 ? length : 0;
        return ReadHermiteAt(i, t);
    }

    // The index of the newest frame, which a read at delay 0 starts from.
    int32_t newest() const { return write_position_ == 0 ? length - 1 : write_position_ - 1; }

    // ReadHermite for a position known to lie in [0, length * 1024), with newest() taken once for
    // all the reads of one sample: one wrap of the index is enough.
    Frame<float> ReadHermiteFrom(int32_t newest_index, int32_t position) const {
        int32_t i = newest_index + (position >> 10);
        i -= i >= length ? length : 0;
        return ReadHermiteAt(i, static_cast<float>(position & 1023) * (1.0f / 1024.0f));
    }

    // The read at frame index i (0 <= i < length) and fraction t.
    Frame<float> ReadHermiteAt(int32_t i, float t) const {
        if constexpr (channels == 2) {
            // The four frames usually sit side by side in one block: the block is found once.
            const uint32_t offset = static_cast<uint32_t>(i) % kStereoFramesPerBlock;
            if (offset <= kStereoFramesPerBlock - 4) {
                const uint8_t* p =
                    blocks_[static_cast<uint32_t>(i) / kStereoFramesPerBlock] + offset * kStereoFrameBytes;
                if constexpr (resolution == RESOLUTION_16_BIT) {
                    return ReadHermiteAdjacent(p, t);
                } else {
                    Frame<float> x0 = DecodeStereo(p), x1 = DecodeStereo(p + kStereoFrameBytes),
                                 x2 = DecodeStereo(p + 2 * kStereoFrameBytes),
                                 x3 = DecodeStereo(p + 3 * kStereoFrameBytes);
                    return {Interpolate(x0.l, x1.l, x2.l, x3.l, t), Interpolate(x0.r, x1.r, x2.r, x3.r, t)};
                }
            }
        } else if constexpr (resolution == RESOLUTION_16_BIT) {
            // A 16-bit mono block holds 131072 samples: the four usually sit side by side, and the
            // two halves of the frame are one curve through the same values, worked out once.
            const uint32_t offset = static_cast<uint32_t>(i) & 0x1FFFFu;
            if (offset <= 0x1FFFCu) {
                const uint8_t* p = blocks_[static_cast<uint32_t>(i) >> 17] + offset * 2;
                constexpr float kScale = 1.0f / 32768.0f;
                const float v = Interpolate(Get16(p) * kScale, Get16(p + 2) * kScale, Get16(p + 4) * kScale,
                                            Get16(p + 6) * kScale, t);
                return {v, v};
            }
        }
        return ReadHermiteFrameByFrame(i, t);
    }

    int32_t write_position() const { return write_position_; }
    int32_t recorded_count() const { return recorded_count_; }
    bool frozen() const { return frozen_; }
    int32_t freeze_count() const { return freeze_count_; }
    Frame<float>* freeze_buffer() const { return freeze_buffer_; }
    uint8_t* block(uint32_t i) const { return blocks_[i]; }

    // Raw access for tests and the memory clearing: the stored frame at index i.
    Frame<float> Load(int32_t i) const {
        if constexpr (channels == 2) {
            return LoadStereo(i);
        } else {
            float v = LoadMono(i);
            return {v, v};
        }
    }

    // The read's curve through four loaded frames, the bits ReadHermiteAt gives for them.
    static Frame<float> InterpolateFrames(const Frame<float>* x, float t) {
        return {Interpolate(x[0].l, x[1].l, x[2].l, x[3].l, t),
                Interpolate(x[0].r, x[1].r, x[2].r, x[3].r, t)};
    }

  private:
    static float Interpolate(float x0, float x1, float x2, float x3, float t) {
        float c = (x2 - x0) * 0.5f;
        float v = x1 - x2;
        float w = c + v;
        float a = w + v + (x3 - x1) * 0.5f;
        float b = w + a;
        return ((a * t - b) * t + c) * t + x1;
    }

    // Kept out of line so that the common read above stays small enough to inline.
    [[gnu::noinline]] Frame<float> ReadHermiteFrameByFrame(int32_t i, float t) const {
        Frame<float> x0 = Load(i), x1 = Load(i + 1), x2 = Load(i + 2), x3 = Load(i + 3);
        return {Interpolate(x0.l, x1.l, x2.l, x3.l, t), Interpolate(x0.r, x1.r, x2.r, x3.r, t)};
    }

    // The lane-wise form of Interpolate: the same operations in the same order, so the same bits.
    // Every intermediate is zero or above 2^-50 in size, far from the denormals NEON flushes.
    static Frame<float> ReadHermiteAdjacent(const uint8_t* p, float t) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
        // l0 r0 l1 r1 and l2 r2 l3 r3, each int16 sign-extended before the conversion.
        const __m128 a = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16)), scale);
        const __m128 b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16)), scale);
        const __m128 x0 = a, x1 = _mm_movehl_ps(a, a), x2 = b, x3 = _mm_movehl_ps(b, b);
        const __m128 half = _mm_set1_ps(0.5f), tv = _mm_set1_ps(t);
        const __m128 c = _mm_mul_ps(_mm_sub_ps(x2, x0), half);
        const __m128 v = _mm_sub_ps(x1, x2);
        const __m128 w = _mm_add_ps(c, v);
        const __m128 h = _mm_add_ps(_mm_add_ps(w, v), _mm_mul_ps(_mm_sub_ps(x3, x1), half));
        const __m128 k = _mm_add_ps(w, h);
        __m128 y = _mm_sub_ps(_mm_mul_ps(h, tv), k);
        y = _mm_add_ps(_mm_mul_ps(y, tv), c);
        y = _mm_add_ps(_mm_mul_ps(y, tv), x1);
        return {zazivi::simd::lane(y, 0), zazivi::simd::lane(y, 1)};
    }

    static int16_t Quantize(float x, float scale) {
        float y = x * scale;
        y = y < 32767.0f ? y : 32767.0f;
        y = y > -32768.0f ? y : -32768.0f;
        return static_cast<int16_t>(y);
    }

    static float Decode8(uint8_t code) { return lut_ulaw_f[code]; }
    static float Decode12(int32_t v12) {
        return static_cast<float>((v12 ^ 0x800) - 0x800) * (1.0f / 2048.0f);
    }

    void Store(int32_t i, const Frame<float>& frame) {
        if constexpr (channels == 2) {
            int16_t l = Quantize(frame.l, 32768.0f), r = Quantize(frame.r, 32768.0f);
            if constexpr (resolution == RESOLUTION_16_BIT) {
                uint8_t* p = blocks_[i >> 16] + (i & 0xFFFF) * 4;
                Put16(p, l);
                Put16(p + 2, r);
            } else if constexpr (resolution == RESOLUTION_12_BIT) {
                uint8_t* p = blocks_[i / kGroupsPerBlock] + (i % kGroupsPerBlock) * 3;
                int32_t a = (l >> 4) & 0xFFF, b = (r >> 4) & 0xFFF;
                p[0] = static_cast<uint8_t>(a & 0xFF);
                p[1] = static_cast<uint8_t>(((b & 0xF) << 4) | (a >> 8));
                p[2] = static_cast<uint8_t>(b >> 4);
            } else {
                uint8_t* p = blocks_[i >> 17] + (i & 0x1FFFF) * 2;
                p[0] = Lin2MuLaw(l);
                p[1] = Lin2MuLaw(r);
            }
        } else {
            int16_t v = Quantize(frame.l + frame.r, 16384.0f);
            if constexpr (resolution == RESOLUTION_16_BIT) {
                Put16(blocks_[i >> 17] + (i & 0x1FFFF) * 2, v);
            } else if constexpr (resolution == RESOLUTION_12_BIT) {
                int32_t group = i >> 1;
                uint8_t* p = blocks_[group / kGroupsPerBlock] + (group % kGroupsPerBlock) * 3;
                int32_t a = (v >> 4) & 0xFFF;
                if (i & 1) {
                    // The odd sample sits where a stereo frame keeps its left value.
                    p[0] = static_cast<uint8_t>(a & 0xFF);
                    p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (a >> 8));
                } else {
                    p[1] = static_cast<uint8_t>((p[1] & 0x0F) | ((a & 0xF) << 4));
                    p[2] = static_cast<uint8_t>(a >> 4);
                }
            } else {
                blocks_[i >> 18][i & 0x3FFFF] = Lin2MuLaw(v);
            }
        }
    }

    Frame<float> LoadStereo(int32_t i) const {
        const uint32_t u = static_cast<uint32_t>(i);
        return DecodeStereo(blocks_[u / kStereoFramesPerBlock] +
                            (u % kStereoFramesPerBlock) * kStereoFrameBytes);
    }

    static Frame<float> DecodeStereo(const uint8_t* p) {
        if constexpr (resolution == RESOLUTION_16_BIT) {
            return {Get16(p) * (1.0f / 32768.0f), Get16(p + 2) * (1.0f / 32768.0f)};
        } else if constexpr (resolution == RESOLUTION_12_BIT) {
            return {Decode12(p[0] | ((p[1] & 0xF) << 8)), Decode12((p[1] >> 4) | (p[2] << 4))};
        } else {
            return {Decode8(p[0]), Decode8(p[1])};
        }
    }

    float LoadMono(int32_t i) const {
        if constexpr (resolution == RESOLUTION_16_BIT) {
            return Get16(blocks_[i >> 17] + (i & 0x1FFFF) * 2) * (1.0f / 32768.0f);
        } else if constexpr (resolution == RESOLUTION_12_BIT) {
            int32_t group = i >> 1;
            const uint8_t* p = blocks_[group / kGroupsPerBlock] + (group % kGroupsPerBlock) * 3;
            return (i & 1) ? Decode12(p[0] | ((p[1] & 0xF) << 8)) : Decode12((p[1] >> 4) | (p[2] << 4));
        } else {
            return Decode8(blocks_[i >> 18][i & 0x3FFFF]);
        }
    }

    static void Put16(uint8_t* p, int16_t v) {
        uint16_t u = static_cast<uint16_t>(v);
        p[0] = static_cast<uint8_t>(u & 0xFF);
        p[1] = static_cast<uint8_t>(u >> 8);
    }
    static float Get16(const uint8_t* p) {
        return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
    }

    uint8_t* blocks_[num_blocks] = {};
    Frame<float>* freeze_buffer_ = nullptr;
    int32_t write_position_ = 0;
    int32_t freeze_count_ = 0;
    int32_t crossfade_length_ = 0;
    int32_t recorded_count_ = length;
    bool frozen_ = false;
};

}  // namespace rivor
