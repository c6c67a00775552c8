#pragma once
// The record a coefficient maker and a filter unit meet in: eight coefficients with their
// per-sample increments, sixteen registers and (for the comb) four delay lines, for four
// independent filters, one per lane.
#include <zazivi/simd.hpp>

#include <cstdint>

namespace vlk::filters {

/** Filter model, 0 ("Off") to 33. */
enum FilterType : int32_t {
    fut_none = 0,
    fut_lp12,
    fut_lp24,
    fut_legacy_ladder,
    fut_hp12,
    fut_hp24,
    fut_bp12,
    fut_notch12,
    fut_comb_pos,
    fut_snh,
    fut_vintage_ladder,
    fut_oxbow_2pole_lp,
    fut_oxbow_4pole,
    fut_k35_lp,
    fut_k35_hp,
    fut_diode_ladder,
    fut_cutoffwarp_lp,
    fut_cutoffwarp_hp,
    fut_cutoffwarp_n,
    fut_cutoffwarp_bp,
    fut_oxbow_2pole_hp,
    fut_oxbow_2pole_n,
    fut_oxbow_2pole_bp,
    fut_bp24,
    fut_notch24,
    fut_comb_neg,
    fut_apf,
    fut_cutoffwarp_ap,
    fut_reswarp_lp,
    fut_reswarp_hp,
    fut_reswarp_n,
    fut_reswarp_bp,
    fut_reswarp_ap,
    fut_tripole,
    num_filter_types
};

/** Variant within a model; its meaning depends on the type. */
using FilterSubType = int32_t;

constexpr int n_cm_coeffs = 8;
constexpr int n_filter_registers = 16;
/** Samples of a comb line; each line has 12 more that repeat its start for the 12-tap read. */
constexpr int comb_line_length = 4096;
constexpr int comb_line_tail = 12;

struct alignas(16) QuadFilterUnitState {
    __m128 C[n_cm_coeffs];
    __m128 dC[n_cm_coeffs];
    __m128 R[n_filter_registers];
    float* delayBuffer[4];
    /** Per lane: -1 (all bits) while the lane is in use, 0 when idle. */
    alignas(16) int32_t active[4];
    int32_t writePos[4];
    float sampleRate;
    float sampleRateInv;
};

/** One sample of one filter model on four lanes; advances the record by that sample. */
using FilterUnitFn = __m128 (*)(QuadFilterUnitState*, __m128);

/** The unit of a type and subtype, or null where no filter runs (type 0, or no such subtype). */
FilterUnitFn GetQFPtrFilterUnit(FilterType type, FilterSubType subtype);

}  // namespace vlk::filters
