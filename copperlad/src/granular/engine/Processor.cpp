#include "granular/engine/Processor.hpp"

#include "common/TableIndex.hpp"
#include "common/Random.hpp"
#include "granular/engine/Tables.hpp"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

namespace rivor {

float Processor::EngineRate(uint8_t m) {
    static const float kRates[4] = {24000.0f, 48000.0f, 32000.0f, 48000.0f};
    return m < 4 ? kRates[m] : 48000.0f;
}

void Processor::Init(uint8_t* const* blocks, uint16_t* reverb_buffer) {
    layout_16_bit_48k.Init(blocks, 48000.0f);
    layout_12_bit_32k.Init(blocks, 32000.0f);
    layout_12_bit_48k.Init(blocks, 24000.0f);
    layout_8_bit_24k.Init(blocks, 24000.0f);
    std::memset(wow_rings, 0, sizeof(wow_rings));
    wow_rings[0].unused = wow_rings[1].unused = 1;
    wow_rate = 1.0f / 24000.0f;
    wow_delay = 0.0f;
    wow_depth = 1.0f;
    wow_smoothing = 0.95f;
    wow_slow_increment = 1.0f / 24000.0f * 0.125f;
    wow_filtered[0] = wow_filtered[1] = 0.0f;
    for (WowOscillator& o : wow_oscillators) o = {0.0f, 0.0f};
    reverb.Init(reinterpret_cast<int16_t*>(reverb_buffer), 48000.0f);
    dry_gain = wet_gain = 0.0f;
    Configure(MEDIA_16_BIT_48K, false, true);
    mode_lock = MODE_LOCK_NONE;
    std::fill(std::begin(trigger_flags), std::end(trigger_flags), false);
    reverb_enabled = true;
    mode_crossfade = -1.5f;
}

void Processor::Configure(Media new_media, bool new_mono, bool clear) {
    media = new_media;
    mono = new_mono;
    int32_t lines = mono ? 2 : 1;
    int32_t max_delay = 0;
    switch (media) {
        case MEDIA_16_BIT_48K:
            layout_16_bit_48k.Reset(clear);
            max_delay = lines * 192000;
            break;
        case MEDIA_12_BIT_32K:
            layout_12_bit_32k.Reset(clear);
            max_delay = lines * 256000;
            break;
        case MEDIA_12_BIT_48K_HALF_RATE:
            layout_12_bit_48k.Reset(clear);
            max_delay = lines * 256000 * 2;
            break;
        case MEDIA_8_BIT_24K:
            layout_8_bit_24k.Reset(clear);
            max_delay = lines * 384000;
            break;
        default:
            break;
    }
    float rate = EngineRate(media);
    limiters[0] = {0.5f, 0.5f, 0.25f / rate, 0.9f};
    limiters[1] = {0.5f, 0.5f, (1.0f / 6.0f) / rate, 0.9f};
    trigger_generator.Init(rate);
    delay_controller.Init(rate, max_delay);
    reverb.Configure(rate);
}

void Processor::Limiter::Process(Frame<float>* frames, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        float peak = std::min(std::max(std::fabs(frames[i].l), std::fabs(frames[i].r)), 40.0f);
        fast += (peak - fast) * (peak > fast ? 0.1f : release);
        slow += (fast - slow) * (fast > slow ? 0.5f : release);
        if (slow > threshold) {
            float scale = threshold / slow;
            frames[i].l *= scale;
            frames[i].r *= scale;
        }
    }
}

void Processor::Process(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze,
                        ModulatedParameter& modulated, Parameters& parameters, MixParameters& mix,
                        const Frame<float>* input, Frame<float>* output, size_t size) {
    // The host's blocks are a quarter millisecond; longer ones run as several.
    for (size_t done = 0; done < size; done += kMaxBlock) {
        size_t n = std::min(kMaxBlock, size - done);
        ProcessBlock(seed, gate_flags ? gate_flags + done : nullptr, freeze + done, modulated, parameters,
                     mix, input + done, output + done, n);
    }
}

void Processor::DryCopy(const Frame<float>* input, Frame<float>* dry, size_t size) const {
    for (size_t i = 0; i < size; ++i) {
        if (media == MEDIA_12_BIT_32K) {
            dry[i] = {std::trunc(input[i].l * 4096.0f) / 4096.0f, std::trunc(input[i].r * 4096.0f) / 4096.0f};
        } else if (media == MEDIA_8_BIT_24K) {
            auto code = [](float x) {
                float y = std::clamp(x * 32768.0f, -32768.0f, 32767.0f);
                return lut_ulaw_f[Lin2MuLaw(static_cast<int16_t>(y))];
            };
            dry[i] = {code(input[i].l), code(input[i].r)};
        } else {
            dry[i] = input[i];
        }
    }
}

void Processor::WowAndFlutter(Frame<float>* frames, size_t size) {
    const float n = static_cast<float>(size);
    auto advance = [](WowOscillator& o, float increment) {
        o.increment = increment;
        o.phase += increment;
        o.phase -= std::floor(o.phase);
    };
    float slow_before = wow_oscillators[0].phase;
    advance(wow_oscillators[0], wow_slow_increment * n);
    float s1 = (1.0f + InterpolateSine(wow_oscillators[0].phase)) * 0.5f;
    if (slow_before < 0.25f && wow_oscillators[0].phase >= 0.25f) {
        wow_slow_increment = wow_rate * (0.05f + 0.2f * copperlad_dsputil::Random::GetFloat());
    }
    advance(wow_oscillators[1], n * wow_rate * 0.23f * (0.5f + 1.5f * s1 * s1));
    advance(wow_oscillators[2], n * wow_rate * 1.99f);
    float target = 1.0f + (105.0f * (1.0f + InterpolateSine(wow_oscillators[1].phase)) +
                           17.0f * (1.0f + InterpolateSine(wow_oscillators[2].phase))) *
                              wow_depth * 0.5f * (1.0f - 0.4f * s1);
    float step = (target - wow_delay) / n;
    for (size_t i = 0; i < size; ++i) {
        wow_delay += step;
        int32_t integral = copperlad::tableIndex(wow_delay, 126);
        float fractional = wow_delay - static_cast<float>(integral);
        for (int c = 0; c < 2; ++c) {
            WowRing& ring = wow_rings[c];
            float& sample = c == 0 ? frames[i].l : frames[i].r;
            ring.samples[ring.write_index] = sample;
            ring.write_index = (ring.write_index - 1) & 127;
            float a = ring.samples[(ring.write_index + integral) & 127];
            float b = ring.samples[(ring.write_index + integral + 1) & 127];
            float value = a + (b - a) * fractional;
            wow_filtered[c] += wow_smoothing * (value - wow_filtered[c]);
            sample = wow_filtered[c];
        }
    }
}

void Processor::ProcessBlock(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze,
                             ModulatedParameter& modulated, Parameters& parameters, MixParameters& mix,
                             const Frame<float>* input, Frame<float>* output, size_t size) {
    if (size == 0) return;
    const float rate = EngineRate(media);
    const float n = static_cast<float>(size);

    // The mode follows the sign of the crossfade, which moves by 1.0 per second.
    float start;
    bool delay_mode;
    float threshold;
    if (mode_lock == MODE_LOCK_DELAY) {
        start = 1.5f, delay_mode = true, threshold = 0.98f;
    } else if (mode_lock == MODE_LOCK_GRANULAR) {
        start = -1.5f, delay_mode = false, threshold = 0.99f;
    } else {
        start = mode_crossfade;
        delay_mode = mode_crossfade > 0.0f;
        threshold = delay_mode ? 0.98f : 0.99f;
    }
    float direction = parameters.size.base > threshold ? 1.0f : -1.0f;
    mode_crossfade = std::clamp(start + direction * n / rate, -1.5f, 1.5f);

    float d = std::fabs(modulated.value - 0.5f);
    float w = d <= 0.225f ? 0.0f : (d > 0.275f ? 1.0f : (d - 0.225f) * 20.0f);
    float cv_near = modulated.cv * (1.0f - w);
    float cv_far = modulated.cv * w;

    TriggerGenerator::Output triggers[kMaxBlock];
    DelayController::Output delays[kMaxBlock];
    bool gates[kMaxBlock];
    Frame<float> dry[kMaxBlock];
    if (delay_mode) {
        delay_controller.Render(seed, gate_flags, freeze, modulated.value, cv_near, cv_far, parameters.time,
                                parameters.shape, delays, size);
        for (size_t i = 0; i < size; ++i) gates[i] = delays[i].gate;
    } else {
        trigger_generator.Render(seed, gate_flags, modulated.value, cv_near, cv_far, triggers, size);
        for (size_t i = 0; i < size; ++i) gates[i] = triggers[i].gate;
    }
    const TriggerGenerator::Output* t = delay_mode ? nullptr : triggers;
    const DelayController::Output* dl = delay_mode ? delays : nullptr;
    switch (media) {
        case MEDIA_16_BIT_48K:
            layout_16_bit_48k.Process(t, dl, freeze, parameters, mix.feedback, mono, input, output, size);
            break;
        case MEDIA_12_BIT_32K:
            layout_12_bit_32k.Process(t, dl, freeze, parameters, mix.feedback, mono, input, output, size);
            break;
        case MEDIA_12_BIT_48K_HALF_RATE:
            layout_12_bit_48k.Process(t, dl, freeze, parameters, mix.feedback, mono, input, output, size);
            break;
        case MEDIA_8_BIT_24K:
            layout_8_bit_24k.Process(t, dl, freeze, parameters, mix.feedback, mono, input, output, size);
            break;
        default:
            std::fill(output, output + size, Frame<float>{0.0f, 0.0f});
            break;
    }
    DryCopy(input, dry, size);

    // The wet signal is silent around a mode change.
    float magnitude = std::fabs(mode_crossfade);
    float fade = 1.0f;
    if (magnitude < 0.75f) {
        float x = magnitude * (4.0f / 3.0f);
        fade = x * x * (3.0f - 2.0f * x);
    }
    float m = mix.dry_wet;
    float dry_target = (1.0f - m) * (0.75f + 0.75f * m);
    float wet_target = 1.5f * m * (2.0f - m) * fade;
    float dry_step = (dry_target - dry_gain) / n;
    float wet_step = (wet_target - wet_gain) / n;
    float dry_now = dry_gain, wet_now = wet_gain;
    for (size_t i = 0; i < size; ++i) {
        dry_now += dry_step;
        wet_now += wet_step;
        output[i].l = wet_now * output[i].l + dry_now * dry[i].l;
        output[i].r = wet_now * output[i].r + dry_now * dry[i].r;
    }
    if (media == MEDIA_8_BIT_24K) WowAndFlutter(output, size);
    limiters[0].Process(output, size);
    if (reverb_enabled) {
        reverb.amount = mix.reverb * mix.reverb * 0.9f;
        float cubed = mix.reverb * mix.reverb * mix.reverb;
        if (media == MEDIA_16_BIT_48K) {
            reverb.decay = 0.3f + 0.6f * cubed;
            reverb.lowpass = 0.6f;
        } else {
            reverb.decay = 0.45f + 0.5f * cubed;
            reverb.lowpass = 0.4f;
        }
        reverb.ProcessTank(output, size);
    }
    limiters[1].Process(output, size);
    for (size_t i = 0; i < std::min<size_t>(size, 32); ++i) trigger_flags[i] = gates[i];
    dry_gain = dry_now;
    wet_gain = wet_now;
}

}  // namespace rivor
