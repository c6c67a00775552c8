#pragma once
// Shared helpers of the framework tests: a temporary host root (volumes and user folder), a log
// recorder and a small module on the framework.
#include <string>
#include <vector>

#include <rack.hpp>

#include "framework/ClockProcessor.h"
#include "framework/QZModule.h"

namespace qztest {

/** A fresh host root made the working folder: "sdc:" (and "usb:" when asked) and a user folder.
 * Restores the working folder, the user folder and the patch volume when it goes. */
class HostRoot {
  public:
    explicit HostRoot(bool withUsb = false, bool withSdc = true);
    ~HostRoot();
    HostRoot(const HostRoot&) = delete;
    HostRoot& operator=(const HostRoot&) = delete;
    const std::string& path() const { return root; }
    std::string user(const std::string& relative = "") const;
    std::string readUserFile(const std::string& relative) const;
    void writeUserFile(const std::string& relative, const std::string& text) const;

  private:
    std::string root, savedCwd, savedUserDir;
};

/** Every log line while it lives. */
class LogRecorder {
  public:
    LogRecorder();
    ~LogRecorder();
    std::vector<std::string> lines;
    std::vector<rack::logger::Level> levels;
    /** Lines containing text. */
    int count(const std::string& text) const;
};

/** A module on the framework with three modulated parameters, four modulation inputs (ids 0 to 3),
 * one polyphony input (id 4) and their depths at 3 + 4p + m. */
struct TestQZModule : vlk::brevoqz_rack::modules::QZModule {
    enum { NP = 3, DEPTH_BASE = NP, N_PARAMS = NP + NP * 4 };
    enum { MOD_INPUT = 0, POLY_INPUT = 4, N_INPUTS };
    enum { N_OUTPUTS = 1 };

    explicit TestQZModule(bool withStorage = true, bool wavetables = false, bool fxData = false);
    std::string getName() override { return "TestQZ"; }
    int modulationChannelCount() { return inputs[POLY_INPUT].getChannels(); }
    static int depthParamId(int p, int m) { return DEPTH_BASE + 4 * p + m; }

    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    void moduleSpecificSampleRateChange() override { sampleRateChanges++; }

    bool isBipolar(int paramId) override { return paramId == bipolarParam; }
    float modulationDisplayValue(int paramId) override { return paramId == 0 ? modulationDisplay : 0.f; }

    vlk::brevoqz_rack::modules::ClockProcessor<TestQZModule> clockProc;
    Parameter* brevoDisplayParameterForModulatorParamId(int) override { return modulatorParameter; }

    Parameter* modulatorParameter = nullptr;
    int bipolarParam = -1;
    float modulationDisplay = 0.f;
    json_t* specificToWrite = nullptr;  // handed out (a new reference) by makeModuleSpecificJson
    int specificReads = 0;
    std::string lastSpecificRead;
    int sampleRateChanges = 0;
    bool tempoSyncActive = false;
};

}  // namespace qztest
