#pragma once

/** The step a clock plays and where it sits in the cycle. */
struct SpindrelStep {
    unsigned step;
    bool first;
    bool last;
};

/** Moves the cycle cursor on by one clock, forwards or backwards, and says which step plays.
 * A cursor left beyond a length that was turned down restarts the cycle. */
SpindrelStep spindrelAdvance(unsigned& position, unsigned length, bool reverse);
