#include "ModuleChecker.hpp"
#include "ThreadedCheck.hpp"

#include "AllocationCounter.hpp"
#include "CheckWaivers.hpp"
#include "TestModel.hpp"

#include <gtest/gtest.h>

#include <DevaZazivi/AsyncThread.hpp>
#include <rack.hpp>
#include <zazivi/testing/HostRoot.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zazivi::runner {
namespace {

using rack::engine::Module;

struct Follower : Module {
    Follower() { config(1, 2, 1, 0); }
    void process(const ProcessArgs&) override {
        outputs[0].setChannels(inputs[0].getChannels());
        for (int c = 0; c < 4; ++c)
            outputs[0].setVoltage(inputs[0].getPolyVoltage(c) * params[0].getValue(), c);
    }
};

struct Loud : Follower {
    void process(const ProcessArgs&) override { outputs[0].setVoltage(15.f); }
};

// NaN once its input passes 5 V: the 0 V and unpatched runs pass, the +10 V run does not.
struct Unstable : Follower {
    void process(const ProcessArgs&) override {
        float in = inputs[0].getVoltage();
        outputs[0].setVoltage(in > 5.f ? std::log(5.f - in) : 0.f);
    }
};

struct Allocating : Follower {
    int64_t frames = 0;
    void process(const ProcessArgs& args) override {
        Follower::process(args);
        if (++frames > 48000) scratch.push_back(1.f);  // grows on the audio thread
    }
    std::vector<float> scratch;
};

// A piece for each channel its input carries, made on the sample a channel first arrives; with
// `laterToo` it also grows on the audio thread after the first second.
template <bool laterToo>
struct ChannelMaking : Follower {
    int64_t frames = 0;
    void process(const ProcessArgs& args) override {
        Follower::process(args);
        while (int(pieces.size()) < inputs[0].getChannels()) pieces.push_back(std::make_unique<int>(0));
        if (laterToo && ++frames > 48000) scratch.push_back(1.f);
    }
    std::vector<std::unique_ptr<int>> pieces;
    std::vector<float> scratch;
};

struct BrokenByReset : Follower {
    bool broken = false;
    void process(const ProcessArgs& args) override {
        Follower::process(args);
        if (broken) outputs[0].setVoltage(NAN);
    }
    void onReset() override { broken = true; }
};

struct Forgetful : Follower {
    int count = 0;
    void process(const ProcessArgs& args) override {
        Follower::process(args);
        ++count;
    }
    json_t* dataToJson() override {
        json_t* j = json_object();
        json_object_set_new(j, "count", json_integer(count));
        return j;
    }
    // Forgets to read "count" back.
};

// Writes a record of its run that it never reads back, in a fixed shape.
struct ForgetfulCount : Forgetful {
    json_t* dataToJson() override {
        json_t* j = Forgetful::dataToJson();
        json_t* inner = json_object();
        json_object_set_new(inner, "count", json_array());
        json_array_append_new(json_object_get(inner, "count"), json_integer(count));
        json_object_set_new(j, "nested", inner);
        return j;
    }
};

// The same record, whose shape changes with the run: only while something was counted.
struct ForgetfulCountShape : Forgetful {
    json_t* dataToJson() override {
        json_t* j = Forgetful::dataToJson();
        if (count == 0) json_object_set_new(j, "count", json_string("none"));
        return j;
    }
};

struct Throwing : Follower {
    Throwing() { throw std::runtime_error("no memory for the delay line"); }
};

// Faults only the sweep finds: each passes the default runs.

// Its loop walks the input down to below 1 V a volt at a time: forever at 1e30 V.
struct HangsOnHugeInput : Follower {
    void process(const ProcessArgs&) override {
        float v = std::fabs(inputs[0].getVoltage());
        while (v > 1.f) v -= 1.f;
        outputs[0].setVoltage(v);
    }
};

// A filter whose state takes in whatever arrives and is never cleared: one NaN and it stays NaN.
struct LatchesNaN : Follower {
    float state = 0.f;
    void process(const ProcessArgs&) override {
        state += 0.01f * (inputs[0].getVoltage() - state);
        outputs[0].setVoltage(state);
    }
};

// A stage count whose filters are made in process when it changes.
struct AllocatesOnModeChange : Module {
    AllocatesOnModeChange() {
        config(1, 1, 1, 0);
        configSwitch(0, 1.f, 4.f, 1.f, "Stages", {"1", "2", "3", "4"});
    }
    void process(const ProcessArgs&) override {
        const size_t stages = size_t(params[0].getValue());
        if (filters.size() != stages) filters.assign(stages, 0.f);
        outputs[0].setVoltage(inputs[0].getVoltage() * 0.5f);
    }
    std::vector<float> filters{0.f};
};

// Feedback that runs away at the far end of its range, from bounded input.
struct RunsAwayAtFullFeedback : Module {
    float state = 0.f;
    RunsAwayAtFullFeedback() {
        config(1, 1, 1, 0);
        configParam(0, 0.f, 1.2f, 0.f, "Feedback");
    }
    void process(const ProcessArgs&) override {
        state = std::clamp(inputs[0].getVoltage() * 0.1f + state * params[0].getValue(), -1e6f, 1e6f);
        outputs[0].setVoltage(state);
    }
};

// Voices chosen in the context menu; the voices are made in process when the choice arrives.
struct MenuVoices : Module {
    std::atomic<int> voiceCount{1};
    std::vector<float> voices{0.f};
    MenuVoices() { config(0, 1, 1, 0); }
    void process(const ProcessArgs&) override {
        const size_t n = size_t(voiceCount.load(std::memory_order_relaxed));
        if (voices.size() != n) voices.assign(n, 0.f);
        outputs[0].setVoltage(inputs[0].getVoltage());
    }
};

struct MenuVoicesWidget : rack::app::ModuleWidget {
    explicit MenuVoicesWidget(MenuVoices* m) {
        setModule(m);
        box.size = rack::math::Vec(60.f, 380.f);
    }
    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<MenuVoices*>(module);
        menu->addChild(rack::createIndexSubmenuItem(
            "Voices", {"1", "8"}, [=] { return m->voiceCount.load() == 8 ? 1 : 0; },
            [=](int i) { m->voiceCount.store(i == 1 ? 8 : 1); }));
        menu->addChild(rack::createMenuItem("Load voices...", "", [] {}));
    }
};

// A level shown on the panel: handed over through an atomic, or (the fault) a plain float.
struct ShownLevel : Module {
    std::atomic<float> level{0.f};
    float plainLevel = 0.f;
    ShownLevel() {
        config(1, 1, 1, 1);
        configParam(0, 0.f, 1.f, 0.5f, "Level");
    }
    void process(const ProcessArgs&) override {
        const float v = inputs[0].getVoltage() * params[0].getValue();
        level.store(v, std::memory_order_relaxed);
        plainLevel = v;
        lights[0].setBrightness(std::fabs(v) * 0.1f);
        outputs[0].setVoltage(v);
    }
};

template <bool kRacing>
struct ShownLevelWidget : rack::app::ModuleWidget {
    explicit ShownLevelWidget(ShownLevel* m) {
        setModule(m);
        box.size = rack::math::Vec(60.f, 380.f);
        addParam(rack::createParamCentered<rack::RoundBlackKnob>(rack::math::Vec(30, 60), m, 0));
        addChild(
            rack::createLightCentered<rack::MediumLight<rack::RedLight>>(rack::math::Vec(30, 100), m, 0));
    }
    void step() override {
        if (auto* m = dynamic_cast<ShownLevel*>(module))
            shown = kRacing ? m->plainLevel : m->level.load(std::memory_order_relaxed);
        rack::app::ModuleWidget::step();
    }
    float shown = 0.f;
};

// Faults only the wider cases find: each passes the default runs and the grid.

// A feedback loop at a pole that sits inside the unit circle only while Nyquist is above its 7.5 kHz
// centre: at lower rates it runs away.
struct FixedCentre : Follower {
    float held = 0.f;
    void process(const ProcessArgs& args) override {
        held = (args.sampleRate < 15000.f ? 1.5f : 0.5f) * held + 0.1f * inputs[0].getVoltage();
        outputs[0].setVoltage(held);
    }
};

// Unstable in a narrow band of its Resonance knob, between the grid's points.
struct NarrowBand : Module {
    NarrowBand() {
        config(1, 1, 1, 0);
        configParam(0, 0.f, 1.f, 0.f, "Resonance");
    }
    void process(const ProcessArgs&) override {
        const float r = params[0].getValue();
        outputs[0].setVoltage(r > 0.3f && r < 0.302f ? NAN : 0.5f * inputs[0].getVoltage());
    }
};

// With its voices on (a saved choice), a voice per channel is made over its first blocks; a non-finite
// sample on a channel whose voice is not made yet breaks it for good (the fault).
struct BuildsVoices : Follower {
    bool voicesOn = false;
    bool broken = false;
    int64_t frames = 0;
    void process(const ProcessArgs&) override {
        const bool building = voicesOn && frames++ < 256;
        if (building && inputs[0].getChannels() > 1 && !std::isfinite(inputs[0].getVoltage(1))) broken = true;
        outputs[0].setVoltage(broken ? NAN : 0.f);
    }
    json_t* dataToJson() override {
        json_t* j = json_object();
        json_object_set_new(j, "voices", json_boolean(voicesOn));
        return j;
    }
    void dataFromJson(json_t* j) override { voicesOn = json_is_true(json_object_get(j, "voices")); }
};

// A loop that grows by half every sample unless its clipper is on; once it overflows it starts again
// from silence (and overflows again some 200 samples later), or (the fault) stays non-finite.
template <bool kRestarts>
struct Unclipped : Module {
    float held = 0.f;
    Unclipped() {
        config(1, 1, 1, 0);
        configSwitch(0, 0.f, 1.f, 1.f, "Clipper", {"None", "Hard"});
    }
    void process(const ProcessArgs&) override {
        held = 1.5f * held + inputs[0].getVoltage();
        if (params[0].getValue() > 0.5f) held = std::clamp(held, -10.f, 10.f);
        outputs[0].setVoltage(held);
        if (kRestarts && !std::isfinite(held)) held = 0.f;
    }
};

// The same loop with no clipper at all: it grows in every mode.
template <bool kRestarts>
struct Overflowing : Module {
    float held = 0.f;
    Overflowing() { config(0, 1, 1, 0); }
    void process(const ProcessArgs&) override {
        held = 1.5f * held + inputs[0].getVoltage();
        outputs[0].setVoltage(held);
        if (kRestarts && !std::isfinite(held)) held = 0.f;
    }
};

// Writes its marker into one folder of the card when it is made; a module that finds the marker there
// already records nothing (the fault).
template <bool kFaulty>
struct MarkerWriter : Follower {
    MarkerWriter() {
        std::error_code ec;
        std::filesystem::create_directories("sdc:/ZaziviTest", ec);
        const bool there = std::filesystem::exists("sdc:/ZaziviTest/marker");
        std::ofstream("sdc:/ZaziviTest/marker") << (kFaulty && there ? "00000000" : "1234abcd");
    }
};

// Starts its task when made; the task's first run writes its file on the card, through a name of its
// own, as a plug-in's factory files are.
struct StartedWriter : Follower {
    DevaZazivi::AsyncThread files{nullptr, [this] {
                                      if (written) return;
                                      written = true;
                                      std::error_code ec;
                                      std::filesystem::create_directories("sdc:/ZaziviTest", ec);
                                      const std::string own =
                                          "sdc:/ZaziviTest/factory." +
                                          std::to_string(reinterpret_cast<uintptr_t>(this));
                                      std::ofstream(own) << "factory";
                                      std::filesystem::rename(own, "sdc:/ZaziviTest/factory", ec);
                                  }};
    bool written = false;
    StartedWriter() { files.start(); }
};

// Asks its task for a voice when made, and the task takes a while; from sample 96 on, a module still
// without its voice puts out 15 V (the fault). Tasks that finish promptly hide it; left to a thread
// of its own, the verdict would rest on when the work arrives.
struct SlowVoice : Follower {
    std::atomic<bool> ready{false};
    int64_t frames = 0;
    DevaZazivi::AsyncThread builder{nullptr, [this] {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                        ready = true;
                                    }};
    SlowVoice() { builder.run_once(); }
    void process(const ProcessArgs&) override { outputs[0].setVoltage(!ready && ++frames > 96 ? 15.f : 0.f); }
};

// Its menu toggles a setting kept for every panel of the plug-in, in a file of the user folder.
struct PanelSettingWidget : rack::app::ModuleWidget {
    static constexpr const char* kFile = "ZaziviTest-panels.json";
    explicit PanelSettingWidget(Follower* m) {
        setModule(m);
        box.size = rack::math::Vec(60.f, 380.f);
    }
    void appendContextMenu(rack::ui::Menu* menu) override {
        menu->addChild(rack::createMenuItem("Dark panels", "", [] {
            const std::string path = rack::asset::user(kFile);
            std::ifstream in(path);
            const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::ofstream(path) << (now == "{\"dark\": true}" ? "{\"dark\": false}" : "{\"dark\": true}");
        }));
    }
};

template <typename M, typename W>
struct PanelModel : testing::TestModel<M> {
    using testing::TestModel<M>::TestModel;
    rack::app::ModuleWidget* createModuleWidget(rack::engine::Module* m) override {
        auto* w = new W(dynamic_cast<M*>(m));
        w->model = this;
        return w;
    }
    void destroyModuleWidget(rack::app::ModuleWidget* w) override { delete w; }
};

class ModuleCheckerTest : public ::testing::Test {
  protected:
    ModuleCheckerTest() { plugin.slug = "Test"; }
    CheckResult check(rack::plugin::Model& m) { return ModuleChecker(CheckOptions{0.25, 1}).check(m); }
    static bool mentions(const CheckResult& r, const std::string& text) {
        for (const auto& f : r.failures)
            if (f.find(text) != std::string::npos) return true;
        return false;
    }
    rack::plugin::Plugin plugin;
};

TEST_F(ModuleCheckerTest, AWellBehavedModulePasses) {
    testing::TestModel<Follower> model(plugin, "Follower");
    CheckResult r = check(model);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_EQ(r.name, "Test/Follower");
}

TEST_F(ModuleCheckerTest, EachFaultIsNamed) {
    testing::TestModel<Loud> loud(plugin, "Loud");
    testing::TestModel<BrokenByReset> reset(plugin, "BrokenByReset");
    testing::TestModel<Forgetful> forgetful(plugin, "Forgetful");
    testing::TestModel<Throwing> throwing(plugin, "Throwing");
    testing::TestModel<Unstable> unstable(plugin, "Unstable");

    CheckResult r = check(loud);
    EXPECT_TRUE(
        mentions(r, "output 0 reached 15 V, past its bound of 12 V, at 0.0000 s with unpatched inputs"))
        << r.failures.at(0);

    r = check(unstable);
    EXPECT_EQ(r.failures.at(0), "output 0 went non-finite at 0.0000 s with every input at +10 V");

    r = check(reset);
    EXPECT_TRUE(mentions(r, "went non-finite")) << r.failures.at(0);
    EXPECT_TRUE(mentions(r, "after onReset"));

    r = check(forgetful);
    EXPECT_TRUE(mentions(r, "differs at .data.count")) << r.failures.at(0);

    r = check(throwing);
    EXPECT_TRUE(mentions(r, "creating and destroying at 8000 Hz threw: no memory for the delay line"))
        << r.failures.at(0);
}

TEST_F(ModuleCheckerTest, AWaivedStateMemberIsComparedByShapeOnly) {
    plugin.slug = "ZaziviTest";
    testing::TestModel<ForgetfulCount> waived(plugin, "ForgetfulCount");
    testing::TestModel<ForgetfulCountShape> reshaped(plugin, "ForgetfulCountShape");
    testing::TestModel<Forgetful> plain(plugin, "Forgetful");

    CheckResult r = check(waived);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    ASSERT_FALSE(r.notes.empty());
    // One line by default; the reason only when verbose.
    EXPECT_EQ(r.notes.front(),
              "waived for ForgetfulCount*: \"count\" in the saved state compared by shape only");
    CheckOptions verbose{0.25, 1};
    verbose.verbose = true;
    r = ModuleChecker(verbose).check(waived);
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes.front(),
              "waived for ForgetfulCount*: \"count\" in the saved state compared by shape only\n"
              "the count is a record of the last run, never read back");

    r = check(reshaped);
    EXPECT_TRUE(mentions(r, "differs at .data.count (changed kind after restoring)"))
        << (r.failures.empty() ? "passed" : r.failures[0]);

    r = check(plain);  // the pattern is a prefix of the slug, not of this one
    EXPECT_TRUE(mentions(r, "differs at .data.count"));
}

TEST_F(ModuleCheckerTest, TheSweepNamesTheModeTheGridPointAndTheBadInput) {
    testing::TestModel<AllocatesOnModeChange> modes(plugin, "AllocatesOnModeChange");
    testing::TestModel<RunsAwayAtFullFeedback> runaway(plugin, "RunsAwayAtFullFeedback");
    testing::TestModel<LatchesNaN> latches(plugin, "LatchesNaN");
    PanelModel<MenuVoices, MenuVoicesWidget> menu(plugin, "MenuVoices");
    struct Case {
        rack::plugin::Model* model;
        const char* failure;
    };
    const Case cases[] = {
        {&modes,
         "process allocated on the heap 1 times in the 512 samples after \"Stages\" (parameter 0) was set "
         "to 2 (2)"},
        {&runaway, "grid point 1 of seed 1"},
        {&latches, "went non-finite at sample 80 of noise after 16 samples of NaN on every input"},
        {&latches, "64 samples allowed to recover"},
        {&menu,
         "process allocated on the heap 1 times in the 512 samples after the menu choice \"Voices > 8\""},
    };
    for (const auto& c : cases) {
        CheckResult r = check(*c.model);
        EXPECT_TRUE(mentions(r, c.failure)) << c.model->slug << ": " << c.failure << "\n"
                                            << (r.failures.empty() ? "passed" : r.failures[0]);
        EXPECT_GT(r.cases, 20) << c.model->slug;
    }
    // Huge values alone pass the latching filter: it is finite, if loud, while the input is sane.
    EXPECT_FALSE(mentions(check(latches), "1e+30"));
}

TEST_F(ModuleCheckerTest, TheWiderCasesNameWhatTheyFind) {
    plugin.slug = "ZaziviTest";  // for the start state of BuildsVoices
    testing::TestModel<FixedCentre> lowRates(plugin, "FixedCentre");
    testing::TestModel<NarrowBand> narrow(plugin, "NarrowBand");
    testing::TestModel<BuildsVoices> voices(plugin, "BuildsVoices");
    testing::TestModel<MarkerWriter<true>> writer(plugin, "MarkerWriter");
    struct Case {
        rack::plugin::Model* model;
        const char* failure;
    };
    const Case cases[] = {
        {&lowRates, "went non-finite at sample"},
        {&lowRates, "of noise on every input at 8000 Hz, from the first sample"},
        {&lowRates, "at 11025 Hz"},
        {&lowRates, "after changing the rate to 8000 Hz"},
        {&narrow, "with every knob sweeping its range against audio-rate CV on 2 channels of every input"},
        {&voices,
         "of noise after NaN in the first 16 samples of each of the first 4 blocks on 2 channels of every "
         "input, with its voices on"},
        {&writer,
         "two modules in one patch on a fresh card leave \"sdc:/ZaziviTest/marker\" other than one module "
         "writes it"},
    };
    zazivi::testing::TemporaryHostRoot root;
    for (const auto& c : cases) {
        CheckResult r = check(*c.model);
        EXPECT_TRUE(mentions(r, c.failure)) << c.model->slug << ": " << c.failure << "\n"
                                            << (r.failures.empty() ? "passed" : r.failures[0]);
    }
    EXPECT_FALSE(mentions(check(lowRates), "every input at 22050 Hz")) << "stable from 15 kHz on";
    EXPECT_FALSE(mentions(check(voices), "default state")) << "no voices to make";
    EXPECT_FALSE(mentions(check(narrow), "grid point")) << "the grid misses the band";
}

TEST_F(ModuleCheckerTest, OutputsWhileBackgroundWorkIsPendingAreJudgedTheSameEveryRun) {
    testing::TestModel<SlowVoice> model(plugin, "SlowVoice");
    const CheckResult first = check(model);
    ASSERT_FALSE(first.passed());
    for (const auto& f : first.failures)
        EXPECT_NE(f.find("with its background work landing late"), std::string::npos) << f;
    EXPECT_EQ(
        first.failures.front(),
        "output 0 reached 15 V, past its bound of 12 V, at sample 96 of noise on every input at 8000 Hz "
        "with its background work landing late, from the first sample");
    const CheckResult second = check(model);
    EXPECT_EQ(second.cases, first.cases);
    EXPECT_EQ(second.failures, first.failures);
}

// The folders a check works in, left in `folder`.
std::vector<std::string> checkFoldersIn(const std::filesystem::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".zazivi-check"))
            left.push_back(entry.path().string());
    return left;
}

TEST_F(ModuleCheckerTest, TwoModulesThatWriteTheSameFilesPassOnACardOfTheirOwn) {
    testing::TestModel<MarkerWriter<false>> writer(plugin, "MarkerWriter");
    zazivi::testing::TemporaryHostRoot root;
    const auto folder = std::filesystem::current_path();
    CheckResult r = check(writer);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_EQ(std::filesystem::current_path(), folder);
    EXPECT_EQ(checkFoldersIn(folder), std::vector<std::string>{});
}

// Whether the model writes files is known from one module whose tasks run at fixed points, so the
// two-module case runs in every check, however loaded the machine.
TEST_F(ModuleCheckerTest, AModelWhoseStartedTaskWritesFilesIsCheckedWithTwoModulesEveryTime) {
    testing::TestModel<StartedWriter> writer(plugin, "StartedWriter");
    zazivi::testing::TemporaryHostRoot root;
    for (int run = 0; run < 3; ++run) {
        CheckResult r = ModuleChecker(CheckOptions{0.05, 1}).check(writer);
        EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
        EXPECT_NE(std::find(r.notes.begin(), r.notes.end(),
                            "writes 1 file(s) on a fresh card: checked with two modules in one patch"),
                  r.notes.end())
            << "run " << run;
    }
}

// A menu choice that changes a setting every panel of the plug-in shares would otherwise start the
// next check from other settings than this one.
TEST_F(ModuleCheckerTest, ACheckLeavesTheUsersSettingsAsTheyWere) {
    PanelModel<Follower, PanelSettingWidget> model(plugin, "PanelSetting");
    zazivi::testing::TemporaryHostRoot root;
    const std::string previousUser = rack::asset::userDir();
    const auto user = std::filesystem::path(root.path()) / "user";
    std::filesystem::create_directories(user);
    rack::asset::setUserDir(user.string());
    const auto settings = user / PanelSettingWidget::kFile;
    std::ofstream(settings) << "{\"dark\": false}";

    CheckResult r = check(model);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_EQ(rack::asset::userDir(), user.string());
    std::ifstream in(settings, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "{\"dark\": false}");
    EXPECT_EQ(checkFoldersIn(root.path()), std::vector<std::string>{});
    rack::asset::setUserDir(previousUser);
}

TEST_F(ModuleCheckerTest, AModeWaivedAsUnboundedIsJudgedFiniteOrRestarting) {
    plugin.slug = "ZaziviTest";
    testing::TestModel<Unclipped<true>> restarts(plugin, "Unclipped");
    testing::TestModel<Unclipped<false>> latches(plugin, "UnclippedLatching");
    rack::plugin::Plugin other;
    other.slug = "Test";
    testing::TestModel<Unclipped<true>> unwaived(other, "Unclipped");

    CheckResult r = check(restarts);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_TRUE(mentions(check(latches), "went non-finite and did not restart within 128 samples at sample"));
    EXPECT_TRUE(mentions(check(unwaived), "after \"Clipper\" (parameter 0) was set to 0 (None)"));
}

// A waiver naming no parameter holds in every mode, from the first case on.
TEST_F(ModuleCheckerTest, AModelWaivedAsUnboundedInEveryModeIsJudgedFiniteOrRestarting) {
    plugin.slug = "ZaziviTest";
    testing::TestModel<Overflowing<true>> restarts(plugin, "Overflowing");
    testing::TestModel<Overflowing<false>> latches(plugin, "OverflowingLatching");
    rack::plugin::Plugin other;
    other.slug = "Test";
    testing::TestModel<Overflowing<true>> unwaived(other, "Overflowing");

    CheckResult r = check(restarts);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_TRUE(mentions(check(latches), "went non-finite and did not restart within 128 samples at sample"));
    EXPECT_TRUE(mentions(check(unwaived), "in its default state"));
}

TEST_F(ModuleCheckerTest, TheMenuSweepLeavesOutDialogs) {
    PanelModel<MenuVoices, MenuVoicesWidget> menu(plugin, "MenuVoices");
    CheckResult r = check(menu);
    EXPECT_FALSE(mentions(r, "Load voices"));
    EXPECT_TRUE(mentions(r, "Voices > 8"));
    EXPECT_FALSE(mentions(r, "Voices > 1\""));  // the default changes nothing
}

TEST_F(ModuleCheckerTest, AProcessCallThatDoesNotReturnEndsTheCheckNamingTheCase) {
    // Forked, not re-executed: an emulator cannot run the test program again from inside itself.
    GTEST_FLAG_SET(death_test_style, "fast");
    testing::TestModel<HangsOnHugeInput> model(plugin, "HangsOnHugeInput");
    CheckOptions options{0.05, 1};
    options.watchdogSeconds = 0.3;
    EXPECT_EXIT(
        ModuleChecker(options).check(model), ::testing::ExitedWithCode(1),
        "Test/HangsOnHugeInput: process did not return within 0.3 s of noise after \\+inf V in the first 16 "
        "samples of each of the first 4 blocks on 2 channels of every input, in its default state");
}

TEST_F(ModuleCheckerTest, TheThreadedCheckRunsProcessBesideThePanel) {
    PanelModel<ShownLevel, ShownLevelWidget<false>> model(plugin, "ShownLevel");
    CheckResult r = ThreadedChecker(CheckOptions{0.2, 1}).check(model);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_GE(r.cases, 1);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find(" samples processed while the panel made "), std::string::npos);
    EXPECT_GT(std::stoll(r.notes[0]), 0) << r.notes[0];
}

#if defined(__SANITIZE_THREAD__)
// Only ThreadSanitizer sees the fault: a panel reading a plain float process writes.
TEST_F(ModuleCheckerTest, TheThreadedCheckLetsThreadSanitizerSeeAPanelReadingAPlainField) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PanelModel<ShownLevel, ShownLevelWidget<true>> model(plugin, "RacingLevel");
    EXPECT_EXIT(
        {
            ThreadedChecker(CheckOptions{0.2, 1}).check(model);
            std::exit(0);
        },
        ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
}
#endif

TEST(CheckWaivers, APatternEndingInAStarNamesModelsByPrefix) {
    EXPECT_TRUE(waiverNamesModel("BrevoQZFX*", "BrevoQZFXChorus"));
    EXPECT_TRUE(waiverNamesModel("BrevoQZFX*", "BrevoQZFX"));
    EXPECT_FALSE(waiverNamesModel("BrevoQZFX*", "BrevoQZOSCClassic"));
    EXPECT_TRUE(waiverNamesModel("Gain", "Gain"));
    EXPECT_FALSE(waiverNamesModel("Gain", "Gains"));
    EXPECT_TRUE(waiverNamesModel(nullptr, "Anything"));
}

TEST(CheckWaivers, EachReadsAsOneLineNamingItsModelsAndWhatTheyMayDo) {
    const struct {
        const char* model;
        const char* summary;
    } cases[] = {
        {"Gain", "Gain: outputs up to 20 V"},
        {"Unclipped",
         "Unclipped*: outputs without bound while \"Clipper\" is 0 (judged finite or restarting)"},
        {"Overflowing", "Overflowing*: outputs without bound in every mode (judged finite or restarting)"},
        {"ChannelMaking", "ChannelMaking*: process may allocate where an input first carries more channels"},
    };
    for (const auto& c : cases) {
        const auto waivers = waiversFor("ZaziviTest", c.model);
        ASSERT_EQ(waivers.size(), 1u) << c.model;
        EXPECT_EQ(waiverSummary(waivers[0]), c.summary);
    }
    // One row for the modes that share a reason.
    std::vector<std::string> vcf;
    for (const auto& w : waiversFor("BrevoQZRack", "BrevoQZVCF")) vcf.push_back(waiverSummary(w));
    EXPECT_NE(
        std::find(vcf.begin(), vcf.end(),
                  "BrevoQZVCF: outputs without bound while \"Filter Model\" is 1, 2, 4, 5, 6 or 23 (judged "
                  "finite or restarting)"),
        vcf.end());
}

TEST_F(ModuleCheckerTest, CountsAllocationsOnTheAudioThreadAfterTheFirstSecond) {
    ASSERT_TRUE(AllocationCounter::installed()) << "the test links the allocation hooks";
    testing::TestModel<Allocating> model(plugin, "Allocating");
    CheckResult r = ModuleChecker(CheckOptions{1.0, 1}).check(model);
    EXPECT_TRUE(mentions(r, "process allocated on the heap"))
        << (r.failures.empty() ? "passed" : r.failures[0]);
}

// A model waived for it may allocate on the samples where an input first carries more channels, and
// on no other.
TEST_F(ModuleCheckerTest, AllocationsForNewChannelsPassOnlyWhereWaivedAndOnlyThen) {
    ASSERT_TRUE(AllocationCounter::installed());
    plugin.slug = "ZaziviTest";
    testing::TestModel<ChannelMaking<false>> waived(plugin, "ChannelMaking");
    testing::TestModel<ChannelMaking<true>> alsoLater(plugin, "ChannelMakingLater");
    rack::plugin::Plugin other;
    other.slug = "Test";
    testing::TestModel<ChannelMaking<false>> unwaived(other, "ChannelMaking");

    CheckResult r = ModuleChecker(CheckOptions{1.0, 1}).check(waived);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_TRUE(
        mentions(ModuleChecker(CheckOptions{1.0, 1}).check(alsoLater), "process allocated on the heap"));
    EXPECT_TRUE(
        mentions(ModuleChecker(CheckOptions{1.0, 1}).check(unwaived), "process allocated on the heap"));
}

TEST(AllocationCounter, CountsOnlyTheCountingThread) {
    ASSERT_TRUE(AllocationCounter::installed());
    AllocationCounter::reset();
    std::vector<int>* v = nullptr;
    {
        AllocationCounter::Scope scope;
        v = new std::vector<int>(10);
    }
    delete new int(3);                          // not counted: counting is off
    EXPECT_EQ(AllocationCounter::count(), 2u);  // the vector and its buffer
    delete v;
}

}  // namespace
}  // namespace zazivi::runner
