#include <gtest/gtest.h>

#include <rack.hpp>
#include <zazivi/FlushDenormals.hpp>

#include <cmath>

namespace {

/** Writes its parameter to its output and counts what it hears. */
struct Source : rack::engine::Module {
    int sampleRateEvents = 0;
    int expanderEvents = 0;
    Source() {
        config(1, 1, 1);
        configParam(0, -10.f, 10.f, 0.f);
    }
    void process(const ProcessArgs&) override {
        outputs[0].setChannels(3);
        for (int c = 0; c < 3; c++) outputs[0].setVoltage(params[0].getValue() + float(c), c);
    }
    void onSampleRateChange() override { sampleRateEvents++; }
    void onExpanderChange(const ExpanderChangeEvent&) override { expanderEvents++; }
};

}  // namespace

TEST(Engine, CablesCarryVoltagesAndChannelsOneSampleLater) {
    rack::engine::Engine engine;
    Source a, b;
    engine.addModule(&a);
    engine.addModule(&b);
    EXPECT_NE(a.id, b.id);
    rack::engine::Cable cable;
    cable.outputModule = &a;
    cable.outputId = 0;
    cable.inputModule = &b;
    cable.inputId = 0;
    ASSERT_TRUE(engine.addCable(&cable));
    EXPECT_TRUE(a.outputs[0].isConnected());
    EXPECT_TRUE(b.inputs[0].isConnected());
    a.params[0].setValue(2.f);
    engine.stepFrame();
    EXPECT_EQ(b.inputs[0].getChannels(), 3);
    EXPECT_FLOAT_EQ(b.inputs[0].getVoltage(2), 4.f);

    rack::engine::Cable second = cable;
    second.id = -1;
    EXPECT_FALSE(engine.addCable(&second)) << "an input takes one cable";
    rack::engine::Cable bad = cable;
    bad.id = -1;
    bad.inputId = 5;
    EXPECT_FALSE(engine.addCable(&bad));

    engine.removeCable(&cable);
    EXPECT_FALSE(a.outputs[0].isConnected());
    EXPECT_FALSE(b.inputs[0].isConnected());
    EXPECT_FLOAT_EQ(b.inputs[0].getVoltage(0), 0.f);
    engine.clear();
}

TEST(Engine, SampleRateAndExpanders) {
    rack::engine::Engine engine;
    Source a, b;
    engine.addModule(&a);
    EXPECT_EQ(a.sampleRateEvents, 1) << "a new module learns the rate";
    engine.setSampleRate(96000.f);
    EXPECT_EQ(a.sampleRateEvents, 2);
    EXPECT_FLOAT_EQ(engine.getSampleRate(), 96000.f);

    b.id = 40;
    a.rightExpander.moduleId = 40;
    engine.addModule(&b);
    EXPECT_EQ(b.id, 40);
    EXPECT_EQ(a.rightExpander.module, &b);
    EXPECT_EQ(a.expanderEvents, 1);
    engine.removeModule(&b);
    EXPECT_EQ(a.rightExpander.module, nullptr);
    EXPECT_EQ(a.expanderEvents, 2);
    engine.clear();
}

TEST(Engine, ModuleJsonKeepsParamsByIdAndBypass) {
    rack::engine::Engine engine;
    Source a;
    engine.addModule(&a);
    a.params[0].setValue(-3.f);
    engine.bypassModule(&a, true);
    json_t* j = engine.moduleToJson(&a);
    Source b;
    b.fromJson(j);
    json_decref(j);
    EXPECT_FLOAT_EQ(b.params[0].getValue(), -3.f);
    EXPECT_TRUE(b.isBypassed());

    json_t* params = json_loads(
        R"({"params": [{"id": 0, "value": 99}, {"id": 7, "value": 1}, {"value": 1}]})", 0, nullptr);
    b.fromJson(params);
    json_decref(params);
    EXPECT_FLOAT_EQ(b.params[0].getValue(), 10.f) << "clamped; unknown ids skipped";
    engine.clear();
}

TEST(Engine, BypassRoutesInputToOutput) {
    rack::engine::Engine engine;
    Source a;
    a.configBypass(0, 0);
    engine.addModule(&a);
    a.outputs[0].channels = 1;
    a.inputs[0].channels = 2;
    a.inputs[0].voltages[0] = 1.5f;
    a.inputs[0].voltages[1] = -1.5f;
    engine.bypassModule(&a, true);
    engine.stepFrame();
    EXPECT_EQ(a.outputs[0].getChannels(), 2);
    EXPECT_FLOAT_EQ(a.outputs[0].getVoltage(1), -1.5f);
    engine.clear();
}

// Multiplies its two parameters: 1e-30 x 1e-10 rounds to a subnormal number, and a subnormal one
// times 1 is one too, unless the thread flushes them.
struct Product : rack::engine::Module {
    float product = -1.f;
    Product() { config(2, 0, 0); }
    void process(const ProcessArgs&) override { product = params[0].getValue() * params[1].getValue(); }
};

TEST(Engine, ModulesComputeWithSubnormalNumbersFlushedAndTheCallersModeComesBack) {
    rack::engine::Engine engine;
    Product m;
    engine.addModule(&m);
    m.params[0].setValue(1e-30f);
    m.params[1].setValue(1e-10f);
    ASSERT_FALSE(zazivi::FlushDenormalsScope::inForce()) << "a test thread starts in the default mode";
    engine.stepFrame();
    EXPECT_EQ(m.product, 0.f) << "flush-to-zero";
    EXPECT_FALSE(zazivi::FlushDenormalsScope::inForce()) << "the caller's mode is given back";
    volatile float a = 1e-30f, b = 1e-10f;
    EXPECT_EQ(std::fpclassify(a * b), FP_SUBNORMAL);

    m.params[0].setValue(1e-40f);
    m.params[1].setValue(1.f);
    engine.stepFrame();
    EXPECT_EQ(m.product, 0.f) << "a subnormal operand counts as 0";
    {
        zazivi::FlushDenormalsScope callersOwn;
        engine.stepFrame();
        EXPECT_TRUE(zazivi::FlushDenormalsScope::inForce()) << "a caller already in the mode keeps it";
    }
    EXPECT_FALSE(zazivi::FlushDenormalsScope::inForce());
    engine.clear();
}

TEST(Engine, IdsOutsideWhatAPatchCanHoldAreReplaced) {
    rack::engine::Engine engine;
    constexpr int64_t kMax = rack::engine::Engine::kMaxModuleId;
    Source top, huge, negative, next;
    top.id = kMax;
    huge.id = INT64_MAX;
    negative.id = -5;
    engine.addModules({&top, &huge, &negative, &next});
    EXPECT_EQ(top.id, kMax);
    for (const Source* m : {&huge, &negative, &next}) {
        EXPECT_GE(m->id, 0);
        EXPECT_LE(m->id, kMax);
    }
    EXPECT_NE(huge.id, negative.id);
    EXPECT_NE(negative.id, next.id);
    engine.clear();
}

// Loading adds every module first and finds the neighbours once; clearing tells a neighbour that
// stays a moment longer that its neighbour left.
TEST(Engine, NeighboursNamedBeforeTheyArriveAndAfterTheyLeave) {
    rack::engine::Engine engine;
    Source a, b, c;
    a.id = 1;
    b.id = 2;
    c.id = 3;
    a.rightExpander.moduleId = 2;
    b.leftExpander.moduleId = 1;
    b.rightExpander.moduleId = 3;
    engine.addModules({&a, &b, &c});
    EXPECT_EQ(a.rightExpander.module, &b);
    EXPECT_EQ(b.leftExpander.module, &a);
    EXPECT_EQ(b.rightExpander.module, &c);
    EXPECT_EQ(b.expanderEvents, 2);

    json_t* state = json_loads(R"({"rightModuleId": 1})", 0, nullptr);
    engine.moduleFromJson(&c, state);
    json_decref(state);
    EXPECT_EQ(c.rightExpander.module, &a);

    engine.clear();
    EXPECT_EQ(engine.getNumModules(), 0u);
    EXPECT_EQ(b.rightExpander.module, nullptr);  // c left before b
    EXPECT_EQ(b.expanderEvents, 3);
    EXPECT_EQ(a.rightExpander.module, nullptr);
    EXPECT_EQ(a.expanderEvents, 2);
}

TEST(Engine, CableIdsStayUniqueAndAnOutputStaysConnectedWhileACableLeavesIt) {
    rack::engine::Engine engine;
    Source a, b, c;
    engine.addModules({&a, &b, &c});
    rack::engine::Cable toB{40, &a, 0, &b, 0};
    rack::engine::Cable toC{40, &a, 0, &c, 0};
    ASSERT_TRUE(engine.addCable(&toB));
    ASSERT_TRUE(engine.addCable(&toC));
    EXPECT_EQ(toB.id, 40);
    EXPECT_EQ(toC.id, 41);
    EXPECT_EQ(engine.getCable(41), &toC);
    EXPECT_FALSE(engine.addCable(&toB)) << "already added";
    engine.removeCable(&toB);
    EXPECT_TRUE(a.outputs[0].isConnected());
    EXPECT_EQ(engine.getCable(40), nullptr);
    rack::engine::Cable again{-1, &a, 0, &b, 0};
    EXPECT_TRUE(engine.addCable(&again)) << "the input is free again";
    engine.removeModule(&a);
    EXPECT_FALSE(b.inputs[0].isConnected());
    EXPECT_FALSE(c.inputs[0].isConnected());
    EXPECT_TRUE(engine.getCableIds().empty());
    engine.clear();
}

namespace {

/** Writes 1, 2, 3, 4 V into all four lanes of its output, whatever its channel count, and counts its
 * steps. */
struct Lanes : rack::engine::Module {
    uint8_t channels = 1;
    int steps = 0;
    Lanes() { config(0, 0, 1); }
    void process(const ProcessArgs&) override {
        outputs[0].setVoltageSimd4(_mm_setr_ps(1.f, 2.f, 3.f, 4.f));
        outputs[0].channels = channels;
        steps++;
    }
};

struct Listener : rack::engine::Module {
    Listener() { config(0, 4, 0); }
};

}  // namespace

TEST(Engine, EachCableCarriesItsOutputsLanesAndALeavingModuleStopsStepping) {
    rack::engine::Engine engine;
    Lanes writers[3];
    Listener listener;
    const uint8_t counts[3] = {1, 2, 4};
    std::vector<rack::engine::Cable> cables(3);
    for (int i = 0; i < 3; ++i) {
        writers[i].channels = counts[i];
        engine.addModule(&writers[i]);
    }
    engine.addModule(&listener);
    for (int i = 0; i < 3; ++i) {
        cables[i] = {-1, &writers[i], 0, &listener, i};
        ASSERT_TRUE(engine.addCable(&cables[i]));
    }
    // An odd and then an even number of cables: each reaches its input, lanes above its output's
    // count as 0 V.
    auto expectCarried = [&](int i) {
        const rack::engine::Input& in = listener.inputs[i];
        EXPECT_EQ(in.getChannels(), counts[i]) << "cable " << i;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(in.voltages[c], c < counts[i] ? float(c + 1) : 0.f) << "cable " << i << " lane " << c;
    };
    engine.stepFrame();
    for (int i = 0; i < 3; ++i) expectCarried(i);

    engine.removeModule(&writers[1]);
    engine.step(2);
    EXPECT_EQ(writers[0].steps, 3);
    EXPECT_EQ(writers[1].steps, 1);
    EXPECT_EQ(writers[2].steps, 3);
    expectCarried(0);
    expectCarried(2);
    EXPECT_FALSE(listener.inputs[1].isConnected());
    engine.clear();
}
