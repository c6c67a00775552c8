#include "filters/Tazmel.hpp"

#include "filters/TzmLanes.hpp"
#include "common/Finite.hpp"
#include "common/Random.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

using namespace rack;

namespace {

constexpr float kTwoPi = 6.2831855f;

struct CharacterTraits {
    const tzm::Constants* constants;
    float outputGain;
    float hpGain;
    bool track;
    bool noise;
};

const CharacterTraits kCharacters[4] = {
    {&tzm::kBritishNew, 1.0416667f, 1.f, false, true},
    {&tzm::kGermanNew, 2.f, 0.37154603f, true, false},
    {&tzm::kBritish, 2.5f, 1.f, false, false},
    {&tzm::kGerman, 2.f, 1.f, false, false},
};

const CharacterTraits& traitsOf(int32_t character) {
    return kCharacters[character >= 0 && character <= 3 ? character : 0];
}

/** One smoothing step, value += coef (target - value); true where it left the value's bits as
 * they were, so that further steps with the same coef and target would too. */
bool smooth(float& value, float coef, float target) {
    const float next = value + coef * (target - value);
    const bool same = std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(value);
    value = next;
    return same;
}

/** smooth over every control of a voice; true where no value's bits moved. The moved bits of all
 * of them are gathered in one word and tested once, rather than a comparison and a branchless
 * choice for each. */
template <size_t N>
bool smoothAll(std::array<float, N>& value, const std::array<float, N>& coef,
               const std::array<float, N>& target) {
    uint32_t moved = 0;
    for (size_t c = 0; c < N; ++c) {
        const float next = value[c] + coef[c] * (target[c] - value[c]);
        moved |= std::bit_cast<uint32_t>(next) ^ std::bit_cast<uint32_t>(value[c]);
        value[c] = next;
    }
    return moved == 0;
}

bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

/** Linear between the points, held at the end values outside. */
template <size_t N>
float piecewise(const float (&xs)[N], const float (&ys)[N], float x) {
    if (x <= xs[0]) return ys[0];
    for (size_t i = 1; i < N; ++i)
        if (x <= xs[i]) return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return ys[N - 1];
}

// Damping of the British voicing against resonance.
constexpr float kDampingRes[] = {0.f, 0.25f, 0.5f, 0.75f, 0.9f, 0.95f, 0.985f, 1.f};
constexpr float kDamping[] = {1.8836f, 0.81376f, 0.37768f, 0.14321f, 0.04787f, 0.022386f, 0.f, -0.04f};
// Pitch rise of the self-oscillating German voicing against its lowpass level.
constexpr float kPitchLevel[] = {0.f, 0.25f, 0.5f, 0.75f, 1.f, 1.25f, 1.5f, 1.75f, 2.f, 2.25f};
constexpr float kPitch[] = {1.f,      1.00696f, 1.07301f, 1.14737f, 1.25411f,
                            1.37395f, 1.50612f, 1.63769f, 1.75727f, 1.8823f};

/** Conductance of the resonance network as the loop sees it, for a capacitor reactance xc. */
float networkConductance(float r1, float sum, float prod, float xc, float* im = nullptr, float* m = nullptr) {
    const float p = prod / (r1 * r1 + xc * xc);
    const float re = sum + r1 * p;
    const float imag = xc * p;
    const float mm = 27000.f / (re * re + imag * imag);
    if (im) *im = imag;
    if (m) *m = mm;
    return re * mm;
}

/** getPolyVoltage(i) of `in` for the first n voices: a monophonic input's one channel for every
 * voice, otherwise channel i, and 0 past the input's channels. */
void polyVoltages(const engine::Input& in, int n, float* out) {
    const int channels = in.getChannels();
    if (channels == 1) {
        std::fill_n(out, n, in.voltages[0]);
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = i < channels ? in.voltages[i] : 0.f;
}

/** v with its lanes from `jobs` on taken from lane 0. */
__m128 fillFromFirst(__m128 v, int jobs) {
    switch (jobs) {
        case 1:
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        case 2:
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 1, 0));
        case 3:
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 2, 1, 0));
        default:
            return v;
    }
}

}  // namespace

/** The filters of one sample, every voice's left and right, run four at a time where they share a
 * voicing (a voice that has just started may still hold the last one until the next control update),
 * and every such group of four in one call, which interleaves their steps. */
class Tazmel::FilterLanes {
  public:
    /** The next chunk of up to four filters, filter i's inputs in lane i of `in`; chunk c gives the
     * lanes of results(c). Chunks that cannot share lanes run at once, one filter at a time, and
     * their lanes without a filter read 0; the others wait for run. */
    void add(const std::array<tzm::TzmFilter*, 4>& filters, int jobs, const tzm::LaneInputs& in) {
        const int chunk = chunkCount_++;
        if (jobs >= 2 && sameVoicing(filters, jobs)) {
            tzm::LaneGroup& group = groups_[groupCount_++];
            // Missing lanes (only the last chunk can have them) run a spare copy of the first filter on
            // its inputs.
            if (jobs < 4) spare_ = *filters[0];
            for (int i = 0; i < 4; ++i) group.filters[i] = i < jobs ? filters[i] : &spare_;
            for (int t = 0; t < 4; ++t) group.in.x[t] = fillFromFirst(in.x[t], jobs);
            group.in.g = fillFromFirst(in.g, jobs);
            group.in.k = fillFromFirst(in.k, jobs);
            group.in.b0 = fillFromFirst(in.b0, jobs);
            group.in.b1 = fillFromFirst(in.b1, jobs);
            group.in.a1 = fillFromFirst(in.a1, jobs);
            results_[chunk] = &group.out;
        } else {
            runAlone(filters, jobs, in, alone_[chunk]);
            results_[chunk] = &alone_[chunk];
        }
    }

    /** Runs the chunks that share lanes. */
    void run() { tzm::processLanes(std::span(groups_.data(), groupCount_)); }

    const tzm::LaneResults& results(int chunk) const { return *results_[chunk]; }

  private:
    static bool sameVoicing(const std::array<tzm::TzmFilter*, 4>& filters, int jobs) {
        for (int j = 1; j < jobs; ++j)
            if (filters[j]->constants != filters[0]->constants) return false;
        return true;
    }

    static void runAlone(const std::array<tzm::TzmFilter*, 4>& filters, int jobs, const tzm::LaneInputs& in,
                         tzm::LaneResults& out) {
        alignas(16) float x[4][4], g[4], k[4], b0[4], b1[4], a1[4];
        for (int t = 0; t < 4; ++t) _mm_store_ps(x[t], in.x[t]);
        _mm_store_ps(g, in.g);
        _mm_store_ps(k, in.k);
        _mm_store_ps(b0, in.b0);
        _mm_store_ps(b1, in.b1);
        _mm_store_ps(a1, in.a1);
        tzm::Outputs3 r[4];
        if (jobs == 1) {
            // The common case of a mono voice: its results go straight into the first lane.
            const float xs[4] = {x[0][0], x[1][0], x[2][0], x[3][0]};
            filters[0]->processSample(xs, g[0], {b0[0], b1[0], a1[0]}, k[0], r);
            for (int t = 0; t < 4; ++t) {
                out.lowpass[t] = _mm_set_ss(r[t].lowpass);
                out.bandpass[t] = _mm_set_ss(r[t].bandpass);
                out.highpass[t] = _mm_set_ss(r[t].highpass);
            }
            return;
        }
        alignas(16) float lowpass[4][4] = {}, bandpass[4][4] = {}, highpass[4][4] = {};
        for (int i = 0; i < jobs; ++i) {
            const float xs[4] = {x[0][i], x[1][i], x[2][i], x[3][i]};
            filters[i]->processSample(xs, g[i], {b0[i], b1[i], a1[i]}, k[i], r);
            for (int t = 0; t < 4; ++t) {
                lowpass[t][i] = r[t].lowpass;
                bandpass[t][i] = r[t].bandpass;
                highpass[t][i] = r[t].highpass;
            }
        }
        for (int t = 0; t < 4; ++t) {
            out.lowpass[t] = _mm_load_ps(lowpass[t]);
            out.bandpass[t] = _mm_load_ps(bandpass[t]);
            out.highpass[t] = _mm_load_ps(highpass[t]);
        }
    }

    static constexpr int kChunks = 2 * Tazmel::kMaxVoices / 4;

    std::array<tzm::LaneGroup, kChunks> groups_;
    std::array<tzm::LaneResults, kChunks> alone_;
    std::array<const tzm::LaneResults*, kChunks> results_;
    tzm::TzmFilter spare_;
    int chunkCount_ = 0;
    int groupCount_ = 0;
};

tzm::H1Coeffs Tazmel::network(float r, float osRate, float* r1Out, float* sumOut, float* prodOut) {
    const float ra = 50000.f * (1.f - r);
    const float rb = 1000.f + 50000.f * r;
    const float t = 1.101e6f + 50000.f * r + ra;
    const float r1 = 1100000.f * ra / t;
    const float r2 = 1100000.f * rb / t;
    const float r3 = 27000.f + ra * rb / t;
    const float sum = r2 + r3;
    const float prod = r2 * r3;
    if (r1Out) *r1Out = r1;
    if (sumOut) *sumOut = sum;
    if (prodOut) *prodOut = prod;
    const float k = 2.f * osRate;  // bilinear at the 4x rate: 8 fs
    const float a0 = sum;
    const float a1 = 2.2e-7f * (prod + r1 * sum);
    const float b1 = 0.00594f * r1;
    const float den = a0 + k * a1;
    return {(27000.f + k * b1) / den, (27000.f - k * b1) / den, (a0 - k * a1) / den};
}

Tazmel::Tazmel() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam(FREQUENCY_PARAM, 4.321928f, 14.287712f, 10.550747f, "Frequency", " Hz", 2.f, 1.f);
    configParam(RESONANCE_PARAM, 0.f, 1.f, 0.4f, "Resonance", "%", 0.f, 100.f);
    configParam(DRIVE_PARAM, 0.f, 1.f, 0.5f, "Drive", "%", 0.f, 100.f);
    configParam(MIX_PARAM, 0.f, 1.f, 0.f, "Mix: LP/notch/HP");
    configParam(FREQUENCY_CV_PARAM, -1.f, 1.f, 1.f, "Frequency CV", "x");
    configParam(RESONANCE_CV_PARAM, -1.f, 1.f, 1.f, "Resonance CV", "x");
    configParam(DRIVE_CV_PARAM, -1.f, 1.f, 1.f, "Drive CV", "x");
    configInput(AUDIO_L_INPUT, "Audio L");
    configInput(AUDIO_R_INPUT, "Audio R");
    configInput(FREQUENCY_CV_INPUT, "Frequency CV");
    configInput(RESONANCE_CV_INPUT, "Resonance CV");
    configInput(DRIVE_CV_INPUT, "Drive CV");
    configInput(MIX_CV_INPUT, "Mix CV");
    configOutput(MIX_L_OUTPUT, "Mix L");
    configOutput(MIX_R_OUTPUT, "Mix R");
    configOutput(HIGHPASS_L_OUTPUT, "Highpass L");
    configOutput(HIGHPASS_R_OUTPUT, "Highpass R");
    configOutput(BANDPASS_L_OUTPUT, "Bandpass L");
    configOutput(BANDPASS_R_OUTPUT, "Bandpass R");
    configOutput(LOWPASS_L_OUTPUT, "Lowpass L");
    configOutput(LOWPASS_R_OUTPUT, "Lowpass R");
    for (int out : {LOWPASS_L_OUTPUT, BANDPASS_L_OUTPUT, HIGHPASS_L_OUTPUT, MIX_L_OUTPUT})
        configBypass(AUDIO_L_INPUT, out);
    for (int out : {LOWPASS_R_OUTPUT, BANDPASS_R_OUTPUT, HIGHPASS_R_OUTPUT, MIX_R_OUTPUT})
        configBypass(AUDIO_R_INPUT, out);
    for (Voice& v : voices_) {
        v.coef.fill(0.0045f);
        defaultControls(v);
    }
}

void Tazmel::defaultControls(Voice& v) {
    const tzm::H1Coeffs h = network(0.f, v.osRate);
    v.value = {0.049f, 0.f, 0.f, 0.5f, h.b0, h.b1, h.a1};
    v.target = v.value;
    v.settled = false;
}

void Tazmel::resetVoice(int i) {
    resetSide(i, LEFT);
    resetSide(i, RIGHT);
}

void Tazmel::resetSide(int i, Side side) {
    (side == LEFT ? voices_[i].left : voices_[i].right).reset();
    upsamplers_[i / 4][side].clear(i % 4);
}

float Tazmel::cv(int input, int voice) const {
    const Input& in = inputs[input];
    if (voice >= engine::PORT_MAX_CHANNELS && !in.isMonophonic()) return 0.f;
    return in.getPolyVoltage(voice);
}

void Tazmel::characterChanged() {
    characterDirty.store(true, std::memory_order_release);
}

void Tazmel::process(const ProcessArgs& args) {
    (void)args;
    takeCharacterChange();
    const int n = startVoices();
    const int32_t character = this->character.load(std::memory_order_relaxed);
    if (++controlCounter_ >= controlInterval_) {
        controlCounter_ = 0;
        if (character >= BRITISH_CLASSIC)
            modulateImpl<true>();
        else
            modulateImpl<false>();
    }
    const CharacterTraits& traits = traitsOf(character);
    const float offset = inputOffset(character);
    if (!mixSettled_) mixSettled_ = smooth(mixValue_, mixCoef_, mixTarget_);
    const Routing routing = outputRouting();

    alignas(16) Upsampled ups;
    upsample(n, routing.rightPatched, offset, ups);
    if (n == 1 && !routing.rightPatched)
        return processMono(ups, routing.leftMask, traits.outputGain, traits.hpGain, traits.track);
    FilterLanes lanes;
    addFilters(n, routing.sides(), ups, lanes);
    lanes.run();
    VoiceResults results[NUM_SIDES];
    finishVoices(n, routing, traits.outputGain, traits.hpGain, traits.track, lanes, results);
    writeOutputs(n, results[LEFT], results[routing.rightPatched ? RIGHT : LEFT]);
}

void Tazmel::takeCharacterChange() {
    // A plain load first: the exchange is a locked instruction, which waits for every store of the
    // last sample to drain, and the flag is almost never set.
    if (characterDirty.load(std::memory_order_acquire) &&
        characterDirty.exchange(false, std::memory_order_acquire)) {
        // A new character takes effect at once; the German pitch follower starts from silence.
        controlCounter_ = controlInterval_;
        for (Voice& v : voices_) v.left.envelope = 0.f;
    }
}

int Tazmel::startVoices() {
    const int n = std::clamp(
        std::max(inputs[AUDIO_L_INPUT].getChannels(), inputs[AUDIO_R_INPUT].getChannels()), 1, kMaxVoices);
    for (int i = activeVoices_; i < n; ++i) {
        resetVoice(i);
        defaultControls(voices_[i]);
    }
    activeVoices_ = n;
    if (outputs[LOWPASS_L_OUTPUT].getChannels() != n)
        for (Output& o : outputs) o.setChannels(n);
    return n;
}

float Tazmel::inputOffset(int32_t character) {
    ditherLevel_ = -ditherLevel_;
    float offset = ditherLevel_;
    if (character == BRITISH) {
        offset += static_cast<int32_t>(copperlad::lcg32(noiseState_)) < 0 ? 1e-5f : -1e-5f;
    }
    return offset;
}

Tazmel::Routing Tazmel::outputRouting() const {
    const auto maskOf = [&](int lp, int bp, int hp, int mix) {
        return (outputs[lp].getChannels() > 0 ? 1 : 0) | (outputs[bp].getChannels() > 0 ? 2 : 0) |
               (outputs[hp].getChannels() > 0 ? 4 : 0) | (outputs[mix].getChannels() > 0 ? 8 : 0);
    };
    Routing r;
    r.leftMask = maskOf(LOWPASS_L_OUTPUT, BANDPASS_L_OUTPUT, HIGHPASS_L_OUTPUT, MIX_L_OUTPUT);
    r.rightMask = maskOf(LOWPASS_R_OUTPUT, BANDPASS_R_OUTPUT, HIGHPASS_R_OUTPUT, MIX_R_OUTPUT);
    r.rightPatched = inputs[AUDIO_R_INPUT].getChannels() > 0;
    if (!r.rightPatched) r.leftMask |= r.rightMask;
    return r;
}

void Tazmel::addFilters(int n, int sides, const Upsampled& ups, FilterLanes& lanes) {
    // Job j is voice j / sides, its left side where j is even or the voice is mono; jobs 4c .. 4c + 3
    // are chunk c, whose 4x-rate samples are those of one up-sampler's quad, its lanes as they are
    // (mono) or half of them beside the other side's (stereo).
    const int jobCount = sides * n;
    const int voiceShift = sides - 1;  // job j is voice j >> voiceShift
    for (int first = 0; first < jobCount; first += 4) {
        const int jobs = std::min(4, jobCount - first);
        std::array<tzm::TzmFilter*, 4> filters{};
        std::array<const Voice*, 4> lane;
        for (int i = 0; i < 4; ++i) {
            const int job = first + (i < jobs ? i : 0);
            Voice& v = voices_[job >> voiceShift];
            lane[i] = &v;
            filters[i] = sides == 1 || job % 2 == 0 ? &v.left.filter : &v.right.filter;
        }
        // The lanes' controls G .. DRIVE and DRIVE .. A1 as four vectors each, turned into one vector
        // per control.
        static_assert(G == 0 && K == 1 && B0 == 4 && B1 == 5 && A1 == 6 && NUM_CONTROLS == 7);
        __m128 low[4], high[4];
        for (int i = 0; i < 4; ++i) {
            low[i] = _mm_loadu_ps(&lane[i]->value[G]);
            high[i] = _mm_loadu_ps(&lane[i]->value[DRIVE]);
        }
        _MM_TRANSPOSE4_PS(low[0], low[1], low[2], low[3]);
        _MM_TRANSPOSE4_PS(high[0], high[1], high[2], high[3]);
        tzm::LaneInputs in;
        const int voice = first >> voiceShift;
        for (int t = 0; t < 4; ++t) {
            const __m128 left = _mm_load_ps(ups[LEFT][voice / 4][t]);
            if (sides == 1) {
                in.x[t] = left;
            } else {
                const __m128 right = _mm_load_ps(ups[RIGHT][voice / 4][t]);
                in.x[t] = voice % 4 == 0 ? _mm_unpacklo_ps(left, right) : _mm_unpackhi_ps(left, right);
            }
        }
        in.g = low[G];
        in.k = low[K];
        in.b0 = high[B0 - DRIVE];
        in.b1 = high[B1 - DRIVE];
        in.a1 = high[A1 - DRIVE];
        lanes.add(filters, jobs, in);
    }
}

void Tazmel::finishVoices(int n, const Routing& routing, float gain, float hpGain, bool track,
                          const FilterLanes& lanes, VoiceResults (&results)[NUM_SIDES]) {
    // Voice i's jobs are i (mono) or 2i and 2i + 1 (stereo); they are finished in that order, four
    // at a time.
    const int sides = routing.sides();
    std::array<tzm::Channel::Finishing, 2 * kMaxVoices> finishing;
    int count = 0;
    for (int i = 0; i < n; ++i)
        for (int side = 0; side < sides; ++side) {
            tzm::Channel& channel = side == LEFT ? voices_[i].left : voices_[i].right;
            finishing[count++] = {&channel, side == LEFT ? routing.leftMask : routing.rightMask,
                                  &results[side][i]};
        }
    for (int first = 0; first < count; first += 4) {
        const tzm::LaneResults& r = lanes.results(first / 4);
        tzm::Channel::finish(std::span(finishing.data() + first, std::min(4, count - first)), r, mixValue_,
                             gain, hpGain);
        if (track) {
            alignas(16) float levels[4];
            _mm_store_ps(levels, tzm::Channel::lowpassLevels(r));
            for (int j = first; j < std::min(count, first + 4); j += sides)
                finishing[j].channel->track(levels[j - first]);
        }
    }
}

void Tazmel::processMono(const Upsampled& ups, int mask, float gain, float hpGain, bool track) {
    // What the lanes and the finishing in process do for a single job, without their bookkeeping.
    Voice& v = voices_[0];
    const float xs[4] = {ups[LEFT][0][0][0], ups[LEFT][0][1][0], ups[LEFT][0][2][0], ups[LEFT][0][3][0]};
    tzm::Outputs3 out[4];
    v.left.filter.processSample(xs, v.value[G], {v.value[B0], v.value[B1], v.value[A1]}, v.value[K], out);
    tzm::LaneResults r;
    for (int t = 0; t < 4; ++t) {
        r.lowpass[t] = _mm_set_ss(out[t].lowpass);
        r.bandpass[t] = _mm_set_ss(out[t].bandpass);
        r.highpass[t] = _mm_set_ss(out[t].highpass);
    }
    VoiceResults results;
    const tzm::Channel::Finishing finishing{&v.left, mask, &results[0]};
    tzm::Channel::finish(std::span(&finishing, 1), r, mixValue_, gain, hpGain);
    if (track) v.left.track(_mm_cvtss_f32(tzm::Channel::lowpassLevels(r)));
    writeOutputs(1, results, results);
}

void Tazmel::upsample(int n, bool rightPatched, float offset, Upsampled& ups) {
    // The host samples of every voice and side, silent past the last voice, up-sampled four voices
    // at a time; voice i's four samples at the 4x rate are ups[side][i / 4][t][i % 4].
    const int quads = (n + 3) / 4;
    alignas(16) float in[NUM_SIDES][kMaxVoices];
    polyVoltages(inputs[AUDIO_L_INPUT], n, in[LEFT]);
    if (rightPatched) polyVoltages(inputs[AUDIO_R_INPUT], n, in[RIGHT]);
    alignas(16) float xs[NUM_SIDES][kMaxVoices];
    // The last quad starts silent, and its voices overwrite their lanes: one store per side, where
    // a loop over the lanes past the last voice is a call of memset.
    for (float(&side)[kMaxVoices] : xs) _mm_store_ps(&side[4 * (quads - 1)], _mm_setzero_ps());
    for (int i = 0; i < n; ++i) {
        Voice& v = voices_[i];
        if (!v.settled) v.settled = smoothAll(v.value, v.coef, v.target);
        xs[LEFT][i] = v.value[DRIVE] * in[LEFT][i] + offset;
        xs[RIGHT][i] = rightPatched ? v.value[DRIVE] * in[RIGHT][i] + offset : 0.f;
    }
    // Taken two at a time, so that two up-samplers' chains of additions run side by side; each
    // one's sums are the same whichever it is paired with.
    const auto pair = [&](int sideA, int qa, int sideB, int qb) {
        __m128 upA[4], upB[4];
        tzm::QuadUpsampler::processPair(upsamplers_[qa][sideA], upsamplers_[qb][sideB],
                                        _mm_load_ps(&xs[sideA][4 * qa]), _mm_load_ps(&xs[sideB][4 * qb]), upA,
                                        upB);
        for (int t = 0; t < 4; ++t) {
            _mm_store_ps(ups[sideA][qa][t], upA[t]);
            _mm_store_ps(ups[sideB][qb][t], upB[t]);
        }
    };
    if (rightPatched) {
        for (int q = 0; q < quads; ++q) pair(LEFT, q, RIGHT, q);
        return;
    }
    int q = 0;
    for (; q + 2 <= quads; q += 2) pair(LEFT, q, LEFT, q + 1);
    if (q < quads) {
        __m128 up[4];
        upsamplers_[q][LEFT].process(_mm_load_ps(&xs[LEFT][4 * q]), up);
        for (int t = 0; t < 4; ++t) _mm_store_ps(ups[LEFT][q][t], up[t]);
    }
}

void Tazmel::writeOutputs(int n, const VoiceResults& left, const VoiceResults& right) {
    using Q = tzm::Channel;
    for (int i = 0; i < std::min(n, static_cast<int>(engine::PORT_MAX_CHANNELS)); ++i) {
        const Q::Results& l = left[i];
        const Q::Results& r = right[i];
        outputs[LOWPASS_L_OUTPUT].setVoltage(l[Q::LOWPASS], i);
        outputs[BANDPASS_L_OUTPUT].setVoltage(l[Q::BANDPASS], i);
        outputs[HIGHPASS_L_OUTPUT].setVoltage(l[Q::HIGHPASS], i);
        outputs[MIX_L_OUTPUT].setVoltage(l[Q::MIX], i);
        outputs[LOWPASS_R_OUTPUT].setVoltage(r[Q::LOWPASS], i);
        outputs[BANDPASS_R_OUTPUT].setVoltage(r[Q::BANDPASS], i);
        outputs[HIGHPASS_R_OUTPUT].setVoltage(r[Q::HIGHPASS], i);
        outputs[MIX_R_OUTPUT].setVoltage(r[Q::MIX], i);
    }
}

template <bool classic>
void Tazmel::modulateImpl() {
    const int32_t character = this->character.load(std::memory_order_relaxed);
    const CharacterTraits& traits = traitsOf(character);
    const tzm::Constants& c = *traits.constants;
    const bool german = (character & ~2) == 1;
    const float fs = sampleRate_;
    const float pi = static_cast<float>(M_PI);

    for (int i = 0; i < activeVoices_; ++i) {
        Voice& v = voices_[i];
        // The up-sampling's history is cleared with the filter: a bad input sample still in it
        // would put the filter out again at once.
        if (!v.left.filter.finite()) resetSide(i, LEFT);
        if (!v.right.filter.finite()) resetSide(i, RIGHT);
        v.left.filter.setConstants(traits.constants);
        v.right.filter.setConstants(traits.constants);

        float octaves = params[FREQUENCY_PARAM].getValue();
        if (inputs[FREQUENCY_CV_INPUT].getChannels() > 0)
            octaves += params[FREQUENCY_CV_PARAM].getValue() * cv(FREQUENCY_CV_INPUT, i);
        float fc = std::exp2(octaves);
        fc = copperlad::clampNaNOr(fc, 1.f, 20000.f, 1.f);
        float res = params[RESONANCE_PARAM].getValue();
        if (inputs[RESONANCE_CV_INPUT].getChannels() > 0)
            res += 0.1f * params[RESONANCE_CV_PARAM].getValue() * cv(RESONANCE_CV_INPUT, i);
        res = copperlad::clampNaNOr(res, 0.f, 1.f, 0.f);
        float d = params[DRIVE_PARAM].getValue();
        if (inputs[DRIVE_CV_INPUT].getChannels() > 0)
            d += 0.1f * params[DRIVE_CV_PARAM].getValue() * cv(DRIVE_CV_INPUT, i);
        d = copperlad::clampNaNOr(d, 0.f, 1.f, 0.f);

        float fu, k, r;
        if constexpr (classic) {
            fu = fc * c.classicCutoffScale;
            if (character == GERMAN_CLASSIC && oscPitchCorrected.load(std::memory_order_relaxed))
                fu *= 1.f + 0.38888884f * std::clamp((v.value[RES] - 0.85f) * 6.6666665f, 0.f, 1.f);
            const float fl = std::clamp(fu, 0.25f, fs / 2.f);
            const float x = german ? 2e-5f : 1.6666667e-5f;
            k = kTwoPi * fl * (2.7e-6f - c.lowpassWeight * x / kTwoPi);
            r = res;
        } else if (character == BRITISH) {
            r = res <= 0.9f ? 0.62f : 0.62f - 3.7f * (res - 0.9f);
            float r1, sum, prod, im, m;
            network(r, v.osRate, &r1, &sum, &prod);
            const float xc = 723431.5f / fc;  // reactance of 220 nF at fc
            const float g = networkConductance(r1, sum, prod, xc, &im, &m);
            const float b = -0.8542274f * im * m;
            const float w = kTwoPi * fc * 0.5853242f * (b + std::sqrt(b * b + 3.4169097f));
            fu = w / kTwoPi;
            k = kTwoPi * fc * 1.1706485f * piecewise(kDampingRes, kDamping, res) / w - g;
        } else {
            r = res;
            float r1, sum, prod;
            network(res, v.osRate, &r1, &sum, &prod);
            const float xc = 723431.5f / fc;
            const float g = networkConductance(r1, sum, prod, xc);
            const float blend = res > 0.7f ? 1.f : std::clamp((res - 0.5f) * 5.0000005f, 0.f, 1.f);
            const float fk = fc <= 1000.f ? fc : 1000.f + blend * (fc - 1000.f);
            const float kb = -3.4765769e-5f * fk;
            fu = 0.60954726f * fc;
            k = kb;
            if (kb + g < 0.045106389f) {
                // Self-oscillation pulls the pitch up with the level; the weight fades it in.
                const float a = kb + g < 0.f ? 1.f : 1.f - 22.16981f * (kb + g);
                const float e = v.left.envelope;
                const float p = e <= 0.f ? 1.f : piecewise(kPitchLevel, kPitch, e);
                const float factor = 1.f + a * (p - 1.f);
                fu *= factor;
                const float g2 = networkConductance(r1, sum, prod, xc * factor);
                k = kb - g + g2;
            }
        }

        usedCutoff_[i] = fu;
        const std::array<float, NUM_CONTROLS> before = v.target;
        const tzm::H1Coeffs h = network(r, v.osRate);
        v.target[G] = std::tan(pi * std::clamp(fu, 0.25f, fs / 2.f) / (4.f * fs));
        v.target[K] = k;
        v.target[RES] = res;
        v.target[DRIVE] = 2.f * c.driveScale * std::exp2(5.f * d);
        v.target[B0] = h.b0;
        v.target[B1] = h.b1;
        v.target[A1] = h.a1;
        for (int c = 0; c < NUM_CONTROLS; ++c)
            if (!sameBits(before[c], v.target[c])) v.settled = false;
    }
    float mix = params[MIX_PARAM].getValue();
    if (inputs[MIX_CV_INPUT].getChannels() > 0) mix += 0.1f * inputs[MIX_CV_INPUT].getVoltage(0);
    const float mixTarget = copperlad::clampNaNOr(mix, 0.f, 1.f, 0.f);
    if (!sameBits(mixTarget, mixTarget_)) mixSettled_ = false;
    mixTarget_ = mixTarget;
}

template void Tazmel::modulateImpl<true>();
template void Tazmel::modulateImpl<false>();

void Tazmel::onSampleRateChange(const SampleRateChangeEvent& e) {
    sampleRate_ = e.sampleRate;
    const float c = 1.f - std::exp(-200.f / sampleRate_);
    for (Voice& v : voices_) {
        v.left.setSampleRate(sampleRate_);
        v.right.setSampleRate(sampleRate_);
        v.osRate = 4.f * sampleRate_;
        v.coef.fill(c);
        v.settled = false;
    }
    for (auto& sides : upsamplers_)
        for (tzm::QuadUpsampler& up : sides) up.clear();
    mixCoef_ = c;
    mixSettled_ = false;
    controlInterval_ = controlCounter_ = std::max(1, static_cast<int>(sampleRate_ * 0.0025f));
}

void Tazmel::onReset(const ResetEvent& e) {
    Module::onReset(e);
    for (int i = 0; i < kMaxVoices; ++i) {
        resetVoice(i);
        defaultControls(voices_[i]);
    }
    noiseState_ = 625341585u;
}

json_t* Tazmel::dataToJson() {
    const int32_t c = character.load(std::memory_order_relaxed);
    json_t* root = json_object();
    json_object_set_new(root, "german", json_boolean((c & ~2) == 1));
    json_object_set_new(root, "voicing", json_integer(c < BRITISH_CLASSIC ? 1 : 0));
    json_object_set_new(root, "panelTheme", json_integer(panelTheme));
    json_object_set_new(root, "oscPitchCorrected",
                        json_boolean(oscPitchCorrected.load(std::memory_order_relaxed)));
    return root;
}

void Tazmel::dataFromJson(json_t* root) {
    // Older saved states name the German flag "doepfer" or "screaming".
    bool german = false;
    for (const char* key : {"german", "doepfer", "screaming"})
        if (const json_t* j = json_object_get(root, key)) {
            german = json_is_true(j);
            break;
        }
    const json_t* voicing = json_object_get(root, "voicing");
    const bool fresh = json_is_integer(voicing) && json_integer_value(voicing) == 1;
    character.store((german ? 1 : 0) + (fresh ? 0 : 2), std::memory_order_relaxed);
    if (const json_t* j = json_object_get(root, "oscPitchCorrected"))
        oscPitchCorrected.store(json_is_true(j), std::memory_order_relaxed);
    characterChanged();
}

struct TazmelWidget : app::ModuleWidget {
    explicit TazmelWidget(Tazmel* module) {
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Tazmel.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 365.f)));
        addParam(
            createParamCentered<RoundBlackKnob>(mm2px(Vec(10.467f, 32.f)), module, Tazmel::RESONANCE_PARAM));
        addParam(createParamCentered<RoundBigBlackKnob>(mm2px(Vec(25.4f, 29.2f)), module,
                                                        Tazmel::FREQUENCY_PARAM));
        addParam(createParamCentered<RoundBlackKnob>(mm2px(Vec(40.333f, 32.f)), module, Tazmel::DRIVE_PARAM));
        addParam(
            createParamCentered<Trimpot>(mm2px(Vec(10.467f, 43.6f)), module, Tazmel::RESONANCE_CV_PARAM));
        addParam(createParamCentered<Trimpot>(mm2px(Vec(25.4f, 43.6f)), module, Tazmel::FREQUENCY_CV_PARAM));
        addParam(createParamCentered<Trimpot>(mm2px(Vec(40.333f, 43.6f)), module, Tazmel::DRIVE_CV_PARAM));
        addInput(
            createInputCentered<PJ301MPort>(mm2px(Vec(10.467f, 53.45f)), module, Tazmel::RESONANCE_CV_INPUT));
        addInput(
            createInputCentered<PJ301MPort>(mm2px(Vec(25.4f, 53.45f)), module, Tazmel::FREQUENCY_CV_INPUT));
        addInput(
            createInputCentered<PJ301MPort>(mm2px(Vec(40.333f, 53.45f)), module, Tazmel::DRIVE_CV_INPUT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(8.65f, 66.75f)), module, Tazmel::AUDIO_L_INPUT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(18.35f, 66.75f)), module, Tazmel::AUDIO_R_INPUT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(37.3f, 66.75f)), module, Tazmel::MIX_CV_INPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(8.65f, 83.95f)), module, Tazmel::HIGHPASS_L_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(18.35f, 83.95f)), module, Tazmel::HIGHPASS_R_OUTPUT));
        addParam(createParamCentered<RoundBigBlackKnob>(mm2px(Vec(37.3f, 92.2f)), module, Tazmel::MIX_PARAM));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(8.65f, 99.15f)), module, Tazmel::BANDPASS_L_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(18.35f, 99.15f)), module, Tazmel::BANDPASS_R_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(8.65f, 114.35f)), module, Tazmel::LOWPASS_L_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(18.35f, 114.35f)), module, Tazmel::LOWPASS_R_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(32.45f, 114.35f)), module, Tazmel::MIX_L_OUTPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(42.15f, 114.35f)), module, Tazmel::MIX_R_OUTPUT));
    }

    void appendContextMenu(ui::Menu* menu) override {
        auto* m = dynamic_cast<Tazmel*>(module);
        if (!m) return;
        menu->addChild(new ui::MenuSeparator);
        menu->addChild(createIndexSubmenuItem(
            "Character", {"British", "German", "British classic", "German classic"},
            [m]() -> size_t { return static_cast<size_t>(m->character.load(std::memory_order_relaxed)); },
            [m](size_t i) {
                m->character.store(i <= 3 ? static_cast<int32_t>(i) : 0, std::memory_order_relaxed);
                m->characterChanged();
            }));
        if (m->character.load(std::memory_order_relaxed) == Tazmel::GERMAN_CLASSIC)
            menu->addChild(createIndexSubmenuItem(
                "Self-oscillation pitch (German classic)",
                {"Hardware (drifts flat)", "Corrected (tracks knob)"},
                [m]() -> size_t { return m->oscPitchCorrected.load(std::memory_order_relaxed) ? 1 : 0; },
                [m](size_t i) { m->oscPitchCorrected.store(i == 1, std::memory_order_relaxed); }));
    }
};

Model* modelTazmel = createModel<Tazmel, TazmelWidget>("Tazmel");
