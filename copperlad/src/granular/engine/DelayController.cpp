#include "granular/engine/DelayController.hpp"

#include "common/TableIndex.hpp"
#include "granular/engine/Tables.hpp"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

namespace rivor {

using copperlad_dsputil::SemitonesToRatio;

namespace {
constexpr int32_t kShortestTap = 68;

float ReadTable6(const float (&table)[6], float x) {
    int32_t i = copperlad::tableIndex(x, 5);
    if (i >= 5) return table[5];
    return table[i] + (x - static_cast<float>(i)) * (table[i + 1] - table[i]);
}

// Tap envelope: rising to a peak placed by the shape, then falling to 0 at the cycle's end; below
// shape 0.2, from flat towards a sharp attack and a linear decay.
float TapEnvelope(float p, float s) {
    static const float kPeak[6] = {0.0f, 0.001f, 0.01f, 0.5f, 0.75f, 0.999f};
    if (s >= 0.2f) {
        float e = ReadTable6(kPeak, s * 5.0f);
        return p < e ? p / e : 1.0f + (e - p) / (1.0f - e);
    }
    float v = p < 0.001f ? p / 0.001f - 1.0f : (0.001f - p) / 0.999f;
    return 1.0f + 5.0f * s * v;
}

float SliceTriangle(float p) {
    return p < 0.5f ? 2.0f * p : 1.0f + (0.5f - p) * 2.0f;
}
}  // namespace

void DelayClock::Init(float rate) {
    last_period = period = measured_period = rate / 4.0f;
    phase = 1.0f;
    phase_increment = max_increment = 50.0f / rate;
    min_increment = 4.0f / rate;
    tolerance = rate * 0.001f;
    stability = 1.0f;
    pending = false;
    counter = 0;
    max_interval = static_cast<int32_t>(rate * 4.0f);
    beat_count = 0;
}

void DelayClock::TakePeriod() {
    last_period = period;
    period = measured_period;
    ++beat_count;
    phase = 0.0f;
    phase_increment = std::clamp(2.0f / measured_period, min_increment, max_increment);
    pending = false;
}

void DelayClock::Process(bool edge, bool tap) {
    ++counter;
    phase += phase_increment;
    bool wrapped = false;
    if (phase >= 1.0f) {
        phase = 1.0f;
        wrapped = true;
    }
    if (!edge && !tap) {
        if (wrapped && pending) TakePeriod();
        return;
    }
    if (counter >= max_interval) {
        // Intervals of four seconds or more are not tempo.
        counter = 0;
        if (tap ? pending : (wrapped && pending)) TakePeriod();
        return;
    }
    float interval = static_cast<float>(counter);
    if (std::fabs(interval - period) > tolerance) {
        measured_period = interval;
        stability = 1.0f;
        pending = true;
        counter = 0;
        if (tap || wrapped) TakePeriod();
        return;
    }
    float previous_measured = measured_period;
    float previous_stability = stability;
    measured_period += (interval - measured_period) * 0.1f;
    stability = stability > 1.0f / 19.0f ? stability * 0.95f : 0.05f;
    counter = 0;
    if (pending) {
        if (tap || wrapped) TakePeriod();
    } else if (tap) {
        TakePeriod();
    } else if (std::fabs(previous_measured - period) > tolerance * previous_stability) {
        pending = true;
        if (wrapped) TakePeriod();
    }
}

void DelayController::Init(float rate, int32_t max_delay_samples) {
    max_delay = max_delay_samples;
    ratio_weight[0] = 1.0f;
    ratio_weight[1] = 0.0f;
    std::fill(std::begin(tap_gain), std::end(tap_gain), 0.0f);
    clock.Init(rate);
    std::memset(slices, 0, sizeof(slices));
    for (Quantizer& q : quantizers) q = {2, 0.05f, 2.0f, -0.5f, 0};
    std::memset(tap_phase, 0, sizeof(tap_phase));
    time_walk.Init(0.1f / rate);
    shape_walk.Init(0.1f / rate);
    free_lfo_phase = 0.0f;
    free_lfo_increment = 0.17f / rate;
    interval_follower = {0.0f, 0.0025f};
    speed_follower = {0.0f, 0.0025f};
    position_follower = {0.0f, 0.0025f};
    time_smoothed = shape_value = cv_smoothed = interval_value = 0.0f;
    speed_ratio = 1.0f;
    previous_freeze = 0;
    previous_seed = 0;
}

void DelayController::Render(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze, float value,
                             float cv_near, float cv_far, RandomizedParameter& time,
                             RandomizedParameter& shape, Output* output, size_t size) {
    if (seed == SEED_BUTTON_LOCKED && gate_flags == nullptr) {
        RenderInternal<false>(seed, gate_flags, freeze, value, cv_near, cv_far, time, shape, output, size);
    } else {
        RenderInternal<true>(seed, gate_flags, freeze, value, cv_near, cv_far, time, shape, output, size);
    }
}

template <bool clocked>
void DelayController::RenderInternal(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze,
                                     float value, float cv_near, float cv_far, RandomizedParameter& time,
                                     RandomizedParameter& shape, Output* output, size_t size) {
    if (size == 0) return;
    const float n = static_cast<float>(size);
    cv_smoothed += 0.05f * ((clocked ? cv_near + cv_far : cv_near) - cv_smoothed);
    float interval_target = interval_follower.Follow(std::clamp(value + cv_smoothed, 0.0f, 1.0f));
    float interval_step = (interval_target - interval_value) / n;
    float time_value =
        std::clamp(time.value(&time_walk, static_cast<uint32_t>(size), 1.0f, false), 0.0f, 1.0f) * 1.005f;
    float shape_target =
        std::clamp(shape.value(&shape_walk, static_cast<uint32_t>(size), 1.0f, false), 0.0f, 1.0f) * 0.995f;
    float shape_step = (shape_target - shape_value) / n;
    float speed = speed_follower.Follow(clocked ? 0.0f : cv_far);
    float speed_step = (SemitonesToRatio(-60.0f * speed) - speed_ratio) / n;
    bool tap = false;
    if (clocked) {
        tap = seed == SEED_BUTTON_PRESSED && previous_seed == SEED_BUTTON_RELEASED;
        previous_seed = seed;
    } else {
        previous_seed = SEED_BUTTON_LOCKED;
    }

    for (size_t i = 0; i < size; ++i) {
        interval_value += interval_step;
        shape_value += shape_step;
        speed_ratio += speed_step;
        float ratio[2], ratio_w[2];
        if (clocked) {
            bool edge = gate_flags && (gate_flags[i] & GATE_FLAG_RISING);
            clock.Process(edge, tap && i == 0);
            float scaled = interval_value * 20.0f;
            int32_t idx = copperlad::tableIndex(scaled, 20);
            float steepness = interval_value < 0.5f ? 4.0f : 1.5f;
            float x = steepness * (scaled - 0.5f - static_cast<float>(idx));
            float c = x < -0.5f ? 0.0f : (x > 0.5f ? 1.0f : x + 0.5f);
            int slot = idx % 2;
            ratio[slot] = kRatio[idx] * speed_ratio;
            ratio_w[slot] = 1.0f - c;
            ratio[1 - slot] = kRatio[idx + 1] * speed_ratio;
            ratio_w[1 - slot] = c;
        } else {
            float deviation = std::fabs(interval_value - 0.5f);
            float p = speed_ratio * static_cast<float>(max_delay) * SemitonesToRatio(-216.0f * deviation);
            float smoothing;
            if (p < static_cast<float>(kShortestTap)) {
                p = static_cast<float>(kShortestTap);
                smoothing = 10.0f / static_cast<float>(kShortestTap);
            } else {
                smoothing = std::clamp(10.0f / p, 0.005f, 0.7f);
            }
            clock.last_period += (p - clock.last_period) * smoothing;
            clock.period += (p - clock.period) * smoothing;
            clock.phase = 1.0f;
            clock.beat_count = 0;
            float a = std::clamp((interval_value - 0.5f) * 25.0f, 0.0f, 1.0f);
            free_lfo_phase += free_lfo_increment;
            if (free_lfo_phase >= 1.0f) free_lfo_phase -= 1.0f;
            float m = a * (0.25f + 0.375f * (1.0f + InterpolateSine(free_lfo_phase)));
            ratio[0] = 1.0f;
            ratio[1] = 0.77f;
            ratio_w[0] = 1.0f - 0.2f * m;
            ratio_w[1] = 0.8f * m;
        }
        ratio_weight[0] = ratio_w[0];
        ratio_weight[1] = ratio_w[1];
        // Period group g plays slot (g + beat_count) mod 2: slot 0 the previous period fading
        // out, slot 1 the new one fading in.
        float period[2], group_weight[2];
        for (int g = 0; g < 2; ++g) {
            int slot = (g + clock.beat_count) & 1;
            period[g] = slot == 0 ? clock.last_period : clock.period;
            group_weight[g] = slot == 0 ? 1.0f - clock.phase : clock.phase;
        }
        // The ratio slot weights multiply into the tap gains below.
        float weighted_ratio[4] = {ratio[0], ratio[1], ratio_w[0], ratio_w[1]};
        bool new_period = clocked && clock.phase == 0.0f && clock.counter == 0;
        bool frozen = freeze[i];
        if (!frozen) {
            RenderTaps(time_value, shape_value, weighted_ratio, period, group_weight, new_period, output[i]);
        } else {
            RenderSlices(time_value, shape_value, weighted_ratio, period, group_weight, new_period,
                         output[i]);
        }
        previous_freeze = frozen;
    }
}

void DelayController::RenderTaps(float time, float shape, const float ratio[4], const float period[2],
                                 const float group_weight[2], bool new_period, Output& out) {
    if (previous_freeze) {
        for (TapPhase& t : tap_phase) t.phase = 0.0f;
    }
    if (new_period) {
        int g = (clock.beat_count + 1) & 1;
        for (int k = 0; k < 4; ++k) tap_phase[4 * g + k].phase = 0.0f;
    }
    time_smoothed += 0.01f * (time - time_smoothed);
    int32_t multiplier_n;
    float d;
    if (time_smoothed < 0.0f) {
        multiplier_n = 1;
        d = 0.0f;
    } else if (time_smoothed > 1.0f) {
        multiplier_n = 16;
        d = 0.0f;
    } else {
        float y = time_smoothed * 15.0f + 1.0f;
        multiplier_n = copperlad::tableIndex(y, 16);
        float f = y - static_cast<float>(multiplier_n);
        d = f < 0.4375f ? 0.0f : (f > 0.5625f ? 1.0f : (f - 0.5f) * 8.0f + 0.5f);
    }
    // The swap keeps a slot's phase continuous while n changes.
    float multiplier[2], multiplier_w[2];
    int slot = multiplier_n & 1;
    multiplier[slot] = static_cast<float>(multiplier_n);
    multiplier_w[slot] = 1.0f - d;
    multiplier[1 - slot] = static_cast<float>(multiplier_n + 1);
    multiplier_w[1 - slot] = d;

    int loudest = 0;
    for (int tap = 0; tap < 8; ++tap) {
        int m = tap & 1, r = (tap >> 1) & 1, g = tap >> 2;
        float length = multiplier[m] * period[g] * ratio[r];
        float delay, increment;
        // A NaN length (from a NaN control) takes the shortest tap, so no phase turns NaN for good.
        if (!(length >= static_cast<float>(kShortestTap))) {
            delay = static_cast<float>(kShortestTap);
            increment = 1.0f / static_cast<float>(kShortestTap);
        } else if (length > static_cast<float>(max_delay)) {
            delay = static_cast<float>(max_delay);
            increment = 1.0f / static_cast<float>(max_delay);
        } else {
            delay = length;
            increment = 1.0f / length;
        }
        float gain = multiplier_w[m] * ratio[2 + r] * group_weight[g];
        tap_gain[tap] = gain;
        TapPhase& tp = tap_phase[tap];
        tp.increment = increment;
        out.taps[tap].delay = static_cast<int32_t>(delay * 1024.0f);
        out.taps[tap].gain = TapEnvelope(tp.phase, shape) * gain;
        tp.phase += increment;
        if (tp.phase >= 1.0f) tp.phase -= 1.0f;
        if (gain > tap_gain[loudest]) loudest = tap;
    }
    out.gate = tap_phase[loudest].phase < 0.5f;
}

void DelayController::StartSlice(int voice, Slice& slice, float period, float ratio, float gain) {
    // Very short periods at the slowest speed could round to nothing; a slice lasts a sample at least.
    int32_t length = std::max<int32_t>(static_cast<int32_t>(period * ratio), 1);
    int32_t steps = max_delay / length;
    Quantizer& q = quantizers[voice];
    if (steps != q.steps) {
        q.steps = steps;
        q.scale = static_cast<float>(steps);
        q.offset = -0.5f;
        q.hysteresis = 0.01f * static_cast<float>(steps);
        q.value = 0;
    }
    float position = q.offset + q.scale * position_follower.value;
    float rounded = position <= static_cast<float>(q.value) ? position + 0.5f + q.hysteresis
                                                            : position + 0.5f - q.hysteresis;
    int32_t chosen = static_cast<int32_t>(rounded);
    if (chosen < 0) {
        q.value = 0;
        slice.start = kShortestTap;
    } else {
        chosen = std::min(chosen, steps - 1);
        q.value = chosen;
        slice.start = chosen * length + kShortestTap;
    }
    slice.remaining = slice.length = length;
    slice.half = length / 2;
    slice.phase = 0.0f;
    slice.increment = 1.0f / static_cast<float>(length);
    slice.gain = gain;
    ++slice.count;
}

void DelayController::RenderSlices(float time, float shape, const float ratio[4], const float period[2],
                                   const float group_weight[2], bool new_period, Output& out) {
    auto clear = [](Slice& s) {
        int32_t count = s.count;
        s = {};
        s.count = count;
    };
    int q = (clock.beat_count + 1) & 1;
    if (!previous_freeze) {
        for (Slice& s : slices) clear(s);
    }
    if (new_period) {
        for (int v : {2 * q, 2 * q + 1}) {
            clear(slices[v]);
            clear(slices[4 + v]);
        }
    }
    position_follower.Follow(time);
    static const float kOverlap[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (int k = 0; k < 4; ++k) {
        int pair = k >> 1;
        float gain = ratio[2 + (k & 1)] * group_weight[pair];
        Slice& main = slices[k];
        Slice& overlap = slices[4 + k];
        if (main.remaining == 0) StartSlice(k, main, period[pair], ratio[k & 1], gain);
        if (main.remaining == main.half) StartSlice(k, overlap, period[pair], ratio[k & 1], gain);

        for (int which = 0; which < 2; ++which) {
            Slice& s = which == 0 ? main : overlap;
            Tap& tap = out.taps[2 * k + which];
            if (s.remaining == 0) {
                tap = {0, 0.0f};
                tap_gain[2 * k + which] = 0.0f;
                continue;
            }
            float p = s.phase;
            float t = SliceTriangle(p);
            float envelope;
            if (which == 1) {
                // The overlapping slice sounds only for shapes between 0.4 and 0.8.
                float table[6] = {kOverlap[0], kOverlap[1], kOverlap[2], t, kOverlap[4], kOverlap[5]};
                envelope = ReadTable6(table, shape * 5.0f);
            } else if (shape >= 0.2f) {
                envelope = TapEnvelope(p, shape);
            } else {
                float tt = t <= 0.01f ? 100.0f * t : 1.0f;
                float u = p < 0.001f ? p / 0.001f : 1.0f + (0.001f - p) / 0.999f;
                envelope = tt + (u - tt) * 5.0f * shape;
            }
            int64_t delay = (static_cast<int64_t>(s.remaining) + s.start) * 1024;
            tap = {static_cast<int32_t>(std::min<int64_t>(delay, INT32_MAX)), s.gain * envelope};
            --s.remaining;
            s.phase += s.increment;
            tap_gain[2 * k + which] = s.remaining > 0 ? s.gain : 0.0f;
        }
    }
    out.gate = slices[2 * q].phase < 0.5f;
}

}  // namespace rivor
