#pragma once
// The audio thread's floating-point mode: a result below the normal range is 0 (flush-to-zero), and
// so is such an operand (denormals-are-zero on x86; on armv7 the scalar unit's flush-to-zero covers
// both, and its default-NaN bit is set too), as the device's vector unit always computes. A tail
// decaying through subnormal numbers then costs no more than silence, and the scalar and vector
// paths of both targets agree on it.
#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zazivi {

/** Puts the mode in force on the calling thread for its lifetime and gives the caller's back after,
 * so a test's own thread keeps its mode. Where the mode is in force already it only reads the
 * control register. */
class FlushDenormalsScope {
  public:
    FlushDenormalsScope() : saved_(read()) {
        if ((saved_ & kModeBits) != kModeBits) write(saved_ | kModeBits);
    }
    ~FlushDenormalsScope() {
        if ((saved_ & kModeBits) != kModeBits) write((read() & ~kModeBits) | (saved_ & kModeBits));
    }
    FlushDenormalsScope(const FlushDenormalsScope&) = delete;
    FlushDenormalsScope& operator=(const FlushDenormalsScope&) = delete;

    /** Whether the calling thread computes in this mode now. */
    static bool inForce() { return (read() & kModeBits) == kModeBits; }

  private:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr uint32_t kModeBits = 0x8000u | 0x0040u;  // MXCSR: FTZ, DAZ
    static uint32_t read() {
        return _mm_getcsr();
    }
    static void write(uint32_t csr) {
        _mm_setcsr(csr);
    }
#elif defined(__arm__)
    static constexpr uint32_t kModeBits = (1u << 24) | (1u << 25);  // FPSCR: FZ, DN
    static uint32_t read() {
        uint32_t fpscr;
        asm volatile("vmrs %0, fpscr" : "=r"(fpscr) : : "memory");
        return fpscr;
    }
    static void write(uint32_t fpscr) {
        asm volatile("vmsr fpscr, %0" : : "r"(fpscr) : "memory");
    }
#else
    static constexpr uint32_t kModeBits = 0u;
    static uint32_t read() {
        return 0u;
    }
    static void write(uint32_t) {}
#endif
    uint32_t saved_;
};

}  // namespace zazivi
