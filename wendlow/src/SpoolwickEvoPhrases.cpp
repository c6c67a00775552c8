// Phrase store operations of SpoolwickEvo: genesis, seeding, the three
// mutation engines, quantizer-collapse repair and evolution. All run on the
// audio thread (and once in the constructor) on fixed arrays.
#include "SpoolwickEvo.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMinPitch = 0.f;
constexpr float kMaxPitch = 5.f;
constexpr float kFoldLow = 1.25f;
constexpr float kFoldHigh = 3.75f;
constexpr float kCentre = 2.5f;
constexpr float kLinkPull = 0.2f;
constexpr float kCentrePull = 0.05f;
// Steps 0 and length / 2 anchor the phrase, so events there are rarer.
constexpr float kAnchorEventScale = 0.35f;
constexpr float kRestBelow = 0.25f;
constexpr float kTieBelow = 0.4f;
constexpr int kRepairAttempts = 8;
constexpr int kMaxIntervalCandidates = 5 * SpoolwickEvo::kPitchClasses;

float uniform() {
    return rack::random::uniform();
}

float normal() {
    return rack::random::normal();
}

int pitchClassOf(int semitone) {
    return (semitone % 12 + 12) % 12;
}

int nearestClass(float volts) {
    return pitchClassOf(static_cast<int>(std::lround(volts * 12.f)));
}

// Mirrors a pitch back into 0..5 V at both ends.
float reflect(float w) {
    if (w > kMaxPitch) w = 2.f * kMaxPitch - w;
    if (w < kMinPitch) w = -w;
    return std::clamp(w, kMinPitch, kMaxPitch);
}

bool anyActive(const SpoolwickEvo::NoteSet& set) {
    return std::any_of(set.begin(), set.end(), [](bool b) { return b; });
}

float eventProbability(float e, int j, int length) {
    return (j == 0 || j == length / 2) ? e * kAnchorEventScale : e;
}

}  // namespace

float SpoolwickEvo::entropy(int p) const {
    return std::clamp(params[ENTROPY_PARAM + p].getValue(), 0.f, 1.f);
}

const SpoolwickEvo::NoteSet& SpoolwickEvo::noteSetFor(int p) const {
    const bool anyL = anyActive(noteActiveL);
    const bool anyR = anyActive(noteActiveR);
    if (anyL && !anyR) return noteActiveL;
    if ((anyR && !anyL) || (p % 2) == 1) return noteActiveR;
    return noteActiveL;
}

SpoolwickEvo::Quantized SpoolwickEvo::quantizeToSet(float volts, const NoteSet& set) {
    const float t = volts * 12.f;
    const float base = std::floor(t / 12.f) * 12.f;
    Quantized best;
    float bestDistance = 0.f;
    for (int octave = -12; octave <= 12; octave += 12) {
        for (int n = 0; n < kPitchClasses; ++n) {
            if (!set[n]) continue;
            const float c = base + octave + n;
            const float distance = std::fabs(t - c);
            if (!best.found || distance < bestDistance) {
                best.found = true;
                best.semitones = c;
                bestDistance = distance;
            }
        }
    }
    if (best.found) best.pitchClass = pitchClassOf(static_cast<int>(best.semitones));
    return best;
}

float SpoolwickEvo::shapePitch(float w) const {
    // A NaN arriving on the link would survive every clamp below and end up
    // in the phrase and on the pitch output; such a link pulls nowhere.
    const float link = inputs[LINK_INPUT].getVoltage(0);
    if (inputs[LINK_INPUT].getChannels() != 0 && !std::isnan(link))
        w = std::clamp(w + (link - w) * kLinkPull, kMinPitch, kMaxPitch);
    w = std::clamp(w + (kCentre - w) * kCentrePull, kMinPitch, kMaxPitch);
    // Fold back into the central two octaves, at most twice.
    for (int fold = 0; fold < 2; ++fold) {
        if (w < kFoldLow)
            w += 1.f;
        else if (w > kFoldHigh)
            w -= 1.f;
        else
            break;
    }
    return std::clamp(w, kMinPitch, kMaxPitch);
}

float SpoolwickEvo::mutateGaussian(float v, int) {
    const float w = v + std::clamp(0.15f * normal(), -0.3f, 0.3f);
    return shapePitch(reflect(w));
}

float SpoolwickEvo::mutateMarkov(float v, int p) {
    const float t = v * 12.f;
    const int c0 = pitchClassOf(static_cast<int>(std::lround(t)));
    int counts[kPitchClasses] = {};
    int n = 0;
    for (int k = 0; k + 1 < kSteps; ++k) {
        if (nearestClass(pitch[p][k]) == c0) {
            ++counts[nearestClass(pitch[p][k + 1])];
            ++n;
        }
    }
    if (n == 0) return mutateGaussian(v, p);

    int r = static_cast<int>(uniform() * static_cast<float>(n));
    int x = 0;
    for (int cls = 0; cls < kPitchClasses; ++cls) {
        if (r < counts[cls]) {
            x = cls;
            break;
        }
        r -= counts[cls];
    }

    const float base = std::floor(t / 12.f) * 12.f;
    float best = base - 12.f + x;
    for (float c : {base + x, base + 12.f + x}) {
        if (std::fabs(t - c) < std::fabs(t - best)) best = c;
    }
    return shapePitch(std::clamp(best / 12.f, kMinPitch, kMaxPitch));
}

float SpoolwickEvo::mutateInterval(float v, int p) {
    const NoteSet& set = noteSetFor(p);
    const float t = v * 12.f;
    const float base = std::floor(t / 12.f) * 12.f;
    float entries[kMaxIntervalCandidates];
    int count = 0;
    for (int octave = -24; octave <= 24; octave += 12) {
        for (int n = 0; n < kPitchClasses; ++n) {
            if (set[n]) entries[count++] = base + octave + n;
        }
    }
    if (count == 0) return mutateGaussian(v, p);

    int nearest = 0;
    for (int i = 1; i < count; ++i) {
        if (std::fabs(t - entries[i]) < std::fabs(t - entries[nearest])) nearest = i;
    }
    const int size = uniform() < 0.8f ? 1 : 2;
    const int direction = uniform() >= 0.5f ? 1 : -1;
    const int j = std::clamp(nearest + direction * size, 0, count - 1);
    return shapePitch(std::clamp(entries[j] / 12.f, kMinPitch, kMaxPitch));
}

float SpoolwickEvo::mutateStep(float v, int p) {
    switch (mutationEngine) {
        case ENGINE_MARKOV:
            return mutateMarkov(v, p);
        case ENGINE_INTERVAL:
            return mutateInterval(v, p);
        default:
            return mutateGaussian(v, p);
    }
}

void SpoolwickEvo::sealPhraseEnd(int p, float* pitches, int* types) {
    if (length <= 1) return;
    if (types[length - 2] == Tie) {
        types[length - 1] = Rest;
        return;
    }
    pitches[length - 1] = mutateStep(pitches[0], p);
    types[length - 1] = Note;
}

void SpoolwickEvo::drawStepEvent(float e, int j, bool afterTie, int p, float& value, int& type) {
    if (afterTie) {
        type = Rest;
    } else if (uniform() < eventProbability(e, j, length)) {
        const float d = uniform();
        if (d < kRestBelow) {
            type = Rest;
        } else if (d < kTieBelow) {
            type = Tie;
        } else {
            type = Note;
            value = mutateStep(value, p);
        }
    }
}

void SpoolwickEvo::seedPhrase(int p) {
    const float e = entropy(p);
    for (int j = 0; j < kSteps; ++j) {
        int type = Note;
        float value = skeleton[j];
        drawStepEvent(e, j, j > 0 && stepType[p][j - 1] == Tie, p, value, type);
        pitch[p][j] = recallPitch[p][j] = value;
        stepType[p][j] = recallType[p][j] = type;
    }
    sealPhraseEnd(p, pitch[p], stepType[p]);
    recallPitch[p][length - 1] = pitch[p][length - 1];
    recallType[p][length - 1] = stepType[p][length - 1];
    breakQuantizerCollapse(p, true);
}

void SpoolwickEvo::genesis() {
    skeleton[0] = 1.5f + 2.f * uniform();
    for (int k = 1; k < kSteps; ++k) {
        const float d = std::clamp(0.45f * normal(), -0.9f, 0.9f);
        float w = skeleton[k - 1] + d;
        if (w > kMaxPitch) w = 2.f * kMaxPitch - w;
        w = std::clamp(std::fabs(w), kMinPitch, kMaxPitch);
        skeleton[k] = shapePitch(w);
    }
    for (int p = 0; p < kPhrases; ++p) seedPhrase(p);

    currentPhrase = 0;
    for (int p = 0; p < kPhrases; ++p) {
        if (phraseActive[p]) {
            currentPhrase = p;
            break;
        }
    }
    std::fill(std::begin(driftFlag), std::end(driftFlag), false);
    recallMode = pickRecall(currentPhrase);

    std::fill(std::begin(driftLevel), std::end(driftLevel), 0.f);
    outputPitch = 0.f;
    holdEnvelope = false;
    passCount = 0;
    phraseChangeCount = 0;
}

bool SpoolwickEvo::pickRecall(int p) {
    bool identical = true;
    for (int j = 0; j < length && identical; ++j)
        identical = stepType[p][j] == recallType[p][j] && pitch[p][j] == recallPitch[p][j];
    if (identical) return false;
    return uniform() < 0.25f;
}

void SpoolwickEvo::breakQuantizerCollapse(int p, bool alsoRecall) {
    const NoteSet& set = noteSetFor(p);
    const bool empty = !anyActive(set);
    int prev = -1;
    if (!empty) {
        for (int k = length - 1; k >= 0; --k) {
            if (stepType[p][k] == Note) {
                prev = quantizeToSet(pitch[p][k], set).pitchClass;
                break;
            }
        }
    }

    for (int k = 0; k < length; ++k) {
        if (stepType[p][k] != Note) continue;
        if (empty) {
            prev = -1;
            continue;
        }
        int cls = quantizeToSet(pitch[p][k], set).pitchClass;
        if (cls != prev) {
            prev = cls;
            continue;
        }

        for (int attempt = 0; attempt < kRepairAttempts && cls == prev; ++attempt) {
            pitch[p][k] = reflect(pitch[p][k] + std::clamp(0.3f * normal(), -0.6f, 0.6f));
            cls = quantizeToSet(pitch[p][k], set).pitchClass;
        }
        if (cls == prev) {
            // Random nudges failed: take the nearest note of any other active class.
            // Only notes inside 0..5 V count: one outside would be clamped back
            // onto the class being avoided.
            const float t = pitch[p][k] * 12.f;
            const float base = std::floor(t / 12.f) * 12.f;
            bool found = false;
            float best = 0.f;
            for (int octave = -12; octave <= 12; octave += 12) {
                for (int n = 0; n < kPitchClasses; ++n) {
                    const float c = base + octave + n;
                    if (!set[n] || n == prev || c < kMinPitch * 12.f || c > kMaxPitch * 12.f) continue;
                    if (!found || std::fabs(t - c) < std::fabs(t - best)) {
                        found = true;
                        best = c;
                    }
                }
            }
            if (found) pitch[p][k] = std::clamp(best / 12.f, kMinPitch, kMaxPitch);
        }
        prev = quantizeToSet(pitch[p][k], set).pitchClass;
        if (alsoRecall) recallPitch[p][k] = pitch[p][k];
    }
}

void SpoolwickEvo::evolveAllPhrases() {
    int list[kPhrases];
    float listEntropy[kPhrases];
    int n = 0;
    for (int p = 0; p < kPhrases; ++p) {
        if (phraseActive[p]) {
            listEntropy[n] = entropy(p);
            list[n++] = p;
        }
    }
    if (n == 0) return;

    // All candidates are built before any is applied, so partners give their
    // state from before this cycle.
    float candPitch[kPhrases][kSteps];
    int candType[kPhrases][kSteps];
    for (int i = 0; i < n; ++i) {
        const int p = list[i];
        const float e = listEntropy[i];
        const int q = list[std::min(static_cast<int>(uniform() * n), n - 1)];
        const int cut = std::min(static_cast<int>(uniform() * 14.f), 13) + 1;
        for (int j = 0; j < kSteps; ++j) {
            const int source = j < cut ? p : q;
            float value = pitch[source][j];
            int type = stepType[source][j];
            drawStepEvent(e, j, j > 0 && candType[i][j - 1] == Tie, p, value, type);
            candPitch[i][j] = value;
            candType[i][j] = type;
        }
    }

    for (int i = 0; i < n; ++i) {
        const int p = list[i];
        if (uniform() < 1.f - listEntropy[i]) continue;
        bool changed = false;
        for (int j = 0; j < length && !changed; ++j) {
            if (candType[i][j] != stepType[p][j])
                changed = true;
            else if (candType[i][j] == Note && std::fabs(candPitch[i][j] - pitch[p][j]) > 0.01f)
                changed = true;
        }
        std::copy(std::begin(candPitch[i]), std::end(candPitch[i]), std::begin(pitch[p]));
        std::copy(std::begin(candType[i]), std::end(candType[i]), std::begin(stepType[p]));
        sealPhraseEnd(p, pitch[p], stepType[p]);
        breakQuantizerCollapse(p, false);
        if (changed) driftFlag[p] = true;
    }
}
