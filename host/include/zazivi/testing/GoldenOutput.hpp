#pragma once
// Golden outputs: what modules put out over a run, kept as a digest that a later build must match
// bit for bit. A rewrite that is meant to change no number (a coefficient computed when its input
// moves instead of every sample, a light updated at a divided rate) proves itself against it.
//
// Every output port of every module is one stream: each sample adds its channel count and the bits
// of each channel's voltage. The lights of a module are one stream too, read every kLightFrames
// samples only, so a module may update them at any rate that divides it. A stream keeps one 64-bit
// hash per block of kBlockFrames samples, so a difference is found to the block it begins in.
//
// The digest file is text and holds no floating-point value, so every target compares against the
// same file. With ZAZIVI_RECORD_GOLDEN=1 in the environment the run writes the file instead.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <jansson.h>

#include <rack/engine/Module.hpp>
#include <rack/plugin/Model.hpp>

namespace zazivi::testing {

class OutputDigest {
  public:
    static constexpr int64_t kBlockFrames = 4096;
    static constexpr int64_t kLightFrames = 256;

    /** Adds the outputs and lights of a module, named "<label> output <id>" and "<label> lights". */
    void watch(const rack::engine::Module& module, const std::string& label);
    /** Folds in every watched module's state after one more sample. */
    void sample();
    int64_t frames() const { return frames_; }

    /** The digest as the file holds it. */
    std::string text() const;
    /** Compares with the file (or writes it when recording); an empty string when they agree,
     * otherwise every difference, one per line. */
    std::string matchFile(const std::string& path) const;

  private:
    struct Stream {
        std::string name;
        const rack::engine::Module* module;
        int output;  // -1 for the lights
        uint64_t hash;
        std::vector<uint64_t> blocks;
    };
    std::vector<Stream> streams_;
    int64_t frames_ = 0;
};

/** Data states a module is put in while its test patch runs ("data" of the module's JSON, as text). */
struct TestPatch {
    int64_t frames = 2 * 48000;
    int segmentFrames = 2400;  // how long the knobs and inputs hold still
    std::vector<std::string> dataStates;
};

/** Runs one module of `model` at 48000 Hz through a test patch that moves every knob (stepped ones
 * through their steps, the others across their range and to both ends), every input (unpatched,
 * steady CV, gates and clocks, audio-rate waves, one to four channels) and every output (patched
 * or not), loading each data state in turn, and digests everything it puts out. The same on every
 * target. */
OutputDigest runTestPatch(rack::plugin::Model& model, const TestPatch& patch = {});

class BuiltPlugin;

/** One model's recorded case: its test patch, with module data states loaded in turn. */
struct GoldenCase {
    const char* model;
    std::vector<std::string> dataStates;
};

/** The cases of one plug-in's golden test, in the order they run: its tests/GoldenCases.cpp
 * defines them for the shared test source (zazivi_golden_test). */
std::vector<GoldenCase> pluginGoldenCases();

/** The case as a test name: letters and digits kept, '_' for the rest. */
std::string goldenCaseName(const GoldenCase& c);

/** Runs the case's test patch on the built plug-in and compares it with the recording in
 * `goldenFile`: "" when every block matches, otherwise what differs. */
std::string matchGoldenCase(const BuiltPlugin& plugin, const GoldenCase& c, const std::string& goldenFile);

/** A plug-in as the build lays it out (under ZAZIVI_PLUGIN_DIR of the test's environment), loaded
 * as the host loads it, with the host's Core beside it. Fails the test when it does not load. */
class BuiltPlugin {
  public:
    explicit BuiltPlugin(const std::string& slug);
    ~BuiltPlugin();
    BuiltPlugin(const BuiltPlugin&) = delete;
    BuiltPlugin& operator=(const BuiltPlugin&) = delete;

    /** Null (and a test failure) when there is no such model. */
    rack::plugin::Model* model(const std::string& slug) const;

    /** Runs a patch file for `frames` samples at 48000 Hz, every module digested (labelled
     * "<id> <Plugin>/<Model>"); recordings the patch makes go to a scratch folder. Fails the test
     * on a patch that does not build or run. */
    OutputDigest runPatch(const std::string& patchPath, int64_t frames) const;

  private:
    struct Catalog;
    std::unique_ptr<Catalog> catalog_;
    std::string slug_;
};

}  // namespace zazivi::testing
