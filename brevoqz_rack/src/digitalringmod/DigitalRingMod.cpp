#include "digitalringmod/DigitalRingMod.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "BrevoQZ.h"
#include "digitalringmod/DigitalRingModWidget.h"

namespace vlk::brevoqz_rack::digitalrm {

const std::array<const char*, DigitalRingMod::numAlgorithms> DigitalRingMod::algorithmNames{
    "Ring Modulation", "Continuous XOR", "Mode 1", "Mode 2", "Mode 3", "Mode 4", "Mode 5",
    "Mode 6",          "Mode 1",         "Mode 2", "Mode 3", "Mode 4", "Mode 5"};

namespace {
// The minimum and maximum that return the other operand when one is not a number.
inline float mn(float a, float b) {
    return std::fmin(a, b);
}
inline float mx(float a, float b) {
    return std::fmax(a, b);
}
inline float cxor(float a, float b) {
    return mn(mx(a, b), -mn(a, b));
}

/** Channel c of an input in lane c: its own slot, 0 V at or above its channel count or where not
 * finite. Bitwise masks, so every value passes with its bits. */
inline __m128 readSlots(const rack::engine::Input& in) {
    const __m128 v = _mm_load_ps(in.voltages);
    const __m128 present =
        _mm_castsi128_ps(_mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(in.channels)));
    const __m128 finite = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.f), v), _mm_set1_ps(INFINITY));
    return _mm_and_ps(v, _mm_and_ps(present, finite));
}

/** All ones in the lanes below n, zero in the others. */
inline __m128 lanesBelow(int n) {
    return _mm_castsi128_ps(_mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n)));
}

/** Four rows of four values to four columns, to[c][k] = from[k][c], each lane kept by `keep`:
 * bits are moved or cleared, never computed. */
inline void transpose4(const float* const (&from)[4], float* const (&to)[4], __m128 keep) {
    __m128 r0 = _mm_load_ps(from[0]), r1 = _mm_load_ps(from[1]), r2 = _mm_load_ps(from[2]),
           r3 = _mm_load_ps(from[3]);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_store_ps(to[0], _mm_and_ps(keep, r0));
    _mm_store_ps(to[1], _mm_and_ps(keep, r1));
    _mm_store_ps(to[2], _mm_and_ps(keep, r2));
    _mm_store_ps(to[3], _mm_and_ps(keep, r3));
}

/** Whether any of the n values (a multiple of 4, 16-byte aligned) is infinite or not a number:
 * its exponent bits all set. */
inline bool anyNonFinite(const float* x, int n) {
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    __m128i bad = _mm_setzero_si128();
    for (int k = 0; k < n; k += 4) {
        const __m128i bits = _mm_load_si128(reinterpret_cast<const __m128i*>(x + k));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent));
    }
    return _mm_movemask_epi8(bad) != 0;
}
}  // namespace

namespace {
// The combining function k on one pair of samples; combine's body, inlined where k is a constant.
inline float combineOne(uint8_t k, float a, float b) {
    switch (k) {
        case 1:
            return cxor(a, b);
        case 2:
            return mn(mx(a, b), -cxor(a, b));
        case 3:
            return mn(a, -cxor(a, b));
        case 6:
            return mn(mx(a, b), -mn(cxor(a, b), -b));
        case 7: {
            const float x = cxor(a, b);
            return mn(-mn(b, x), mx(a, x));
        }
        case 8:
            return cxor(a + b, a - b);
        case 9: {
            const double da = a, db = b;
            return static_cast<float>(da - std::fmin(std::fmax(std::fmin(da, 0.0), db), std::fmax(da, 0.0)));
        }
        case 10:
            return static_cast<float>(
                std::fmin(std::fmax(static_cast<double>(mn(a + b, b - a)), 0.0), double(b)));
        case 11:
            return static_cast<float>(std::fmin(std::fmax(static_cast<double>(mn(a + b, b - a)), 0.0),
                                                static_cast<double>(mx(b, a + b))));
        case 12:
            return mx(mn(b - a, mx(b, -a)), mn(a + b, -(a + b)));
        default:  // 0, 4, 5 and anything else
            return a * b;
    }
}

using Block = float[2][2 * DigitalRingMod::blockSize];

// A block of both sides through function K: chosen once per unit instead of once per sample.
template <uint8_t K>
void combineBlock(const Block& a, const Block& b, Block& z) {
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 2 * DigitalRingMod::blockSize; ++i) z[s][i] = combineOne(K, a[s][i], b[s][i]);
}

using BlockCombiner = void (*)(const Block&, const Block&, Block&);
template <std::size_t... K>
constexpr std::array<BlockCombiner, sizeof...(K)> blockCombiners(std::index_sequence<K...>) {
    return {combineBlock<static_cast<uint8_t>(K)>...};
}
constexpr auto kBlockCombiners = blockCombiners(std::make_index_sequence<DigitalRingMod::numAlgorithms>{});

BlockCombiner blockCombiner(uint8_t k) {
    return k < kBlockCombiners.size() ? kBlockCombiners[k] : combineBlock<0>;
}
}  // namespace

float DigitalRingMod::combine(uint8_t k, float a, float b) {
    return combineOne(k, a, b);
}

DigitalRingMod::DigitalRingMod() {
    CreateLockGuard lock;
    setupBrevoCommon(false, false);
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configSwitch(LINK, 0.f, 1.f, 0.f, "Link Second A to First Output", {"Don't Link", "Link"})
        ->randomizeEnabled = false;
    const std::vector<std::string> labels(algorithmNames.begin(), algorithmNames.end());
    configSwitch(ALGORITHM_1, 0.f, 12.f, 0.f, "CXOR 1 Algorithm", labels);
    configSwitch(ALGORITHM_2, 0.f, 12.f, 0.f, "CXOR 2 Algorithm", labels);
    for (int u = 0; u < units; ++u) {
        const std::string unit = "CXOR " + std::to_string(u + 1);
        configInput(4 * u, unit + " A Left");
        configInput(4 * u + 1, unit + " A Right");
        configInput(4 * u + 2, unit + " B Left");
        configInput(4 * u + 3, unit + " B Right");
        configOutput(2 * u, unit + " Left");
        configOutput(2 * u + 1, unit + " Right");
    }
    configBypass(0, 0);
    configBypass(1, 1);
    configBypass(4, 2);
    configBypass(5, 3);
    for (int u = 0; u < units; ++u)
        for (int c = 0; c < maxChannels; ++c)
            for (auto* bank : {&upA, &upB, &down}) (*bank)[u][c] = std::make_unique<HalfRate>(6, true);
}

rackhelpers::module_connector::PairList DigitalRingMod::getPrimaryInputs() {
    return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"CXOR 1 Port A", {0, 1}},
                                                                       {"CXOR 1 Port B", {2, 3}},
                                                                       {"CXOR 2 Port A", {4, 5}},
                                                                       {"CXOR 2 Port B", {6, 7}}};
}

rackhelpers::module_connector::PairList DigitalRingMod::getPrimaryOutputs() {
    return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"CXOR 1", {0, 1}},
                                                                       {"CXOR 2", {2, 3}}};
}

void DigitalRingMod::resetNewChannels(int u, int from, int to) {
    for (int c = from; c < to && c < maxChannels; ++c) {
        upA[u][c]->reset();
        upB[u][c]->reset();
        down[u][c]->reset();
    }
}

void DigitalRingMod::processUnit(int u) {
    // Rounded half away from zero, as a byte; values beyond a byte's reach multiply.
    const float value = params[ALGORITHM_1 + u].getValue();
    const uint8_t k = value > -0.5f && value < 255.5f ? static_cast<uint8_t>(std::lround(value)) : 0;
    const BlockCombiner combineAll = blockCombiner(k);
    alignas(16) Block a, b, z;
    for (int c = 0; c < nChannels[u]; ++c) {
        upA[u][c]->process_block_U2(blockA[u][c][0], blockA[u][c][1], a[0], a[1], 2 * blockSize);
        upB[u][c]->process_block_U2(blockB[u][c][0], blockB[u][c][1], b[0], b[1], 2 * blockSize);
        combineAll(a, b, z);
        down[u][c]->process_block_D2(z[0], z[1], 2 * blockSize, blockOut[u][c][0], blockOut[u][c][1]);
        clearIfUndefined(u, c);
    }
}

void DigitalRingMod::clearIfUndefined(int u, int c) {
    // Two huge inputs can multiply past the float range; the half-band filters would then hold
    // no number for good. The channel starts again from silence instead.
    auto& out = blockOut[u][c];
    if (!anyNonFinite(&out[0][0], 2 * blockSize)) return;
    resetNewChannels(u, c, c + 1);
    std::memset(out, 0, sizeof(out));
}

void DigitalRingMod::gatherInputs(int u) {
    // Every lane of a sample came in already kept to the unit's channels, so the channels' blocks
    // are filled whole; those beyond a port's channels stay +0.
    const __m128 all = lanesBelow(portChannels);
    auto gather = [all](const float(&rows)[blockSize][portChannels], float(&b)[maxChannels][2][blockSize],
                        int s) {
        for (int k = 0; k < blockSize; k += 4)
            transpose4({rows[k], rows[k + 1], rows[k + 2], rows[k + 3]},
                       {&b[0][s][k], &b[1][s][k], &b[2][s][k], &b[3][s][k]}, all);
    };
    for (int s = 0; s < 2; ++s) {
        gather(samplesA[u][s], blockA[u], s);
        gather(samplesB[u][s], blockB[u], s);
    }
}

void DigitalRingMod::spreadOutputs(int u) {
    // Lanes at or above the channel count carry 0 V, as the count just set left them.
    const __m128 keep = lanesBelow(nChannels[u]);
    const auto& b = blockOut[u];
    for (int s = 0; s < 2; ++s) {
        auto& rows = samplesOut[u][s];
        for (int k = 0; k < blockSize; k += 4)
            transpose4({&b[0][s][k], &b[1][s][k], &b[2][s][k], &b[3][s][k]},
                       {rows[k], rows[k + 1], rows[k + 2], rows[k + 3]}, keep);
    }
}

void DigitalRingMod::blockStep() {
    for (int u = 0; u < units; ++u) {
        aRightUnpatched[u] = inputs[4 * u + 1].getChannels() == 0;
        bRightUnpatched[u] = inputs[4 * u + 3].getChannels() == 0;
    }
    auto widest = [&](int first) {
        int n = 0;
        for (int i = first; i < first + 4; ++i) n = std::max(n, inputs[i].getChannels());
        return n;
    };
    int n0 = widest(0), n1 = widest(4);
    if (n0 > nChannels[0]) resetNewChannels(0, nChannels[0], n0);
    if (params[LINK].getValue() > 0.5f) {
        n1 = std::max(n1, n0);
        std::memcpy(samplesA[1], samplesA[0], sizeof(samplesA[0]));
    }
    if (n1 > nChannels[1]) resetNewChannels(1, nChannels[1], n1);
    nChannels[0] = n0;
    nChannels[1] = n1;
    for (int u = 0; u < units; ++u) {
        outputs[2 * u].setChannels(nChannels[u]);
        outputs[2 * u + 1].setChannels(nChannels[u]);
        if (nChannels[u] > 0) {
            gatherInputs(u);
            processUnit(u);
            spreadOutputs(u);
        } else {
            std::memset(blockOut[u], 0, sizeof(blockOut[u]));  // an idle unit plays silence
        }
    }
    blockPos = 0;
}

void DigitalRingMod::process(const ProcessArgs&) {
    if (blockPos == blockSize) blockStep();
    const int p = blockPos;
    for (int u = 0; u < units; ++u) {
        rack::engine::Output& outL = outputs[2 * u];
        rack::engine::Output& outR = outputs[2 * u + 1];
        float* const a[2] = {samplesA[u][0][p], samplesA[u][1][p]};
        float* const b[2] = {samplesB[u][0][p], samplesB[u][1][p]};
        if (nChannels[u] < 1) {
            // Nothing patched: the outputs carry 0 V rather than holding their last value.
            outL.setVoltage(0.f);
            outR.setVoltage(0.f);
            for (float* x : {a[0], a[1], b[0], b[1]}) _mm_store_ps(x, _mm_setzero_ps());
            continue;
        }
        const rack::engine::Input& aL = inputs[4 * u];
        const rack::engine::Input& aR = aRightUnpatched[u] ? aL : inputs[4 * u + 1];
        const rack::engine::Input& bL = inputs[4 * u + 2];
        const rack::engine::Input& bR = bRightUnpatched[u] ? bL : inputs[4 * u + 3];
        // Only the unit's channels: one that a port gains in the block joins at the next.
        const __m128 keep = lanesBelow(nChannels[u]);
        _mm_store_ps(a[0], _mm_and_ps(keep, readSlots(aL)));
        _mm_store_ps(a[1], _mm_and_ps(keep, readSlots(aR)));
        _mm_store_ps(b[0], _mm_and_ps(keep, readSlots(bL)));
        _mm_store_ps(b[1], _mm_and_ps(keep, readSlots(bR)));
        outL.setVoltageSimd4(_mm_load_ps(samplesOut[u][0][p]));
        outR.setVoltageSimd4(_mm_load_ps(samplesOut[u][1][p]));
    }
    ++blockPos;
}

}  // namespace vlk::brevoqz_rack::digitalrm
