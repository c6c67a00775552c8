#pragma once
// Delay, attack, hold, decay: a started cycle runs to its end whatever the gate does.
#include <cmath>

#include "StagedEnvelopeCore.h"

namespace vlk::basic_blocks::modulators {

template <typename Provider, int BlockSize, typename Range>
class DAHDEnvelope : public StagedEnvelopeCore<Provider, BlockSize> {
    using Core = StagedEnvelopeCore<Provider, BlockSize>;

  public:
    explicit DAHDEnvelope(Provider* s) : Core(s) { this->analogOffset = this->offsetForRate(); }

    /** A delay value of 0.0001 or below skips the delay stage. */
    void startAttack(float startLevel, int attackShape, bool digital, float delay) {
        if (digital) startLevel = inverseShape(attackShape, startLevel);
        this->digitalMode = digital;
        this->resetForAttack(startLevel);
        this->stageCode = delay > 0.0001f ? s_delay : s_attack;
    }

    /** The second shape code and the gate are accepted and have no effect. */
    void process(float delay, float attack, float hold, float decay, int attackShape, int, int decayShape,
                 bool) {
        this->step([&] {
            const float x0 = Range::exponent(delay), xA = Range::exponent(attack), xH = Range::exponent(hold),
                        xD = Range::exponent(decay);
            return this->digitalMode ? digitalBlock(x0, xA, xH, xD, attackShape, decayShape)
                                     : analogBlock(x0, xA, xH, xD);
        });
    }

  private:
    float digitalBlock(float x0, float xA, float xH, float xD, int attackShape, int decayShape) {
        switch (this->stageCode) {
            case s_delay:
                this->stagePhase += this->inc(x0);
                if (this->stagePhase > 1) {
                    // The excess carries into the attack, at most a whole attack (a delay far
                    // shorter than a block).
                    this->stagePhase = std::fmin(this->stagePhase - 1, 1.f);
                    this->stageCode = s_attack;
                    return shape(attackShape, this->stagePhase);
                }
                return 0.f;
            case s_attack:
                this->stagePhase += this->inc(xA);
                if (this->stagePhase > 1) {
                    this->stageCode = s_sustain;
                    this->stagePhase = 0;
                    return 1.f;
                }
                return shape(attackShape, this->stagePhase);
            case s_sustain:
                this->stagePhase += this->inc(xH);
                if (this->stagePhase > 1) {
                    this->stageCode = s_release;
                    this->stagePhase = 0;
                }
                return 1.f;
            case s_release:
                this->stagePhase += this->inc(xD);
                if (this->stagePhase > 1) {
                    this->stagePhase = 0;
                    this->enterEndOfCycle();
                    return 0.f;
                }
                return shape(decayShape, 1 - this->stagePhase);
            default:
                return 0.f;
        }
    }

    float analogBlock(float x0, float xA, float xH, float xD) {
        if (this->stageCode == s_delay) {
            this->stagePhase += this->inc(x0);
            if (this->stagePhase > 1) {
                this->stagePhase -= 1;
                this->stageCode = s_attack;
            }
            return 0.f;
        }
        if (this->stageCode == s_sustain) {
            // The hold emits exactly 1 with the capacitor frozen.
            this->stagePhase += this->inc(xH);
            if (this->stagePhase > 1) {
                this->stagePhase = 1;
                this->stageCode = s_release;
            }
            return 1.f;
        }
        const float off = this->analogOffset;
        if (this->capPrevious >= 0.99999f && !this->discharging) {
            this->stageCode = s_sustain;
            this->stagePhase = 0;
            this->discharging = true;
        }
        this->capPrevious = this->capValue;
        if (this->discharging) {
            this->discharge(Core::coefficient(off, xD));
        } else {
            this->charge(1.02f, Core::coefficient(off, xA));
        }
        if (this->stageCode == s_release) {
            this->stagePhase -= this->inc(xD);
            if (this->stagePhase <= 0) {
                this->stageCode = s_analog_tail;
                if (this->capValue < 1e-6f && this->discharging) {
                    this->settle();
                    this->stageCode = s_complete;
                    return 0.f;
                }
            }
            return this->capValue;
        }
        if (this->capValue < 1e-6f && this->discharging) {
            const bool inTail = this->stageCode == s_analog_tail;
            this->settle();
            if (inTail) {
                this->stageCode = s_complete;
            } else {
                this->enterEndOfCycle();
            }
            return 0.f;
        }
        return this->stageCode == s_sustain ? 1.f : this->capValue;
    }

    void settle() {
        this->capValue = this->capPrevious = 0;
        this->discharging = false;
    }
};

}  // namespace vlk::basic_blocks::modulators
