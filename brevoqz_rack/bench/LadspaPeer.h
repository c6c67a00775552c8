#pragma once
// A minimal LADSPA host for the effect benchmark: loads one plug-in by file and label, gives its
// controls their hinted defaults (or chosen values), and runs it on stereo blocks. A mono plug-in
// runs once per side, a mono-in stereo-out one once on the mid signal.

#include <string>
#include <utility>
#include <vector>

#include <ladspa.h>

class LadspaPeer {
  public:
    LadspaPeer(const std::string& file, const std::string& label, float sampleRate,
               std::vector<std::pair<int, float>> controls = {});
    ~LadspaPeer();
    LadspaPeer(const LadspaPeer&) = delete;
    LadspaPeer& operator=(const LadspaPeer&) = delete;

    bool loaded() const { return descriptor != nullptr; }
    const std::string& error() const { return failure; }
    void process(float* left, float* right, unsigned long frames);

  private:
    void* library{nullptr};
    const LADSPA_Descriptor* descriptor{nullptr};
    std::vector<LADSPA_Handle> instances;
    std::vector<unsigned long> audioIn, audioOut;
    std::vector<float> controlValues;
    std::vector<float> scratchL, scratchR, mid;
    std::string failure;
};
