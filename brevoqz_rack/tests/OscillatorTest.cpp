#include <gtest/gtest.h>

#include "ParameterTestSupport.h"
#include "dsp/Oscillator.h"
#include "dsp/SilentOscillator.h"
#include "dsp/SineOscillator.h"

namespace {
struct alignas(16) Buffer {
    unsigned char bytes[oscillator_buffer_size];
};

template <int T>
bool builds(Oscillator* o) {
    if constexpr (T == ot_sine)
        return dynamic_cast<SineOscillator*>(o) != nullptr;
    else
        return dynamic_cast<SilentOscillator<T>*>(o) != nullptr;
}
}  // namespace

TEST(Oscillator, SpawnBuildsTheTypeInTheBuffer) {
    Buffer buf;
    OscillatorStorage slot;
    Oscillator* o = spawn_osc(ot_modern, nullptr, &slot, nullptr, buf.bytes);
    EXPECT_EQ(static_cast<void*>(o), static_cast<void*>(buf.bytes));
    EXPECT_TRUE(builds<ot_modern>(o));
    EXPECT_TRUE(o->gateOn);
    EXPECT_EQ(o->fmSource, nullptr);
    EXPECT_EQ(o->slotStorage, &slot);
    o->~Oscillator();

    for (int t : {1, 12, 255, -1}) {
        o = spawn_osc(t, nullptr, &slot, nullptr, buf.bytes);
        EXPECT_TRUE(builds<ot_sine>(o)) << t;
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
    EXPECT_TRUE(builds<ot_window>(o));
    o->~Oscillator();

    auto storage = paramtest::makeStorage();
    storage->windowWavetable.n_samples = 0;
    o = spawn_osc(ot_window, storage.get(), &slot, nullptr, buf.bytes);
    EXPECT_TRUE(builds<ot_sine>(o));
    o->~Oscillator();
    storage->windowWavetable.n_samples = 256;
    o = spawn_osc(ot_window, storage.get(), &slot, nullptr, buf.bytes);
    EXPECT_TRUE(builds<ot_window>(o));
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
    EXPECT_EQ(o->outputLeft[7], 0.f);  // types not built yet play silence
    o->~Oscillator();
    EXPECT_STREQ(osc_type_names[ot_shnoise], "S&H Noise");
}
