#pragma once
// A piecewise-linear function through N breakpoints with its continuous antiderivative, for the
// anti-aliased wavefolders.
#include "QuadWaveshaper.h"

namespace vlk::waveshapers {

template <int N>
struct FolderADAA {
    float pointX[N], pointY[N], segmentWidth[N], segmentSlope[N], segmentOffset[N];
    __m128 pointXVec[N], pointYVec[N], segmentWidthVec[N], segmentSlopeVec[N], segmentOffsetVec[N];

    FolderADAA(const float (&x)[N], const float (&y)[N]) {
        for (int k = 0; k < N; ++k) {
            pointX[k] = x[k];
            pointY[k] = y[k];
        }
        for (int k = 0; k < N - 1; ++k) {
            segmentWidth[k] = pointX[k + 1] - pointX[k];
            segmentSlope[k] = (pointY[k + 1] - pointY[k]) / segmentWidth[k];
        }
        segmentWidth[N - 1] = 0.f;
        segmentSlope[N - 1] = 0.f;
        // Each segment's constant makes the antiderivative continuous at its left breakpoint.
        segmentOffset[0] = -pointY[0] * pointX[0];
        for (int k = 1; k < N; ++k) {
            segmentOffset[k] = pointY[k - 1] * pointX[k] + segmentOffset[k - 1] +
                               segmentSlope[k - 1] * segmentWidth[k - 1] * segmentWidth[k - 1] / 2.f -
                               pointY[k] * pointX[k];
        }
        for (int k = 0; k < N; ++k) {
            pointXVec[k] = _mm_set1_ps(pointX[k]);
            pointYVec[k] = _mm_set1_ps(pointY[k]);
            segmentWidthVec[k] = _mm_set1_ps(segmentWidth[k]);
            segmentSlopeVec[k] = _mm_set1_ps(segmentSlope[k]);
            segmentOffsetVec[k] = _mm_set1_ps(segmentOffset[k]);
        }
    }

    /** f and F summed over the segment holding x (none below pointX[0] or from pointX[N-1] up). */
    void evaluate(__m128 x, __m128& f, __m128& F) const {
        f = _mm_setzero_ps();
        F = _mm_setzero_ps();
        for (int k = 0; k < N - 1; ++k) {
            const __m128 in = _mm_and_ps(_mm_cmpge_ps(x, pointXVec[k]), _mm_cmplt_ps(x, pointXVec[k + 1]));
            const __m128 d = _mm_sub_ps(x, pointXVec[k]);
            const __m128 fk = _mm_add_ps(_mm_mul_ps(segmentSlopeVec[k], d), pointYVec[k]);
            const __m128 Fk =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(pointYVec[k], x), segmentOffsetVec[k]),
                           _mm_mul_ps(_mm_mul_ps(segmentSlopeVec[k], _mm_set1_ps(0.5f)), _mm_mul_ps(d, d)));
            f = _mm_add_ps(f, _mm_and_ps(in, fk));
            F = _mm_add_ps(F, _mm_and_ps(in, Fk));
        }
    }
};

}  // namespace vlk::waveshapers
