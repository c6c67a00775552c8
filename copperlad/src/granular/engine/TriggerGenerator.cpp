#include "granular/engine/TriggerGenerator.hpp"

#include "common/TableIndex.hpp"
#include "common/Random.hpp"
#include "granular/engine/Tables.hpp"

#include <algorithm>

namespace rivor {

using copperlad_dsputil::Random;
using copperlad_dsputil::SemitonesToRatio;

namespace {
constexpr size_t kChunk = 64;
}

void TriggerGenerator::Init(float rate) {
    phase = 0.0f;
    int32_t half_second = static_cast<int32_t>(rate * 0.5f);
    increment = 1.0f / static_cast<float>(half_second);
    target_increment = increment;
    glide = 1.0f;
    interval_factor = 1.0f;
    inverse_rate = 1.0f / rate;
    last_division = 1;
    synced = false;
    division_count = 8;
    division_hysteresis = 0.075f;
    division_scale = 8.0f;
    division_offset = -0.5f;
    division_index = 0;
    base_frequency = 130.812775f / rate;
    sync_threshold = static_cast<int32_t>(rate * 0.020833334f);
    accepted = true;
    beat_index = 0;
    counter = half_second;
    timeout = static_cast<int32_t>(rate * 4.0f);
    min_timeout = timeout;
    previous_gate = 0;
}

void TriggerGenerator::Render(SeedButtonState seed, const uint8_t* gate_flags, float value, float cv_near,
                              float cv_far, Output* output, size_t size) {
    if (gate_flags && seed != SEED_BUTTON_LOCKED) {
        RenderDivider(gate_flags, std::clamp(value + cv_near + cv_far, 0.0f, 1.0f), output, size);
        return;
    }
    float ratio = SemitonesToRatio(60.0f * cv_far);
    float d = std::clamp(value + cv_near, 0.0f, 1.0f);
    for (size_t done = 0; done < size; done += kChunk) {
        size_t n = std::min(kChunk, size - done);
        // The internal gate is high while the button is pressed or latched or the gate is high.
        uint8_t gate[kChunk];
        for (size_t i = 0; i < n; ++i) {
            bool high =
                (gate_flags && (gate_flags[done + i] & GATE_FLAG_HIGH)) || seed != SEED_BUTTON_RELEASED;
            uint8_t flags = (previous_gate & GATE_FLAG_HIGH) ? (high ? 1 : 4) : (high ? 3 : 0);
            gate[i] = flags;
            previous_gate = flags;
        }
        Output* out = output + done;
        if (d < 0.48f) {
            interval_factor = 1.0f;
            RenderPulseTrain(gate, base_frequency * ratio * SemitonesToRatio(-192.0f * d), false, out, n);
        } else if (d > 0.52f) {
            RenderPulseTrain(gate, base_frequency * 0.5f * ratio * SemitonesToRatio(192.0f * (d - 1.0f)),
                             true, out, n);
        } else if (seed == SEED_BUTTON_LOCKED) {
            for (size_t i = 0; i < n; ++i) out[i] = {false, false, 0.0f, 0.0f, phase};
        } else {
            RenderByHand(gate, d, out, n);
        }
    }
}

void TriggerGenerator::RenderByHand(const uint8_t* gate, float density, Output* output, size_t size) {
    float regularity = 1.0f + (0.48f - density) * 25.0f;
    for (size_t i = 0; i < size; ++i) {
        phase += increment;
        bool trigger = (gate[i] & GATE_FLAG_RISING) != 0;
        if (trigger) {
            increment = 1.0f / static_cast<float>(counter);
            phase = 0.0f;
            counter = 1;
        } else {
            ++counter;
            if (phase >= 1.0f) phase = 1.0f;
        }
        output[i] = {trigger, (gate[i] & GATE_FLAG_HIGH) != 0, 0.0f, regularity, phase};
    }
}

void TriggerGenerator::RenderPulseTrain(const uint8_t* gate_flags, float frequency, bool random,
                                        Output* output, size_t size) {
    if (!random) interval_factor = 1.0f;
    float regularity = random ? 0.0f : 1.0f;
    for (size_t i = 0; i < size; ++i) {
        float g = std::clamp(frequency * interval_factor, 0.000001f, 0.25f);
        bool high = (gate_flags[i] & GATE_FLAG_HIGH) != 0;
        if (high) phase += g;
        Output& o = output[i];
        o.regularity = regularity;
        if (gate_flags[i] & GATE_FLAG_RISING) {
            phase = 0.0f;
            o.trigger = true;
            o.subsample_offset = 0.0f;
            o.gate = true;
        } else if (phase >= 1.0f) {
            o.gate = phase < 1.5f;
            phase -= 1.0f;
            o.trigger = true;
            o.subsample_offset = phase / g;
        } else {
            o.trigger = false;
            o.subsample_offset = 0.0f;
            o.gate = phase < 0.5f;
        }
        if (!high) o.gate = false;
        if (o.trigger && random) {
            // The next interval is about -ln(1 - u) periods: exponential spacing.
            float u = 0.1f + 0.9f * (static_cast<float>(Random::GetWord()) * (1.0f / 4294967296.0f));
            interval_factor = 1.0f / (u * (1.0f + u * (0.5f + u * (0.3333f + 0.25f * u))));
        }
        o.phase = phase;
    }
}

void TriggerGenerator::RenderDivider(const uint8_t* gate_flags, float density, Output* output, size_t size) {
    int32_t division = 1;
    float probability;
    float regularity;
    if (density < 0.48f) {
        float a = density * division_scale * 2.15f + division_offset;
        float rounding = a <= static_cast<float>(division_index) ? division_hysteresis : -division_hysteresis;
        division_index = copperlad::tableIndex(a + 0.5f + rounding, division_count - 1);
        division = kDivisionRatios[division_index];
        probability = 1.0201f;
        regularity = 1.0f;
    } else {
        float p = (density - 0.52f) * 2.15f;
        probability = p < 0.0f ? 0.0f : p * p;
        regularity = probability >= 1.0f ? 1.0f : 0.0f;
    }
    for (size_t i = 0; i < size; ++i) {
        increment += (target_increment - increment) * glide;
        phase += increment;
        bool rising = (gate_flags[i] & GATE_FLAG_RISING) != 0;
        if (!rising) {
            ++counter;
        } else {
            int32_t edge_index, next_index;
            if (counter >= timeout) {
                phase = 0.0f;
                edge_index = 0;
                next_index = 1;
            } else {
                edge_index = beat_index;
                next_index = (beat_index + 1) % 48;
            }
            timeout = std::max(min_timeout, 4 * counter);
            synced = probability >= 1.0f && counter < sync_threshold + (synced ? 8 : 0);
            float u = Random::GetFloat();
            bool accept = u < probability && edge_index % division == 0;
            float count = static_cast<float>(counter);
            if (accept && probability < 1.0f) {
                target_increment = probability / count;
                phase = 0.0f;
                glide = 1.0f;
            } else if (accept && !synced) {
                target_increment = 1.0f / (count * static_cast<float>(division));
                phase = 0.0f;
                glide = 1.0f;
            } else if (accept) {
                target_increment = 1.0f / (count * static_cast<float>(division));
                bool jump = target_increment < increment * (0.98f - 2.0f / count) ||
                            target_increment > increment * (1.02f + 2.0f / count) ||
                            division != last_division;
                glide = jump ? 1.0f : count * inverse_rate;
                last_division = division;
            } else if (probability < 1.0f) {
                target_increment *= 1.0f - probability;
            }
            accepted = accept;
            beat_index = next_index;
            counter = 1;
        }
        Output& o = output[i];
        if (synced) {
            if (phase >= 1.0f) {
                phase -= 1.0f;
                o.trigger = true;
                o.subsample_offset = phase / increment;
            } else {
                o.trigger = false;
                o.subsample_offset = 0.0f;
            }
            o.gate = phase < 0.5f;
        } else {
            if (phase >= 1.0f) phase = 1.0f;
            o.trigger = rising && accepted;
            o.gate = (gate_flags[i] & GATE_FLAG_HIGH) && accepted;
            o.subsample_offset = 0.0f;
        }
        o.regularity = regularity;
        o.phase = phase;
    }
}

}  // namespace rivor
