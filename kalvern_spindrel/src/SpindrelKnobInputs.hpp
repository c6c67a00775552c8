#pragma once
// What a rhythm module reports about its knobs and CVs, so that the parameter quantities can show
// and accept played values. For Multane everything refers to the active channel.

class SpindrelKnobInputs {
  public:
    // Length CV contribution, in steps.
    virtual float readLengthCV() = 0;
    // Hits CV contribution, as a fraction of the length.
    virtual float readHitsCV() = 0;
    // Shift CV contribution, in steps.
    virtual float readShiftCV() = 0;
    // Played length: spindrelLength(Length knob + readLengthCV()).
    virtual unsigned readLength() = 0;
    // Played hits for `length`: spindrelHitCount(Hits knob + readHitsCV(), length).
    virtual unsigned readHits(unsigned length) = 0;
    virtual ~SpindrelKnobInputs() = default;
};
