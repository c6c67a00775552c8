#include "Reverb.h"

namespace grainfx {

void Reverb::Init(void* memory) {
    ring_.Init(memory);
    lfo_[0].Init(0.4999980f, 1.9999920f);
    lfo_[1].Init(0.49999925f, 1.999997f);
    diffusion_ = 0.625f;
    lp_ = 0.7f;
}

void Reverb::Process(FloatFrame* frames, int n) {
    static constexpr DelayLine ap1{0, 113}, ap2{114, 162}, ap3{277, 241}, ap4{519, 399};
    static constexpr DelayLine dap1a{919, 1653}, dap1b{2573, 2038}, del1{4612, 3411};
    static constexpr DelayLine dap2a{8024, 1913}, dap2b{9938, 1663}, del2{11602, 4782};
    const float kap = diffusion_, krt = time_, klp = lp_, gain = input_gain_, amount = amount_;
    float lp_1 = lp_decay_1_, lp_2 = lp_decay_2_;
    for (int i = 0; i < n; ++i) {
        FloatFrame& f = frames[i];
        ring_.Advance();
        const float m1 = lfo_[0].Next(ring_.write_position());
        const float m2 = lfo_[1].Next(ring_.write_position());

        // Smear the first all-pass with a slowly moving read.
        ring_.Load(0.f);
        ring_.ReadInterpolated(ap1, 10.f + 60.f * m1, 1.f);
        ring_.Write(ap1, 100, 0.f);

        ring_.Load(ring_.Read() + (f.l + f.r) * gain);
        for (DelayLine line : {ap1, ap2, ap3, ap4}) {
            ring_.ReadTail(line, kap);
            ring_.WriteAllPass(line, -kap);
        }
        const float apout = ring_.Read();

        ring_.Load(apout);
        ring_.ReadInterpolated(del2, 4680.f + 100.f * m2, krt);
        lp_1 += klp * (ring_.Read() - lp_1);
        ring_.Load(lp_1);
        ring_.ReadTail(dap1a, -kap);
        ring_.WriteAllPass(dap1a, kap);
        ring_.ReadTail(dap1b, kap);
        ring_.WriteAllPass(dap1b, -kap);
        ring_.Write(del1, 0, 2.f);
        f.l += amount * (ring_.Read() - f.l);

        ring_.Load(apout);
        ring_.ReadTail(del1, krt);
        lp_2 += klp * (ring_.Read() - lp_2);
        ring_.Load(lp_2);
        ring_.ReadTail(dap2a, kap);
        ring_.WriteAllPass(dap2a, -kap);
        ring_.ReadTail(dap2b, -kap);
        ring_.WriteAllPass(dap2b, kap);
        ring_.Write(del2, 0, 2.f);
        f.r += amount * (ring_.Read() - f.r);
    }
    lp_decay_1_ = lp_1;
    lp_decay_2_ = lp_2;
}

}  // namespace grainfx
