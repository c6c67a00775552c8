#pragma once
// Four-lane code is written with SSE2 intrinsics; on ARM, SIMDe supplies them over NEON, so one
// source computes the same numbers on both targets.
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse2.h>
#endif
