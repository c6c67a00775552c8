#pragma once
// Attack, decay, sustain, release; digital (phase and shapes) or analog (a one-pole capacitor).
#include <algorithm>
#include <cmath>

#include "StagedEnvelopeCore.h"

namespace vlk::basic_blocks::modulators {

template <typename Provider, int BlockSize, typename Range>
class ADSREnvelope : public StagedEnvelopeCore<Provider, BlockSize> {
    using Core = StagedEnvelopeCore<Provider, BlockSize>;

  public:
    explicit ADSREnvelope(Provider* s) : Core(s) { this->analogOffset = this->offsetForRate(); }

    /** On a gate's rising edge, from startLevel (0, or the current level). */
    void startAttack(float startLevel, int attackShape, bool digital) {
        if (digital) startLevel = inverseShape(attackShape, startLevel);
        this->digitalMode = digital;
        this->resetForAttack(startLevel);
        this->stageCode = s_attack;
    }

    /** Times normalised for the range; sustain a level. Once per sample. */
    void process(float attack, float decay, float sustain, float release, int attackShape, int decayShape,
                 int releaseShape, bool gate) {
        // A sustain modulated past the knob holds the digital curves past full level or below 0 as it
        // is; one of no number holds silence, so no stage ever holds one.
        if (std::isnan(sustain)) sustain = 0.f;
        this->step([&] {
            const float a = Range::exponent(attack), d = Range::exponent(decay), r = Range::exponent(release);
            return this->digitalMode
                       ? digitalBlock(a, d, sustain, r, attackShape, decayShape, releaseShape, gate)
                       : analogBlock(a, d, sustain, r, gate);
        });
    }

  private:
    float digitalBlock(float a, float d, float sustain, float r, int attackShape, int decayShape,
                       int releaseShape, bool gate) {
        if (!gate && this->stageCode <= s_hold) {
            // From the level actually emitted: no jump.
            // A level that was no number (a sustain modulated to none) releases from silence.
            const float from = inverseShape(releaseShape, this->level);
            this->releaseFrom = std::isfinite(from) ? from : 0.f;
            this->stageCode = s_release;
            this->stagePhase = 0;
        }
        switch (this->stageCode) {
            case s_attack:
                this->stagePhase += this->inc(a);
                if (this->stagePhase > 1) {
                    this->stagePhase = 0;
                    this->stageCode = s_decay;
                    return 1.f;
                }
                return shape(attackShape, this->stagePhase);
            case s_decay: {
                const float p = this->stagePhase + this->inc(d);
                if (p > 1) {
                    this->stageCode = s_sustain;
                    this->stagePhase = 0;
                    return sustain;
                }
                this->stagePhase = p;
                const float S = inverseShape(decayShape, sustain);
                return shape(decayShape, static_cast<float>(S + (1.0 - p) * (1.0 - S)));
            }
            case s_sustain:
                return sustain;
            case s_release:
                this->stagePhase += this->inc(r);
                if (this->stagePhase > 1) {
                    this->stagePhase = 0;
                    this->enterEndOfCycle();
                    return 0.f;
                }
                return shape(releaseShape, (1 - this->stagePhase) * this->releaseFrom);
            default:
                return 0.f;
        }
    }

    float analogBlock(float a, float d, float sustain, float r, bool gate) {
        const float off = this->analogOffset;
        const float cA = Core::coefficient(off, a), cD = Core::coefficient(off, d),
                    cR = Core::coefficient(off, r);
        const float g = gate ? 1.01f : 0.f;
        this->discharging = gate && (this->capPrevious >= 1 || this->discharging);
        this->capPrevious = this->capValue;
        if (this->stageCode == s_attack) {
            // The attack ends by time, not by level.
            this->stagePhase += this->inc(a);
            if (this->stagePhase > 1) {
                this->discharging = true;
                this->stageCode = s_decay;
                this->stagePhase = 0;
            }
        }
        float v = this->capValue;
        if (this->discharging) {
            // The capacitor settles on a sustain within its travel: it charges toward 1.01 at most
            // and discharges toward 0 at least.
            const float S = std::clamp(sustain, 0.f, 1.f);
            const float dD = gate ? S - v : std::fmin(0.f, S - v);
            v += cA * std::fmax(0.f, -v) + cD * dD + cR * std::fmin(0.f, g - v);
        } else {
            v += cA * std::fmax(0.f, g - v) + cD * std::fmin(0.f, 1.01f - v) + cR * std::fmin(0.f, g - v);
        }
        this->capValue = v;
        if (this->stageCode <= s_decay && !gate) {
            this->stageCode = s_release;
            this->stagePhase = 0;
        }
        if (this->stageCode == s_release) {
            this->stagePhase += this->inc(r);
            if (this->stagePhase > 1) this->stageCode = s_analog_tail;
        }
        if (!gate && !this->discharging && this->capValue < 1e-6f) {
            if (this->stageCode == s_analog_tail) {
                this->stageCode = s_complete;
                return this->capValue;
            }
            this->enterEndOfCycle();
            return 0.f;
        }
        return this->capValue;
    }
};

}  // namespace vlk::basic_blocks::modulators
