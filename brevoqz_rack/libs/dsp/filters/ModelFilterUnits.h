#pragma once
// The unit functions of the filter models with coefficient routines of their own (diode ladder,
// Oxbow, K35, vintage ladders, cutoff and resonance warp, tri-pole). Each is a FilterUnitFn; the
// coefficient routines are in the model headers.
#include "QuadFilterUnitState.h"

namespace vlk::filters {

namespace DiodeLadderFilter {
/** Subtype 0 to 3 taps stage 1 to 4. */
template <int subtype>
__m128 process(QuadFilterUnitState* f, __m128 in);
}  // namespace DiodeLadderFilter

namespace OXBOWFilter {
__m128 process_2_pole(QuadFilterUnitState* f, __m128 in);
__m128 process_4_pole(QuadFilterUnitState* f, __m128 in);
}  // namespace OXBOWFilter

namespace K35Filter {
__m128 process_lp(QuadFilterUnitState* f, __m128 in);
__m128 process_hp(QuadFilterUnitState* f, __m128 in);
}  // namespace K35Filter

namespace CutoffWarp {
/** Subtype 0 to 11: (subtype & 3) + 1 sections, saturator subtype >> 2 (tanh, soft clip, OJD). */
template <int subtype>
__m128 process(QuadFilterUnitState* f, __m128 in);
}  // namespace CutoffWarp

namespace ResonanceWarp {
/** Subtype 0 to 7: (subtype & 3) + 1 sections, saturator subtype >> 2 (tanh, soft clip). */
template <int subtype>
__m128 process(QuadFilterUnitState* f, __m128 in);
}  // namespace ResonanceWarp

namespace TriPoleFilter {
/** Subtype 0 to 11: stage modes by subtype & 3, output stage by subtype >> 2. */
template <int subtype>
__m128 process(QuadFilterUnitState* f, __m128 in);
}  // namespace TriPoleFilter

namespace VintageLadder {
namespace RK {
__m128 process(QuadFilterUnitState* f, __m128 in);
}
namespace Huov {
__m128 process(QuadFilterUnitState* f, __m128 in);
}
}  // namespace VintageLadder

}  // namespace vlk::filters
