#include "filters/KQ31Filter.hpp"

#include "common/Finite.hpp"

#include "filters/LaneOps.hpp"

#include <algorithm>
#include <cmath>
#include <span>

using namespace rack;

namespace {

constexpr float kVoltsToCore = 0.05023772f;
constexpr float kCoreToVolts = 19.90536f;

/** Core units as volts clamped to +-11.7 V, of one voice or four: std::clamp, a NaN included
 * (maxOf and minOf give their second operand where a compare fails). */
template <class T>
T clampedVolts(const T& v) {
    using namespace lanes;
    return minOf(broadcast<T>(11.7f), maxOf(broadcast<T>(-11.7f), mul(v, broadcast<T>(kCoreToVolts))));
}

// Menu item i selects filterMode kRevisionIndex[i]; the mapping is its own inverse.
constexpr int32_t kRevisionIndex[4] = {2, 3, 0, 1};

bool finiteState(float v) {
    return std::isfinite(v);
}

/** A classic side a bad input left non-finite restarts from rest, so the next sane sample is finite. */
void recoverClassicSide(kq31::KQ31Filter& first, kq31::KQ31Filter& second, float y) {
    if (std::isfinite(y) && finiteState(first.s1) && finiteState(first.s2) && finiteState(second.s1) &&
        finiteState(second.s2))
        return;
    first.clear();
    second.clear();
}

}  // namespace

void KQ31Filter::VoiceBlock::clearState() {
    for (kq31::KQ31Filter* s : {&leftLp, &leftHp, &rightLp, &rightHp}) s->clear();
    left.clear();
    right.clear();
}

KQ31Filter::KQ31Filter() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam(LP_CUTOFF_PARAM, 4.321928f, 14.287712f, 9.965784f, "LP cutoff", " Hz", 2.f);
    configParam(LP_RESONANCE_PARAM, 0.f, 1.f, 0.85f, "LP resonance", "%", 0.f, 100.f);
    configParam(HP_CUTOFF_PARAM, 4.321928f, 14.287712f, 7.643856f, "HP cutoff", " Hz", 2.f);
    configParam(HP_RESONANCE_PARAM, 0.f, 1.f, 0.6f, "HP resonance", "%", 0.f, 100.f);
    configParam(DRIVE_PARAM, 1.f, 8.f, 3.f, "Drive", "x");
    configParam(LP_CV_PARAM, -1.f, 1.f, 1.f, "LP cutoff CV", "x");
    configParam(HP_CV_PARAM, -1.f, 1.f, 1.f, "HP cutoff CV", "x");
    configParam(TOTAL_CV_PARAM, -1.f, 1.f, 1.f, "Total cutoff CV (both filters)", "x");
    configParam(TOTAL_PARAM, -5.f, 5.f, 0.f, "Total", " oct");
    configParam(DRIVE_CV_PARAM, -1.f, 1.f, 1.f, "Drive CV", "x");
    configInput(AUDIO_L_INPUT, "Audio L");
    configInput(AUDIO_R_INPUT, "Audio R");
    configInput(LP_CV_INPUT, "LP cutoff CV");
    configInput(HP_CV_INPUT, "HP cutoff CV");
    configInput(TOTAL_CV_INPUT, "Total cutoff CV (sweeps both filters)");
    configInput(DRIVE_CV_INPUT, "Drive CV");
    configOutput(AUDIO_L_OUTPUT, "Audio L");
    configOutput(AUDIO_R_OUTPUT, "Audio R");
    configBypass(AUDIO_L_INPUT, AUDIO_L_OUTPUT);
    configBypass(AUDIO_R_INPUT, AUDIO_R_OUTPUT);
}

float KQ31Filter::cv(int input, int voice) const {
    const Input& in = inputs[input];
    if (voice >= engine::PORT_MAX_CHANNELS && !in.isMonophonic()) return 0.f;
    return in.getPolyVoltage(voice);
}

void KQ31Filter::setCoreOversampling(VoiceBlock& v) {
    for (kq31::SoftCore* core : {&v.left, &v.right}) {
        core->voicing.oversampling = oversampling_;
        core->updateCoefs();
        // At 4x and 8x the soft limit runs inside the core, on volts.
        const bool inside = oversampling_ == 4 || oversampling_ == 8;
        core->clipInside = inside;
        core->clipScale = inside ? kCoreToVolts : 1.f;
        core->clipScaleInv = 1.f / core->clipScale;
        core->clipThreshold = 8.f / core->clipScale;
        core->clearOversampling();
    }
    if (v.ranCurrent) v.snapPending = true;
}

void KQ31Filter::bringIntoUse(VoiceBlock& v) {
    ++coreGeneration_;
    v.clearState();
    if (v.left.voicing.oversampling != oversampling_) setCoreOversampling(v);
}

void KQ31Filter::process(const ProcessArgs& args) {
    (void)args;
    const int n = std::clamp(
        std::max(inputs[AUDIO_L_INPUT].getChannels(), inputs[AUDIO_R_INPUT].getChannels()), 1, kMaxVoices);
    const int32_t mode = filterMode.load(std::memory_order_relaxed);
    const uint8_t limit = limitResonanceOption.load(std::memory_order_relaxed);
    const int32_t q = quality.load(std::memory_order_relaxed);
    const bool voicesAdded = n > activeVoices_;
    for (int i = activeVoices_; i < n; ++i) bringIntoUse(voices_[i]);
    activeVoices_ = n;
    outputs[AUDIO_L_OUTPUT].setChannels(n);
    outputs[AUDIO_R_OUTPUT].setChannels(n);

    const bool current = !classic(mode);
    if ((voicesAdded && current) || limit != seenLimit_ || mode != seenMode_ ||
        (current && q != seenQuality_) || modCountdown_ + 1 >= modInterval_) {
        modulate();
        modCountdown_ = 0;
    } else {
        ++modCountdown_;
    }

    gD_.step(gDTarget_);
    level_.step(levelTarget_);
    clipLevel_.step(clipLevelTarget_);
    drive_.gD = gD_.value;
    drive_.level = level_.value;
    drive_.clipLevel = clipLevel_.value;
    drive_.offset = -drive_.offset;
    drive_.revision = mode == KORG35_CLASSIC ? 1 : 0;

    const bool rightPatched = inputs[AUDIO_R_INPUT].getChannels() > 0;
    float k = gD_.value * gD_.value;
    if (k < 1.001f) k = 1.f;
    if (current)
        processCurrent(n, rightPatched, k, q);
    else
        processClassic(n, rightPatched);
}

void KQ31Filter::processClassic(int n, bool rightPatched) {
    const int written = std::min(n, engine::PORT_MAX_CHANNELS);
    for (int i = 0; i < n; ++i) {
        VoiceBlock& v = voices_[i];
        for (int s = 0; s < 4; ++s) v.smooth[s].step(v.target[s]);
        const float gLp = v.smooth[0].value, gHp = v.smooth[1].value;
        const float xl = cv(AUDIO_L_INPUT, i);
        const float xr = rightPatched ? cv(AUDIO_R_INPUT, i) : 0.f;
        const float rLp = v.smooth[2].value, rHp = v.smooth[3].value;
        const float kLp = 1.025f * rLp * (2.f - rLp);
        const float kHp = 1.025f * rHp * (2.f - rHp);
        const float yl = processSide(v.leftHp, v.leftLp, xl, gHp, gLp, kHp, kLp);
        recoverClassicSide(v.leftHp, v.leftLp, yl);
        float yr = yl;
        if (rightPatched) {
            yr = processSide(v.rightHp, v.rightLp, xr, gHp, gLp, kHp, kLp);
            recoverClassicSide(v.rightHp, v.rightLp, yr);
        }
        if (i < written) {
            outputs[AUDIO_L_OUTPUT].setVoltage(yl, i);
            outputs[AUDIO_R_OUTPUT].setVoltage(yr, i);
        }
    }
}

namespace {

/** The cores of one sample, every voice's left and right, run four at a time: their oversampling,
 * stages and down-sampling together where they can. The jobs are kept field by field, so a full
 * group reads its cores, inputs and coefficients, and writes its outputs, in place. */
class CoreLanes {
  public:
    /** `held` keeps the oversampling histories of full groups of four, the group at jobs 4 g..4 g + 3
     * in held[g], from one sample to the next, and `kept` their constants while `generation` stays. */
    CoreLanes(std::span<kq31::LaneOversampling> held, std::span<kq31::KeptShape> kept, uint64_t generation,
              KQ31Filter::LanePlan& plan)
        : held_(held), kept_(kept), generation_(generation), plan_(plan) {}

    void add(kq31::SoftCore& core, float x, float gHp, float kHp, float gLp, float kLp) {
        const int j = count_++;
        cores_[j] = &core;
        x_[j] = x;
        kq31::SoftCore::LaneStage& in = in_[j];
        in.gHp = gHp;
        in.kHp = kHp;
        in.gLp = gLp;
        in.kLp = kLp;
        inOf_[j] = &in;
    }
    /** add of a core that takes the coefficients of the job added before it. */
    void addLike(kq31::SoftCore& core, float x) {
        const int j = count_++;
        cores_[j] = &core;
        x_[j] = x;
        inOf_[j] = inOf_[j - 1];
    }

    /** `key` names the cores at the jobs (their voices and sides); while it and the generation
     * stay, whether they can run together stays too. */
    void run(uint32_t key) {
        if (!plan_.valid || plan_.generation != generation_ || plan_.key != key) makePlan(key);
        int first = 0;
        for (int e = 0; e < plan_.eights; ++e, first += 8) runHeld<2>(first);
        for (uint32_t g = 0; first < count_; first += 4, ++g) {
            const int last = std::min(count_, first + 4);
            if (plan_.fours >> g & 1u)
                runHeld<1>(first, last - first);
            else
                for (int j = first; j < last; ++j) runOne(j);
        }
    }

    /** The outputs of the jobs in order. */
    const float* outputs() const { return y_.data(); }
    /** Whether every core's states stayed finite (its outputs are for the caller to see). */
    bool coresFinite() const { return finite_ == (count_ == 32 ? ~0u : (1u << count_) - 1u); }

    /** Core j's output; a core a bad input left non-finite (oversampling rings included) restarts
     * from rest, so the next sane sample is finite. */
    float finish(int j) {
        const float y = y_[j];
        if (!std::isfinite(y) || !(finite_ >> j & 1u)) cores_[j]->clear();
        return y;
    }

  private:
    /** Which groups of the jobs run their stages together: full groups of eight while they can
     * (where kEights), then each group of four (or of fewer, down to a lone core) that can. A lone
     * core in four lanes takes about the instructions it takes alone, but in lanes without the
     * branches and calls of its own steps. */
    void makePlan(uint32_t key) {
        plan_ = {};
        int first = 0;
        for (; kEights && first + 8 <= count_; first += 8) {
            if (!kq31::SoftCore::canRunTogether(std::span<kq31::SoftCore* const>(cores_.data() + first, 8)))
                break;
            ++plan_.eights;
        }
        for (uint32_t g = 0; first < count_; first += 4, ++g) {
            const int last = std::min(count_, first + 4);
            std::array<kq31::SoftCore*, 4> cores;
            for (int i = 0; i < 4; ++i) cores[i] = cores_[first + i < last ? first + i : first];
            if (kq31::SoftCore::canRunFour(cores)) plan_.fours |= 1u << g;
        }
        plan_.generation = generation_;
        plan_.key = key;
        plan_.valid = true;
    }

    void runOne(int j) {
        kq31::SoftCore& core = *cores_[j];
        const kq31::SoftCore::LaneStage& in = *inOf_[j];
        std::array<float, 8> xs;
        const int n = core.upsample(x_[j], xs);
        std::array<float, 8> out;
        for (int t = 0; t < n; ++t) out[t] = core.stage(xs[t], in.gHp, in.kHp, in.gLp, in.kLp);
        y_[j] = core.downsample(out);
        if (core.stateFinite()) finite_ |= 1u << j;
    }

    /** G groups of four with their histories held lane by lane: their stages side by side. With
     * fewer than four cores (real), the lanes beyond repeat the first ones: they compute the same
     * bits and are dropped. */
    template <int G>
    void runHeld(int first, int real = 4 * G) {
        kq31::SoftCore* const* cores = cores_.data() + first;
        const kq31::SoftCore::LaneStage* const* in = inOf_.data() + first;
        const float* x = x_.data() + first;
        std::array<kq31::SoftCore*, 4 * G> repeatedCores;
        std::array<const kq31::SoftCore::LaneStage*, 4 * G> repeatedIn;
        std::array<float, 4 * G> repeatedX;
        if (real < 4 * G) {
            // Lane i repeats job i % real, counted rather than divided for.
            for (int i = 0, r = 0; i < 4 * G; ++i, r = r + 1 == real ? 0 : r + 1) {
                const int j = first + r;
                repeatedCores[i] = cores_[j];
                repeatedIn[i] = inOf_[j];
                repeatedX[i] = x_[j];
            }
            cores = repeatedCores.data();
            in = repeatedIn.data();
            x = repeatedX.data();
        }
        std::array<kq31::LaneSamples, G> xs, ys;
        const int distinct = std::min(real, 4);
        kq31::LaneOversampling* held = &held_[first / 4];
        const int n = kq31::SoftCore::upsampleHeldGroups<G>(held, cores, x, xs.data(), distinct);
        kq31::SoftCore::stageHeldGroups<G>(held, cores, in, n, xs.data(), ys.data(), &kept_[first / 4],
                                           generation_);
        kq31::SoftCore::downsampleHeldGroups<G>(held, cores, ys.data(), y_.data() + first, distinct);
        const uint32_t lanes = (1u << distinct) - 1u;
        for (int g = 0; g < G; ++g) finite_ |= (held[g].finiteLanes() & lanes) << (first + 4 * g);
    }

    // Two groups side by side overlap their chains of dependent steps, which pays on x86. On
    // armv7 the two groups' vectors overflow its registers, and what they spill to the stack and
    // load again costs more instructions than a group at a time.
#if defined(__SSE2__)
    static constexpr bool kEights = true;
#else
    static constexpr bool kEights = false;
#endif

    std::span<kq31::LaneOversampling> held_;
    std::span<kq31::KeptShape> kept_;
    uint64_t generation_;
    KQ31Filter::LanePlan& plan_;
    static constexpr int kJobs = 2 * KQ31Filter::kMaxVoices;
    std::array<kq31::SoftCore*, kJobs> cores_;
    std::array<float, kJobs> x_, y_;
    std::array<kq31::SoftCore::LaneStage, kJobs> in_;
    std::array<const kq31::SoftCore::LaneStage*, kJobs> inOf_;
    uint32_t finite_ = 0;  // bit j: core j's stateFinite once it ran
    int count_ = 0;
};

}  // namespace

void KQ31Filter::processCurrent(int n, bool rightPatched, float k, int32_t q) {
    CoreLanes lanes(heldLanes_, keptShapes_, coreGeneration_, lanePlan_);
    // Every core takes the same drive: the first works out its fields, the rest copy them.
    voices_[0].left.setDrive(k);
    const kq31::SoftCore::DriveFields first = voices_[0].left.driveFields();
    // cv(input, i) of the audio inputs (a port's channels never exceed its voltages), their channels
    // and voltages read once: the cores' stores may alias them, and would have them read again for
    // every voice.
    struct PolyInput {
        const float* voltages;
        int channels;
        float operator()(int i) const {
            return channels == 1 ? voltages[0] : (i < channels ? voltages[i] : 0.f);
        }
    };
    const PolyInput inLeft{inputs[AUDIO_L_INPUT].voltages, inputs[AUDIO_L_INPUT].getChannels()};
    const PolyInput inRight{inputs[AUDIO_R_INPUT].voltages, inputs[AUDIO_R_INPUT].getChannels()};
    for (int i = 0; i < n; ++i) {
        VoiceBlock& v = voices_[i];
        for (int s = 0; s < 4; ++s) v.smooth[s].step(v.target[s]);
        const float gLp = v.smooth[0].value, gHp = v.smooth[1].value;
        const float kLp = v.smooth[2].value, kHp = v.smooth[3].value;
        v.left.setDriveLike(first);
        lanes.add(v.left, inLeft(i) * kVoltsToCore, gHp, kHp, gLp, kLp);
        if (rightPatched) {
            v.right.setDriveLike(first);
            lanes.addLike(v.right, inRight(i) * kVoltsToCore);
        }
    }
    lanes.run(static_cast<uint32_t>(2 * n + (rightPatched ? 1 : 0)));

    const int count = rightPatched ? 2 * n : n;
    const float* y = lanes.outputs();
    // A finite value times zero is zero, an infinite or NaN one NaN: one test for every output.
    float zeroUnlessBad = 0.f;
    for (int j = 0; j < count; ++j) zeroUnlessBad += y[j] * 0.f;
    if (!(zeroUnlessBad == 0.f) || !lanes.coresFinite())
        for (int j = 0; j < count; ++j) lanes.finish(j);

    const int written = std::min(n, engine::PORT_MAX_CHANNELS);
    float* left = outputs[AUDIO_L_OUTPUT].voltages;
    float* right = outputs[AUDIO_R_OUTPUT].voltages;
    const int step = rightPatched ? 2 : 1;
    // limit turns core units into the output's volts.
    const auto write = [&](int from, auto limit) {
        for (int i = from; i < written; ++i) {
            const float yl = limit(y[step * i]);
            left[i] = yl;
            right[i] = rightPatched ? limit(y[step * i + 1]) : yl;
        }
    };
    if (q == 0) return write(0, [](float v) { return copperlad::softLimit(v * kCoreToVolts); });
    // Clamped, four voices at a time and the rest one by one.
    const auto clampFour = [](__m128 v) { return clampedVolts(v); };
    int i = 0;
    for (; i + 4 <= written; i += 4) {
        if (rightPatched) {
            const __m128 a = _mm_loadu_ps(y + 2 * i), b = _mm_loadu_ps(y + 2 * i + 4);
            _mm_storeu_ps(left + i, clampFour(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
            _mm_storeu_ps(right + i, clampFour(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
        } else {
            const __m128 l = clampFour(_mm_loadu_ps(y + i));
            _mm_storeu_ps(left + i, l);
            _mm_storeu_ps(right + i, l);
        }
    }
    write(i, [](float v) { return clampedVolts(v); });
}

float KQ31Filter::processSide(kq31::KQ31Filter& first, kq31::KQ31Filter& second, float x, float gHp,
                              float gLp, float kHp, float kLp) const {
    return kq31::processClassicSide(first, second, x, gHp, gLp, kHp, kLp, drive_);
}

void KQ31Filter::modulate() {
    ++coreGeneration_;
    const int32_t mode = filterMode.load(std::memory_order_relaxed);
    const uint8_t limit = limitResonanceOption.load(std::memory_order_relaxed);
    const int32_t q = quality.load(std::memory_order_relaxed);

    modulateDrive(mode);
    const float rLp = std::clamp(params[LP_RESONANCE_PARAM].getValue(), 0.f, 1.f);
    const float rHp = std::clamp(params[HP_RESONANCE_PARAM].getValue(), 0.f, 1.f);

    seenLimit_ = limit;
    seenMode_ = mode;
    seenQuality_ = q;
    applyOversampling(q == 1 ? 4 : (q == 2 ? 8 : 2));

    for (int i = 0; i < activeVoices_; ++i) {
        VoiceBlock& v = voices_[i];
        prepareVoice(v, mode, limit);
        setVoiceTargets(v, i, mode, rLp, rHp);
    }
}

void KQ31Filter::modulateDrive(int32_t mode) {
    float drive = params[DRIVE_PARAM].getValue();
    if (inputs[DRIVE_CV_INPUT].isConnected())
        drive += params[DRIVE_CV_PARAM].getValue() * inputs[DRIVE_CV_INPUT].getVoltage(0) * 1.4f;
    drive = std::clamp(std::isfinite(drive) ? drive : 1.f, 1.f, 8.f);
    const float root = std::sqrt(drive);
    gDTarget_ = root;
    if (mode == KORG35_CLASSIC) {
        levelTarget_ = 1.f / root;
        clipLevelTarget_ = 2.5f;
    } else {
        levelTarget_ = 0.25f / root + 0.75f;
        clipLevelTarget_ = 1.f;
    }
}

void KQ31Filter::applyOversampling(int32_t oversampling) {
    oversampling_ = oversampling;
    for (int i = 0; i < activeVoices_; ++i)
        if (voices_[i].left.voicing.oversampling != oversampling_) {
            // Every core carries the voicing of voice 0's left core.
            kq31::Voicing voicing = voices_[0].left.voicing;
            voicing.oversampling = oversampling_;
            voices_[i].left.voicing = voicing;
            voices_[i].right.voicing = voicing;
            setCoreOversampling(voices_[i]);
        }
}

void KQ31Filter::prepareVoice(VoiceBlock& v, int32_t mode, uint8_t limit) {
    const bool current = !classic(mode);
    bool classicFinite = true;
    for (const kq31::KQ31Filter* s : {&v.leftLp, &v.leftHp, &v.rightLp, &v.rightHp})
        classicFinite = classicFinite && finiteState(s->s1) && finiteState(s->s2);
    if (!classicFinite)
        for (kq31::KQ31Filter* s : {&v.leftLp, &v.leftHp, &v.rightLp, &v.rightHp}) s->clear();
    if (!v.left.stateFinite() || !v.right.stateFinite()) {
        v.left.clear();
        v.right.clear();
    }
    if (!classic(v.lastMode)) {
        v.left.flushDenormals();
        v.right.flushDenormals();
    }
    // A voice starts with the last revision OTA but has not run it: the classic family's first tick
    // after construction or reset glides from the start values instead of snapping.
    if (classic(v.lastMode) != classic(mode)) {
        v.clearState();
        v.snapPending = current || v.ranCurrent;
    }
    v.lastMode = mode;

    if (current) {
        v.ranCurrent = true;
        const bool korg = mode == KORG35;
        const bool limited = limit != 0;
        if (v.coreRate != sampleRate_ || v.coreKorg != korg || v.coreLimit != limited) {
            for (kq31::SoftCore* core : {&v.left, &v.right}) {
                core->sampleRate = sampleRate_;
                core->korg35 = korg;
                core->limitResonance = limited;
                core->dither = !limited;
                core->updateCoefs();
            }
            v.coreRate = sampleRate_;
            v.coreKorg = korg;
            v.coreLimit = limited;
        }
    }
}

void KQ31Filter::setVoiceTargets(VoiceBlock& v, int i, int32_t mode, float rLp, float rHp) {
    const bool current = !classic(mode);
    const float top = 0.498f * sampleRate_;
    const float total = params[TOTAL_PARAM].getValue();
    float octaves = total;
    if (inputs[TOTAL_CV_INPUT].isConnected())
        octaves += params[TOTAL_CV_PARAM].getValue() * cv(TOTAL_CV_INPUT, i);
    float lpOct = octaves + params[LP_CUTOFF_PARAM].getValue();
    if (inputs[LP_CV_INPUT].isConnected()) lpOct += params[LP_CV_PARAM].getValue() * cv(LP_CV_INPUT, i);
    float hpOct = octaves + params[HP_CUTOFF_PARAM].getValue();
    if (inputs[HP_CV_INPUT].isConnected()) hpOct += params[HP_CV_PARAM].getValue() * cv(HP_CV_INPUT, i);
    float fLp = std::exp2(lpOct), fHp = std::exp2(hpOct);
    fLp = copperlad::clampNaNOr(fLp, 1.f, top, 1.f);
    fHp = copperlad::clampNaNOr(fHp, 1.f, top, 1.f);

    if (!current) {
        const float pi = static_cast<float>(M_PI);
        v.target = {std::tan(pi * fLp / sampleRate_), std::tan(pi * fHp / sampleRate_), rLp, rHp};
        const int32_t law = mode == KORG35_CLASSIC ? 1 : 0;
        for (kq31::KQ31Filter* s : {&v.leftLp, &v.leftHp, &v.rightLp, &v.rightHp}) s->law = law;
    } else {
        kq31::Coefs c = v.left.mapCoefs(fLp, fHp, rLp, rHp);
        v.target = {c.gLp, c.gHp, c.kLp, c.kHp};
    }

    if (v.snapPending || (current && v.firstTick))
        for (int s = 0; s < 4; ++s) v.smooth[s].value = v.target[s];
    v.snapPending = false;
    v.firstTick = false;
}

void KQ31Filter::onSampleRateChange(const SampleRateChangeEvent& e) {
    sampleRate_ = e.sampleRate;
    const float c = 1.f - std::exp(-200.f / sampleRate_);
    for (VoiceBlock& v : voices_)
        for (Smoother& s : v.smooth) s.coefficient = c;
    gD_.coefficient = level_.coefficient = clipLevel_.coefficient = c;
    modInterval_ = modCountdown_ = static_cast<int32_t>(sampleRate_ * 0.0025f);
}

void KQ31Filter::onReset(const ResetEvent& e) {
    Module::onReset(e);
    for (VoiceBlock& v : voices_) {
        v.clearState();
        v.target = {0.0491f, 0.0079f, 0.25f, 0.25f};
        for (int s = 0; s < 4; ++s) v.smooth[s].value = v.target[s];
        v.firstTick = true;
        v.ranCurrent = false;
    }
}

json_t* KQ31Filter::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "_filterMode", json_integer(filterMode.load(std::memory_order_relaxed)));
    json_object_set_new(root, "_limit",
                        json_integer(limitResonanceOption.load(std::memory_order_relaxed) ? 1 : 0));
    json_object_set_new(root, "_quality", json_integer(quality.load(std::memory_order_relaxed)));
    return root;
}

void KQ31Filter::dataFromJson(json_t* root) {
    // A patch saved before these keys existed loads as "OTA classic", limited, "Standard".
    auto integer = [&](const char* key, json_int_t missing) {
        const json_t* j = json_object_get(root, key);
        return json_is_integer(j) ? json_integer_value(j) : missing;
    };
    const auto mode = static_cast<uint64_t>(integer("_filterMode", 0));
    filterMode.store(mode > 3 ? 0 : static_cast<int32_t>(mode), std::memory_order_relaxed);
    limitResonanceOption.store(integer("_limit", 1) != 0 ? 1 : 0, std::memory_order_relaxed);
    const auto q = static_cast<uint64_t>(integer("_quality", 0));
    quality.store(q > 2 ? 0 : static_cast<int32_t>(q), std::memory_order_relaxed);
}

struct KQ31FilterWidget : app::ModuleWidget {
    explicit KQ31FilterWidget(KQ31Filter* module) {
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/KQ31Filter.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 365.f)));
        const float left = 34.84252f, middle = 75.f, right = 115.15748f;
        addParam(
            createParamCentered<RoundBigBlackKnob>(Vec(middle, 95.43307f), module, KQ31Filter::TOTAL_PARAM));
        addParam(
            createParamCentered<RoundBlackKnob>(Vec(left, 116.10236f), module, KQ31Filter::LP_CUTOFF_PARAM));
        addParam(
            createParamCentered<RoundBlackKnob>(Vec(right, 116.10236f), module, KQ31Filter::HP_CUTOFF_PARAM));
        addParam(createParamCentered<Trimpot>(Vec(left, 150.f), module, KQ31Filter::LP_CV_PARAM));
        addParam(createParamCentered<Trimpot>(Vec(middle, 150.f), module, KQ31Filter::TOTAL_CV_PARAM));
        addParam(createParamCentered<Trimpot>(Vec(right, 150.f), module, KQ31Filter::HP_CV_PARAM));
        addInput(createInputCentered<PJ301MPort>(Vec(left, 181.88976f), module, KQ31Filter::LP_CV_INPUT));
        addInput(
            createInputCentered<PJ301MPort>(Vec(middle, 181.88976f), module, KQ31Filter::TOTAL_CV_INPUT));
        addInput(createInputCentered<PJ301MPort>(Vec(right, 181.88976f), module, KQ31Filter::HP_CV_INPUT));
        addParam(createParamCentered<RoundBlackKnob>(Vec(left, 222.04724f), module,
                                                     KQ31Filter::LP_RESONANCE_PARAM));
        addParam(createParamCentered<RoundBlackKnob>(Vec(right, 222.04724f), module,
                                                     KQ31Filter::HP_RESONANCE_PARAM));
        addParam(createParamCentered<RoundBlackKnob>(Vec(left, 275.19684f), module, KQ31Filter::DRIVE_PARAM));
        addInput(
            createInputCentered<PJ301MPort>(Vec(middle, 275.19684f), module, KQ31Filter::DRIVE_CV_INPUT));
        addParam(createParamCentered<Trimpot>(Vec(right, 275.19684f), module, KQ31Filter::DRIVE_CV_PARAM));
        addInput(
            createInputCentered<PJ301MPort>(Vec(27.608269f, 335.69882f), module, KQ31Filter::AUDIO_L_INPUT));
        addInput(createInputCentered<PJ301MPort>(Vec(56.25f, 335.69882f), module, KQ31Filter::AUDIO_R_INPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(Vec(93.75f, 335.69882f), module, KQ31Filter::AUDIO_L_OUTPUT));
        addOutput(createOutputCentered<PJ301MPort>(Vec(122.39174f, 335.69882f), module,
                                                   KQ31Filter::AUDIO_R_OUTPUT));
    }

    void appendContextMenu(ui::Menu* menu) override {
        auto* m = dynamic_cast<KQ31Filter*>(module);
        if (!m) return;
        menu->addChild(new ui::MenuSeparator);
        menu->addChild(createIndexSubmenuItem(
            "Filter revision", {"OTA", "Korg35", "OTA classic", "Korg35 classic"},
            [m]() -> size_t {
                const int32_t mode = m->filterMode.load(std::memory_order_relaxed);
                return mode >= 0 && mode <= 3 ? static_cast<size_t>(kRevisionIndex[mode]) : 3;
            },
            [m](size_t i) {
                m->filterMode.store(i < 4 ? kRevisionIndex[i] : 0, std::memory_order_relaxed);
            }));
        const int32_t mode = m->filterMode.load(std::memory_order_relaxed);
        if (mode == KQ31Filter::OTA || mode == KQ31Filter::KORG35)
            menu->addChild(createIndexSubmenuItem(
                "Quality", {"Standard", "High (more CPU)", "Ultra (most CPU)"},
                [m]() -> size_t { return static_cast<size_t>(m->quality.load(std::memory_order_relaxed)); },
                [m](size_t i) {
                    m->quality.store(i < 3 ? static_cast<int32_t>(i) : 0, std::memory_order_relaxed);
                }));
        menu->addChild(createCheckMenuItem(
            "Limit resonance", "",
            [m]() { return m->limitResonanceOption.load(std::memory_order_relaxed) != 0; },
            [m]() {
                m->limitResonanceOption.store(m->limitResonanceOption.load(std::memory_order_relaxed) ? 0 : 1,
                                              std::memory_order_relaxed);
            }));
    }
};

Model* modelKQ31Filter = createModel<KQ31Filter, KQ31FilterWidget>("KQ31Filter");
