#include "RotarySpeakerEffect.h"

#include <algorithm>
#include <cmath>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/NativeEffectMath.h"

namespace {
using WS = vlk::waveshapers::WaveshaperType;
constexpr double twoPi = 6.283185307179586;

const RotarySpeakerEffect::DriveModel driveModels[9] = {
    {WS::wst_soft, 1.f, 0.18f, 4.f, false},    {WS::wst_hard, 1.15f, 0.05f, 9.f, false},
    {WS::wst_asym, 1.15f, 0.05f, 9.f, false},  {WS::wst_sine, 4.4f, 0.f, 10.f, true},
    {WS::wst_digital, 1.f, 0.f, 4.f, false},   {WS::wst_ojd, 1.f, 0.18f, 4.f, false},
    {WS::wst_fwrectify, 1.f, 0.f, 2.f, false}, {WS::wst_fuzzsoft, 1.f, 0.f, 2.f, false},
    {WS::wst_soft, 1.f, 0.18f, 4.f, false}};  // the fallback

// A rate that overflows (a horn tempo-synced to an absurd clock) would turn the phasors into NaN for
// good: such a turn counts as none.
double finiteTurn(double angle) {
    return std::isfinite(angle) ? angle : 0.0;
}

double noteOmega(const BrevoStorage* s, float note) {
    return twoPi * 440.0 * s->note_to_pitch_ignoring_tuning(note) * s->sampleRateDoubleInv;
}
}  // namespace

const RotarySpeakerEffect::DriveModel& RotarySpeakerEffect::drive_model(int model) {
    return driveModels[model >= 0 && model < 8 ? model : 8];
}

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S rotarySpeakerSlots[] = {
    val(0, "Horn Rate", 63, 1, 1.f), val(1, "Doppler", 1, 11, 0.25f),
    val(2, "Tremolo", 1, 11, 0.5f),  val(3, "Rotor Rate", 114, -3, 0.7f, true),
    val(4, "Drive", 115, 1, 0.f),    val(5, "Model", 104, -3, 0.f),
    val(6, "Width", 27, 7, 1.f),     val(7, "Mix", 1, 7, 1.f)};
}  // namespace

RotarySpeakerEffect::RotarySpeakerEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(rotarySpeakerSlots)),
      crossover_filter(storage),
      low_band_filter(storage) {
    shaper_state.reset();
}

void RotarySpeakerEffect::clear_audio() {
    std::fill(std::begin(delay_buffer), std::end(delay_buffer), 0.f);
    write_position = 0;
    crossover_filter.reset();
    low_band_filter.reset();
}

void RotarySpeakerEffect::init() {
    clear_audio();
    crossover_filter.coeff_LP_decramped(noteOmega(storage, 10.349953f), 0.707);
    low_band_filter.coeff_LP_decramped(noteOmega(storage, -13.68f), 0.707);
    setvars(true);
}

void RotarySpeakerEffect::suspend() {
    // Coefficients come back with the next init.
    clear_audio();
}

const char* RotarySpeakerEffect::group_label(int id) {
    static const char* const labels[] = {"Speaker", "Amp", "Modulation", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int RotarySpeakerEffect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? 6 * id + 1 : 0;
}

void RotarySpeakerEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision > 12) return;
    auto& p = fx_storage->p;
    p[RotorRate].value.f = 0.7f;
    p[Drive].value.f = 0.f;
    p[Drive].deactivated = true;
    p[Model].value.i = 0;
    p[Width].value.f = 1.f;
    p[Mix].value.f = 1.f;
}

void RotarySpeakerEffect::setvars(bool init) {
    drive_smoother.newValue(value(Drive));
    width_ramp.setTargetSmoothed(storage->db_to_linear(value(Width)));
    mix_ramp.setTargetSmoothed(value(Mix));
    if (!init) return;
    drive_smoother.snap();
    width_ramp.instantize();
    mix_ramp.instantize();
    shaper_state.reset();
}

float RotarySpeakerEffect::horn_hz() const {
    float r = value(HornRate);
    if (fx_storage->p[HornRate].temposync) r *= storage->tempoSyncRatio;
    return std::pow(2.f, r);
}

void RotarySpeakerEffect::process_only_control() {
    const double fh = horn_hz();
    const double inv = storage->sampleRateDoubleInv;
    horn.setRateAndRenormalise(finiteTurn(twoPi * fh * inv * 8));
    horn.process();
    rotor.setRateAndRenormalise(finiteTurn(2 * value(RotorRate) * 3.141592653589793 * fh * inv * 8));
    rotor.process();
}

void RotarySpeakerEffect::process(float* dataL, float* dataR) {
    using brevo::nativefx::truncClamped;
    setvars(false);

    const double fh = horn_hz();
    const double inv = storage->sampleRateDoubleInv;
    horn.setRateAndRenormalise(finiteTurn(twoPi * fh * inv * 8));
    const float x = horn.r, y = horn.i;
    rotor.setRateAndRenormalise(finiteTurn(2 * value(RotorRate) * 3.141592653589793 * fh * inv));

    // Microphones at (-1, -2) and (1, -2).
    const float dL = std::sqrt((-1.f - x) * (-1.f - x) + (-2.f - y) * (-2.f - y));
    const float dR = std::sqrt((1.f - x) * (1.f - x) + (-2.f - y) * (-2.f - y));
    const float k = storage->sampleRate * 0.0018f * value(Doppler);
    left_delay.newValue(k * dL);
    right_delay.newValue(k * dR);
    const float t = 0.6f * value(Tremolo);
    left_level.newValue((1.f - t) + t * ((-1.f - x) * x + (-2.f - y) * y) / dL);
    right_level.newValue((1.f - t) + t * ((1.f - x) * x + (-2.f - y) * y) / dR);
    horn.process();

    drive_smoother.newValue(value(Drive));
    const bool driven = !fx_storage->p[Drive].deactivated;
    const DriveModel& model = drive_model(*param_int[Model]);
    float compensation = 1.f;
    {
        const float d = drive_smoother.value;
        if (driven && d >= model.threshold)
            compensation = 1.f + ((model.squared ? d * d : d) - model.threshold) * model.slope;
    }
    const auto kernel =
        model.shape <= WS::wst_asym ? nullptr : vlk::waveshapers::GetQuadWaveshaper(model.shape);

    const float* const shapes = kernel ? nullptr : brevo::nativefx::shapeTable(static_cast<int>(model.shape));
    alignas(16) float low[block_size], high[block_size], lowBand[block_size];
    for (int j = 0; j < block_size; ++j) {
        const float m = 0.5f * (dataL[j] + dataR[j]);
        if (!driven) {
            low[j] = m;
            continue;
        }
        const float d = drive_smoother.value;
        const float drive = 1.f + 15.f * d * d;
        float shaped;
        if (!kernel)
            shaped = brevo::nativefx::shapeFrom(shapes, drive * m);
        else
            shaped = zazivi::simd::lane(kernel(&shaper_state, _mm_set1_ps(m), _mm_set1_ps(drive)), 0);
        low[j] = model.gain * shaped / compensation;
        drive_smoother.process();
    }
    std::copy(std::begin(low), std::end(low), high);
    crossover_filter.filter_mono(low);
    for (int j = 0; j < block_size; ++j) high[j] -= low[j];
    std::copy(std::begin(low), std::end(low), lowBand);
    low_band_filter.filter_mono(lowBand);

    const float* T = storage->sincTable12Wide;
    auto tap = [&](int j, float D) {
        const int32_t i = truncClamped(D, 8, ring_size - 13);
        const int32_t p = write_position + j - i;
        const int32_t q = truncClamped((static_cast<float>(i + 1) - D) * 256.f, 0, 255);
        // The sample n places before p meets T[(q + 1) * 12 - n], taps[12 - n] of taps = T + 12 q.
        return brevo::nativefx::sincRead12(delay_buffer, ring_mask, p, T + 12 * q);
    };
    float wetL[block_size], wetR[block_size];
    for (int j = 0; j < block_size; ++j) {
        delay_buffer[(write_position + j) & ring_mask] = high[j];
        const float tapL = tap(j, left_delay.value), tapR = tap(j, right_delay.value);
        const float lower = lowBand[j] + (0.3f + 0.6f * rotor.r) * (low[j] - lowBand[j]);
        rotor.process();
        const float A = lower + left_level.value * tapL;
        const float B = lower + right_level.value * tapR;
        for (ValueRamp* g : {&left_delay, &right_delay, &left_level, &right_level}) g->advance();
        const float side = 0.5f * (A - B) * width_ramp.ramp[j];
        wetL[j] = 0.5f * (A + B) + side;
        wetR[j] = 0.5f * (A + B) - side;
    }
    mix_ramp.crossfadeStereo(dataL, dataR, wetL, wetR);
    write_position = (write_position + block_size) & ring_mask;
}
