#pragma once
// The Faust filter peers for the side-by-side benchmark: four channels in, four out, run a given
// number of times per host sample so that they work at the same internal rate as the module.
#include <memory>

class PeerFilterRunner {
  public:
    enum Kind { KORG35_CHAIN, MOOG_LADDER };
    PeerFilterRunner(Kind kind, int sampleRate);
    ~PeerFilterRunner();
    /** Filters `frames` samples of each of the four channels. */
    void Run(int frames);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
