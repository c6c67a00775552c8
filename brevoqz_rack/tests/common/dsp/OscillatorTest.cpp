#include <gtest/gtest.h>

#include "ParameterTestSupport.h"
#include "dsp/Oscillator.h"
#include "dsp/AliasOscillator.h"
#include "dsp/AudioInputOscillator.h"
#include "dsp/ClassicOscillator.h"
#include "dsp/FM2Oscillator.h"
#include "dsp/FM3Oscillator.h"
#include "dsp/ModernOscillator.h"
#include "dsp/SampleAndHoldOscillator.h"
#include "dsp/KorrelOscillator.h"
#include "dsp/SineOscillator.h"
#include "dsp/StringOscillator.h"
#include "dsp/WavetableOscillator.h"
#include "dsp/WindowOscillator.h"

namespace {
struct alignas(16) Buffer {
    unsigned char bytes[oscillator_buffer_size];
};

template <typename T>
bool isA(Oscillator* o) {
    return dynamic_cast<T*>(o) != nullptr;
}
}  // namespace

TEST(Oscillator, SpawnBuildsTheTypeInTheBuffer) {
    Buffer buf;
    OscillatorStorage slot;
    Oscillator* o = spawn_osc(ot_modern, nullptr, &slot, nullptr, buf.bytes);
    EXPECT_EQ(static_cast<void*>(o), static_cast<void*>(buf.bytes));
    EXPECT_TRUE(isA<ModernOscillator>(o));
    EXPECT_TRUE(o->gateOn);
    EXPECT_EQ(o->fmSource, nullptr);
    EXPECT_EQ(o->slotStorage, &slot);
    o->~Oscillator();

    const auto types = [&](int t) {
        Oscillator* x = spawn_osc(t, nullptr, &slot, nullptr, buf.bytes);
        bool ok = false;
        switch (t) {
            case ot_classic:
                ok = isA<ClassicOscillator>(x);
                break;
            case ot_wavetable:
                ok = isA<WavetableOscillator>(x);
                break;
            case ot_shnoise:
                ok = isA<SampleAndHoldOscillator>(x);
                break;
            case ot_audioinput:
                ok = isA<AudioInputOscillator>(x);
                break;
            case ot_FM3:
                ok = isA<FM3Oscillator>(x);
                break;
            case ot_FM2:
                ok = isA<FM2Oscillator>(x);
                break;
            case ot_window:
                ok = isA<WindowOscillator>(x);
                break;
            case ot_modern:
                ok = isA<ModernOscillator>(x);
                break;
            case ot_sine:
                ok = isA<SineOscillator>(x);
                break;
            case ot_string:
                ok = isA<StringOscillator>(x);
                break;
            case ot_korrel:
                ok = isA<KorrelOscillator>(x);
                break;
            case ot_alias:
                ok = isA<AliasOscillator>(x);
                break;
        }
        x->~Oscillator();
        return ok;
    };
    for (int t = 0; t < n_osc_types; ++t) EXPECT_TRUE(types(t)) << t;
    for (int t : {12, 255, -1}) {
        o = spawn_osc(t, nullptr, &slot, nullptr, buf.bytes);
        EXPECT_TRUE(isA<SineOscillator>(o)) << t;
        o->~Oscillator();
    }
    o = spawn_osc(ot_audioinput, nullptr, &slot, nullptr, buf.bytes);
    EXPECT_FALSE(o->allow_display());
    o->~Oscillator();
}

TEST(Oscillator, WindowNeedsTheStoragesWindowTable) {
    Buffer buf;
    OscillatorStorage slot;
    Oscillator* o = spawn_osc(ot_window, nullptr, &slot, nullptr, buf.bytes);
    EXPECT_TRUE(isA<WindowOscillator>(o));
    o->~Oscillator();

    auto storage = paramtest::makeStorage();
    storage->windowWavetable.n_samples = 0;
    o = spawn_osc(ot_window, storage.get(), &slot, nullptr, buf.bytes);
    EXPECT_TRUE(isA<SineOscillator>(o));
    o->~Oscillator();
    storage->windowWavetable.n_samples = 256;
    o = spawn_osc(ot_window, storage.get(), &slot, nullptr, buf.bytes);
    EXPECT_TRUE(isA<WindowOscillator>(o));
    o->~Oscillator();
}

TEST(Oscillator, BaseOperations) {
    Buffer buf;
    OscillatorStorage slot;
    slot.extra_config_count = 16;
    Oscillator* o = spawn_osc(ot_classic, nullptr, &slot, nullptr, buf.bytes);
    float fm[16]{};
    o->assign_fm(fm);
    EXPECT_EQ(o->fmSource, fm);
    o->setGate(false);
    EXPECT_FALSE(o->gateOn);
    o->init_ctrltypes(0, 0);
    o->init_default_values();
    o->init_extra_config();
    EXPECT_EQ(slot.extra_config_count, 0);
    o->init(60.f, false, true);
    o->process_block(60.f, 0.f, true, false, 0.f);
    EXPECT_EQ(o->outputLeft[7], 0.f);  // without a storage and values there is nothing to render
    o->~Oscillator();
    EXPECT_STREQ(osc_type_names[ot_shnoise], "S&H Noise");
}
