#include "RunningPatch.hpp"

#include "HostVolumes.hpp"

#include "TestCatalog.hpp"
#include "WavFile.hpp"

#include <gtest/gtest.h>
#include <rack/logger.hpp>

#include <cmath>
#include <cstdlib>
#include <vector>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zazivi::runner {
namespace {

namespace fs = std::filesystem;

// A catalog with Core and the test plug-in, and a scratch folder for patches and recordings.
class RunningPatchTest : public ::testing::Test {
  protected:
    static PluginCatalog& catalog() { return testing::testCatalog(); }

    void SetUp() override {
        ASSERT_NE(catalog().findModel("ZaziviTest", "Gain"), nullptr) << "the test plug-in is not built";
        folder_ = fs::path(::testing::TempDir()) / ("running-patch-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    void writeFile(const std::string& name, const std::string& text) const {
        std::ofstream(path(name)) << text;
    }

    bool build(RunningPatch& patch, const std::string& name, std::string& error) {
        PatchDocument doc;
        return readPatchFile(path(name), doc, error) && patch.build(doc, catalog(), error);
    }

    fs::path folder_;
};

// The host's volumes under `root` for the length of a test, as the command mounts them.
class VolumesMounted {
  public:
    explicit VolumesMounted(const fs::path& root) : before_(fs::current_path()) {
        std::string error;
        EXPECT_TRUE(volumes_.mount(root.string(), error)) << error;
    }
    ~VolumesMounted() { fs::current_path(before_); }

  private:
    fs::path before_;
    HostVolumes volumes_;
};

TEST_F(RunningPatchTest, PlaysAWavThroughAPluginModuleIntoARecording) {
    // 100 frames of a ramp at 48000 Hz, two channels.
    {
        WavWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path("in.wav"), 2, 48000, error)) << error;
        float frames[200];
        for (int i = 0; i < 100; ++i) {
            frames[2 * i] = float(i) / 200.f;
            frames[2 * i + 1] = -float(i) / 400.f;
        }
        ASSERT_TRUE(w.write(frames, 100));
    }
    writeFile("patch.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "AudioIn", "data": {"path": "in.wav"}},
        {"id": 2, "plugin": "ZaziviTest", "model": "Gain", "params": [{"id": 0, "value": 0.5}]},
        {"id": 3, "plugin": "Core", "model": "AudioOut", "data": {"path": "out.wav"}}],
      "cables": [
        {"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 0},
        {"outputModuleId": 2, "outputId": 0, "inputModuleId": 3, "inputId": 0},
        {"outputModuleId": 1, "outputId": 1, "inputModuleId": 3, "inputId": 1}]})");
    RunningPatch patch(48000.f);
    std::string error;
    ASSERT_TRUE(build(patch, "patch.json", error)) << error;
    ASSERT_TRUE(patch.run(3000, error)) << error;
    ASSERT_TRUE(patch.finish(error)) << error;

    WavData out;
    ASSERT_TRUE(readWav(path("out.wav"), out, error)) << error;
    EXPECT_EQ(out.sampleRate, 48000);
    ASSERT_EQ(out.channels, 2);  // one channel per channel of each connected input, in input order
    ASSERT_EQ(out.frames, 3000u);
    // Each cable delays by one sample: the gain's output arrives two samples late, the direct
    // channel one sample late; after the file ends the input is silent.
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(out.at(size_t(i) + 2, 0), 0.5f * float(i) / 200.f, 1e-6f) << i;
        EXPECT_NEAR(out.at(size_t(i) + 1, 1), -float(i) / 400.f, 1e-6f) << i;
    }
    EXPECT_EQ(out.at(2999, 0), 0.f);
}

// A recorded sample is the voltage divided by 10, to the bit: 0.05 V times 0.1f would be 1 ulp off.
// A polyphonic input records all its channels, before the next input's.
TEST_F(RunningPatchTest, RecordsVoltagesDividedByTenChannelByChannel) {
    writeFile("patch.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "CV",
         "data": {"outputs": [{"voltage": 0.05, "channels": 2}, {"voltage": -0.08}]}},
        {"id": 2, "plugin": "Core", "model": "AudioOut", "data": {"path": "out.wav"}}],
      "cables": [
        {"outputModuleId": 1, "outputId": 1, "inputModuleId": 2, "inputId": 3},
        {"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 1}]})");
    RunningPatch patch(48000.f);
    std::string error;
    ASSERT_TRUE(build(patch, "patch.json", error)) << error;
    ASSERT_TRUE(patch.run(10, error)) << error;
    ASSERT_TRUE(patch.finish(error)) << error;
    WavData out;
    ASSERT_TRUE(readWav(path("out.wav"), out, error)) << error;
    ASSERT_EQ(out.channels, 3);
    EXPECT_EQ(out.at(5, 0), 0.05f / 10.f);
    EXPECT_EQ(out.at(5, 1), 0.05f / 10.f);
    EXPECT_EQ(out.at(5, 2), -0.08f / 10.f);
}

TEST_F(RunningPatchTest, SavesTheWholePatchAndBuildsItAgain) {
    writeFile("patch.json", R"({"modules": [
        {"id": 4, "plugin": "Core", "model": "CV", "data": {"outputs": [{"voltage": 2.5, "channels": 3}]},
         "rightModuleId": 5},
        {"id": 5, "plugin": "ZaziviTest", "model": "Gain", "params": [{"id": 0, "value": 2}], "leftModuleId": 4,
         "data": {"label": "loud"}}],
      "cables": [{"outputModuleId": 4, "outputId": 0, "inputModuleId": 5, "inputId": 0}]})");
    std::string error;
    std::string saved = path("saved.json");
    {
        RunningPatch patch(48000.f);
        ASSERT_TRUE(build(patch, "patch.json", error)) << error;
        ASSERT_TRUE(patch.run(10, error)) << error;
        auto* gain = patch.engine().getModule(5);
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(gain->inputs[0].getChannels(), 3);
        EXPECT_FLOAT_EQ(gain->inputs[0].getVoltage(2), 2.5f);
        EXPECT_EQ(gain->leftExpander.module, patch.engine().getModule(4));
        ASSERT_TRUE(patch.save(saved, error)) << error;
    }
    RunningPatch again(48000.f);
    PatchDocument doc;
    ASSERT_TRUE(readPatchFile(saved, doc, error)) << error;
    ASSERT_TRUE(again.build(doc, catalog(), error)) << error;
    JsonRef a(json_load_file(saved.c_str(), 0, nullptr));
    JsonRef b(again.toJson());
    EXPECT_TRUE(json_equal(a.get(), b.get()));
    JsonRef gainData(again.engine().getModule(5)->dataToJson());
    EXPECT_STREQ(json_string_value(json_object_get(gainData.get(), "label")), "loud");
}

TEST_F(RunningPatchTest, SavesAChangedValueInItsShortestSpelling) {
    writeFile("patch.json", R"({"modules": [
        {"id": 5, "plugin": "ZaziviTest", "model": "Gain", "params": [{"id": 0, "steps": [[0, 0.1]]}]}]})");
    std::string error;
    RunningPatch patch(48000.f);
    ASSERT_TRUE(build(patch, "patch.json", error)) << error;
    ASSERT_TRUE(patch.run(10, error)) << error;
    ASSERT_TRUE(patch.save(path("saved.json"), error)) << error;
    std::ifstream in(path("saved.json"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"value\": 0.1\n"), std::string::npos) << text;
}

TEST_F(RunningPatchTest, WarnsThatAPatchWithoutAudioOutWritesNothing) {
    writeFile("silent.json", R"({"modules": [{"id": 1, "plugin": "Core", "model": "Clock", "data": {}}]})");
    writeFile("heard.json", R"({"modules": [{"id": 1, "plugin": "Core", "model": "Clock", "data": {}},
        {"id": 2, "plugin": "Core", "model": "AudioOut", "data": {"path": "o.wav"}}]})");
    for (const char* name : {"silent.json", "heard.json"}) {
        std::vector<std::string> warnings;
        rack::logger::setSink([&](rack::logger::Level level, const std::string& line) {
            if (level >= rack::logger::WARN_LEVEL) warnings.push_back(line);
        });
        RunningPatch patch(48000.f);
        std::string error;
        EXPECT_TRUE(build(patch, name, error)) << error;
        rack::logger::resetSink();
        const bool silent = std::string(name) == "silent.json";
        ASSERT_EQ(warnings.size(), silent ? 1u : 0u) << name;
        if (silent) {
            EXPECT_NE(warnings[0].find("no Core AudioOut module: the run writes no recording"),
                      std::string::npos);
        }
    }
}

// A value a parameter cannot hold is held as the nearest one it can, with a line that says so; so is
// a key of a Core module's data that the module does not read. Each line names the patch file. A
// patch without either says nothing.
TEST_F(RunningPatchTest, WarnsAboutValuesParametersCannotHoldAndUnknownCoreDataKeys) {
    writeFile("right.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "Clock", "data": {"bpm": 90}},
        {"id": 2, "plugin": "ZaziviTest", "model": "Gain",
         "params": [{"id": 0, "value": 2, "steps": [[0.5, 0]]}, {"id": 1, "value": 2}]},
        {"id": 3, "plugin": "Core", "model": "CV", "data": {"outputs": [{"voltage": 1, "channels": 2}]}},
        {"id": 4, "plugin": "Core", "model": "AudioOut", "data": {"path": "o.wav"}}]})");
    writeFile("wrong.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "Clock", "data": {"bmp": 90}},
        {"id": 2, "plugin": "ZaziviTest", "model": "Gain",
         "params": [{"id": 0, "value": 3.5, "steps": [[0.5, -1]]}, {"id": 1, "value": 1.25}]},
        {"id": 3, "plugin": "Core", "model": "CV", "data": {"outputs": [{"voltage": 1, "chanels": 2}]}},
        {"id": 4, "plugin": "Core", "model": "AudioOut", "data": {"path": "o.wav", "rate": 1}}]})");
    const std::vector<std::string> expected = {
        R"(modules[0] (Core/Clock).data: "bmp": unknown key, did you mean "bpm"?)",
        R"(modules[1] (ZaziviTest/Gain).params[0]: value 3.5 of parameter 0 "Gain" is outside its range 0 .. 2; it is set to 2)",
        R"(modules[1] (ZaziviTest/Gain).params[0].steps (at 0.5 s): value -1 of parameter 0 "Gain" is outside its range 0 .. 2; it is set to 0)",
        R"(modules[1] (ZaziviTest/Gain).params[1]: value 1.25 of parameter 1 "Mode" is not a whole step of its range 0 .. 2; it is set to 1)",
        R"(modules[2] (Core/CV).data.outputs[0]: "chanels": unknown key, did you mean "channels"?)",
        R"(modules[3] (Core/AudioOut).data: "rate": unknown key, not used (the keys here are "path"))"};
    for (const char* name : {"right.json", "wrong.json"}) {
        std::vector<std::string> warnings;
        rack::logger::setSink([&](rack::logger::Level level, const std::string& line) {
            // The message, after the "[warn File.cpp:12 function] " the logger puts first.
            if (level >= rack::logger::WARN_LEVEL) warnings.push_back(line.substr(line.find("] ") + 2));
        });
        RunningPatch patch(48000.f);
        std::string error;
        EXPECT_TRUE(build(patch, name, error)) << error;
        rack::logger::resetSink();
        std::vector<std::string> named;
        if (std::string(name) == "wrong.json")
            for (const auto& warning : expected) named.push_back(path(name) + ": " + warning);
        EXPECT_EQ(warnings, named) << name;
        EXPECT_EQ(patch.modules()[1]->params[0].getValue(), 2.f);
        patch.finish(error);
    }
}

// While a file is open its header counts what was written when it was last brought up to date; once
// closed, the file is the same byte for byte however often that happened.
TEST_F(RunningPatchTest, WavHeaderCountsTheFramesWrittenWhileTheFileIsOpen) {
    std::vector<float> frames(2 * 300);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = float(i) / 1000.f;
    std::string error;
    WavWriter often(std::chrono::seconds(0)), never(std::chrono::hours(1));
    ASSERT_TRUE(often.open(path("often.wav"), 2, 48000, error)) << error;
    ASSERT_TRUE(never.open(path("never.wav"), 2, 48000, error)) << error;
    for (size_t written = 0; written < 300; written += 100) {
        ASSERT_TRUE(often.write(&frames[2 * written], 100));
        ASSERT_TRUE(never.write(&frames[2 * written], 100));
        WavData seen;
        ASSERT_TRUE(readWav(path("often.wav"), seen, error)) << error;
        ASSERT_EQ(seen.frames, written + 100);
        EXPECT_EQ(seen.samples,
                  std::vector<float>(frames.begin(), frames.begin() + long(seen.samples.size())));
        ASSERT_TRUE(readWav(path("never.wav"), seen, error)) << error;
        EXPECT_EQ(seen.frames, 0u);
    }
    often.close();
    never.close();
    auto bytes = [&](const char* name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes("often.wav"), bytes("never.wav"));
}

TEST_F(RunningPatchTest, SaysWhyARecordingOrASaveCannotBeWritten) {
    WavWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(path("gone/o.wav"), 1, 48000, error));
    EXPECT_EQ(error,
              "cannot write \"" + path("gone/o.wav") + "\": there is no folder \"" + path("gone") + "\"");
    writeFile("patch.json", R"({"modules": [{"id": 1, "plugin": "Core", "model": "Clock", "data": {}}]})");
    RunningPatch patch(48000.f);
    ASSERT_TRUE(build(patch, "patch.json", error)) << error;
    EXPECT_FALSE(patch.save(path("gone/saved.json"), error));
    EXPECT_EQ(error, "cannot write \"" + path("gone/saved.json") + "\": there is no folder \"" +
                         path("gone") + "\"");
}

// A patch saved into another folder still names the files its Core modules read and write, where
// it can: a saved patch can only name files in its own folder or below.
TEST_F(RunningPatchTest, SavedElsewhereKeepsNamingTheSameFiles) {
    fs::create_directories(folder_ / "sub");
    {
        WavWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path("sub/in.wav"), 1, 48000, error)) << error;
        float frames[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        ASSERT_TRUE(w.write(frames, 4));
    }
    writeFile("sub/patch.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "AudioIn", "data": {"path": "in.wav"}},
        {"id": 2, "plugin": "Core", "model": "AudioOut", "data": {"path": "sdc:/out.wav"}}],
      "cables": []})");
    VolumesMounted volumes(folder_ / "root");
    RunningPatch patch(48000.f);
    std::string error;
    ASSERT_TRUE(build(patch, "sub/patch.json", error)) << error;
    ASSERT_TRUE(patch.save(path("above.json"), error)) << error;
    ASSERT_TRUE(patch.save(path("sub/beside.json"), error)) << error;
    fs::create_directories(folder_ / "other");
    ASSERT_TRUE(patch.save(path("other/patch.json"), error)) << error;
    patch.finish(error);

    auto dataPath = [&](const std::string& file, int module) {
        JsonRef root(json_load_file(path(file).c_str(), 0, nullptr));
        json_t* m = json_array_get(json_object_get(root.get(), "modules"), size_t(module));
        return std::string(json_string_value(json_object_get(json_object_get(m, "data"), "path")));
    };
    EXPECT_EQ(dataPath("above.json", 0), "sub/in.wav");
    EXPECT_EQ(dataPath("sub/beside.json", 0), "in.wav");
    EXPECT_EQ(dataPath("other/patch.json", 0), "in.wav");  // "../sub/in.wav" would be refused
    EXPECT_EQ(dataPath("above.json", 1), "sdc:/out.wav");
    RunningPatch again(48000.f);
    PatchDocument doc;
    ASSERT_TRUE(readPatchFile(path("above.json"), doc, error)) << error;
    EXPECT_TRUE(again.build(doc, catalog(), error)) << error;
    again.finish(error);
}

// "sdc:/" and "usb:/" in a Core path are the host's volumes, whatever folder the patch is in.
TEST_F(RunningPatchTest, VolumePathsReachTheVolumesAndStayInside) {
    VolumesMounted volumes(folder_ / "root");
    fs::create_directories(folder_ / "root" / "usb:" / "takes");
    writeFile("patch.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "CV", "data": {"outputs": [{"voltage": 5}]}},
        {"id": 2, "plugin": "Core", "model": "AudioOut", "data": {"path": "usb:/takes/out.wav"}}],
      "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 0}]})");
    RunningPatch patch(48000.f);
    std::string error;
    ASSERT_TRUE(build(patch, "patch.json", error)) << error;
    ASSERT_TRUE(patch.run(10, error)) << error;
    ASSERT_TRUE(patch.finish(error)) << error;
    WavData out;
    ASSERT_TRUE(readWav((folder_ / "root" / "usb:" / "takes" / "out.wav").string(), out, error)) << error;
    EXPECT_EQ(out.at(5, 0), 0.5f);

    writeFile("escape.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "AudioOut", "data": {"path": "sdc:/../usb:/out.wav"}}]})");
    RunningPatch escape(48000.f);
    EXPECT_FALSE(build(escape, "escape.json", error));
    EXPECT_NE(error.find("\"path\" \"sdc:/../usb:/out.wav\" leads outside the volume sdc:/"),
              std::string::npos)
        << error;
}

// A patch from elsewhere cannot reach the user's other files through a link in its folder.
TEST_F(RunningPatchTest, RefusesACorePathThroughALinkOutOfThePatchFolder) {
    fs::create_directories(folder_ / "patch");
    fs::create_directories(folder_ / "private");
    fs::create_directory_symlink(folder_ / "private", folder_ / "patch" / "link");
    writeFile("private/keep.wav", "precious");
    writeFile("patch/patch.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "AudioOut", "data": {"path": "link/keep.wav"}}]})");
    RunningPatch patch(48000.f);
    std::string error;
    EXPECT_FALSE(build(patch, "patch/patch.json", error));
    EXPECT_NE(
        error.find("modules[0] (Core/AudioOut): \"path\" \"link/keep.wav\" leads outside the patch's folder"),
        std::string::npos)
        << error;
}

TEST_F(RunningPatchTest, ParameterStepsTakeEffectAtTheirFrameAndSaveAsTheEndValue) {
    // 1 V into the gain; its gain steps at 0.5 ms (frame 24 at 48000 Hz) to 3, clamped to 2. What it
    // gives is read at the input of a second gain, where the cable leaves it after each frame.
    writeFile("patch.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "CV", "data": {"outputs": [{"voltage": 1.0}]}},
        {"id": 2, "plugin": "ZaziviTest", "model": "Gain",
         "params": [{"id": 0, "steps": [[0.0005, 3.0], [0, 0.5]]}, {"id": 1, "steps": []}]},
        {"id": 3, "plugin": "ZaziviTest", "model": "Gain"}],
      "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 0},
                 {"outputModuleId": 2, "outputId": 0, "inputModuleId": 3, "inputId": 0}]})");
    RunningPatch patch(48000.f);
    std::string error;
    ASSERT_TRUE(build(patch, "patch.json", error)) << error;
    auto* gain = patch.engine().getModule(2);
    auto& gainOut = patch.engine().getModule(3)->inputs[0];
    EXPECT_FLOAT_EQ(gain->params[0].getValue(), 0.5f);  // without "value", the step at time 0
    EXPECT_FLOAT_EQ(gain->params[1].getValue(), 0.f);   // no steps, no value: the default
    ASSERT_TRUE(patch.run(24, error)) << error;         // frames 0 to 23
    EXPECT_FLOAT_EQ(gainOut.getVoltage(), 0.5f);
    ASSERT_TRUE(patch.run(1, error)) << error;  // frame 24 is processed with the new value
    EXPECT_FLOAT_EQ(gainOut.getVoltage(), 2.f);
    EXPECT_FLOAT_EQ(gain->params[0].getValue(), 2.f);

    std::string saved = path("saved.json");
    ASSERT_TRUE(patch.save(saved, error)) << error;
    PatchDocument doc;
    ASSERT_TRUE(readPatchFile(saved, doc, error)) << error;
    const PatchParam& param = doc.findModule(2)->params.at(0);
    EXPECT_EQ(param.value, 2.f);
    EXPECT_FALSE(param.steps);  // the steps drove the run; they are not the module's state
}

TEST_F(RunningPatchTest, ParameterStepsStartFromTheGivenValueOrTheDefault) {
    // A step of 0.1 ms on a CV and on a gain land on the same frame (4.8 frames rounds up to 5).
    writeFile("patch.json", R"({"modules": [
        {"id": 1, "plugin": "Core", "model": "CV", "data": {"outputs": [{"steps": [[0, 1], [0.0001, 4]]}]}},
        {"id": 2, "plugin": "ZaziviTest", "model": "Gain",
         "params": [{"id": 0, "value": 1.5, "steps": [[0.0001, 0.25]]}, {"id": 1, "steps": [[0.0001, 2]]}]},
        {"id": 3, "plugin": "ZaziviTest", "model": "Gain", "params": [{"id": 0, "steps": [[0.0001, 0.5]]}]},
        {"id": 4, "plugin": "ZaziviTest", "model": "Gain"}],
      "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 3, "inputId": 0},
                 {"outputModuleId": 3, "outputId": 0, "inputModuleId": 4, "inputId": 0}]})");
    RunningPatch patch(48000.f);
    std::string error;
    ASSERT_TRUE(build(patch, "patch.json", error)) << error;
    auto* first = patch.engine().getModule(2);
    auto* second = patch.engine().getModule(3);
    auto& secondOut = patch.engine().getModule(4)->inputs[0];
    EXPECT_FLOAT_EQ(first->params[0].getValue(), 1.5f);
    EXPECT_FLOAT_EQ(second->params[0].getValue(), 1.f);  // the model's default
    ASSERT_TRUE(patch.run(5, error)) << error;
    EXPECT_FLOAT_EQ(first->params[0].getValue(), 1.5f);
    EXPECT_FLOAT_EQ(secondOut.getVoltage(), 1.f);  // the CV's 1 V, a cable's sample late
    ASSERT_TRUE(patch.run(1, error)) << error;
    EXPECT_FLOAT_EQ(first->params[0].getValue(), 0.25f);
    EXPECT_FLOAT_EQ(first->params[1].getValue(), 2.f);
    EXPECT_FLOAT_EQ(secondOut.getVoltage(), 0.5f);  // still the CV's 1 V, at the new gain
    ASSERT_TRUE(patch.run(1, error)) << error;
    EXPECT_FLOAT_EQ(secondOut.getVoltage(), 2.f);
}

std::string dump(json_t* json) {
    char* text =
        json_dumps(json, JSON_COMPACT | JSON_ENCODE_ANY | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(9));
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// A patch as a desktop rack writes it: top-level layout keys, each module's version and place,
// cables with their own ids and colours, ids of 53 bits.
constexpr const char* kRackPatch = R"({
  "version": "2.4.1",
  "path": "/home/someone/patches/rack.vcv",
  "zoom": 1.0,
  "gridOffset": [-18.4, 2.1],
  "modules": [
    {"id": 4503599627370497, "plugin": "Core", "model": "CV", "version": "2.0.0",
     "params": [], "rightModuleId": 8796093022208001,
     "data": {"outputs": [{"voltage": 1.0}]}, "pos": [0, 0]},
    {"id": 8796093022208001, "plugin": "ZaziviTest", "model": "Gain", "version": "1.0.2",
     "params": [{"value": 0.1, "id": 0}, {"value": 2, "id": 1}],
     "leftModuleId": 4503599627370497, "rightModuleId": 9007199254740992,
     "data": {"label": "quiet"}, "pos": [8, 0]},
    {"id": 9007199254740992, "plugin": "ZaziviTest", "model": "Gain", "version": "1.0.2",
     "params": [{"value": 0.5, "id": 0, "steps": [[0.0001, 1.5]]}, {"value": 0.0, "id": 1}],
     "leftModuleId": 8796093022208001, "pos": [18, 0]}
  ],
  "cables": [
    {"id": 6755399441055745, "outputModuleId": 4503599627370497, "outputId": 0,
     "inputModuleId": 8796093022208001, "inputId": 0, "color": "#f3374b"},
    {"id": 3, "outputModuleId": 8796093022208001, "outputId": 0,
     "inputModuleId": 9007199254740992, "inputId": 0, "color": "#ffb437"}
  ],
  "masterModuleId": 4503599627370497
})";

// What running changed goes back into the document it came from; everything else stays as it was,
// in its order: the third gain's parameter moved by its steps and the second gain's missing data
// arrived, nothing more.
TEST_F(RunningPatchTest, SavesARackPatchBackWithOnlyWhatRunningChanged) {
    writeFile("rack.json", kRackPatch);
    RunningPatch patch(48000.f);
    std::string error;
    ASSERT_TRUE(build(patch, "rack.json", error)) << error;
    auto* second = patch.engine().getModule(8796093022208001);
    auto* third = patch.engine().getModule(9007199254740992);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->rightExpander.module, third);
    EXPECT_EQ(patch.engine().getCable(6755399441055745)->inputModule, second);
    ASSERT_TRUE(patch.run(48, error)) << error;
    ASSERT_TRUE(patch.save(path("saved.json"), error)) << error;

    JsonRef before(json_load_file(path("rack.json").c_str(), 0, nullptr));
    JsonRef after(json_load_file(path("saved.json").c_str(), 0, nullptr));
    ASSERT_TRUE(before && after);
    std::vector<std::string> keysBefore, keysAfter;
    const char* key;
    json_t* value;
    json_object_foreach(before.get(), key, value) {
        keysBefore.push_back(key);
        if (std::string(key) != "modules") {
            EXPECT_EQ(dump(value), dump(json_object_get(after.get(), key))) << key;
        }
    }
    json_object_foreach(after.get(), key, value) keysAfter.push_back(key);
    EXPECT_EQ(keysBefore, keysAfter);

    json_t* modulesBefore = json_object_get(before.get(), "modules");
    json_t* modulesAfter = json_object_get(after.get(), "modules");
    ASSERT_EQ(json_array_size(modulesAfter), 3u);
    const char* expectedParams[] = {R"([])", R"([{"value":0.1,"id":0},{"value":2,"id":1}])",
                                    R"([{"value":1.5,"id":0},{"value":0.0,"id":1}])"};
    const char* expectedData[] = {R"({"outputs":[{"voltage":1.0}]})", R"({"label":"quiet"})",
                                  R"({"label":"gain"})"};
    for (size_t i = 0; i < 3; ++i) {
        json_t* was = json_array_get(modulesBefore, i);
        json_t* is = json_array_get(modulesAfter, i);
        std::vector<std::string> wasKeys, isKeys;
        json_object_foreach(was, key, value) {
            wasKeys.push_back(key);
            if (std::string(key) != "params" && std::string(key) != "data") {
                EXPECT_EQ(dump(value), dump(json_object_get(is, key))) << "modules[" << i << "]." << key;
            }
        }
        json_object_foreach(is, key, value) isKeys.push_back(key);
        if (i == 2) wasKeys.push_back("data");  // the module's state, which the patch did not have
        EXPECT_EQ(wasKeys, isKeys) << i;
        EXPECT_EQ(dump(json_object_get(is, "params")), expectedParams[i]) << i;
        EXPECT_EQ(dump(json_object_get(is, "data")), expectedData[i]) << i;
    }

    // What is saved loads again and saves the same.
    RunningPatch again(48000.f);
    PatchDocument doc;
    ASSERT_TRUE(readPatchFile(path("saved.json"), doc, error)) << error;
    ASSERT_TRUE(again.build(doc, catalog(), error)) << error;
    JsonRef resaved(again.toJson());
    EXPECT_EQ(dump(resaved.get()), dump(after.get()));
}

// Loading takes time in proportion to the patch: ten thousand modules side by side, each cabled to
// the next, load, run and save.
TEST_F(RunningPatchTest, LoadsTenThousandModules) {
    constexpr int kModules = 10000;
    constexpr int64_t kFirstId = int64_t(1) << 52;
    JsonRef root(json_object());
    json_t* modules = json_array();
    json_t* cables = json_array();
    for (int i = 0; i < kModules; ++i) {
        json_t* m = json_pack("{s:I, s:s, s:s}", "id", json_int_t(kFirstId + i), "plugin", "ZaziviTest",
                              "model", "Gain");
        if (i > 0) json_object_set_new(m, "leftModuleId", json_integer(kFirstId + i - 1));
        if (i + 1 < kModules) {
            json_object_set_new(m, "rightModuleId", json_integer(kFirstId + i + 1));
            json_array_append_new(cables, json_pack("{s:I, s:i, s:I, s:i}", "outputModuleId",
                                                    json_int_t(kFirstId + i), "outputId", 0, "inputModuleId",
                                                    json_int_t(kFirstId + i + 1), "inputId", 0));
        }
        json_array_append_new(modules, m);
    }
    json_object_set_new(root.get(), "modules", modules);
    json_object_set_new(root.get(), "cables", cables);
    PatchDocument doc;
    std::string error;
    ASSERT_TRUE(readPatchJson(root.get(), doc, error)) << error;
    RunningPatch patch(48000.f);
    ASSERT_TRUE(patch.build(doc, catalog(), error)) << error;
    EXPECT_EQ(patch.engine().getNumModules(), size_t(kModules));
    EXPECT_EQ(patch.engine().getCableIds().size(), size_t(kModules - 1));
    auto* middle = patch.engine().getModule(kFirstId + kModules / 2);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->leftExpander.module, patch.engine().getModule(kFirstId + kModules / 2 - 1));
    EXPECT_TRUE(middle->inputs[0].isConnected());
    ASSERT_TRUE(patch.run(2, error)) << error;
    ASSERT_TRUE(patch.save(path("big.json"), error)) << error;
}

struct Refusal {
    const char* patch;
    const char* messagePart;
};

class RunningPatchRefuses : public RunningPatchTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RunningPatchRefuses, WithAMessageAndNothingBuilt) {
    writeFile("bad.json", GetParam().patch);
    RunningPatch patch(48000.f);
    std::string error;
    EXPECT_FALSE(build(patch, "bad.json", error));
    EXPECT_NE(error.find(GetParam().messagePart), std::string::npos) << error;
    EXPECT_EQ(patch.engine().getNumModules(), 0u);
    EXPECT_TRUE(patch.modules().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningPatchRefuses,
    ::testing::Values(
        Refusal{R"({"modules": [{"id": 1, "plugin": "Nowhere", "model": "X"}]})",
                "modules[0] (Nowhere/X): no plug-in \"Nowhere\""},
        Refusal{R"({"modules": [{"id": 1, "plugin": "ZaziviTest", "model": "Nope"}]})",
                "plug-in ZaziviTest has no model \"Nope\""},
        // A misspelt model or plug-in is named with the nearest one the host knows.
        Refusal{R"({"modules": [{"id": 1, "plugin": "ZaziviTest", "model": "Gian"}]})",
                "modules[0] (ZaziviTest/Gian): plug-in ZaziviTest has no model \"Gian\", did you mean "
                "\"ZaziviTest/Gain\"?"},
        Refusal{R"({"modules": [{"id": 1, "plugin": "ZaziviTset", "model": "Gain"}]})",
                "no plug-in \"ZaziviTset\" is loaded, did you mean \"ZaziviTest/Gain\"?"},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioIn", "data": {"path": "missing.wav"}}]})",
            "modules[0] (Core/AudioIn): cannot read"},
        // A file the system cannot give and a file that is no sound say which, in plain words.
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioIn", "data": {"path": "missing.wav"}}]})",
            "missing.wav\": there is no such file"},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioIn", "data": {"path": "bad.json"}}]})",
            "bad.json\": not a WAV file ("},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioOut", "data": {"path": "no/such/folder/o.wav"}}]})",
            "does not exist"},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "data": {"outputs": [{"voltage": "high"}]}}]})",
            "\"outputs\"[0]: \"voltage\" is not a number"},
        Refusal{R"({"modules": [{"id": 1, "plugin": "Core", "model": "Clock", "data": {"bpm": -3}}]})",
                "\"bpm\" must be"},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioOut", "data": {"path": "../o.wav"}}]})",
            "modules[0] (Core/AudioOut): \"path\" \"../o.wav\" leads outside the patch's folder; a Core "
            "module names a file in the patch's folder or on a volume (\"sdc:/...\" or \"usb:/...\")"},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioIn", "data": {"path": "/etc/passwd"}}]})",
            "modules[0] (Core/AudioIn): \"path\" \"/etc/passwd\" leads outside the patch's folder"},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioOut", "data": {"path": "a/.."}}]})",
            "\"path\" \"a/..\" leads outside the patch's folder"},
        Refusal{R"({"modules": [{"id": 1, "plugin": "Core", "model": "AudioOut", "data": {"path": "out.wav"}},
                                {"id": 2, "plugin": "Core", "model": "AudioOut", "data": {"path": "./x/../out.wav"}}]})",
                "out.wav\" is recorded by modules[0] (Core/AudioOut) already"},
        Refusal{
            R"({"modules": [{"id": 1, "plugin": "ZaziviTest", "model": "Gain", "params": [{"id": 9, "value": 1}]}]})",
            "there is no parameter 9"},
        Refusal{R"({"modules": [{"id": 1, "plugin": "Core", "model": "Clock", "data": {}},
                                {"id": 2, "plugin": "ZaziviTest", "model": "Gain"}],
                    "cables": [{"outputModuleId": 1, "outputId": 5, "inputModuleId": 2, "inputId": 0}]})",
                "cables[0]: module 1 (Core/Clock) has no output 5 (it has 2 outputs)"},
        Refusal{R"({"modules": [{"id": 1, "plugin": "Core", "model": "Clock", "data": {}},
                                {"id": 2, "plugin": "ZaziviTest", "model": "Gain"}],
                    "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 3}]})",
                "has no input 3 (it has 1 input)"}));

}  // namespace
}  // namespace zazivi::runner
