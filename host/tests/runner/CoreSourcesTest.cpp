// The Core modules that make signals: CV, Clock and AudioIn.
#include "core/AudioIn.hpp"
#include "core/CVSource.hpp"
#include "core/Clock.hpp"
#include "core/RunClock.hpp"

#include <gtest/gtest.h>

#include <rack/logger.hpp>
#include <zazivi/RackHarness.hpp>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace zazivi::runner {
namespace {

// Feeds `data` to the module, connects its outputs and runs it on an engine.
template <typename M>
class CoreRun {
  public:
    explicit CoreRun(const char* data) : module(dynamic_cast<M&>(harness.add(std::make_unique<M>()))) {
        json_error_t e;
        json_t* j = json_loads(data, 0, &e);
        module.dataFromJson(j);
        json_decref(j);
        for (int i = 0; i < module.getNumOutputs(); ++i) harness.holdOutput(module, i);
    }
    bool prepare(std::string& error, const std::string& folder = "") { return module.prepare(folder, error); }
    void run(int frames, float rate = 48000.f) {
        if (rate != harness.sampleRate()) harness.setSampleRate(rate);
        harness.step(frames);
    }
    RackHarness harness{48000.f};
    M& module;
};

TEST(CVSource, HoldsEachStepUntilTheNextAndStartsAtZero) {
    CoreRun<CVSource> cv(
        R"({"outputs": [{"steps": [[0.5, 10.0], [0.25, 3.0]]}, {"voltage": -2.5, "channels": 4}]})");
    std::string error;
    ASSERT_TRUE(cv.prepare(error)) << error;
    cv.run(1);
    EXPECT_EQ(cv.module.outputs[0].getVoltage(), 0.f);  // before the first step
    EXPECT_EQ(cv.module.outputs[1].getChannels(), 4);
    EXPECT_EQ(cv.module.outputs[1].getVoltage(3), -2.5f);
    cv.run(11999);  // the sample at 12000 / 48000 = 0.25 s is the next one
    EXPECT_EQ(cv.module.outputs[0].getVoltage(), 0.f);
    cv.run(1);
    EXPECT_EQ(cv.module.outputs[0].getVoltage(), 3.f);  // steps are taken in time order
    cv.run(12000);
    EXPECT_EQ(cv.module.outputs[0].getVoltage(), 10.f);
    EXPECT_EQ(cv.module.outputs[2].getVoltage(), 0.f);  // not described: silent
}

TEST(CVSource, KeepsTimeAcrossARateChange) {
    CoreRun<CVSource> cv(R"({"outputs": [{"steps": [[1.0, 5.0]]}]})");
    cv.run(24000, 48000.f);  // 0.5 s
    cv.run(48000, 96000.f);  // 0.5 s more: the sample at exactly 1 s is next
    EXPECT_EQ(cv.module.outputs[0].getVoltage(), 0.f);
    cv.run(1, 96000.f);
    EXPECT_EQ(cv.module.outputs[0].getVoltage(), 5.f);
}

TEST(CVSource, RefusesBadData) {
    for (const char* data :
         {R"({})", R"({"outputs": [{"voltage": 1, "steps": []}]})",
          R"({"outputs": [{"voltage": 1, "channels": 5}]})", R"({"outputs": [{"steps": [[-1, 2]]}]})",
          R"({"outputs": [{"voltage": 1e300}]})", R"({"outputs": [{"steps": [[0, 1], [1, 1e300]]}]})",
          R"({"outputs": [{}, {}, {}, {}, {}, {}, {}, {}, {}]})"}) {
        CoreRun<CVSource> cv(data);
        std::string error;
        EXPECT_FALSE(cv.prepare(error)) << data;
        EXPECT_FALSE(error.empty());
    }
}

// A file at another rate than the run's plays at its own speed, converted once with a warning that
// says so: one second of a 441 Hz sine at 44.1 kHz lasts 48000 samples at 48 kHz and still crosses
// zero 882 times a second. A file at the run's rate plays sample for sample, without a word.
TEST(AudioIn, PlaysAFileAtAnotherRateAtItsOwnSpeed) {
    const std::string folder = ::testing::TempDir() + "audio-in-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    for (int fileRate : {44100, 48000}) {
        {
            WavWriter writer;
            std::string error;
            ASSERT_TRUE(writer.open(folder + "/sine.wav", 1, fileRate, error)) << error;
            std::vector<float> sine(static_cast<size_t>(fileRate));
            for (size_t i = 0; i < sine.size(); ++i)
                sine[i] = float(0.5 * std::sin(2.0 * M_PI * 441.0 * double(i) / fileRate));
            ASSERT_TRUE(writer.write(sine.data(), sine.size()));
        }
        std::vector<std::string> warnings;
        rack::logger::setSink([&](rack::logger::Level level, const std::string& line) {
            if (level >= rack::logger::WARN_LEVEL) warnings.push_back(line);
        });
        CoreRun<AudioIn> in(R"({"path": "sine.wav"})");
        std::string error;
        const bool prepared = in.prepare(error, folder);
        rack::logger::resetSink();
        ASSERT_TRUE(prepared) << error;
        ASSERT_EQ(warnings.size(), fileRate == 48000 ? 0u : 1u);
        if (fileRate != 48000) {
            EXPECT_NE(warnings[0].find("is at 44100 Hz; it is converted to the run's 48000 Hz"),
                      std::string::npos)
                << warnings[0];
        }

        std::vector<float> played;
        for (int i = 0; i < 48100; ++i) {
            in.run(1);
            played.push_back(in.module.outputs[0].getVoltage());
        }
        EXPECT_EQ(in.module.played().frames, 48000u) << fileRate;
        EXPECT_NE(played[47990], 0.f);
        EXPECT_EQ(played[48000], 0.f);  // silence after the end
        // Where the sine crosses zero upwards, between samples, away from the converter's ends.
        std::vector<double> rising;
        for (size_t i = 1000; i < 47000; ++i)
            if (played[i - 1] < 0.f && played[i] >= 0.f)
                rising.push_back(double(i - 1) + played[i - 1] / (played[i - 1] - played[i]));
        ASSERT_GT(rising.size(), 100u);
        const double hz = double(rising.size() - 1) * 48000.0 / (rising.back() - rising.front());
        EXPECT_NEAR(hz, 441.0, 0.05) << fileRate;
        float peak = 0.f;
        for (size_t i = 1000; i < 47000; ++i) peak = std::max(peak, std::fabs(played[i]));
        EXPECT_NEAR(peak, 5.f, 0.01f) << fileRate;
    }
    std::filesystem::remove_all(folder);
}

TEST(Clock, GateHighForTheFirstHalfOfEveryBeatAndAOneMillisecondReset) {
    CoreRun<Clock> clock(R"({"bpm": 120})");  // a beat is 0.5 s = 24000 samples
    std::string error;
    ASSERT_TRUE(clock.prepare(error)) << error;
    int gateHigh = 0;
    int resetHigh = 0;
    int rises = 0;
    float last = 0.f;
    for (int i = 0; i < 48000; ++i) {
        clock.run(1);
        float gate = clock.module.outputs[0].getVoltage();
        gateHigh += gate == 10.f;
        rises += gate > last;
        last = gate;
        resetHigh += clock.module.outputs[1].getVoltage() == 10.f;
        if (i == 11999) {
            EXPECT_EQ(gate, 10.f);
        }
        if (i == 12000) {
            EXPECT_EQ(gate, 0.f);
        }
    }
    EXPECT_EQ(gateHigh, 24000);
    EXPECT_EQ(rises, 2);
    EXPECT_EQ(resetHigh, 48);
}

TEST(RunClock, FindsTheFirstFrameThatReachesATime) {
    // Odd rates, whole-frame times and times just past them; the answer is checked against the
    // sum itself, frame by frame.
    for (float rate : {48000.f, 44100.f, 7919.f}) {
        RunClock clock;
        clock.advance(rate, 3);
        for (double target : {0.5, 1.0 / 3.0, 12345.0 / 48000.0, 0.77777, 2.0 + 1e-12}) {
            const int64_t n = clock.firstFrameWhere(target, [target](double s) { return s >= target; });
            EXPECT_GE(clock.secondsAt(n), target) << rate << " " << target;
            EXPECT_LT(clock.secondsAt(n - 1), target) << rate << " " << target;
        }
        EXPECT_EQ(clock.firstFrameWhere(INFINITY, [](double) { return false; }), RunClock::kNever);
    }
}

TEST(Clock, HeldLevelsMatchEverySampleAcrossRateChangesAndResets) {
    for (double bpm : {7.3, 133.7, 31111.1}) {
        CoreRun<Clock> clock(("{\"bpm\": " + std::to_string(bpm) + "}").c_str());
        const double beat = 60.0 / bpm;
        RunClock reference;
        const float rates[] = {48000.f, 44100.f, 7919.f, 96000.f};
        int wrong = 0;
        for (int i = 0; i < 200000; ++i) {
            const float rate = rates[(i / 30011) % 4];
            if (i == 150001) {
                clock.module.onReset();
                reference.reset();
            }
            const double t = reference.seconds();
            const float gate = t / beat - std::floor(t / beat) < 0.5 ? 10.f : 0.f;
            const float reset = t < Clock::kResetSeconds ? 10.f : 0.f;
            clock.run(1, rate);
            reference.advance(rate);
            wrong +=
                clock.module.outputs[0].getVoltage() != gate || clock.module.outputs[1].getVoltage() != reset;
        }
        EXPECT_EQ(wrong, 0) << bpm;
    }
}

}  // namespace
}  // namespace zazivi::runner
