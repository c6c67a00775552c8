#include "FrequencyShifterEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/NativeEffectMath.h"

namespace {
constexpr double pi = 3.14159265358979323846;
// The smallest feedback the ring-out length considers: ln of it is -11.052409.
constexpr float feedbackFloor = 1.5848926e-05f;
constexpr float lnFeedbackFloor = 11.052409f;

/** The integer part of x held to lo..hi; NaN counts as lo. */
int truncateInto(float x, int lo, int hi) {
    if (!(x > static_cast<float>(lo))) return lo;
    if (x >= static_cast<float>(hi)) return hi;
    return static_cast<int>(x);
}
}  // namespace

namespace {
using slot_spec::atMin;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S frequencyShifterSlots[] = {val(0, "Left", 47, 1, 0.f), val(1, "Right", 5, 1, 1.f),
                                       atMin(2, "Time", 52, 3, S::Leave), val(3, "Feedback", 1, 3, 0.f),
                                       val(4, "Mix", 1, 5, 1.f)};
}  // namespace

FrequencyShifterEffect::FrequencyShifterEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(frequencyShifterSlots)) {
    std::memset(delayBuffer, 0, sizeof delayBuffer);
}

const char* FrequencyShifterEffect::group_label(int id) {
    static const char* const labels[] = {"Shift", "Delay", "Output"};
    return id >= 0 && id < 3 ? labels[id] : nullptr;
}

int FrequencyShifterEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 7, 13};
    return id >= 0 && id < 3 ? rows[id] : 0;
}

void FrequencyShifterEffect::init() {
    std::memset(delayBuffer, 0, sizeof delayBuffer);
    writePosition = 0;
    realFilter.reset();
    imagFilter.reset();
    ringout_counter = ringout_never_fed;
    tempoSeen = storage->tempoSyncRatioInv != 0.f;
    setvars(true);
    tempoSeen = storage->tempoSyncRatioInv != 0.f;
}

void FrequencyShifterEffect::suspend() {
    init();
    ringout_counter = ringout_never_fed;
}

void FrequencyShifterEffect::setShift(QuadratureOscillator& in, QuadratureOscillator& out, double w) {
    in.setRateAndRenormalise(pi / 2 - std::min(w, 0.0));
    out.setRateAndRenormalise(pi / 2 + std::max(w, 0.0));
}

void FrequencyShifterEffect::setvars(bool initial) {
    // The first block with a known tempo reads the stored time, as a synced delay starts from it.
    if (!tempoSeen && storage->tempoSyncRatioInv != 0.f) {
        initial = true;
        tempoSeen = true;
    }
    const float fb = std::max(*param_float[Feedback], 0.f);
    feedbackRamp.newValue(fb * fb * fb);

    const Parameter& time = fx_storage->p[Time];
    const float t = initial ? time.value.f : *param_float[Time];
    const float k = time.temposync ? storage->tempoSyncRatioInv : 1.f;
    delayTime.newValue(k * storage->sampleRate * storage->note_to_pitch_ignoring_tuning(12 * t) - 6.f);

    mixSmoother.setTargetSmoothed(*param_float[Mix]);

    const double hzPerUnit = fx_storage->p[Left].extend_range ? 1000 : 10;
    const double w = 2 * (*param_float[Left] * hzPerUnit * pi) / storage->sampleRate;
    setShift(shiftInL, shiftOutL, w);
    double wR = w * *param_float[Right];
    if (*param_float[Right] == 1.f) {
        // Linked: the right phasors drift onto the left ones.
        auto pull = [](QuadratureOscillator& o, const QuadratureOscillator& to) {
            o.r = static_cast<float>(0.99 * o.r + 0.01 * to.r);
            o.i = static_cast<float>(0.99 * o.i + 0.01 * to.i);
        };
        pull(shiftInR, shiftInL);
        pull(shiftOutR, shiftOutL);
        wR = w;
    }
    setShift(shiftInR, shiftOutR, wR);

    const float f = std::max(feedbackRamp.value, feedbackFloor);
    if (f < 1.f) {
        const float blocks = delayTime.value * 0.125f * (1.f - lnFeedbackFloor / std::log(f));
        ringoutBlocks = truncateInto(blocks, 0, 1 << 30);
    } else {
        ringout_counter = 0;
        ringoutBlocks = -1;
    }
}

void FrequencyShifterEffect::process(float* dataL, float* dataR) {
    setvars(false);
    const float* sinc = storage->sincTable12Wide;
    alignas(16) float reL[block_size], reR[block_size], imL[block_size], imR[block_size];
    for (int k = 0; k < block_size; ++k) {
        delayTime.process();
        const float v = delayTime.value;
        const int i = truncateInto(v, shortest_delay, longest_delay);
        const int rp = writePosition - i + k;
        const int idx = truncateInto(256.f * (static_cast<float>(i + 1) - v), 0, 255);
        // Taps newest first from rp.
        const float tapL = brevo::nativefx::sincRead12(delayBuffer[0], delay_mask, rp, sinc + 12 * idx);
        const float tapR = brevo::nativefx::sincRead12(delayBuffer[1], delay_mask, rp, sinc + 12 * idx);
        shiftInL.process();
        reL[k] = tapL * shiftInL.r;
        imL[k] = tapL * shiftInL.i;
        shiftInR.process();
        reR[k] = tapR * shiftInR.r;
        imR[k] = tapR * shiftInR.i;
    }
    realFilter.process_block(reL, reR, block_size);
    imagFilter.process_block(imL, imR, block_size);

    alignas(16) float wetL[block_size], wetR[block_size];
    const float* const soft = brevo::nativefx::shapeTable(1);
    for (int k = 0; k < block_size; ++k) {
        shiftOutL.process();
        wetL[k] = 2.f * (reL[k] * shiftOutL.r + imL[k] * shiftOutL.i);
        feedbackRamp.advance();
        const float g = feedbackRamp.value;
        shiftOutR.process();
        wetR[k] = 2.f * (reR[k] * shiftOutR.r + imR[k] * shiftOutR.i);
        const int wp = (writePosition + k) & delay_mask;
        delayBuffer[0][wp] = dataL[k] + brevo::nativefx::shapeFrom(soft, wetL[k] * g);
        delayBuffer[1][wp] = dataR[k] + brevo::nativefx::shapeFrom(soft, wetR[k] * g);
    }
    mixSmoother.crossfadeStereo(dataL, dataR, wetL, wetR);
    writePosition = (writePosition + block_size) & delay_mask;
}
