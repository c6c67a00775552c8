#include "VocoderEffect.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numbers>
#include <utility>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S vocoderSlots[] = {val(0, "Gain", 26, 1, 0.f),
                              val(1, "Gate", 33, 1, -96.f),
                              val(2, "Env Follow", 1, 3, 0.f),
                              val(3, "Q", 5, 3, 0.f),
                              val(5, "Bands", 103, 3, 20.f),
                              val(6, "Min Frequency", 49, 3, -15.47408f),
                              val(7, "Max Frequency", 50, 3, 49.095779f),
                              val(8, "Input", 119, 5, 0.f),
                              val(9, "Range", 5, 5, 0.f),
                              val(10, "Center", 5, 5, 0.f),
                              val(11, "Mix", 1, 7, 1.f)};
}  // namespace

VocoderEffect::VocoderEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(vocoderSlots)) {}

namespace {
// Lanes 0 + 2 and 1 + 3, then the two partial sums.
float sumLanes(__m128 v) {
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

#if !defined(__ARM_NEON)
// Without the estimate instructions, each estimate is emulated with a table lookup and the
// handling of special inputs. The refined reciprocal of the square-root estimate of a positive
// normal float depends only on its exponent's parity and top 7 fraction bits, up to a power of two
// that follows the exponent (every intermediate stays normal): one table of the gains at exponents
// 127 (odd) and 126 (even), indexed as the square-root estimate is, and an integer add to the
// exponent give the same bits with one lookup.
struct BandGainTable {
    alignas(16) int32_t bits[256];

    BandGainTable() {
        for (int i = 0; i < 256; i += 4) {
            alignas(16) int32_t in[4];
            for (int lane = 0; lane < 4; ++lane) {
                const int index = i + lane;
                const int exponent = index < 128 ? 127 : 126;
                in[lane] = exponent << 23 | (index & 127) << 16;
            }
            const __m128 e = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(in)));
            const __m128 gain = zazivi::simd::rcpRefined(zazivi::simd::rsqrtEstimate(e));
            _mm_store_si128(reinterpret_cast<__m128i*>(bits + i), _mm_castps_si128(gain));
        }
    }
};
const BandGainTable kBandGain;

// The table's gain of each positive normal lane; other lanes hold no meaningful value.
__m128 bandGainOfNormal(__m128 envelope) {
    const __m128i u = _mm_castps_si128(envelope);
    const __m128i exponent = _mm_srli_epi32(u, 23);
    const __m128i index = _mm_or_si128(_mm_slli_epi32(_mm_andnot_si128(exponent, _mm_set1_epi32(1)), 7),
                                       _mm_and_si128(_mm_srli_epi32(u, 16), _mm_set1_epi32(127)));
    const int i0 = _mm_cvtsi128_si32(index);
    const int i1 = _mm_cvtsi128_si32(_mm_srli_si128(index, 4));
    const int i2 = _mm_cvtsi128_si32(_mm_srli_si128(index, 8));
    const int i3 = _mm_cvtsi128_si32(_mm_srli_si128(index, 12));
    const __m128i gain =
        _mm_setr_epi32(kBandGain.bits[i0], kBandGain.bits[i1], kBandGain.bits[i2], kBandGain.bits[i3]);
    const __m128i scale = _mm_slli_epi32(_mm_sub_epi32(_mm_srli_epi32(exponent, 1), _mm_set1_epi32(63)), 23);
    return _mm_castsi128_ps(_mm_add_epi32(gain, scale));
}
#endif

// A stage's coefficient F = 2 sin(pi f) stops tuning it at a third of the rate. With damping d its
// poles close in on the real axis as F rises (they meet there at F = 2 - d, and past
// sqrt(4 + d^2) - d one leaves the unit circle), so its gain near Nyquist grows without bound; a band
// at or above Nyquist (the top of the bank above half a low sample rate) turns F down through zero to
// negative values, where the stage runs away. Up to a third of the rate a stage's peak stays within
// 2.4 times its input, and every band the top knob can set at 44.1 kHz lies below it.
constexpr double highestStageFrequency = 1.0 / 3.0;

// There F = sqrt 3, and the stage stays stable while sqrt(4 + d^2) - d > F, that is d < 1 / (2 sqrt 3):
// a quality (1 + 0.5 q) x 20 of at least 2 sqrt 3, q above -1.6536. Below, a band the bank or Range
// and Center tune that high runs away, so a Q modulated that far holds at the float above the edge
// (its lower stage's spread, 0.4 / Q, stays below 0.12). Nothing is held above: less damping only
// narrows the bands.
constexpr float leastQuality = 3.46410179f;

// 2 sin(pi f) of a single-precision product, in double, kept as a float; the product is held at the
// highest stage frequency.
float svfFrequency(float product) {
    const double f = std::min(static_cast<double>(product), highestStageFrequency);
    return static_cast<float>(2.0 * std::sin(std::numbers::pi * f));
}
}  // namespace

VectorizedSVFilter::VectorizedSVFilter()
    : low1(_mm_setzero_ps()),
      band1(_mm_setzero_ps()),
      low2(_mm_setzero_ps()),
      band2(_mm_setzero_ps()),
      freq1(_mm_setzero_ps()),
      freq2(_mm_setzero_ps()),
      damping(_mm_setzero_ps()) {}

void VectorizedSVFilter::SetCoeff(const float f[4], float Q, float spread) {
    alignas(16) float a[4], b[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = svfFrequency(f[i] * (1.f - spread));
        b[i] = svfFrequency(f[i] * (1.f + spread));
    }
    freq1 = _mm_load_ps(a);
    freq2 = _mm_load_ps(b);
    damping = _mm_set1_ps(1.f / Q);
}

void VectorizedSVFilter::CopyCoeff(const VectorizedSVFilter& other) {
    freq1 = other.freq1;
    freq2 = other.freq2;
    damping = other.damping;
}

const char* VocoderEffect::group_label(int id) {
    static const char* const labels[] = {"Input", "Filter Bank", "Carrier", "Modulator", "Output"};
    return id >= 0 && id < 5 ? labels[id] : nullptr;
}

int VocoderEffect::group_label_ypos(int id) {
    static const int rows[] = {1, 7, 13, 21, 29};
    return id >= 0 && id < 5 ? rows[id] : 0;
}

void VocoderEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision > 10) return;
    auto& p = fx_storage->p;
    p[Bands].value.i = 20;
    p[MinFrequency].value.f = -15.47408f;
    p[MaxFrequency].value.f = 49.095779f;
    p[Range].value.f = 0.f;
    p[Center].value.f = 0.f;
    p[Input].value.i = 0;
    p[Mix].value.f = 1.f;
}

void VocoderEffect::restartAfterNonFinite() {
    init();
    for (auto* bank : {carrier_left, carrier_right, modulator_left, modulator_right})
        for (int k = 0; k < max_filters; ++k)
            bank[k].low1 = bank[k].band1 = bank[k].low2 = bank[k].band2 = _mm_setzero_ps();
    std::fill(std::begin(envelope_left), std::end(envelope_left), _mm_setzero_ps());
    std::fill(std::begin(envelope_right), std::end(envelope_right), _mm_setzero_ps());
}

float VocoderEffect::valueOrLowest(int slot) const {
    const float v = *param_float[slot];
    return std::isnan(v) ? fx_storage->p[slot].min_value.f : v;
}

void VocoderEffect::setvars(bool /*init*/) {
    const int bands = *param_int[Bands];
    band_count = bands - bands % 4;  // toward zero
    if (band_count <= 0) return;

    float lo = std::clamp(*param_float[MinFrequency], -36.f, 36.f);
    float hi = std::clamp(*param_float[MaxFrequency], 0.f, 60.f);
    if (lo >= hi) std::swap(lo, hi);
    const int used = std::min(band_count, 4 * max_filters);
    const float intervals = static_cast<float>(band_count - 1);

    const float ratio = std::pow(2.f, ((hi - lo) / intervals) / 12.f);
    float f = 440.f * std::pow(2.f, lo / 12.f);
    for (int i = 0; i < used; ++i) {
        carrier_frequency[i] = f;
        f *= ratio;
    }

    // Range and Center are not limited: wherever they move a band, its stages are tuned no higher
    // than a third of the rate (svfFrequency).
    const float range = valueOrLowest(Range), center = valueOrLowest(Center);
    if (range == 0.f && center == 0.f) {
        std::copy(carrier_frequency, carrier_frequency + used, modulator_frequency);
    } else {
        const double h = 0.5 * static_cast<double>(hi - lo);
        const double k = 1.0 + 0.7 * static_cast<double>(range);
        const double n = static_cast<double>(band_count - 1);
        double step = 2.0 * h * k / n;
        const double start = (static_cast<double>(lo) + h) + 0.3 * static_cast<double>(center) * h - h * k;
        // The highest band stops at 60 semitones.
        if (start + n * step > 60.0) step = (60.0 - start) / n;
        const float m = static_cast<float>(std::pow(2.0, step / 12.0));
        float g = static_cast<float>(440.0 * std::pow(2.0, start / 12.0));
        for (int i = 0; i < used; ++i) {
            modulator_frequency[i] = g;
            g *= m;
        }
    }

    const float inv = storage->sampleRateInv;
    for (int i = 0; i < used; ++i) {
        carrier_frequency[i] *= inv;
        modulator_frequency[i] *= inv;
    }
    const float Q = std::fmax((1.f + 0.5f * valueOrLowest(Quality)) * 20.f, leastQuality);
    const float spread = 0.4f / Q;
    for (int k = 0; k < used / 4; ++k) {
        carrier_left[k].SetCoeff(carrier_frequency + 4 * k, Q, spread);
        carrier_right[k].CopyCoeff(carrier_left[k]);
        modulator_left[k].SetCoeff(modulator_frequency + 4 * k, Q, spread);
        modulator_right[k].CopyCoeff(modulator_left[k]);
    }
}

namespace {
// Called for every band group at every sample, from more than one loop: inlined in each.
[[gnu::always_inline]] inline __m128 gainOfNormal(__m128 envelope, __m128 normal) {
#if !defined(__ARM_NEON)
    // An infinite envelope (its gain is NaN) takes the estimates themselves.
    const __m128i infinite = _mm_cmpeq_epi32(
        _mm_and_si128(_mm_castps_si128(envelope), _mm_set1_epi32(0x7f800000)), _mm_set1_epi32(0x7f800000));
    if (_mm_movemask_epi8(infinite) == 0) return _mm_and_ps(bandGainOfNormal(envelope), normal);
#endif
    // The estimate of 0 is infinity, whose reciprocal refined would be 0 x inf: masked to 0.
    return _mm_and_ps(zazivi::simd::rcpRefined(zazivi::simd::rsqrtEstimate(envelope)), normal);
}

// One modulator sample through a filter bank: the envelopes follow it; the band gains, one per lane.
[[gnu::always_inline]] inline __m128 analyse(VectorizedSVFilter& band, __m128& envelope, __m128 m,
                                             __m128 rate, __m128 gate) {
    const __m128 out = band.step(m);
    __m128 e = _mm_min_ps(_mm_mul_ps(out, out), _mm_set1_ps(6.f));
    e = _mm_and_ps(e, _mm_cmpge_ps(e, gate));
    envelope = _mm_add_ps(_mm_mul_ps(envelope, _mm_sub_ps(_mm_set1_ps(1.f), rate)), _mm_mul_ps(rate, e));
    // Both targets hold a decayed envelope at exactly 0 (ARM would flush a denormal one).
    const __m128 normal = _mm_cmpge_ps(envelope, _mm_set1_ps(FLT_MIN));
    envelope = _mm_and_ps(envelope, normal);
    return gainOfNormal(envelope, normal);
}
}  // namespace

__m128 VocoderEffect::band_gain(__m128 envelope) {
    return gainOfNormal(envelope, _mm_cmpge_ps(envelope, _mm_set1_ps(FLT_MIN)));
}

bool VocoderEffect::rightCarrierFollowsLeft(const float* dataL, const float* dataR, int filters) const {
    const auto sameBits = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    if (!std::equal(dataL, dataL + block_size, dataR, sameBits)) return false;
    for (int k = 0; k < filters; ++k)
        if (std::memcmp(&carrier_left[k], &carrier_right[k], sizeof(VectorizedSVFilter)) != 0) return false;
    return true;
}

template <bool MonoCarrier>
void VocoderEffect::vocodeOneModulator(float* dataL, float* dataR, const float* m, int filters, __m128 rate,
                                       __m128 gate, float dry, float wet) {
    for (int j = 0; j < block_size; ++j) {
        const __m128 cL = _mm_set1_ps(dataL[j]), cR = _mm_set1_ps(dataR[j]);
        const __m128 x = _mm_set1_ps(m[j]);
        __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
        for (int k = 0; k < filters; ++k) {
            const __m128 q = analyse(modulator_left[k], envelope_left[k], x, rate, gate);
            sumL = _mm_add_ps(sumL, carrier_left[k].step(_mm_mul_ps(cL, q)));
            if constexpr (!MonoCarrier) sumR = _mm_add_ps(sumR, carrier_right[k].step(_mm_mul_ps(cR, q)));
        }
        dataL[j] = dataL[j] * dry + wet * sumLanes(sumL);
        // The same samples through bands in the same state give the right side the left's bits.
        dataR[j] = MonoCarrier ? dataL[j] : dataR[j] * dry + wet * sumLanes(sumR);
    }
    // And the right bands the left's state.
    if constexpr (MonoCarrier) std::copy(carrier_left, carrier_left + filters, carrier_right);
}

void VocoderEffect::process(float* dataL, float* dataR) {
    block_counter = (block_counter + 1) % 64;
    if (block_counter == 0) setvars(false);
    input_mode = *param_int[Input];
    mix_value = *param_float[Mix];

    const float g = *param_float[Gain] + 24.f;
    const float level = storage->db_to_linear(g);
    gain_ramp_left.setTargetSmoothed(level);
    gain_ramp_right.setTargetSmoothed(level);
    const float* inL = storage->audioInBaseRate[0];
    const float* inR = storage->audioInBaseRate[1];
    float modL[block_size]{}, modR[block_size]{};
    for (int j = 0; j < block_size; ++j) {
        if (input_mode == 0) {
            modL[j] = (inL[j] + inR[j]) * gain_ramp_left.ramp[j];
        } else {
            modL[j] = inL[j] * gain_ramp_left.ramp[j];
            modR[j] = inR[j] * gain_ramp_right.ramp[j];
        }
    }

    const float follow = *param_float[EnvFollow];
    if (follow != envelope_speed) {
        envelope_speed = follow;
        envelope_rate = std::pow(2.f, 4.f * follow) * 0.001f;
    }
    const __m128 rate = _mm_set1_ps(envelope_rate);
    const float gateLevel = storage->db_to_linear(g + *param_float[Gate]);
    const __m128 gate = _mm_set1_ps(gateLevel * gateLevel);
    const int filters = std::min(band_count / 4, max_filters);
    const float dry = 1.f - mix_value, wet = 4.f * mix_value;

    if (input_mode >= 0 && input_mode <= 2) {
        const float* m = input_mode == 2 ? modR : modL;
        if (rightCarrierFollowsLeft(dataL, dataR, filters))
            vocodeOneModulator<true>(dataL, dataR, m, filters, rate, gate, dry, wet);
        else
            vocodeOneModulator<false>(dataL, dataR, m, filters, rate, gate, dry, wet);
    } else if (input_mode == 3) {
        for (int j = 0; j < block_size; ++j) {
            const __m128 cL = _mm_set1_ps(dataL[j]), cR = _mm_set1_ps(dataR[j]);
            const __m128 xL = _mm_set1_ps(modL[j]), xR = _mm_set1_ps(modR[j]);
            __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
            for (int k = 0; k < filters; ++k) {
                const __m128 qL = analyse(modulator_left[k], envelope_left[k], xL, rate, gate);
                const __m128 qR = analyse(modulator_right[k], envelope_right[k], xR, rate, gate);
                sumL = _mm_add_ps(sumL, carrier_left[k].step(_mm_mul_ps(cL, qL)));
                sumR = _mm_add_ps(sumR, carrier_right[k].step(_mm_mul_ps(cR, qR)));
            }
            dataL[j] = dataL[j] * dry + wet * sumLanes(sumL);
            dataR[j] = dataR[j] * dry + wet * sumLanes(sumR);
        }
    }
}
