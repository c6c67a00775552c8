#pragma once
// Attack and decay (or, gated, attack and release), driven with stage exponents the caller scaled.
#include "StagedEnvelopeCore.h"

namespace vlk::basic_blocks::modulators {

template <typename Provider, int BlockSize, typename Range>
class ADAREnvelope : public StagedEnvelopeCore<Provider, BlockSize> {
    using Core = StagedEnvelopeCore<Provider, BlockSize>;

  public:
    explicit ADAREnvelope(Provider* s) : Core(s) {}

    void startAttack(float startLevel, int attackShape, bool digital, bool gated) {
        if (digital) startLevel = inverseShape(attackShape, startLevel);
        this->digitalMode = digital;
        this->gatedMode = gated;
        this->resetForAttack(startLevel);
        this->stageCode = s_attack;
    }

    /** Exponents are log2 of seconds. Once per sample. */
    void processScaledAD(float attack, float decay, int attackShape, int decayShape, bool gate) {
        this->step([&] {
            return this->digitalMode ? digitalBlock(attack, decay, attackShape, decayShape, gate)
                                     : analogBlock(attack, decay, gate);
        });
    }

  private:
    /** Gated hold: releases when the gate falls. */
    bool holdUntilGateFalls(bool gate) {
        if (!(this->gatedMode && this->stageCode == s_hold)) return false;
        if (!gate) {
            this->stagePhase = 1;
            this->stageCode = s_decay;
        }
        return true;
    }

    float digitalBlock(float a, float d, int attackShape, int decayShape, bool gate) {
        if (holdUntilGateFalls(gate)) return 1.f;
        switch (this->stageCode) {
            case s_attack: {
                const float p = this->stagePhase + this->inc(a);
                float T;
                if (p < 1) {
                    this->stagePhase = p;
                    T = p;
                } else {
                    this->stagePhase = 1;
                    T = 1;
                    this->stageCode = this->gatedMode ? s_hold : s_decay;
                    if (this->gatedMode && !gate) this->stageCode = s_decay;
                }
                if (this->stageCode == s_attack) return shape(attackShape, T);
                if (this->stageCode == s_decay) return shape(decayShape, T);
                return T;
            }
            case s_decay: {
                const float p = this->stagePhase - this->inc(d);
                if (p > 0) {
                    this->stagePhase = p;
                    return shape(decayShape, p);
                }
                this->stagePhase = 0;
                this->enterEndOfCycle();
                return 0.f;
            }
            default:
                return 0.f;
        }
    }

    float analogBlock(float a, float d, bool gate) {
        if (holdUntilGateFalls(gate)) return 1.f;
        int s = this->stageCode;
        if (!this->gatedMode) {
            if (this->capPrevious >= 0.99999f) {
                if (!this->discharging) {
                    this->stagePhase = 1;
                    this->stageCode = s_decay;
                    s = s_decay;
                }
                this->discharging = true;
            }
        } else {
            if (this->capPrevious >= 0.99999f && !this->discharging) {
                this->stagePhase = 1;
                this->stageCode = s_hold;
            }
            // A gate released during the attack discharges while the stage code stays 1.
            if (!gate) this->discharging = true;
        }
        const float off = this->offsetForRate();
        this->capPrevious = this->capValue;
        if (this->discharging) {
            this->discharge(Core::coefficient(off, d));
        } else {
            this->charge(1.02f, Core::coefficient(off, a));
        }
        if (s == s_decay) {
            this->stagePhase -= this->inc(d);
            if (this->stagePhase <= 0) this->stageCode = s_analog_decay_tail;
        }
        if (this->capValue < 1e-6f && this->discharging) {
            this->capValue = this->capPrevious = 0;
            this->discharging = false;
            if (this->stageCode == s_analog_decay_tail) {
                this->stageCode = s_complete;
            } else {
                this->enterEndOfCycle();
            }
            return 0.f;
        }
        return this->capValue;
    }
};

}  // namespace vlk::basic_blocks::modulators
