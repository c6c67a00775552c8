#pragma once
// Both sides of a stereo pair packed into consecutive four-lane groups, Left channels first, then
// Right: how the polyphonic stereo modules (VCF, Waveshaper) share their lanes between the sides.
#include <algorithm>

#include <rack.hpp>
#include <zazivi/simd.hpp>

namespace vlk::brevoqz_rack::modules {

/** The first n channels of a port as four lanes, the lanes from n on 0: one load of the port's
 * four voltages and a mask, rather than four lane writes the load would then wait for. */
inline __m128 portLanes(const rack::engine::Port& port, int n) {
    static_assert(rack::engine::PORT_MAX_CHANNELS == 4, "one vector holds a port");
    const __m128i inUse = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n));
    return _mm_and_ps(_mm_loadu_ps(port.voltages), _mm_castsi128_ps(inUse));
}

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
