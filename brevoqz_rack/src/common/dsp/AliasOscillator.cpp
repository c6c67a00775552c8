#include "AliasOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "basic_blocks/dsp/Clamp.h"
#include "OscillatorChoiceNames.h"
#include "PatchStorageTypes.h"
#include "SineOscillator.h"

// floor(127.5 + 127.5 sin(2 pi i / 256)); a test recomputes it from that formula.
// clang-format off
const uint8_t AliasOscillator::alias_sinetable[256] = {
    127, 130, 133, 136, 139, 143, 146, 149, 152, 155, 158, 161, 164, 167, 170, 173,
    176, 179, 182, 184, 187, 190, 193, 195, 198, 200, 203, 205, 208, 210, 213, 215,
    217, 219, 221, 224, 226, 228, 229, 231, 233, 235, 236, 238, 239, 241, 242, 244,
    245, 246, 247, 248, 249, 250, 251, 251, 252, 253, 253, 254, 254, 254, 254, 254,
    255, 254, 254, 254, 254, 254, 253, 253, 252, 251, 251, 250, 249, 248, 247, 246,
    245, 244, 242, 241, 239, 238, 236, 235, 233, 231, 229, 228, 226, 224, 221, 219,
    217, 215, 213, 210, 208, 205, 203, 200, 198, 195, 193, 190, 187, 184, 182, 179,
    176, 173, 170, 167, 164, 161, 158, 155, 152, 149, 146, 143, 139, 136, 133, 130,
    127, 124, 121, 118, 115, 111, 108, 105, 102,  99,  96,  93,  90,  87,  84,  81,
     78,  75,  72,  70,  67,  64,  61,  59,  56,  54,  51,  49,  46,  44,  41,  39,
     37,  35,  33,  30,  28,  26,  25,  23,  21,  19,  18,  16,  15,  13,  12,  10,
      9,   8,   7,   6,   5,   4,   3,   3,   2,   1,   1,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   1,   1,   2,   3,   3,   4,   5,   6,   7,   8,
      9,  10,  12,  13,  15,  16,  18,  19,  21,  23,  25,  26,  28,  30,  33,  35,
     37,  39,  41,  44,  46,  49,  51,  54,  56,  59,  61,  64,  67,  70,  72,  75,
     78,  81,  84,  87,  90,  93,  96,  99, 102, 105, 108, 111, 115, 118, 121, 124,
};
// clang-format on

namespace {

// The low 32 bits of the integer part of x, for any x: the phase arithmetic wraps modulo 2^32, and
// values from ports (FM, audio) may be huge, infinite or NaN. Non-finite values give 0.
inline uint32_t lowWord(double x) {
    if (std::fabs(x) < 9.2233720368547758e18) return static_cast<uint32_t>(static_cast<int64_t>(x));
    if (!std::isfinite(x)) return 0;
    double r = std::fmod(x, 4294967296.0);  // exact; x is a whole number at this size
    if (r < 0) r += 4294967296.0;
    return static_cast<uint32_t>(r);
}

// x limited to 0..1, NaN taken as 0.
inline float unitClamped(float x) {
    return x > 0.f ? (x < 1.f ? x : 1.f) : 0.f;
}

// (unsigned)(x * 255) truncated, limited to one byte; negative and NaN give 0.
inline uint8_t byteOf(float x) {
    const float b = x * 255.f;
    return b > 0.f ? (b < 255.f ? static_cast<uint8_t>(b) : uint8_t{255}) : uint8_t{0};
}

// What the wave bytes of a block depend on besides the phases; m is the wrap multiplier in 1..16.
struct ByteContext {
    const uint8_t* table;
    float m;
    uint8_t mask, threshold, noiseDivisor;
    int rampDeform;
};

constexpr int kBlock = AliasOscillator::block_size;

// (unsigned)(x * m) truncated, low 8 bits; x * m stays below 2^12, so the signed conversion is the
// same and the loops over a block can use vector instructions.
inline int wrapped(int x, float m) {
    return static_cast<int>(static_cast<float>(x) * m) & 0xFF;
}

// How many multiples of divisor a byte counter passes when it counts up from `from` (exclusive) to
// `to` (inclusive), wrapping at 256: the times the noise generator steps while its counter chases
// the phase byte. Counted at once rather than step by step: a phase that moves back (FM) sends the
// counter round the whole circle.
inline int multiplesPassed(int from, int to, int divisor) {
    const int distance = (to - from) & 0xFF;
    const int end = from + distance;  // up to 510; values from 256 on are the wrapped 0..
    const auto upTo = [divisor](int x) { return x < 0 ? 0 : x / divisor + 1; };  // multiples in 0..x
    if (end < 256) return upTo(end) - upTo(from);
    return (upTo(255) - upTo(from)) + upTo(end - 256);
}

// One voice's wave bytes over a block, from the phase before each sample.
template <int Wave>
inline void waveBytes(const ByteContext& c, const uint32_t* phase, uint8_t* v,
                      AliasOscillator::NoiseState& n) {
    const int mask = c.mask, threshold = c.threshold;
    if constexpr (Wave == AliasOscillator::aow_ramp) {
        for (int k = 0; k < kBlock; ++k) {
            const int t = static_cast<int>(phase[k] >> 24);
            int r;
            if (c.rampDeform == 0)
                r = (t ^ mask) ^ (t > threshold ? 0xFF : 0x00);
            else
                r = t <= threshold ? (t ^ mask) : 255 - t;
            v[k] = static_cast<uint8_t>(wrapped(r, c.m));
        }
    } else if constexpr (Wave == AliasOscillator::aow_pulse) {
        for (int k = 0; k < kBlock; ++k) {
            // The wrap acts on the whole phase; the product is below 2^36.
            const auto q = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<float>(phase[k]) * c.m));
            v[k] = static_cast<int>((q >> 24) ^ static_cast<uint32_t>(mask)) > threshold ? 255 : 0;
        }
    } else if constexpr (Wave == AliasOscillator::aow_noise) {
        for (int k = 0; k < kBlock; ++k) {
            // The counter chases the phase byte; every multiple of the divisor it passes steps the
            // generator, so the threshold sets how often the noise changes.
            const int t = static_cast<int>(phase[k] >> 24);
            int steps = multiplesPassed(n.counter, t, c.noiseDivisor);
            n.counter = static_cast<uint8_t>(t);
            for (; steps > 0; --steps) {
                const uint8_t t0 = static_cast<uint8_t>(n.x ^ (n.x << 3));
                n.x = n.y;
                n.y = n.z;
                n.z = n.w;
                n.w = static_cast<uint8_t>(n.w ^ (n.w >> 5) ^ t0 ^ (t0 >> 2));
            }
            const int g = static_cast<int>((static_cast<float>(n.w) - 127.f) * c.m);
            v[k] = static_cast<uint8_t>(std::clamp(g, -127, 126) + 127);
        }
    } else {
        int index[kBlock];
        for (int k = 0; k < kBlock; ++k) {
            int w = wrapped(static_cast<int>(phase[k] >> 24) ^ mask, c.m);
            if (w > threshold) w = (w + 127 - threshold) & 0xFF;
            index[k] = 255 - w;
        }
        for (int k = 0; k < kBlock; ++k) v[k] = c.table[index[k]];
    }
}

// The Shape menu: waves grouped and reordered; the stored value stays the wave number.
class WaveRemapper : public ParameterDiscreteIndexRemapper {
  public:
    WaveRemapper() {
        for (int w : {0, 1, 2, 3, 17, 9}) p(w, "");
        for (int w = 10; w <= 16; ++w) p(w, "Quadrant Shaping");
        for (int w : {4, 5, 8, 6, 7}) p(w, "Memory From...");
        for (size_t i = 0; i < mapping.size(); ++i) position[mapping[i].first] = static_cast<int>(i);
    }
    void p(int wave, const std::string& group) { mapping.emplace_back(wave, group); }

    int remapStreamedIndexToDisplayIndex(int i) const override {
        const auto it = position.find(i);
        return it == position.end() ? i : it->second;
    }
    std::string nameAtStreamedIndex(int i) const override {
        switch (i) {
            case 0:
            case 1:
            case 2:
            case 3:
                return alias_wave_name[i];
            case 4:
                return "This Alias Instance";
            case 5:
                return "Oscillator Data";
            case 6:
                return "Scene Data";
            case 7:
                return "DAW Chunk Data";
            case 8:
                return "Step Sequencer Data";
            case 9:
                return "Audio In";
            case 17:
                return "Additive";
            default:
                if (i >= 10 && i <= 16) return "TX " + std::to_string(i - 8);
                return "ERROR";
        }
    }
    bool hasGroupNames() const override { return true; }
    std::string groupNameAtStreamedIndex(int i) const override {
        const auto it = position.find(i);
        return it == position.end() ? std::string() : mapping[it->second].second;
    }
    bool sortGroupNames() const override { return false; }
    bool useRemappedOrderingForGroupsIfNotSorted() const override { return true; }
    bool supportsTotalIndexOrdering() const override { return true; }
    std::vector<int> totalIndexOrdering() const override {
        std::vector<int> order;
        order.reserve(mapping.size());
        for (const auto& entry : mapping) order.push_back(entry.first);
        return order;
    }

  private:
    std::vector<std::pair<int, std::string>> mapping;
    std::unordered_map<int, int> position;
};

template <size_t... I>
constexpr std::array<AliasOscillator::Variant, sizeof...(I)> makeVariants(std::index_sequence<I...>) {
    // Index: 36 FM + 18 crush + wave.
    return {&AliasOscillator::process_block_internal<(I / 36) == 1, ((I / 18) % 2) == 1,
                                                     static_cast<int>(I % 18)>...};
}
constexpr auto variants = makeVariants(std::make_index_sequence<72>{});

}  // namespace

const AliasOscillator::ShapedTables& AliasOscillator::shaped_sinetable() {
    // Built by whichever thread asks first (a panel's plot or a module's voice), once.
    static const ShapedTables tables = [] {
        ShapedTables t{};
        for (int r = 0; r < 7; ++r)
            for (int i = 0; i < 256; ++i) {
                const float theta = static_cast<float>(i) * 0.024639942f;  // 2 pi / 255 as a float
                // Sine and cosine in double, rounded once to float: the same bits on both targets.
                const float s = i == 0 ? 0.f : static_cast<float>(std::sin(static_cast<double>(theta)));
                const float c = i == 0 ? 1.f : static_cast<float>(std::cos(static_cast<double>(theta)));
                const float v = SineOscillator::valueFromSinAndCos(s, c, r + 1);
                t[r][i] = static_cast<uint8_t>((static_cast<double>(v) + 1.0) * 0.5 * 255.0);
            }
        return t;
    }();
    return tables;
}

ParameterDiscreteIndexRemapper& AliasOscillator::waveRemapper() {
    static WaveRemapper remapper;
    return remapper;
}

AliasOscillator::AliasOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values), characterFilter(storage) {
    fmDepth.setRate(0.004f, 0.996f);
    std::fill(std::begin(gainLeft), std::end(gainLeft), 1.f);
    std::fill(std::begin(gainRight), std::end(gainRight), 1.f);
    // Audio In fills only entries 0..63 and reads the rest too: silence until a table is built.
    std::fill(std::begin(dynamicTable), std::end(dynamicTable), uint8_t{127});
    for (auto& n : noise) n.w = static_cast<uint8_t>(Brevo::Oscillator::driftRandom() & 0xFF);
}

float AliasOscillator::value(int param) const {
    return paramValues[slotStorage->param[param].id].f;
}

void AliasOscillator::init_ctrltypes() {
    if (!slotStorage) return;
    Parameter* p = slotStorage->param;
    p[ao_wave].set_name("Shape");
    p[ao_wave].set_type(ctl_alias_wave);
    p[ao_wave].set_user_data(&waveRemapper());
    p[ao_wrap].set_name("Wrap");
    p[ao_wrap].set_type(ctl_percent);
    p[ao_mask].set_name("Mask");
    p[ao_mask].set_type(ctl_alias_mask);
    p[ao_threshold].set_name("Threshold");
    p[ao_threshold].set_type(ctl_alias_threshold);
    p[ao_threshold].set_user_data(&ALWAYS255COUNTEDSET);
    p[ao_threshold].default_value.f = 0.5f;  // after set_type, which resets it
    p[ao_bit_depth].set_name("Bitcrush");
    p[ao_bit_depth].set_type(ctl_bitcrush_bits);
    p[ao_unison_detune].set_name("Unison Detune");
    p[ao_unison_detune].set_type(ctl_unison_detune);
    p[ao_unison_voices].set_name("Unison Voices");
    p[ao_unison_voices].set_type(ctl_unison_voices);
}

void AliasOscillator::init_default_values() {
    if (!slotStorage) return;
    Parameter* p = slotStorage->param;
    p[ao_wave].value.i = aow_sine;
    p[ao_wrap].value.f = 0.f;
    p[ao_mask].value.f = 0.f;
    p[ao_mask].deform_type = 0;
    p[ao_threshold].value.f = 0.5f;
    p[ao_bit_depth].value.f = 8.f;
    p[ao_unison_detune].value.f = 0.2f;  // the control type's own default stays 0.1
    p[ao_unison_voices].value.i = 1;
}

void AliasOscillator::init_extra_config() {
    if (!slotStorage) return;
    slotStorage->extra_config_count = 16;
    for (int h = 0; h < 16; ++h) slotStorage->extra_config_data[h] = 1.f / static_cast<float>(h + 1);
}

void AliasOscillator::init(float, bool is_display, bool random_drift_start) {
    shaped_sinetable();
    if (!slotStorage) return;
    int n = is_display ? 1 : slotStorage->param[ao_unison_voices].value.i;
    // A saved or broken state may hold more voices than the arrays do.
    n = std::min(n, max_unison);
    voiceCount = n;
    if (engineStorage) characterFilter.init(engineStorage->getPatch().characterValue());
    if (n < 1) return;  // silent until a later init finds voices

    const float g = n == 1 ? 1.f : static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
    if (n == 1) {
        unisonOffset[0] = 0.f;
        gainLeft[0] = gainRight[0] = g;
    } else {
        const float h = static_cast<float>(n - 1) * 0.5f;
        for (int i = 0; i < n; ++i) {
            unisonOffset[i] = static_cast<float>(i) * 2.f / static_cast<float>(n - 1) - 1.f;
            float pan = std::fabs(static_cast<float>(i) - h) / h;
            if ((n & 1) && i >= n / 2) pan = -pan;
            if (i & 1) pan = -pan;
            gainLeft[i] = (1.f - pan) * g;
            gainRight[i] = (1.f + pan) * g;
        }
    }
    const bool zeroPhase = is_display || slotStorage->retrigger.value.b || !engineStorage;
    for (int i = 0; i < n; ++i) {
        phase[i] = zeroPhase ? 0u : engineStorage->rand_u32();
        driftSource[i].start(random_drift_start);
        if (is_display) noise[i].w = 73;
    }
}

void AliasOscillator::process_block(float pitch, float drift, bool stereo, bool FM, float fmdepth) {
    if (!canRender()) {
        renderSilence();
        return;
    }
    float bits = value(ao_bit_depth);
    bits = vlk::basic_blocks::dsp::clampNanTo(bits, 1.f, 8.f, 8.f);
    const bool crush = bits < 8.f;
    const unsigned wave = static_cast<unsigned>(slotStorage->param[ao_wave].value.i) & 0xFFu;
    if (wave >= ao_n_waves) return;  // the previous block's output stays
    // FM reads the modulator given through assign_fm; without one there is nothing to read.
    const bool fm = FM && fmSource;
    (this->*variants[(fm ? 36u : 0u) + (crush ? 18u : 0u) + wave])(pitch, drift, stereo, fmdepth, bits);
}

void AliasOscillator::memorySnapshot(int wave, uint8_t* snapshot) const {
    const BrevoPatch& patch = engineStorage->getPatch();
    const void* source = nullptr;
    size_t size = 0;
    switch (wave) {
        case aow_mem_alias:
            source = this;
            size = sizeof(*this);
            break;
        case aow_mem_oscdata:
            source = slotStorage;
            size = sizeof(OscillatorStorage);
            break;
        case aow_mem_scenedata:
            source = patch.value_block;
            size = sizeof(patch.value_block);
            break;
        case aow_mem_dawextra:
            source = &patch.dawExtraState;
            size = sizeof(patch.dawExtraState);
            break;
        case aow_mem_stepseqdata:
        default:
            source = &patch.step_sequences[0][0];
            size = sizeof(patch.step_sequences);
            break;
    }
    // Never past the object's end: a shorter object continues with zeros.
    const size_t n = std::min<size_t>(size, 256);
    std::memcpy(snapshot, source, n);
    std::memset(snapshot + n, 0, 256 - n);
}

void AliasOscillator::maintainAdditiveTable() {
    if (additiveCountdown != 0) {
        --additiveCountdown;
        return;
    }
    additiveCountdown = 20;
    // The table is a function of the 16 amplitudes alone: while it still holds their build, a
    // rebuild would write the same bytes.
    const float* a = slotStorage->extra_config_data;
    if (additiveTableBuilt && std::memcmp(additiveAmplitudes, a, sizeof(additiveAmplitudes)) == 0) return;
    rebuildAdditiveTable();
}

void AliasOscillator::rebuildAdditiveTable() {
    const float* a = slotStorage->extra_config_data;
    float energy = 0.f;
    for (int h = 0; h < 16; ++h) energy += a[h] * a[h];
    const float k = energy > 0.f ? 127.f / std::sqrt(energy) : 0.f;
    int weight[16];
    for (int h = 0; h < 16; ++h) {
        const float w = a[h] * k;  // within +-127 for finite amplitudes; NaN weighs nothing
        weight[h] = w > -128.f && w < 128.f ? static_cast<int>(w) : 0;
        weight[h] = std::clamp(weight[h], -127, 127);
    }
    // Harmonic by harmonic over the table; each entry still sums the floored products h = 1..16.
    int sum[256]{};
    for (int h = 1; h <= 16; ++h) {
        const int w = weight[h - 1];
        if (w == 0) continue;  // floor(0 / 256) adds nothing
        for (int i = 0; i < 256; ++i) {
            const int product = (static_cast<int>(alias_sinetable[(h * i) & 0xFF]) - 127) * w;
            sum[i] += product >> 8;  // floor of the 16-bit product / 256
        }
    }
    for (int i = 0; i < 256; ++i) dynamicTable[i] = static_cast<uint8_t>(std::clamp(sum[i], -127, 127) + 127);
    std::memcpy(additiveAmplitudes, a, sizeof(additiveAmplitudes));
    additiveTableBuilt = true;
}

void AliasOscillator::refreshAudioInputTable() {
    for (int j = 0; j < 16; ++j) {
        const auto left = static_cast<uint8_t>(lowWord(engineStorage->audioInAt(0, j) * 4294967295.0) >> 24);
        const auto right = static_cast<uint8_t>(lowWord(engineStorage->audioInAt(1, j) * 4294967295.0) >> 24);
        dynamicTable[4 * j] = left;
        dynamicTable[4 * j + 1] = right;
        dynamicTable[4 * j + 2] = left;
        dynamicTable[4 * j + 3] = right;
    }
    additiveCountdown = 0;  // back on Additive, the table is rebuilt at once
    additiveTableBuilt = false;
}

template <bool FM, bool Crush, int Wave>
void AliasOscillator::process_block_internal(float pitch, float drift, bool stereo, float fmdepth,
                                             float crushBits) {
    const Parameter& detuneParameter = slotStorage->param[ao_unison_detune];
    const float detune = detuneParameter.get_extended(paramValues[detuneParameter.id].f);
    const float relativeDetune = detuneParameter.absolute ? 0.f : detune;
    const double absoluteDetune = detuneParameter.absolute ? 16.0 * static_cast<double>(detune) : 0.0;

    ByteContext c{};
    c.m = 1.f + 15.f * unitClamped(value(ao_wrap));
    c.mask = byteOf(value(ao_mask));
    c.threshold = byteOf(unitClamped(value(ao_threshold)));
    c.noiseDivisor = static_cast<uint8_t>(c.threshold | 8);
    c.rampDeform = slotStorage->param[ao_mask].deform_type;

    float q = 1.f, qInverse = 1.f;
    if constexpr (Crush) {
        // 2^b in double rounded once to float: the float power's last bit may differ by target.
        q = static_cast<float>(std::exp2(static_cast<double>(crushBits)));
        qInverse = 1.f / q;
    }
    if constexpr (FM) {
        float target = 16.f * fmdepth * fmdepth * fmdepth;
        if (!std::isfinite(target)) target = 0.f;  // a NaN would hold the glide forever
        fmDepth.newValue(target);
    }

    [[maybe_unused]] alignas(16) uint8_t snapshot[256];
    if constexpr (Wave == aow_additive) maintainAdditiveTable();
    if constexpr (Wave == aow_audiobuffer) refreshAudioInputTable();
    if constexpr (Wave == aow_sine) c.table = alias_sinetable;
    if constexpr (Wave >= aow_mem_alias && Wave <= aow_mem_stepseqdata) {
        memorySnapshot(Wave, snapshot);
        c.table = snapshot;
    }
    if constexpr (Wave == aow_audiobuffer || Wave == aow_additive) c.table = dynamicTable;
    if constexpr (Wave >= aow_steps_tx2 && Wave <= aow_steps_tx8)
        c.table = shaped_sinetable()[Wave - aow_steps_tx2].data();

    const int n = voiceCount;
    uint32_t increment[max_unison];
    const double toIncrement = engineStorage->sampleRateOversampledInv * 4294967296.0;
    for (int u = 0; u < n; ++u) {
        const float l = driftSource[u].next();
        const float note = pitch + drift * l + unisonOffset[u] * relativeDetune;
        double f = static_cast<double>(engineStorage->note_to_pitch(note)) * 8.17579891564371 +
                   static_cast<double>(unisonOffset[u]) * absoluteDetune;
        if (!(f > 1.0)) f = 1.0;
        increment[u] = lowWord(f * toIncrement);
    }

    // The FM offsets of the block, shared by every voice; the depth glide steps once per sample in
    // every variant.
    uint32_t offset[block_size];
    for (int k = 0; k < block_size; ++k) {
        offset[k] = 0;
        if constexpr (FM)
            offset[k] =
                lowWord(static_cast<double>(fmDepth.value) * static_cast<double>(fmSource[k]) * 4294967296.0);
        fmDepth.process();
    }

    // Voice by voice over the block: each sample's sums still gather the voices in order.
    float left[block_size]{}, right[block_size]{};
    for (int u = 0; u < n; ++u) {
        uint32_t ph[block_size];
        uint32_t p = phase[u];
        for (int k = 0; k < block_size; ++k) {
            ph[k] = p;
            p += increment[u] + offset[k];
        }
        phase[u] = p;
        uint8_t v[block_size];
        waveBytes<Wave>(c, ph, v, noise[u]);
        const float gl = gainLeft[u], gr = gainRight[u];
        for (int k = 0; k < block_size; ++k) {
            float x = static_cast<float>(static_cast<int>(v[k]) - 127) * 0.003921569f;
            if constexpr (Crush) x = static_cast<float>(static_cast<int>(x * q)) * qInverse;
            left[k] += gl * x;
            right[k] += gr * x;
        }
    }
    std::copy(std::begin(left), std::end(left), outputLeft);
    std::copy(std::begin(right), std::end(right), outputRight);

    if (stereo) {
        characterFilter.process_block_stereo(outputLeft, outputRight, block_size);
    } else {
        for (int k = 0; k < block_size; ++k) outputLeft[k] = (outputLeft[k] + outputRight[k]) * 0.5f;
        if (characterFilter.active) characterFilter.process_block(outputLeft, block_size);
    }
}
