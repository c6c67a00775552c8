#pragma once
// The equalisers redesign their sections every block or every eighth block, though controls mostly
// rest. A design is a pure function of its inputs, so a section whose inputs have not moved since
// its last design keeps that design: the coefficients are the same bits either way.

#include <cmath>

struct BandDesignMemo {
    // The control the centre comes from (a note or hertz), the sample time, the shape (Q or
    // bandwidth) and the gain.
    double centre{NAN}, sample_time{NAN}, shape{NAN}, gain{NAN};

    /** True when the section needs a design from these inputs: new inputs, or a section waiting
     * for its first design (after construction or reset). NaN inputs never match. */
    template <typename Filter>
    bool needs(const Filter& f, double c, double t, double s, double g = 0) {
        if (!f.snap_next && c == centre && t == sample_time && s == shape && g == gain) return false;
        centre = c;
        sample_time = t;
        shape = s;
        gain = g;
        return true;
    }
};
