#include "KorrelOscillator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "StorageQueries.h"
#include "basic_blocks/dsp/Clamp.h"

EngineDynamicName etDynamicName;
EngineDynamicBipolar etDynamicBipolar;
EngineDynamicDeact etDynamicDeact;
EngineDisplayFormatter etDynamicFormatter;

namespace {
constexpr float kVoiceRate = 48000.f;
constexpr int kEngines = mvoice::Voice::kNumEngines;
// Note 0's frequency in Hz; the storage's pitch ratios are relative to it.
constexpr double kNoteZeroHz = 8.17579891564371;
// Voice blocks: sample by sample while the gate follows the trigger closely (or FM runs), 4 samples
// when free-running, 12 when the VCO asks for full gate blocks.
constexpr int kFreeRunningBlock = 4;
constexpr int kFullLpgBlock = 12;
// The voice is never given a lower note: its longest cycle, 2.04 Hz, bounds the cycles a start skips
// to two such cycles (47,000 voice samples).
constexpr float kLowestNote = -24.f;
// A start that skips more of the voice than these renders them in two parts: first this many voice
// samples at a note raised so that they span as many cycles as the skipped samples would (the voice's
// oscillators follow its note; whole blocks of 1, 4 or 12), then at the note itself, for the samples
// the first draw reads, after a block in which the voice glides down from the raised note.
constexpr int kRaisedStartSamples = 12;
constexpr double kSettledStartSamples = 16.0;
// FM input in the voice's note units per engine unit.
constexpr float kFmScale = 137.f;

using vlk::basic_blocks::dsp::clampNanLow;
float bipolarToUnit(float x) {
    return clampNanLow((x + 1.f) * 0.5f, 0.f, 1.f);
}

OscillatorStorage* oscillatorOf(const Parameter* p) {
    if (!p || p->scene < 1 || p->scene > n_scenes) return nullptr;
    if (p->ctrlgroup_entry < 0 || p->ctrlgroup_entry >= n_oscs) return nullptr;
    BrevoPatch* patch = Brevo::StorageQueries::patchOf(p->storage);
    if (!patch) return nullptr;
    return &patch->scenes[p->scene - 1].oscillators[p->ctrlgroup_entry];
}

// The Korrel oscillator holding p and its selected engine, or why there is none.
enum class EngineLookup { NotKorrel, NoSelector, OutOfRange, Found };
struct EngineOf {
    EngineLookup status;
    OscillatorStorage* osc;
    int engine;
    long slot;
};
EngineOf engineOf(const Parameter* p) {
    OscillatorStorage* osc = oscillatorOf(p);
    if (!osc || osc->type.loadValue().i != ot_korrel) return {EngineLookup::NotKorrel, osc, -1, -1};
    const long slot = p - &osc->param[0];
    if (osc->param[0].ctrltype != ctl_korrel_engine) return {EngineLookup::NoSelector, osc, -1, slot};
    const int e = osc->param[0].loadValue().i;
    if (e < 0 || e >= kEngines) return {EngineLookup::OutOfRange, osc, e, slot};
    return {EngineLookup::Found, osc, e, slot};
}

// Harmonics, Timbre, Morph and Aux Mix of each engine.
const char* const engineLabels[kEngines][4] = {
    {"Detune", "Square Shape", "Saw Shape", "Sync"},
    {"Waveshaper", "Fold", "Asymmetry", "Variation"},
    {"Ratio", "Amount", "Feedback", "Sub"},
    {"Ratio/Type", "Formant", "Shape", "PD"},
    {"Bump", "Peak", "Shape", "Organ"},
    {"Bank", "Morph X", "Morph Y", "Lo-Fi"},
    {"Type", "Inversion", "Shape", "Root"},
    {"Speak", "Species", "Segment", "Raw"},
    {"Pitch Random", "Grain Density", "Grain Duration", "Sine"},
    {"Type", "Clock Frequency", "Resonance", "Dual Peak"},
    {"Freq Random", "Density", "Filter Type", "Raw"},
    {"Inharmonicity", "Brightness", "Decay Time", "Exciter"},
    {"Material", "Brightness", "Decay Time", "Exciter"},
    {"Sharpness", "Brightness", "Decay Time", "Variation"},
    {"Tone<>Noise", "Model", "Decay Time", "Variation"},
    {"Tone<>Noise", "Low Cut", "Decay Time", "Variation"},
};

// Harmonics, Timbre and Morph shown bipolar, per engine.
const bool engineBipolar[kEngines][3] = {
    {true, true, true},    {true, false, false},  {false, false, true}, {false, false, false},
    {false, false, false}, {true, false, false},  {false, true, true},  {false, true, false},
    {false, false, false}, {false, false, false}, {false, false, true}, {false, false, false},
    {false, false, false}, {false, false, false}, {true, false, false}, {true, false, false},
};

// Aux Mix's label decorated for its two ranges; built once (thread-safe static initialisation).
struct AuxMixNames {
    std::array<std::string, kEngines> mix, pan;
    AuxMixNames() {
        for (int e = 0; e < kEngines; ++e) {
            mix[e] = std::string(engineLabels[e][3]) + " Mix";
            pan[e] = "Main<>" + std::string(engineLabels[e][3]) + " Pan";
        }
    }
};
const AuxMixNames& auxMixNames() {
    static const AuxMixNames names;
    return names;
}

const char* const chordNames[11] = {"oct", "5", "sus4", "m", "m7", "m9", "m11", "6/9", "M9", "M7", "M"};
constexpr int kChordsEngine = 6;
}  // namespace

const char* EngineDynamicName::getName(const Parameter* p) const {
    const EngineOf e = engineOf(p);
    if (e.status != EngineLookup::Found) return "ERROR";
    if (e.slot >= 1 && e.slot <= 3) return engineLabels[e.engine][e.slot - 1];
    if (e.slot == 4) return (p->extend_range ? auxMixNames().pan : auxMixNames().mix)[e.engine].c_str();
    return "ERROR";
}

bool EngineDynamicBipolar::getValue(const Parameter* p) const {
    const EngineOf e = engineOf(p);
    if (e.status == EngineLookup::NoSelector) return true;
    if (e.status != EngineLookup::Found) return false;
    if (e.slot >= 1 && e.slot <= 3) return engineBipolar[e.engine][e.slot - 1];
    if (e.slot == 4) return p->extend_range;
    return false;
}

bool EngineDynamicDeact::getValue(const Parameter* p) const {
    OscillatorStorage* osc = oscillatorOf(p);
    return osc && osc->param[KorrelOscillator::kr_lpg_response].deactivated;
}

Parameter* EngineDynamicDeact::getPrimaryDeactivationDriver(const Parameter* p) const {
    OscillatorStorage* osc = oscillatorOf(p);
    return osc ? &osc->param[KorrelOscillator::kr_lpg_response] : nullptr;
}

bool EngineDisplayFormatter::formatAltValue(const Parameter* p, float value, char* txt, int txtlen) const {
    const EngineOf e = engineOf(p);
    if (e.status != EngineLookup::Found || e.engine != kChordsEngine) return false;
    // The voice's harmonics (value + 1) / 2 picks one of eleven chords, each an eleventh of the range.
    const float x = clampNanLow(std::floor((value + 1.f) * 0.5f * 11.f), 0.f, 10.f);
    if (txt && txtlen > 0)
        std::snprintf(txt, static_cast<size_t>(txtlen), "%s", chordNames[static_cast<int>(x)]);
    return true;
}

KorrelOscillator::Memory::Memory(double oscillatorRate)
    : resampler(kVoiceRate, static_cast<float>(oscillatorRate > 0.0 ? oscillatorRate : 2.0 * kVoiceRate)) {
    int error = 0;
    fmConverter = src_new(SRC_LINEAR, 1, &error);
    if (error != 0 && fmConverter) fmConverter = src_delete(fmConverter);
}

KorrelOscillator::Memory::~Memory() {
    if (fmConverter) src_delete(fmConverter);
}

KorrelOscillator::KorrelOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values),
      ownMemory(std::make_unique<Memory>(oscillatorRate())),
      character(storage) {
    takeMemory(*ownMemory);
}

KorrelOscillator::KorrelOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values,
                                   Memory& memory)
    : Oscillator(storage, slot, values), character(storage) {
    takeMemory(memory);
}

KorrelOscillator::~KorrelOscillator() = default;

void KorrelOscillator::takeMemory(Memory& memory) {
    // Remade in place: a voice that played before starts as a new one would. Memory as it was made
    // is that already (its 80 KB are not cleared again where a channel starts).
    const float rate = static_cast<float>(oscillatorRate());
    if (memory.lent) {
        std::destroy_at(&memory.voice);
        std::construct_at(&memory.voice);
        memory.patch = {};
        memory.modulations = {};
        std::fill(std::begin(memory.workBuffer), std::end(memory.workBuffer), static_cast<unsigned char>(0));
        if (memory.fmConverter) src_reset(memory.fmConverter);
    }
    if (memory.lent || memory.resampler.sro != rate) {
        std::destroy_at(&memory.resampler);
        std::construct_at(&memory.resampler, kVoiceRate, rate);
    }
    memory.lent = true;
    memory.allocator.Init(memory.workBuffer, kWorkBufferSize);
    voice = &memory.voice;
    patch = &memory.patch;
    modulations = &memory.modulations;
    allocator = &memory.allocator;
    resampler = &memory.resampler;
    fmConverter = memory.fmConverter;
}

double KorrelOscillator::oscillatorRate() const {
    // Scratch oscillators may be built before the storage knows its rate.
    if (engineStorage && engineStorage->sampleRateOversampled > 0.0)
        return engineStorage->sampleRateOversampled;
    return 2.0 * kVoiceRate;
}

void KorrelOscillator::init_ctrltypes(int, int) {
    init_ctrltypes();
}

void KorrelOscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[kr_engine].set_name("Engine");
    p[kr_engine].set_type(ctl_korrel_engine);
    p[kr_harmonics].set_name("Harmonics");
    p[kr_harmonics].set_type(ctl_percent_bipolar_dynamic);
    p[kr_timbre].set_name("Timbre");
    p[kr_timbre].set_type(ctl_percent_bipolar_dynamic);
    p[kr_morph].set_name("Morph");
    p[kr_morph].set_type(ctl_percent_bipolar_dynamic);
    p[kr_aux_mix].set_name("Aux Mix");
    p[kr_aux_mix].set_type(ctl_percent_bipolar_dynamic_extendable);
    p[kr_lpg_response].set_name("LPG Response");
    p[kr_lpg_response].set_type(ctl_percent_deactivatable);
    p[kr_lpg_decay].set_name("LPG Decay");
    p[kr_lpg_decay].set_type(ctl_percent);

    for (int i = kr_harmonics; i <= kr_aux_mix; ++i) {
        p[i].dynamic_name = &etDynamicName;
        p[i].dynamic_bipolar = &etDynamicBipolar;
    }
    p[kr_harmonics].set_user_data(&etDynamicFormatter);
    p[kr_lpg_decay].dynamic_deactivation = &etDynamicDeact;
}

void KorrelOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[kr_engine].value.i = 0;
    p[kr_harmonics].value.f = 0.f;
    p[kr_timbre].value.f = 0.f;
    p[kr_morph].value.f = 0.f;
    p[kr_aux_mix].value.f = -1.f;
    p[kr_aux_mix].set_extend_range(false);
    p[kr_lpg_response].value.f = 0.f;
    p[kr_lpg_response].deactivated = true;
    p[kr_lpg_decay].value.f = 0.f;
}

float KorrelOscillator::tuningAwarePitch(float pitch) const {
    if (std::isnan(pitch)) return kLowestNote;
    float result = pitch;
    const BrevoStorage* s = engineStorage;
    if (s && !s->tuningIsStandard && s->tuningApplicationMode == 0) {
        // Far beyond the table either way; keeps the key index an ordinary integer.
        const float clamped = clampNanLow(pitch, -1024.f, 1024.f);
        const float k = std::floor(clamped);
        const float f = clamped - k;
        const int i = static_cast<int>(k) + 256;
        const double* table = s->currentTuning.log_pitch_table;
        constexpr int n = Tunings::Tuning::N;
        double lo, hi;
        if (i <= 0) {
            lo = table[0];
            hi = i == 0 ? table[1] : table[0];
        } else if (i < n) {
            lo = table[i];
            hi = table[std::min(i + 1, n - 1)];
        } else {
            lo = hi = table[n - 1];
        }
        const float lo12 = static_cast<float>(12.0 * lo);
        const float hi12 = static_cast<float>(12.0 * hi);
        result = (1.f - f) * lo12 + f * hi12;
    }
    return std::max(result, kLowestNote);
}

int KorrelOscillator::voiceBlockSize(bool fm) const {
    if (slotStorage->param[kr_lpg_response].deactivated) return fm ? 1 : kFreeRunningBlock;
    return useFullLpgBlocks ? kFullLpgBlock : 1;
}

void KorrelOscillator::setLagTargets() {
    harmonics.newValue(bipolarToUnit(value(kr_harmonics)));
    timbre.newValue(bipolarToUnit(value(kr_timbre)));
    morph.newValue(bipolarToUnit(value(kr_morph)));
    lpgResponse.newValue(clampNanLow(value(kr_lpg_response), 0.f, 1.f));
    lpgDecay.newValue(clampNanLow(value(kr_lpg_decay), 0.f, 1.f));
    auxMix.newValue(bipolarToUnit(value(kr_aux_mix)));
}

void KorrelOscillator::hookUpGate() {
    // While the gate is switched off the last trigger stays as it was; init clears it.
    if (slotStorage->param[kr_lpg_response].deactivated) return;
    modulations->trigger_connected = true;
    modulations->trigger = gateOn ? 1.f : 0.f;
}

inline void KorrelOscillator::renderVoiceBlock(int blockSize, bool fm, float fmAmount) {
    mvoice::Voice::Frame frames[kFullLpgBlock];
    constexpr float kToFloat = 1.f / 32768.f;
    patch->harmonics = harmonics.value;
    patch->timbre = timbre.value;
    patch->morph = morph.value;
    patch->lpg_decay = lpgDecay.value;
    patch->lpg_response = lpgResponse.value;
    for (Lag* l : {&harmonics, &timbre, &morph, &lpgDecay, &lpgResponse}) l->process();

    if (fm) {
        const float x = fmRing[fmRead];
        modulations->frequency_connected = true;
        modulations->frequency = std::isfinite(x) ? x * kFmScale : 0.f;
        // The ring fills at the voice rate, so a block consumes one entry per voice sample.
        fmRead = (fmRead + blockSize) % kFmRingSize;
        patch->fm_amount = fmAmount;
    } else {
        modulations->frequency_connected = false;
        patch->fm_amount = 0.f;
    }
    voice->Render(*patch, *modulations, frames, static_cast<unsigned>(blockSize));
    for (int i = 0; i < blockSize; ++i)
        resampler->pushSample(static_cast<float>(frames[i].out) * kToFloat,
                              static_cast<float>(frames[i].aux) * kToFloat);
}

void KorrelOscillator::renderVoice(size_t n, int blockSize, bool fm, float fmAmount) {
    while (resampler->inputsNeeded(n) > 0) renderVoiceBlock(blockSize, fm, fmAmount);
}

void KorrelOscillator::convertFm() {
    float converted[64];
    SRC_DATA data{};
    data.data_in = fmSource;
    data.input_frames = 16;
    data.data_out = converted;
    data.output_frames = 64;
    data.end_of_input = 0;
    data.src_ratio = static_cast<double>(kVoiceRate) / oscillatorRate();
    if (src_process(fmConverter, &data) != 0) return;
    for (long i = 0; i < data.output_frames_gen; ++i) {
        fmRing[fmWrite] = converted[i];
        fmWrite = (fmWrite + 1) % kFmRingSize;
    }
}

void KorrelOscillator::init(float pitch, bool display, bool randomInitialDrift) {
    if (!canRender()) return renderSilence();
    voice->Init(allocator);
    const BrevoPatch* brevoPatch = Brevo::StorageQueries::patchOf(engineStorage);
    character.init(brevoPatch ? brevoPatch->characterValue() : 1);
    *patch = {};
    *modulations = {};
    driftSource.start(randomInitialDrift);

    // Start one to two cycles in, at random: skip c output samples of a pre-rolled voice.
    const double rate = oscillatorRate();
    const float retuned = tuningAwarePitch(pitch);
    double freq = static_cast<double>(engineStorage->note_to_pitch(retuned)) * kNoteZeroHz;
    // A tuning's table may hold a lower pitch (or none) at that key: the voice plays no longer cycle
    // than its lowest note's, and the pre-roll has a bound.
    const double lowest =
        static_cast<double>(engineStorage->note_to_pitch_ignoring_tuning(kLowestNote)) * kNoteZeroHz;
    if (!(freq >= lowest)) freq = lowest;
    double c = rate / freq;
    if (!(c >= 1.0)) c = 1.0;
    while (c < 10.0) c *= 2.0;
    if (!display && !slotStorage->retrigger.value.b)
        c *= 1.0 + static_cast<double>(engineStorage->random_unit());
    const size_t n = static_cast<size_t>(std::ceil(c));

    std::fill(std::begin(fmRing), std::end(fmRing), 0.f);
    // The ring's write side starts one block of FM (16 oscillator samples at the voice rate) ahead.
    fmWrite = static_cast<int>(16.0 * kVoiceRate / rate) % kFmRingSize;
    fmRead = 0;

    driftSource.next();
    patch->note = retuned;
    patch->engine = slotStorage->param[kr_engine].value.i;
    setLagTargets();
    const int blockSize = voiceBlockSize(false);
    hookUpGate();
    preRoll(n, retuned, blockSize);
}

void KorrelOscillator::preRoll(size_t n, float note, int blockSize) {
    // The voice samples the skip stands for: n output samples' worth, less what the resampler holds
    // ahead of its draws already and what the settled samples render at the note.
    const double step = resampler->dPhaseO;
    const size_t settled = static_cast<size_t>(std::ceil(kSettledStartSamples / step));
    const double ahead = resampler->phaseI - resampler->phaseO;
    const double raised = static_cast<double>(n - std::min(n, settled)) * step - ahead;
    if (raised > static_cast<double>(kRaisedStartSamples)) {
        // At k times the note's frequency each raised sample moves the voice's phases as k samples
        // at the note would. Two cycles in 12 samples is 8 kHz, note 119, inside the voice's range;
        // only the doubled cycles of high notes at low host rates ask for more, and find the voice's
        // top note: their start lies less far in, at random still. The raised samples lie behind the
        // start, with what the resampler held before: the draws read only the settled samples.
        const double k = raised / static_cast<double>(kRaisedStartSamples);
        patch->note = note + static_cast<float>(12.0 * std::log2(k));
        for (int s = 0; s < kRaisedStartSamples; s += blockSize) renderVoiceBlock(blockSize, false, 0.f);
        patch->note = note;
        resampler->phaseI = resampler->phaseO;
        n = settled;
    }
    // The first draw reads the newest voice samples only, whatever was skipped before them.
    renderVoice(n, blockSize, false, 0.f);
    resampler->phaseI -= resampler->phaseO + static_cast<double>(n) * step;
    resampler->phaseO = 0;
}

void KorrelOscillator::process_block(float pitch, float drift, bool stereo, bool FM, float FMdepth) {
    if (!canRender()) return renderSilence();
    // Without a converter (or a source) the FM input is left out rather than the block.
    const bool fm = FM && fmConverter && fmSource;
    blockDrift = drift;
    patch->note = tuningAwarePitch(pitch) + drift * driftSource.next();
    patch->engine = slotStorage->param[kr_engine].value.i;
    setLagTargets();
    const int blockSize = voiceBlockSize(fm);
    hookUpGate();

    float fmAmount = 0.f;
    if (fm) {
        convertFm();
        // 18 log2(depth), so depth 1 gives 0.6668 and depth 0 (log2 = -inf) gives 0.
        const float c = clampNanLow(18.f * std::log2(FMdepth), -143.5f, 71.7f);
        fmAmount = (c + 143.5f) * 0.00464684f;
    }
    renderVoice(Resampler::OUTPUT_SZ, blockSize, fm, fmAmount);

    const bool spread = slotStorage->param[kr_aux_mix].extend_range;
    // A glide that has come to rest (its step gives back its value bit for bit) holds the mix for
    // the whole block.
    Lag step = auxMix;
    step.process();
    const bool atRest = std::bit_cast<uint32_t>(step.value) == std::bit_cast<uint32_t>(auxMix.value);
    if (atRest && !spread && (auxMix.value == 0.f || auxMix.value == 1.f)) {
        // A mix at either end is one signal alone: (1 - m) * x + m * y gives it bit for bit, as the
        // resampler's values are finite and never -0. The other signal is not drawn.
        if (auxMix.value == 0.f)
            resampler->populateNextBlockSizeOSLeft(outputRight);
        else
            resampler->populateNextBlockSizeOSRight(outputRight);
        std::copy(std::begin(outputRight), std::end(outputRight), std::begin(outputLeft));
    } else {
        float mainOut[Resampler::OUTPUT_SZ], auxOut[Resampler::OUTPUT_SZ];
        resampler->populateNextBlockSizeOS(mainOut, auxOut);
        if (atRest) {
            const float m = auxMix.value;
            for (size_t j = 0; j < Resampler::OUTPUT_SZ; ++j) {
                const float mixed = (1.f - m) * mainOut[j] + m * auxOut[j];
                outputLeft[j] = spread ? (1.f - m) * auxOut[j] + m * mainOut[j] : mixed;
                outputRight[j] = mixed;
            }
        } else {
            mixAndGlide(mainOut, auxOut, spread);
        }
    }
    resampler->rebasePhases();

    if (character.active) {
        if (stereo)
            character.process_block_stereo(outputLeft, outputRight, 16);
        else
            character.process_block(outputLeft, 16);
    }
}

void KorrelOscillator::mixAndGlide(const float* mainOut, const float* auxOut, bool spread) {
    for (size_t j = 0; j < Resampler::OUTPUT_SZ; ++j) {
        const float m = auxMix.value;
        const float mixed = (1.f - m) * mainOut[j] + m * auxOut[j];
        outputLeft[j] = spread ? (1.f - m) * auxOut[j] + m * mainOut[j] : mixed;
        outputRight[j] = mixed;
        auxMix.process();
    }
}
