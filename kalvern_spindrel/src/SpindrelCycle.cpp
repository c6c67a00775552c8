#include "SpindrelCycle.hpp"

SpindrelStep spindrelAdvance(unsigned& position, unsigned length, bool reverse) {
    const unsigned L = length;
    SpindrelStep s;
    if (position >= L) {
        s.step = reverse ? L - 1 : 0;
        s.first = true;
        s.last = L == 1;
        position = reverse ? L - 1 : (L == 1 ? 0 : 1);
    } else if (!reverse) {
        s.step = position;
        s.first = position == 0;
        s.last = position == L - 1;
        position = s.last ? 0 : position + 1;
    } else if (position == 0) {
        s.step = L - 1;
        s.first = true;
        s.last = L == 1;
        position = s.step;
    } else {
        s.step = position - 1;
        s.first = false;
        s.last = s.step == 0;
        position = s.step;
    }
    return s;
}
