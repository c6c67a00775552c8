#pragma once
// Four all-pass sections per channel that smear the wet signal's transients; the amount fades
// between the input and the diffused signal.
#include "DelayRing.h"
#include "GrainSupport.h"

namespace grainfx {

class AllpassDiffuser {
  public:
    using Ring = DelayRing<FloatFormat, 2048>;
    static constexpr int32_t kBytes = Ring::kBytes;

    void Init(void* memory) { ring_.Init(memory); }
    void set_amount(float amount) { amount_ = amount; }

    void Process(FloatFrame* frames, int n) {
        static constexpr DelayLine kLeft[] = {{0, 126}, {127, 180}, {308, 269}, {578, 444}};
        static constexpr DelayLine kRight[] = {{1023, 151}, {1175, 205}, {1381, 245}, {1627, 405}};
        constexpr float kap = 0.625f;
        for (int i = 0; i < n; ++i) {
            ring_.Advance();
            frames[i].l += amount_ * (Diffuse(kLeft, frames[i].l, kap) - frames[i].l);
            frames[i].r += amount_ * (Diffuse(kRight, frames[i].r, kap) - frames[i].r);
        }
    }

  private:
    float Diffuse(const DelayLine (&lines)[4], float x, float kap) {
        ring_.Load(x);
        for (const DelayLine& line : lines) {
            ring_.ReadTail(line, kap);
            ring_.WriteAllPass(line, -kap);
        }
        return ring_.Read();
    }

    Ring ring_;
    float amount_{0.f};
};

}  // namespace grainfx
