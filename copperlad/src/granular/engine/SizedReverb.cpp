#include "granular/engine/SizedReverb.hpp"

#include "common/TableIndex.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rivor {

namespace {
// Line bases inside the circular buffer and their fixed read delays.
constexpr int32_t kInputLine = 0;
constexpr int32_t kDiffuser1Tail = 100, kDiffuser1TailDelay = 49;
constexpr int32_t kDiffuser2 = 151, kDiffuser2Delay = 213;
constexpr int32_t kDiffuser3 = 366, kDiffuser3Delay = 318;
constexpr int32_t kDiffuser4 = 686, kDiffuser4Delay = 526;
constexpr int32_t kLeftAllpassA = 1214, kLeftAllpassADelay = 2181;
constexpr int32_t kLeftAllpassB = 3397, kLeftAllpassBDelay = 2689;
constexpr int32_t kLeftDelay = 6088;
constexpr int32_t kRightAllpassA = 10590, kRightAllpassADelay = 2524;
constexpr int32_t kRightAllpassB = 13116, kRightAllpassBDelay = 2196;
constexpr int32_t kRightDelay = 15314;
constexpr float kDiffusion = 0.625f;
}  // namespace

void SizedReverb::Oscillator::Init(float cycles_per_update) {
    float g = 0.25f - cycles_per_update;
    coefficient = 16.0f * g * (1.0f - 2.0f * g);
    amplitude = coefficient / 4.0f;
    previous = coefficient / 4.0f;
    current = 0.5f;
}

void SizedReverb::Init(int16_t* buffer_, float rate) {
    buffer = buffer_;
    std::memset(buffer, 0, sizeof(int16_t) * kSize);
    write_index = 0;
    diffusion = 0.625f;
    modulation_depth = 1.0f;
    size = size_target = 1.0f;
    force_general = false;
    silence_skip_enabled = true;
    skipping = false;
    silent_count = kSize;
    decay = 0.0f;
    Configure(rate);
}

void SizedReverb::Configure(float rate) {
    lfo_1.Init(16.0f / rate);  // 0.5 Hz, stepped every 32 samples
    lfo_2.Init(9.6f / rate);   // 0.3 Hz
    amount = 0.0f;
    wet_gain = dry_gain = input_gain = 0.0f;
    lowpass_left = lowpass_right = 0.0f;
    lowpass = 0.7f;
}

float SizedReverb::ReadInterpolated(int32_t base, float delay) const {
    int32_t integral = copperlad::tableIndex(delay, kSize - 2);
    float fractional = delay - static_cast<float>(integral);
    float a = Read(base, integral);
    float b = Read(base, integral + 1);
    return a + (b - a) * fractional;
}

float SizedReverb::Write(int32_t base, float v) {
    float scaled = v * 32768.0f;
    scaled = scaled < 32767.0f ? scaled : 32767.0f;
    scaled = scaled > -32768.0f ? scaled : -32768.0f;
    buffer[(write_index + base) & (kSize - 1)] = static_cast<int16_t>(scaled);
    return std::fabs(v);
}

void SizedReverb::Step() {
    write_index = (write_index - 1) & (kSize - 1);
    if ((write_index & 31) == 0) {
        lfo_1.Update();
        lfo_2.Update();
    }
}

void SizedReverb::ProcessTank(Frame<float>* frames, size_t n) {
    if (n == 0) return;
    float b = amount;
    float a = b * (2.0f - b);
    float q = 1.0f - 0.333f * decay;
    float count = static_cast<float>(n);
    float input_step = (0.2f * q * a * (2.0f - a) - input_gain) / count;
    float wet_step = (2.0f / q - wet_gain) / count;
    float dry_step = ((1.0f - b) * (1.0f + b) - dry_gain) / count;
    float in_gain = input_gain, wet = wet_gain, dry = dry_gain;

    skipping = silence_skip_enabled && input_gain == 0.0f && amount == 0.0f && lowpass_left == 0.0f &&
               lowpass_right == 0.0f && silent_count >= kSize;
    if (skipping) {
        // The tank has decayed and nothing feeds it: only the dry path runs.
        for (size_t i = 0; i < n; ++i) {
            in_gain += input_step;
            wet += wet_step;
            dry += dry_step;
            Step();
            frames[i].l *= dry;
            frames[i].r *= dry;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            in_gain += input_step;
            wet += wet_step;
            dry += dry_step;
            Step();
            float x = frames[i].l + frames[i].r;
            float loudest = 0.0f;

            float m = ReadInterpolated(kInputLine, 10.0f + 80.0f * lfo_1.value());
            loudest = std::max(loudest, Write(kDiffuser1Tail, m));
            float d1 = Read(kDiffuser1Tail, kDiffuser1TailDelay);
            float v = x * in_gain + kDiffusion * d1;
            loudest = std::max(loudest, Write(kInputLine, v));
            float z = d1 - kDiffusion * v;

            auto allpass = [&](int32_t base, int32_t delay, float coefficient, float in) {
                float d = Read(base, delay);
                float w = in + coefficient * d;
                loudest = std::max(loudest, Write(base, w));
                return d - coefficient * w;
            };
            z = allpass(kDiffuser2, kDiffuser2Delay, kDiffusion, z);
            z = allpass(kDiffuser3, kDiffuser3Delay, kDiffusion, z);
            z = allpass(kDiffuser4, kDiffuser4Delay, kDiffusion, z);

            float from_right = ReadInterpolated(kRightDelay, 6261.0f + 50.0f * lfo_2.value());
            lowpass_left += lowpass * (z + decay * from_right - lowpass_left);
            float yl = allpass(kLeftAllpassA, kLeftAllpassADelay, -kDiffusion, lowpass_left);
            yl = allpass(kLeftAllpassB, kLeftAllpassBDelay, kDiffusion, yl);
            loudest = std::max(loudest, Write(kLeftDelay, yl));

            float from_left = ReadInterpolated(kLeftDelay, 4460.0f + 40.0f * lfo_1.value());
            lowpass_right += lowpass * (z + decay * from_left - lowpass_right);
            float yr = allpass(kRightAllpassA, kRightAllpassADelay, kDiffusion, lowpass_right);
            yr = allpass(kRightAllpassB, kRightAllpassBDelay, -kDiffusion, yr);
            loudest = std::max(loudest, Write(kRightDelay, yr));

            frames[i].l = yl * wet + frames[i].l * dry;
            frames[i].r = yr * wet + frames[i].r * dry;
            if (loudest >= 1.0f / 32768.0f)
                silent_count = 0;
            else if (silent_count < kSize)
                ++silent_count;
        }
    }
    input_gain = in_gain;
    wet_gain = wet;
    dry_gain = dry;
}

}  // namespace rivor
