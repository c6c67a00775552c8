#pragma once
// Both sides of a stereo pair packed into consecutive four-lane groups, Left channels first, then
// Right: how the polyphonic stereo modules (VCF, Waveshaper) share their lanes between the sides.
#include <algorithm>

#include <rack.hpp>

namespace vlk::brevoqz_rack::modules {

struct StereoLanes {
    // 16 channels a side, as the modules' state allows; a port fills at most 4 of them.
    static constexpr int maxLanes = 32;
    alignas(16) float lanes[maxLanes]{};
    int left = 0, right = 0;

    /** Channels 0..L-1 of l then 0..R-1 of r into the first lanes; every later lane is 0. */
    void gather(const rack::engine::Input& l, int L, const rack::engine::Input& r, int R) {
        left = std::clamp(L, 0, rack::engine::PORT_MAX_CHANNELS);
        right = std::clamp(R, 0, rack::engine::PORT_MAX_CHANNELS);
        for (int i = 0; i < left; ++i) lanes[i] = l.getVoltage(i);
        for (int j = 0; j < right; ++j) lanes[left + j] = r.getVoltage(j);
        std::fill(lanes + left + right, lanes + maxLanes, 0.f);
    }
    /** The lanes back onto the same channels of the two outputs. */
    void scatter(rack::engine::Output& l, rack::engine::Output& r) const {
        for (int i = 0; i < left; ++i) l.setVoltage(lanes[i], i);
        for (int j = 0; j < right; ++j) r.setVoltage(lanes[left + j], j);
    }
};

}  // namespace vlk::brevoqz_rack::modules
