#pragma once
// The one-port leaves of the wave digital filter family: resistor, capacitor (alpha transform),
// resistive voltage source and resistive current source. Each is usable as soon as it is built.

#include "dsp/effects/kest/WDFNode.h"

namespace kestdsp::WDF_SSE {

class Resistor final : public WDFNode {
  public:
    explicit Resistor(float resistance) : WDFNode("Resistor"), value(_mm_set1_ps(resistance)) {
        calcImpedance();
    }
    void calcImpedance() override {
        R = value;
        G = reciprocal(R);
    }
    void incident(Lanes x) override { a = x; }
    Lanes reflected() override {
        b = _mm_setzero_ps();
        return b;
    }

    Lanes value;
};

/** With alpha 1 the bilinear transform; below 1 part of the last reflected wave is mixed in. */
class Capacitor final : public WDFNode {
  public:
    Capacitor(float capacitance, float sampleRate, float alpha)
        : WDFNode("Capacitor"),
          C(_mm_set1_ps(capacitance)),
          fs(_mm_set1_ps(sampleRate)),
          alpha(_mm_set1_ps(alpha)),
          bCoefficient(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.f), this->alpha), _mm_set1_ps(0.5f))),
          aCoefficient(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(1.f), this->alpha), _mm_set1_ps(0.5f))) {
        calcImpedance();
    }
    void calcImpedance() override {
        R = reciprocal(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(1.f), alpha), C), fs));
        G = reciprocal(R);
    }
    void incident(Lanes x) override {
        a = x;
        z = x;
    }
    Lanes reflected() override {
        b = _mm_add_ps(_mm_mul_ps(bCoefficient, b), _mm_mul_ps(aCoefficient, z));
        return b;
    }

    Lanes C;
    Lanes z = _mm_setzero_ps();  // the last incident wave
    Lanes fs;
    Lanes alpha;
    Lanes bCoefficient;  // (1 - alpha) / 2
    Lanes aCoefficient;  // (1 + alpha) / 2
};

class ResistiveVoltageSource final : public WDFNode {
  public:
    explicit ResistiveVoltageSource(float resistance = 1.0e-9f)
        : WDFNode("Resistive Voltage"), value(_mm_set1_ps(resistance)) {
        calcImpedance();
    }
    void calcImpedance() override {
        R = value;
        G = reciprocal(R);
    }
    void incident(Lanes x) override { a = x; }
    Lanes reflected() override {
        b = Vs;
        return b;
    }

    Lanes Vs = _mm_setzero_ps();  // source voltage, set by the user
    Lanes value;
};

class ResistiveCurrentSource final : public WDFNode {
  public:
    explicit ResistiveCurrentSource(float resistance = 1.0e9f)
        : WDFNode("Resistive Current"), value(_mm_set1_ps(resistance)) {
        calcImpedance();
    }
    void calcImpedance() override {
        R = value;
        G = reciprocal(R);
    }
    void incident(Lanes x) override { a = x; }
    Lanes reflected() override {
        b = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.f), R), Is);
        return b;
    }

    Lanes Is = _mm_setzero_ps();  // source current, set by the user
    Lanes value;
};

}  // namespace kestdsp::WDF_SSE
