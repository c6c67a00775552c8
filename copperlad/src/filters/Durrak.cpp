#include "filters/Durrak.hpp"

#include "common/Finite.hpp"
#include "common/Random.hpp"
#include "common/TableIndex.hpp"
#include "filters/DurrakLanes.hpp"

#include <algorithm>
#include <cmath>
#include <span>

using namespace rack;

namespace durrak {

namespace {

// Cutoff breakpoints (log2 Hz): 80, 160, 300, 640, 1000, 2500, 5000, 10000, 20000 Hz.
constexpr float kBreakpoints[9] = {6.321928f,  7.321928f,  8.228819f,  9.321928f, 9.965784f,
                                   11.287712f, 12.287712f, 13.287712f, 14.287712f};
constexpr float kCentsLow[9] = {0.f, 0.f, 0.f, 0.f, 20.f, 15.f, 30.f, 15.f, 0.f};
constexpr float kCentsMid[9] = {10.f, -20.f, -28.f, -45.f, -49.f, -48.f, -48.f, -48.f, -48.f};
// One row per oversampled rate of 96000 x 2^row Hz.
constexpr float kCentsOsc[4][9] = {
    {109.1f, 109.1f, 96.9f, 82.4f, 74.7f, 49.6f, 30.7f, -15.1f, -59.3f},
    {109.1f, 109.1f, 96.9f, 82.2f, 74.2f, 58.8f, 44.5f, 25.8f, -12.0f},
    {109.1f, 109.1f, 96.9f, 82.1f, 74.0f, 58.0f, 49.4f, 42.9f, 38.2f},
    {109.1f, 109.1f, 96.9f, 82.1f, 74.0f, 57.8f, 48.6f, 46.1f, 57.2f},
};
constexpr float kTaperRes[13] = {0.f,  0.1f, 0.2f, 0.3f,  0.4f,  0.5f, 0.6f,
                                 0.7f, 0.8f, 0.9f, 0.94f, 0.96f, 1.f};
constexpr float kTaperK[13] = {0.92f,   0.73f,   0.6273f, 0.5475f, 0.4651f, 0.3852f, 0.3067f,
                               0.2237f, 0.1424f, 0.0624f, 0.0148f, -0.008f, -0.1f};

template <size_t N>
float interpolate(const float (&xs)[N], const float (&ys)[N], float x) {
    if (x <= xs[0]) return ys[0];
    for (size_t i = 1; i < N; ++i)
        if (x <= xs[i]) return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return ys[N - 1];
}

}  // namespace

float newVoicingTaper(float r) {
    if (r <= 0.f) return 0.92f;
    if (r >= 1.f) return -0.1f;
    return interpolate(kTaperRes, kTaperK, r);
}

void Channel::reset() {
    left.clearState();
    right.clearState();
    value = {0.0245f, 1.02f, 0.25f, 1.f, 1.f};
    target = value;
    rightRatio = 1.f;
}

float newVoicingCents(float x, float r, float fsOS) {
    float p = fsOS < 48000.f ? -1.f : std::log2(fsOS / 96000.f);
    float osc;
    if (fsOS > 768000.f) {
        osc = interpolate(kBreakpoints, kCentsOsc[3], x);
    } else {
        int i = 0;
        float fraction = p;
        if (p >= 0.f) {
            i = copperlad::tableIndex(p, 2);
            fraction = p - static_cast<float>(i);
        }
        const float a = interpolate(kBreakpoints, kCentsOsc[i], x);
        const float b = interpolate(kBreakpoints, kCentsOsc[i + 1], x);
        osc = a + fraction * (b - a);
    }
    const float low = interpolate(kBreakpoints, kCentsLow, x);
    const float mid = interpolate(kBreakpoints, kCentsMid, x);
    if (r <= 0.7f) return low + (mid - low) * r / 0.7f;
    const float t = r > 0.95f ? 1.f : 4.f * (r - 0.7f);
    return mid + t * (osc - mid);
}

}  // namespace durrak

Durrak::Durrak() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam(CUTOFF_PARAM, 4.321928f, 14.287712f, 9.965784f, "Cutoff", " Hz", 2.f, 1.f);
    configParam(RESONANCE_PARAM, 0.f, 1.f, 0.65f, "Resonance", "%", 0.f, 100.f);
    configParam(DRIVE_PARAM, 0.f, 1.f, 0.f, "Drive", "%", 0.f, 100.f);
    configSwitch(MODE_PARAM, 0.f, 4.f, 0.f, "Mode", {"Lowpass", "Bandpass", "Highpass", "Notch", "Peak"});
    configParam(CUTOFF_CV_PARAM, -1.f, 1.f, 1.f, "Cutoff CV", "x");
    configParam(RESONANCE_CV_PARAM, -1.f, 1.f, 1.f, "Resonance CV", "x");
    configParam(DRIVE_CV_PARAM, -1.f, 1.f, 1.f, "Drive CV", "x");
    configParam(AMP_DRIVE_PARAM, 0.f, 1.f, 0.6f, "Amp drive", "%", 0.f, 100.f);
    configParam(AMP_DRIVE_CV_PARAM, -1.f, 1.f, 1.f, "Amp drive CV", "x");
    configParam(MODE_CV_PARAM, -1.f, 1.f, 1.f, "Mode CV", "x");
    configInput(AUDIO_L_INPUT, "Audio L");
    configInput(AUDIO_R_INPUT, "Audio R");
    configInput(CUTOFF_CV_INPUT, "Cutoff CV");
    configInput(RESONANCE_CV_INPUT, "Resonance CV");
    configInput(DRIVE_CV_INPUT, "Drive CV");
    configInput(AMP_DRIVE_CV_INPUT, "Amp drive CV");
    configInput(MODE_CV_INPUT, "Mode CV");
    configOutput(AUDIO_L_OUTPUT, "Audio L");
    configOutput(AUDIO_R_OUTPUT, "Audio R");
    configBypass(AUDIO_L_INPUT, AUDIO_L_OUTPUT);
    configBypass(AUDIO_R_INPUT, AUDIO_R_OUTPUT);
    for (durrak::Channel& c : channels_) c.reset();
    SampleRateChangeEvent e;
    e.sampleRate = 44100.f;
    e.sampleTime = 1.f / 44100.f;
    onSampleRateChange(e);
}

float Durrak::cv(int input, int channel) const {
    const Input& in = inputs[input];
    if (channel >= engine::PORT_MAX_CHANNELS && !in.isMonophonic()) return 0.f;
    return in.getPolyVoltage(channel);
}

void Durrak::onSampleRateChange(const SampleRateChangeEvent& e) {
    sampleRate_ = e.sampleRate;
    const float c = 1.f - std::exp(-200.f / sampleRate_);
    const float dc = 1.f - std::exp(-10.053097f / sampleRate_);  // a 1.6 Hz corner
    for (durrak::Channel& ch : channels_) {
        ch.coef.fill(c);
        ch.left.ampCoef = ch.right.ampCoef = c;
        ch.left.dcCoef = ch.right.dcCoef = dc;
    }
    controlInterval_ = controlCounter_ = static_cast<int32_t>(sampleRate_ * 0.0025f);
    fadeStep_ = 200.f / sampleRate_;
}

void Durrak::onReset(const ResetEvent& e) {
    Module::onReset(e);
    for (durrak::Channel& c : channels_) c.reset();
    driftL_ = driftR_ = 0.f;
    controlCounter_ = controlInterval_;
}

namespace {

/** A side a bad input left non-finite restarts from rest, so the next sane sample is finite. */
void recoverSide(durrak::Side& side, float y) {
    if (std::isfinite(y) && std::isfinite(side.lastIn) && std::isfinite(side.band) &&
        std::isfinite(side.low) && std::isfinite(side.dcState))
        return;
    side.clearState();
}

/** The filters of one sample, every channel's left and right, run four at a time. */
class Lanes {
  public:
    /** `held` keeps the decimator rings of full groups, the group at sides 4 g..4 g + 3 in held[g]. */
    explicit Lanes(std::span<durrak::HeldRings> held) : held_(held) {}

    /** A side's controls for one sample, smoothed. */
    struct Controls {
        float drive, g, res, outGain, finalGain;
    };

    void add(durrak::Side& side, float in, const Controls& c) {
        const int j = count_++;
        sides_[j] = &side;
        outGain_[j] = c.outGain;
        finalGain_[j] = c.finalGain;
        in_[j] = in;
        drive_[j] = c.drive;
        // j is never negative: a shift and a mask, without the signed division's corrections.
        durrak::LaneGroup& group = groups_[j >> 2];
        group.filters[j & 3] = &side;
        durrak::LaneInput& input = group.in[j & 3];
        input.g = c.g;
        input.res = c.res;
    }

    /** Full groups, and a group of two or three filling its missing lanes with a copy of its first
     * filter (dropped afterwards); a single filter left over runs on its own. */
    template <bool New>
    void run(int oversample) {
        const int rest = count_ % 4;
        int groups = count_ / 4;
        steps_ = oversample == 4 ? 4 : 2;
        for (int g = 0; g < groups; ++g) interpolateFour(g, 4, oversample);
        if (rest >= 2) {
            durrak::LaneGroup& last = groups_[groups];
            spare_ = *last.filters[0];
            for (int i = rest; i < 4; ++i) {
                last.filters[i] = &spare_;
                last.in[i] = last.in[0];
            }
            interpolateFour(groups++, rest, oversample);
        } else if (rest == 1) {
            durrak::interpolateSide(*sides_[count_ - 1], oversample, in_[count_ - 1], drive_[count_ - 1],
                                    groups_[groups].in[0].x);
        }
        durrak::processLanes<New>(std::span(groups_.data(), static_cast<size_t>(groups)), steps_);
        if (rest == 1) {
            durrak::LaneGroup& last = groups_[groups];
            durrak::DurrakFilter& f = *last.filters[0];
            const durrak::LaneInput& in = last.in[0];
            for (int t = 0; t < steps_; ++t) {
                const durrak::Outputs3 o = durrak::filterStep<New, float>(f, in.x[t], in.g, in.res);
                last.out[t].low[0] = o.low;
                last.out[t].band[0] = o.band;
                last.out[t].high[0] = o.high;
            }
        }
    }

    /** Every side's host-rate output from its filter's results, four sides at once in each full
     * group. */
    template <bool New>
    void finish(int oversample, const durrak::TapMix& mix, std::array<float, 2 * Durrak::kMaxChannels>& y) {
        int first = 0;
        for (; first + 4 <= count_; first += 4) {
            std::array<durrak::Side*, 4> sides;
            std::copy_n(sides_.begin() + first, 4, sides.begin());
            durrak::finishFour<New>(held_[first / 4], sides, oversample, groups_[first / 4],
                                    std::span<const float, 4>(outGain_.data() + first, 4),
                                    std::span<const float, 4>(finalGain_.data() + first, 4), mix,
                                    std::span<float, 4>(y.data() + first, 4));
        }
        // The rest one at a time, every decimation before any shaping: a shaping waits on its
        // decimation's sum, and the next side's decimation runs meanwhile.
        std::array<durrak::Outputs3, 3> decimated;
        const unsigned used = durrak::mixOutputs<New>(mix);
        for (int j = first; j < count_; ++j)
            decimated[j - first] =
                durrak::decimateSide(*sides_[j], oversample, groups_[j / 4].results(j % 4), used);
        for (int j = first; j < count_; ++j)
            y[j] = durrak::shapeSide<New>(*sides_[j], decimated[j - first], outGain_[j], finalGain_[j], mix);
    }

    /** The side at job j. */
    const durrak::Side& side(int j) const { return *sides_[j]; }

  private:
    /** durrak::interpolateSide of the `real` sides of group g, lane i side i, into its xs; the lanes
     * beyond repeat the first side (the same inputs and bits, not written back). */
    void interpolateFour(int g, int real, int oversample) {
        durrak::Side* four[4];
        for (int i = 0; i < 4; ++i) {
            const int j = 4 * g + (i < real ? i : 0);
            four[i] = sides_[j];
            in_[4 * g + i] = in_[j];
            drive_[4 * g + i] = drive_[j];
        }
        const __m128 x = _mm_mul_ps(_mm_loadu_ps(in_.data() + 4 * g), _mm_loadu_ps(drive_.data() + 4 * g));
        const __m128 last =
            durrak::gatherLanes(four[0]->lastIn, four[1]->lastIn, four[2]->lastIn, four[3]->lastIn);
        durrak::interpolate(last, x, oversample, groups_[g].xs);
        alignas(16) float lastIn[4];
        _mm_store_ps(lastIn, x);
        for (int i = 0; i < real; ++i) four[i]->lastIn = lastIn[i];
    }

    std::span<durrak::HeldRings> held_;
    std::array<durrak::LaneGroup, Durrak::kMaxChannels / 2> groups_;
    std::array<durrak::Side*, 2 * Durrak::kMaxChannels> sides_;
    std::array<float, 2 * Durrak::kMaxChannels> outGain_, finalGain_, in_, drive_;
    durrak::DurrakFilter spare_;
    int count_ = 0;
    int steps_ = 2;
};

}  // namespace

void Durrak::process(const ProcessArgs& args) {
    (void)args;
    // A plain load first: the exchange is a locked instruction, too dear for every sample.
    if (controlRequested.load(std::memory_order_relaxed) &&
        controlRequested.exchange(false, std::memory_order_acquire))
        controlCounter_ = controlInterval_;
    const int32_t requested = oversample.load(std::memory_order_relaxed);
    if (requested != activeOversample_) {
        activeOversample_ = requested;
        for (durrak::Channel& c : channels_) c.reset();
        controlCounter_ = controlInterval_;
    }
    const int n = std::clamp(
        std::max(inputs[AUDIO_L_INPUT].getChannels(), inputs[AUDIO_R_INPUT].getChannels()), 1, kMaxChannels);
    for (int i = activeChannels_; i < n; ++i) channels_[i].reset();
    activeChannels_ = n;
    outputs[AUDIO_L_OUTPUT].setChannels(n);
    outputs[AUDIO_R_OUTPUT].setChannels(n);

    const bool fresh = newVoicing.load(std::memory_order_relaxed);
    if (++controlCounter_ >= controlInterval_) {
        controlCounter_ = 0;
        if (fresh)
            modulateImpl<true>();
        else
            modulateImpl<false>();
    }
    if (mix_.fade < 1.f) mix_.fade = std::min(1.f, mix_.fade + fadeStep_);
    denormalOffset_ = -denormalOffset_;
    mix_.instant = vintageDrift.load(std::memory_order_relaxed);

    const bool rightPatched = inputs[AUDIO_R_INPUT].getChannels() > 0;
    if (fresh)
        processSides<true>(n, rightPatched);
    else
        processSides<false>(n, rightPatched);
}

template <bool New>
void Durrak::processSides(int n, bool rightPatched) {
    using C = durrak::Channel;
    Lanes lanes(heldRings_);
    for (int c = 0; c < n; ++c) {
        C& ch = channels_[c];
        for (int k = 0; k < C::NUM_CONTROLS; ++k) ch.value[k] += ch.coef[k] * (ch.target[k] - ch.value[k]);
        Lanes::Controls controls{ch.value[C::DRIVE], ch.value[C::G], std::max(ch.value[C::RES], -0.31f),
                                 ch.value[C::OUT_GAIN], ch.value[C::FINAL_GAIN]};
        lanes.add(ch.left, cv(AUDIO_L_INPUT, c) + denormalOffset_, controls);
        if (rightPatched) {
            controls.g = ch.value[C::G] * ch.rightRatio;
            lanes.add(ch.right, cv(AUDIO_R_INPUT, c) + denormalOffset_, controls);
        }
    }
    lanes.run<New>(activeOversample_);
    std::array<float, 2 * kMaxChannels> y;
    lanes.finish<New>(activeOversample_, mix_, y);

    // A finite value times zero is zero, an infinite or NaN one NaN: one test for every side's
    // output and states, and each side looked at alone only when it fails.
    const int count = rightPatched ? 2 * n : n;
    float zeroUnlessBad = 0.f;
    for (int j = 0; j < count; ++j) {
        const durrak::Side& side = lanes.side(j);
        zeroUnlessBad +=
            y[j] * 0.f + side.lastIn * 0.f + side.band * 0.f + side.low * 0.f + side.dcState * 0.f;
    }
    const bool recover = !(zeroUnlessBad == 0.f);
    for (int c = 0, j = 0; c < n; ++c) {
        C& ch = channels_[c];
        const float left = y[j++];
        const float right = rightPatched ? y[j++] : left;
        if (recover) {
            recoverSide(ch.left, left);
            if (rightPatched) recoverSide(ch.right, right);
        }
        if (c < engine::PORT_MAX_CHANNELS) {
            outputs[AUDIO_L_OUTPUT].setVoltage(left, c);
            outputs[AUDIO_R_OUTPUT].setVoltage(right, c);
        }
    }
}

template void Durrak::processSides<true>(int, bool);
template void Durrak::processSides<false>(int, bool);

void Durrak::stepDrift(uint32_t& state, float& value) {
    const uint32_t x = copperlad::xorshift32(state);
    value = std::clamp(value * 0.99994445f + static_cast<float>(static_cast<int32_t>(x)) * 5.890201e-13f,
                       -0.36f, 0.36f);
}

template <bool New>
void Durrak::modulateImpl() {
    using C = durrak::Channel;
    stepDrift(driftRngL_, driftL_);
    stepDrift(driftRngR_, driftR_);
    const bool vintage = vintageDrift.load(std::memory_order_relaxed);
    const float dL = vintage ? driftL_ : 0.f;
    const float dR = vintage ? driftR_ : 0.f;
    const float fsOS = static_cast<float>(activeOversample_) * sampleRate_;
    const float pi = static_cast<float>(M_PI);

    int32_t tap = mix_.toTap;
    if (inputs[MODE_CV_INPUT].getChannels() > 0) {
        float m = params[MODE_PARAM].getValue() +
                  params[MODE_CV_PARAM].getValue() * inputs[MODE_CV_INPUT].getVoltage(0);
        m = copperlad::clampNaNOr(m, 0.f, 4.f, 0.f);
        // Hysteresis: a CV near a half step does not flip the tap back and forth.
        if (std::fabs(m - static_cast<float>(mix_.toTap)) > 0.6f) tap = static_cast<int32_t>(std::round(m));
    } else {
        tap = static_cast<int32_t>(std::round(params[MODE_PARAM].getValue()));
    }
    if (tap != mix_.toTap) {
        mix_.fromTap = mix_.toTap;
        mix_.toTap = tap;
        mix_.fade = 0.f;
    }

    for (int c = 0; c < activeChannels_; ++c) {
        C& ch = channels_[c];
        if (!std::isfinite(ch.left.band) || !std::isfinite(ch.left.low) || !std::isfinite(ch.right.band) ||
            !std::isfinite(ch.right.low)) {
            ch.left.clearState();
            ch.right.clearState();
        }
        auto with = [&](int param, int input, int cvParam, float scale) {
            float v = params[param].getValue();
            if (inputs[input].getChannels() > 0) v += scale * params[cvParam].getValue() * cv(input, c);
            return copperlad::notNaNOr(v, 0.f);
        };
        const float x = with(CUTOFF_PARAM, CUTOFF_CV_INPUT, CUTOFF_CV_PARAM, 1.f);
        const float r =
            std::clamp(with(RESONANCE_PARAM, RESONANCE_CV_INPUT, RESONANCE_CV_PARAM, 0.2f), 0.f, 1.f);
        const float d = std::clamp(with(DRIVE_PARAM, DRIVE_CV_INPUT, DRIVE_CV_PARAM, 0.2f), 0.f, 1.f);
        const float a = with(AMP_DRIVE_PARAM, AMP_DRIVE_CV_INPUT, AMP_DRIVE_CV_PARAM, 0.1f);

        float octaves = x + dL;
        if constexpr (New) octaves += durrak::newVoicingCents(x, r, fsOS) / 1200.f;
        const float fc = std::exp2(octaves);
        ch.target[C::G] = std::tan(pi * std::min(std::max(fc, 0.5f), 0.245f * fsOS) / fsOS);

        float w = 0.12107368f;  // the value at 23520 Hz
        if (fc <= 23520.f) {
            const float t = std::tan(pi * std::max(fc, 0.5f) / 96000.f);
            w = 0.25f * t * t / (1.f + t * t);
        }
        if constexpr (New) {
            ch.target[C::RES] = durrak::newVoicingTaper(r) - w;
            ch.target[C::DRIVE] =
                0.040650405f * std::exp2(0.1660964f * (7.978313f * std::log(1.f + 3.5f * d) - 0.2f));
            ch.target[C::FINAL_GAIN] = 1.f;
        } else {
            ch.target[C::RES] = 1.08f * std::pow(1.f - r, 2.3f) - 0.015f - w;
            ch.target[C::DRIVE] = std::exp2(5.9794707f * d - 2.f) / 6.f;
            ch.target[C::FINAL_GAIN] = std::exp2(0.5813374f * d * d);
        }
        ch.target[C::OUT_GAIN] = 20.5f;

        for (durrak::Side* s : {&ch.left, &ch.right}) {
            if (a <= 0.f) {
                s->ampTarget = 1.f;
            } else if (a > 1.f) {
                s->ampTarget = 8.91251f;
                s->ampActive = true;
            } else {
                s->ampTarget = std::exp2(3.1558318f * a);
                if (s->ampTarget != 1.f) s->ampActive = true;
            }
        }

        if (vintage) {
            // A non-finite cutoff CV must not leave the bias non-finite until the next control block.
            const float b = std::isfinite(x) ? (x - 9.550747f) * 0.0075f : 0.f;
            ch.left.gainBand = 1.06f;
            ch.left.gainLow = 0.955f;
            ch.left.bias = b;
            ch.right.gainBand = 0.95f;
            ch.right.gainLow = 1.055f;
            ch.right.bias = -0.8f * b;
            ch.rightRatio = std::exp2(dR - dL);
        } else {
            for (durrak::Side* s : {&ch.left, &ch.right}) {
                s->gainBand = s->gainLow = 1.f;
                s->bias = 0.f;
            }
            ch.rightRatio = 1.f;
        }
        const float leak = (94.24778f / fsOS) * std::clamp(80.f / fc, 1.f, 4.f);
        ch.left.leak = ch.right.leak = copperlad::notNaNOr(leak, 0.f);
    }
}

template void Durrak::modulateImpl<true>();
template void Durrak::modulateImpl<false>();

json_t* Durrak::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "vintageDrift", json_boolean(vintageDrift.load(std::memory_order_relaxed)));
    json_object_set_new(root, "oversample", json_integer(oversample.load(std::memory_order_relaxed)));
    json_object_set_new(root, "voicing", json_integer(newVoicing.load(std::memory_order_relaxed) ? 1 : 0));
    return root;
}

void Durrak::dataFromJson(json_t* root) {
    vintageDrift.store(json_is_true(json_object_get(root, "vintageDrift")), std::memory_order_relaxed);
    if (const json_t* o = json_object_get(root, "oversample")) {
        const json_int_t v = json_is_integer(o) ? json_integer_value(o) : 0;
        oversample.store(v == 4 ? 4 : 2, std::memory_order_relaxed);
    }
    const json_t* voicing = json_object_get(root, "voicing");
    newVoicing.store(json_is_integer(voicing) && json_integer_value(voicing) == 1, std::memory_order_relaxed);
    requestControlUpdate();
}

struct DurrakWidget : app::ModuleWidget {
    explicit DurrakWidget(Durrak* module) {
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Durrak.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 365.f)));
        struct Row {
            float y;
            int param, cvParam, input;
        };
        const Row rows[] = {
            {23.7f, Durrak::CUTOFF_PARAM, Durrak::CUTOFF_CV_PARAM, Durrak::CUTOFF_CV_INPUT},
            {36.2f, Durrak::RESONANCE_PARAM, Durrak::RESONANCE_CV_PARAM, Durrak::RESONANCE_CV_INPUT},
            {56.05f, Durrak::DRIVE_PARAM, Durrak::DRIVE_CV_PARAM, Durrak::DRIVE_CV_INPUT},
            {68.55f, Durrak::AMP_DRIVE_PARAM, Durrak::AMP_DRIVE_CV_PARAM, Durrak::AMP_DRIVE_CV_INPUT},
        };
        for (const Row& r : rows) {
            addParam(createParamCentered<RoundBlackKnob>(mm2px(Vec(21.f, r.y)), module, r.param));
            addParam(createParamCentered<Trimpot>(mm2px(Vec(34.f, r.y)), module, r.cvParam));
            addInput(createInputCentered<PJ301MPort>(mm2px(Vec(44.f, r.y)), module, r.input));
        }
        addParam(createParamCentered<RoundBigBlackKnob>(mm2px(Vec(17.f, 93.4f)), module, Durrak::MODE_PARAM));
        addParam(createParamCentered<Trimpot>(mm2px(Vec(34.f, 95.f)), module, Durrak::MODE_CV_PARAM));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(44.f, 95.f)), module, Durrak::MODE_CV_INPUT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(9.35f, 114.017f)), module, Durrak::AUDIO_L_INPUT));
        addInput(
            createInputCentered<PJ301MPort>(mm2px(Vec(19.05f, 114.017f)), module, Durrak::AUDIO_R_INPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(31.75f, 114.017f)), module, Durrak::AUDIO_L_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(41.45f, 114.017f)), module, Durrak::AUDIO_R_OUTPUT));
    }

    void appendContextMenu(ui::Menu* menu) override {
        auto* m = dynamic_cast<Durrak*>(module);
        if (!m) return;
        menu->addChild(new ui::MenuSeparator);
        menu->addChild(createIndexSubmenuItem(
            "Voicing", {"New", "Classic"},
            [m]() -> size_t { return m->newVoicing.load(std::memory_order_relaxed) ? 0 : 1; },
            [m](size_t i) {
                m->newVoicing.store(i == 0, std::memory_order_relaxed);
                m->requestControlUpdate();
            }));
        menu->addChild(createIndexSubmenuItem(
            "Character", {"Tamed (stable)", "Vintage (drift)"},
            [m]() -> size_t { return m->vintageDrift.load(std::memory_order_relaxed) ? 1 : 0; },
            [m](size_t i) { m->vintageDrift.store(i == 1, std::memory_order_relaxed); }));
        menu->addChild(createIndexSubmenuItem(
            "Oversampling", {"CPU efficient (2x)", "High quality (4x)"},
            [m]() -> size_t { return m->oversample.load(std::memory_order_relaxed) == 4 ? 1 : 0; },
            [m](size_t i) { m->oversample.store(i == 1 ? 4 : 2, std::memory_order_relaxed); }));
    }
};

Model* modelDurrak = createModel<Durrak, DurrakWidget>("Durrak");
