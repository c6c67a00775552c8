#pragma once
// The Faust peer of Mottly for the side-by-side benchmark: one mono input, a stereo output.
#include <memory>

class PeerGranularDelayRunner {
  public:
    explicit PeerGranularDelayRunner(int sample_rate);
    ~PeerGranularDelayRunner();
    void Run(const float* input, float* left, float* right, int frames);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
