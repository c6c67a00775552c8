#include "RingModulatorEffect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "ParameterHooks.h"
#include "PatchStorageTypes.h"
#include "dsp/SineOscillatorShapes.h"

namespace {
constexpr int upsampled = RingModulatorEffect::oversampled_block;
static_assert(upsampled % 4 == 0);
constexpr double midiNoteZeroHz = 8.17579891564371;

/** With the audio carrier the Sine carrier's pitch and unison settings do nothing. */
struct CarrierDeact : public ParameterDynamicDeactivationFunction {
    bool getValue(const Parameter* p) const override {
        if (!p->storage) return false;
        const auto& slots = p->storage->getPatch().fx_slots;
        const int s = p->ctrlgroup_entry;
        if (s < 0 || s >= static_cast<int>(std::size(slots))) return false;
        const FxStorage& slot = slots[s];
        const bool carrierParameter = p == &slot.p[RingModulatorEffect::Frequency] ||
                                      p == &slot.p[RingModulatorEffect::UnisonDetune] ||
                                      p == &slot.p[RingModulatorEffect::UnisonVoices];
        const Parameter& shape = slot.p[RingModulatorEffect::Shape];
        return carrierParameter && shape.value.i == shape.max_value.i;
    }
};
}  // namespace

namespace {
using slot_spec::atMax;
using slot_spec::atMin;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S ringModulatorSlots[] = {val(0, "Shape", 99, 1, 0.f),
                                    val(1, "Frequency", 141, 1, 60.f),
                                    val(2, "Unison Detune", 79, 1, 0.2f),
                                    val(3, "Unison Voices", 78, 1, 1.f),
                                    val(4, "Forward Bias", 1, 3, 0.3f),
                                    val(5, "Linear Region", 1, 3, 0.7f),
                                    atMin(6, "Low Cut", 40, 5, S::Clear),
                                    atMax(7, "High Cut", 41, 5, S::Clear),
                                    val(8, "Mix", 1, 7, 1.f)};
}  // namespace

RingModulatorEffect::RingModulatorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(ringModulatorSlots)),
      high_cut_filter(storage),
      low_cut_filter(storage) {}

void RingModulatorEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    static CarrierDeact carrierDeact;
    for (int i : {Frequency, UnisonDetune, UnisonVoices})
        fx_storage->p[i].dynamic_deactivation = &carrierDeact;
}

const char* RingModulatorEffect::group_label(int id) {
    static const char* const labels[] = {"Carrier", "Diode", "EQ", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int RingModulatorEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 11, 17, 23};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

void RingModulatorEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision > 15) return;
    fx_storage->p[LowCut].deactivated = false;
    fx_storage->p[HighCut].deactivated = false;
}

void RingModulatorEffect::setCutCoefficients() {
    low_cut_design.lowCut(low_cut_filter, *param_float[LowCut]);
    high_cut_design.highCut(high_cut_filter, *param_float[HighCut]);
}

void RingModulatorEffect::setvars(bool /*initial*/) {
    laid_out_voices = -1;
    increments_kept = false;
    downsampler.reset();
    upsampler.reset();
    high_cut_filter.reset();
    low_cut_filter.reset();
    high_cut_design.clear();
    low_cut_design.clear();
    setCutCoefficients();
    mix_ramp.instantize();
}

void RingModulatorEffect::layOutVoices(int n) {
    laid_out_voices = n;
    if (n == 1) {
        voice_phase[0] = voice_detune[0] = 0.f;
        voice_to_left[0] = voice_to_right[0] = 1.f;
        return;
    }
    for (int k = 0; k < n; ++k) {
        voice_phase[k] = static_cast<float>(k) / n;
        voice_detune[k] = 2.f * k / (n - 1) - 1.f;
        voice_to_left[k] = static_cast<float>(k) / (n - 1);
        voice_to_right[k] = static_cast<float>(n - 1 - k) / (n - 1);
    }
}

bool RingModulatorEffect::audioCarrier() const {
    return *param_int[Shape] == fx_storage->p[Shape].max_value.i;
}

void RingModulatorEffect::sineIncrements(int n, float* increment) const {
    const Parameter& detune = fx_storage->p[UnisonDetune];
    const float F = *param_float[Frequency];
    const float D = *param_float[UnisonDetune];
    const double osInv = storage->sampleRateOversampledInv;
    if (detune.absolute) {
        // Voices spread by the hertz the detune shows, around the carrier's pitch.
        const double hz = static_cast<double>(detune.get_extended(D)) * detune.display_info.absolute_factor *
                          detune.display_info.scale;
        const double centre = storage->note_to_pitch(F) * midiNoteZeroHz;
        for (int k = 0; k < n; ++k)
            increment[k] = static_cast<float>((centre + hz * voice_detune[k]) * osInv);
        return;
    }
    for (int k = 0; k < n; ++k)
        increment[k] = static_cast<float>(
            storage->note_to_pitch(F + detune.get_extended(D * voice_detune[k])) * midiNoteZeroHz * osInv);
}

const float* RingModulatorEffect::blockIncrements(int n) {
    const Parameter& detune = fx_storage->p[UnisonDetune];
    const IncrementInputs inputs{std::bit_cast<uint32_t>(*param_float[Frequency]),
                                 std::bit_cast<uint32_t>(*param_float[UnisonDetune]),
                                 n,
                                 detune.absolute,
                                 detune.extend_range,
                                 storage->sampleRateOversampledInv};
    const bool tuningIgnored = storage->tuningIsStandard || storage->tuningApplicationMode == 1;
    if (!increments_kept || !tuningIgnored || !(inputs == increment_inputs)) {
        sineIncrements(n, kept_increment);
        increment_inputs = inputs;
        increments_kept = tuningIgnored;
    }
    return kept_increment;
}

float RingModulatorEffect::fastSin(float x) {
    const float u = x * x;
    const float num = -x * (u * (u * (479249.f * u - 52785432.f) + 1640635904.f) - 11511340032.f);
    const float den = u * (u * (18361.f * u + 3177720.f) + 277920704.f) + 11511340032.f;
    return num / den;
}

float RingModulatorEffect::fastCos(float x) {
    const float u = x * x;
    const float num = -(u * (u * (14615.f * u - 1075032.f) + 18471600.f) - 39251520.f);
    const float den = u * (u * (127.f * u + 16632.f) + 1154160.f) + 39251520.f;
    return num / den;
}

__m128 RingModulatorEffect::fastSin4(__m128 x) {
    const auto k = [](float v) { return _mm_set1_ps(v); };
    const __m128 u = _mm_mul_ps(x, x);
    // The scalar form's operations in its order, so each lane rounds as it does.
    __m128 num = _mm_sub_ps(_mm_mul_ps(k(479249.f), u), k(52785432.f));
    num = _mm_add_ps(_mm_mul_ps(u, num), k(1640635904.f));
    num = _mm_mul_ps(_mm_xor_ps(x, k(-0.f)), _mm_sub_ps(_mm_mul_ps(u, num), k(11511340032.f)));
    __m128 den = _mm_add_ps(_mm_mul_ps(k(18361.f), u), k(3177720.f));
    den = _mm_add_ps(_mm_mul_ps(u, den), k(277920704.f));
    den = _mm_add_ps(_mm_mul_ps(u, den), k(11511340032.f));
    return zazivi::simd::divExact(num, den);
}

__m128 RingModulatorEffect::fastCos4(__m128 x) {
    const auto k = [](float v) { return _mm_set1_ps(v); };
    const __m128 u = _mm_mul_ps(x, x);
    __m128 num = _mm_sub_ps(_mm_mul_ps(k(14615.f), u), k(1075032.f));
    num = _mm_add_ps(_mm_mul_ps(u, num), k(18471600.f));
    num = _mm_xor_ps(_mm_sub_ps(_mm_mul_ps(u, num), k(39251520.f)), k(-0.f));
    __m128 den = _mm_add_ps(_mm_mul_ps(k(127.f), u), k(16632.f));
    den = _mm_add_ps(_mm_mul_ps(u, den), k(1154160.f));
    den = _mm_add_ps(_mm_mul_ps(u, den), k(39251520.f));
    return zazivi::simd::divExact(num, den);
}

namespace {
/** Every Sine shape's four-lane form, indexed by the shape number. */
using ShapeLanes = __m128 (*)(__m128, __m128);
template <typename Shapes>
struct ShapeTable;
template <int... Shape>
struct ShapeTable<std::integer_sequence<int, Shape...>> {
    static constexpr ShapeLanes lanes[] = {&Brevo::SineShapes::value<Shape>...};
};
using SineShapeLanes = ShapeTable<std::make_integer_sequence<int, Brevo::SineShapes::count>>;

/** A phase past 1 loses its whole cycles, and one below 0 (absolute detune can turn a voice
 * backwards) is raised by them, lane by lane as the scalar truncation and floor do. */
__m128 wrapPhase(__m128 ph) {
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(ph));
    ph = zazivi::simd::select(_mm_cmpgt_ps(ph, _mm_set1_ps(1.f)), _mm_sub_ps(ph, whole), ph);
    __m128 floor = _mm_cvtepi32_ps(_mm_cvttps_epi32(ph));
    floor = _mm_sub_ps(floor, _mm_and_ps(_mm_cmpgt_ps(floor, ph), _mm_set1_ps(1.f)));
    return zazivi::simd::select(_mm_cmplt_ps(ph, _mm_setzero_ps()), _mm_sub_ps(ph, floor), ph);
}

/** The next phase of four voices. Wraps are rare, so the common step is one addition and the
 * chain from one sample's phase to the next stays short. */
__m128 stepPhase(__m128 ph, __m128 increment) {
    ph = _mm_add_ps(ph, increment);
    const __m128 outside = _mm_or_ps(_mm_cmpgt_ps(ph, _mm_set1_ps(1.f)), _mm_cmplt_ps(ph, _mm_setzero_ps()));
    return _mm_movemask_ps(outside) ? wrapPhase(ph) : ph;
}

/** 2 pi (phase - 1/2) of four lanes, in double and rounded once. */
__m128 angleOf(__m128 ph) {
    const __m128d twoPi = _mm_set1_pd(2.0 * M_PI), half = _mm_set1_pd(0.5);
    const __m128d low = _mm_mul_pd(twoPi, _mm_sub_pd(_mm_cvtps_pd(ph), half));
    const __m128d high = _mm_mul_pd(twoPi, _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(ph, ph)), half));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}
}  // namespace

void RingModulatorEffect::carrierAngles(int n, const float* increment, float* angle) {
    constexpr int groups = max_voices / 4;
    const int used = (n + 3) / 4;
    // Four voices a lane group, the groups stepped side by side so their chains overlap; lanes
    // past the last voice run a still phase of 0 and are dropped.
    alignas(16) float phase[max_voices]{}, step[max_voices]{};
    std::copy(voice_phase, voice_phase + n, phase);
    std::copy(increment, increment + n, step);
    __m128 ph[groups], inc[groups];
    for (int g = 0; g < used; ++g) {
        ph[g] = _mm_load_ps(phase + 4 * g);
        inc[g] = _mm_load_ps(step + 4 * g);
    }
    for (int i = 0; i < upsampled; i += 4)
        for (int g = 0; g < used; ++g) {
            __m128 a[4];
            for (auto& v : a) {
                v = angleOf(ph[g]);
                ph[g] = stepPhase(ph[g], inc[g]);
            }
            // Sample lanes per voice, as the sine and cosine take them.
            _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
            for (int j = 0; j < 4 && 4 * g + j < n; ++j)
                _mm_store_ps(angle + (4 * g + j) * upsampled + i, a[j]);
        }
    for (int g = 0; g < used; ++g) _mm_store_ps(phase + 4 * g, ph[g]);
    std::copy(phase, phase + n, voice_phase);
}

void RingModulatorEffect::sineCarriers(int n, const float* increment, int shape, float* carrier) {
    alignas(16) float angle[max_voices * upsampled];
    carrierAngles(n, increment, angle);
    if (static_cast<unsigned>(shape) >= std::size(SineShapeLanes::lanes)) {
        std::fill(carrier, carrier + n * upsampled, 0.f);
        return;
    }
    const ShapeLanes value = SineShapeLanes::lanes[shape];
    const bool cosine = Brevo::SineShapes::usesCosine(shape);
    // The divisions dominate a voice, so four samples share them, and a shape that reads the sine
    // alone is spared the cosine's.
    for (int i = 0; i < n * upsampled; i += 4) {
        const __m128 x = _mm_load_ps(angle + i);
        const __m128 s = fastSin4(x);
        const __m128 c = cosine ? fastCos4(x) : _mm_setzero_ps();
        // The plain sine, the default, is stored as it is rather than through a call.
        _mm_store_ps(carrier + i, shape == 0 ? s : value(s, c));
    }
}

RingModulatorEffect::Diode::Diode(float forwardBias, float linearRegion)
    : bias(forwardBias),
      linear(forwardBias + 0.02f <= linearRegion ? linearRegion : forwardBias + 0.02f),
      inverseDenominator(1.f / (2.f * linear - 2.f * bias)),
      linearStart((linear - bias) * (linear - bias) * inverseDenominator) {}

namespace {
/** c + 0.5 x (sign 1) or c - 0.5 x (sign -1) per lane, summed in double and rounded once, as
 * Diode::ring forms its diode voltages. */
__m128 halfSumInDouble(__m128 c, __m128 x, double sign) {
    const __m128d half = _mm_set1_pd(0.5 * sign);
    const __m128d low = _mm_add_pd(_mm_cvtps_pd(c), _mm_mul_pd(half, _mm_cvtps_pd(x)));
    const __m128d high =
        _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(c, c)), _mm_mul_pd(half, _mm_cvtps_pd(_mm_movehl_ps(x, x))));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

/** A diode's constants in four lanes, held in registers across a voice's loop (the sums it
 * stores to could otherwise alias a Diode read through a reference). */
struct DiodeLanes {
    __m128 bias, linear, inverseDenominator, linearStart;
    explicit DiodeLanes(const RingModulatorEffect::Diode& d)
        : bias(_mm_set1_ps(d.bias)),
          linear(_mm_set1_ps(d.linear)),
          inverseDenominator(_mm_set1_ps(d.inverseDenominator)),
          linearStart(_mm_set1_ps(d.linearStart)) {}
};

/** Diode::conduct of four lanes, each rounded as the scalar form rounds. Below the bias the
 * square's operand is held at 0, which gives the scalar form's 0 with one operation fewer than a
 * selection; a NaN lane takes the line either way. */
[[gnu::always_inline]] inline __m128 conduct(const DiodeLanes& d, __m128 x) {
    const __m128 t = _mm_max_ps(_mm_sub_ps(x, d.bias), _mm_setzero_ps());
    const __m128 square = _mm_mul_ps(_mm_mul_ps(t, t), d.inverseDenominator);
    const __m128 line = _mm_add_ps(d.linearStart, _mm_sub_ps(x, d.linear));
    return zazivi::simd::select(_mm_cmplt_ps(x, d.linear), square, line);
}

/** Diode::conduct of four lanes that are not NaN. The square is held at its value at the knee
 * above it and the line's rise added, 0 below the knee: since the line starts at the square's
 * value there, this gives the selecting form's bits with fewer operations. */
[[gnu::always_inline]] inline __m128 conductNotNaN(const DiodeLanes& d, __m128 x) {
    const __m128 t = _mm_max_ps(_mm_sub_ps(_mm_min_ps(x, d.linear), d.bias), _mm_setzero_ps());
    const __m128 square = _mm_mul_ps(_mm_mul_ps(t, t), d.inverseDenominator);
    return _mm_add_ps(square, _mm_max_ps(_mm_sub_ps(x, d.linear), _mm_setzero_ps()));
}

/** The lanes that are 0, or finite with a magnitude of at least 2^-100. */
inline __m128 representable(__m128 v) {
    const __m128 a = zazivi::simd::abs(v);
    const __m128 inRange =
        _mm_and_ps(_mm_cmpge_ps(a, _mm_set1_ps(0x1p-100f)), _mm_cmple_ps(a, _mm_set1_ps(3.4028235e38f)));
    return _mm_or_ps(inRange, _mm_cmpeq_ps(v, _mm_setzero_ps()));
}

/**
 * Whether every lane is 0 or finite with a magnitude of at least 2^-100. The sum of two floats in
 * double is then exact or lies so close to one of them that rounding it to float gives the float
 * sum; half of such a float is exact in float too, and no sum of them is a denormal (which the
 * ARM vector unit would flush) or a NaN (whose bits it would not keep). So c +- 0.5 x in float
 * equals the double-precision form lane by lane.
 */
bool floatSumsExact(__m128 c, __m128 x) {
    return _mm_movemask_ps(_mm_and_ps(representable(c), representable(x))) == 0xf;
}

/** floatSumsExact's test over a whole oversampled block. */
bool blockRepresentable(const float* v) {
    __m128 all = representable(_mm_load_ps(v));
    for (int i = 4; i < upsampled; i += 4) all = _mm_and_ps(all, representable(_mm_load_ps(v + i)));
    return _mm_movemask_ps(all) == 0xf;
}

/** Diode::ring of four lanes. Where the whole block is known to pass floatSumsExact the diode
 * voltages are summed in float at once; a bias of 0 or more takes the two-diode form. */
template <bool FloatSums, bool NonNegativeBias>
[[gnu::always_inline]] inline __m128 ring(const DiodeLanes& d, __m128 carrier, __m128 input) {
    __m128 p, m;
    if (FloatSums || floatSumsExact(carrier, input)) {
        const __m128 half = _mm_mul_ps(_mm_set1_ps(0.5f), input);
        p = _mm_add_ps(carrier, half);
        m = _mm_sub_ps(carrier, half);
    } else {
        p = halfSumInDouble(carrier, input, 1.0);
        m = halfSumInDouble(carrier, input, -1.0);
    }
    // Float sums of values that pass floatSumsExact are never NaN.
    const auto law = [&d](__m128 x) { return FloatSums ? conductNotNaN(d, x) : conduct(d, x); };
    if constexpr (NonNegativeBias) return _mm_sub_ps(law(zazivi::simd::abs(p)), law(zazivi::simd::abs(m)));
    const __m128 sign = _mm_set1_ps(-0.f);
    const __m128 both = _mm_add_ps(law(p), law(_mm_xor_ps(p, sign)));
    return _mm_sub_ps(_mm_sub_ps(both, law(m)), law(_mm_xor_ps(m, sign)));
}

/** One voice's ring outputs, weighted to each side, added to the two sums of every sample. */
template <bool FloatSums, bool NonNegativeBias>
void accumulateVoice(const RingModulatorEffect::Diode& diode, float toLeftWeight, float toRightWeight,
                     const float* cL, const float* cR, const float* inL, const float* inR, float* aL,
                     float* aR) {
    const __m128 toLeft = _mm_set1_ps(toLeftWeight), toRight = _mm_set1_ps(toRightWeight);
    const DiodeLanes d(diode);
    for (int i = 0; i < upsampled; i += 4) {
        const __m128 rL = ring<FloatSums, NonNegativeBias>(d, _mm_load_ps(cL + i), _mm_load_ps(inL + i));
        const __m128 rR = ring<FloatSums, NonNegativeBias>(d, _mm_load_ps(cR + i), _mm_load_ps(inR + i));
        __m128 left = _mm_add_ps(_mm_load_ps(aL + i), _mm_mul_ps(toLeft, rL));
        left = _mm_add_ps(left, _mm_mul_ps(toLeft, rR));
        __m128 right = _mm_add_ps(_mm_load_ps(aR + i), _mm_mul_ps(toRight, rL));
        right = _mm_add_ps(right, _mm_mul_ps(toRight, rR));
        _mm_store_ps(aL + i, left);
        _mm_store_ps(aR + i, right);
    }
}
}  // namespace

namespace {
/** Two lanes of the sum times the gain, rounded to float, through the soft clip 1.5y - 0.5y^3 in
 * double. The product of two floats is exact in double, so rounding it once gives the float
 * product, a denormal one included (the ARM vector unit would flush a float product). */
__m128d softClipPair(__m128d sum, __m128d gain) {
    const __m128d y = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(gain, sum)));
    const __m128d cube = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), y), y), y);
    return _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(1.5), y), cube);
}
}  // namespace

void RingModulatorEffect::softClip(const float* sum, float gain, float* out) {
    // y is not limited: past +-1 the curve turns back, past +-sqrt(3) it changes sign, and from
    // there on it grows as the cube of y. That fold is the sound of a hot ring.
    const __m128d g = _mm_set1_pd(gain);
    for (int i = 0; i < upsampled; i += 4) {
        const __m128 s = _mm_load_ps(sum + i);
        const __m128 low = _mm_cvtpd_ps(softClipPair(_mm_cvtps_pd(s), g));
        const __m128 high = _mm_cvtpd_ps(softClipPair(_mm_cvtps_pd(_mm_movehl_ps(s, s)), g));
        _mm_store_ps(out + i, _mm_movelh_ps(low, high));
    }
}

bool RingModulatorEffect::inputsRepresentable(const float* inL, const float* inR) {
    return blockRepresentable(inL) && blockRepresentable(inR);
}

void RingModulatorEffect::addVoice(const Diode& diode, int k, const float* cL, const float* cR,
                                   const float* inL, const float* inR, float* aL, float* aR) const {
    addVoice(diode, k, cL, cR, inL, inR, aL, aR, inputsRepresentable(inL, inR));
}

void RingModulatorEffect::addVoice(const Diode& diode, int k, const float* cL, const float* cR,
                                   const float* inL, const float* inR, float* aL, float* aR,
                                   bool inputsExact) const {
    const bool floatSums = inputsExact && blockRepresentable(cL) && (cL == cR || blockRepresentable(cR));
    const float l = voice_to_left[k], r = voice_to_right[k];
    if (diode.bias >= 0.f) {
        if (floatSums)
            accumulateVoice<true, true>(diode, l, r, cL, cR, inL, inR, aL, aR);
        else
            accumulateVoice<false, true>(diode, l, r, cL, cR, inL, inR, aL, aR);
    } else if (floatSums) {
        accumulateVoice<true, false>(diode, l, r, cL, cR, inL, inR, aL, aR);
    } else {
        accumulateVoice<false, false>(diode, l, r, cL, cR, inL, inR, aL, aR);
    }
}

void RingModulatorEffect::process(float* dataL, float* dataR) {
    mix_ramp.setTargetSmoothed(std::clamp(*param_float[Mix], 0.f, 1.f));

    const bool fromAudio = audioCarrier();
    const int n = fromAudio ? 1 : voiceCount(*param_int[UnisonVoices]);
    if (laid_out_voices != n) layOutVoices(n);
    float gain = 1.f;
    const float* increment = nullptr;
    if (!fromAudio) {
        if (n > 1) gain = static_cast<float>(0.4 + 0.6 * (1.f / std::sqrt(static_cast<float>(n))));
        increment = blockIncrements(n);
    }

    alignas(16) float inL[upsampled], inR[upsampled];
    upsampler.process_block_U2(dataL, dataR, inL, inR, upsampled);

    const Diode diode(*param_float[ForwardBias], *param_float[LinearRegion]);
    const int shape = *param_int[Shape];
    alignas(16) float carrier[max_voices * upsampled];
    alignas(16) float audioL[upsampled], audioR[upsampled];
    if (fromAudio) {
        for (int i = 0; i < upsampled; ++i) {
            audioL[i] = 2.f * storage->audioIn[0][i];
            audioR[i] = 2.f * storage->audioIn[1][i];
        }
    } else {
        sineCarriers(n, increment, shape, carrier);
    }
    // Each sample's sums take the voices in order; the samples are independent of each other.
    alignas(16) float aL[upsampled]{}, aR[upsampled]{};
    const bool inputsExact = inputsRepresentable(inL, inR);
    for (int k = 0; k < n; ++k) {
        const float* cL = fromAudio ? audioL : carrier + k * upsampled;
        const float* cR = fromAudio ? audioR : carrier + k * upsampled;
        addVoice(diode, k, cL, cR, inL, inR, aL, aR, inputsExact);
    }
    softClip(aL, gain, inL);
    softClip(aR, gain, inR);
    alignas(16) float wetL[block_size], wetR[block_size];
    downsampler.process_block_D2(inL, inR, upsampled, wetL, wetR);

    setCutCoefficients();
    if (!fx_storage->p[HighCut].deactivated) high_cut_filter.process_block(wetL, wetR);
    if (!fx_storage->p[LowCut].deactivated) low_cut_filter.process_block(wetL, wetR);

    mix_ramp.crossfadeStereo(dataL, dataR, wetL, wetR);
}
