#include "filters/DurrakCore.hpp"

#include "filters/DurrakLanes.hpp"

namespace durrak {

const std::array<float, 9> kDecim9Taps = {-0.0042816f, -0.0436724f, 0.018251f,   0.2921273f, 0.4751513f,
                                          0.2921273f,  0.018251f,   -0.0436724f, -0.0042816f};
const std::array<float, 13> kDecim13Taps = {0.0078065f,  0.051065f,  -0.0089609f, -0.095292f, 0.0096953f,
                                            0.3019243f,  0.4675237f, 0.3019243f,  0.0096953f, -0.095292f,
                                            -0.0089609f, 0.051065f,  0.0078065f};

Outputs3 DurrakFilter::processG(float xi, float g, float res) {
    return classicStep<float>(*this, xi, g, res);
}

Outputs3 DurrakFilter::processNew(float xi, float g, float res) {
    return newStep<float>(*this, xi, g, res);
}

void Side::releaseRings() {
    if (ringsHeldBy) ringsHeldBy->release();
}

void Side::clearState() {
    releaseRings();
    limit = band = low = 0.f;
    lastIn = dcState = 0.f;
    rings13.clear();
    rings9.clear();
    ampLevel = ampTarget;
    ampActive = ampTarget != 1.f;
}

template <bool New>
float processSide(Side& side, int oversample, float in, float g, float res, float drive, float outGain,
                  float finalGain, const TapMix& mix) {
    std::array<float, 4> xs;
    const int n = interpolateSide(side, oversample, in, drive, xs);
    std::array<Outputs3, 4> o;
    for (int i = 0; i < n; ++i) o[i] = filterStep<New, float>(side, xs[i], g, res);
    return finishSide<New>(side, oversample, o, outGain, finalGain, mix);
}

int interpolateSide(Side& side, int oversample, float in, float drive, std::array<float, 4>& xs) {
    const float x = in * drive;
    const int n = interpolate(side.lastIn, x, oversample, xs.data());
    side.lastIn = x;
    return n;
}

Outputs3 decimateSide(Side& side, int oversample, const std::array<Outputs3, 4>& outputs, unsigned used) {
    side.releaseRings();
    return decimate(side.rings13, side.rings9, oversample, outputs, used);
}

template <bool New>
float finishSide(Side& side, int oversample, const std::array<Outputs3, 4>& outputs, float outGain,
                 float finalGain, const TapMix& mix) {
    return shapeSide<New>(side, decimateSide(side, oversample, outputs, mixOutputs<New>(mix)), outGain,
                          finalGain, mix);
}

template <bool New>
float shapeSide(Side& side, const Outputs3& decimated, float outGain, float finalGain, const TapMix& mix) {
    return shape<New>(OneSide{side}, decimated, outGain, finalGain, mix);
}

template float finishSide<true>(Side&, int, const std::array<Outputs3, 4>&, float, float, const TapMix&);
template float shapeSide<true>(Side&, const Outputs3&, float, float, const TapMix&);
template float shapeSide<false>(Side&, const Outputs3&, float, float, const TapMix&);
template float finishSide<false>(Side&, int, const std::array<Outputs3, 4>&, float, float, const TapMix&);
template float processSide<true>(Side&, int, float, float, float, float, float, float, const TapMix&);
template float processSide<false>(Side&, int, float, float, float, float, float, float, const TapMix&);

}  // namespace durrak
