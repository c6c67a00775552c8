#pragma once
// The Faust filter peers for the side-by-side benchmark: as many channels as the module has filter
// paths (a multiple of the peer program's four), run a given number of times per host sample so that
// they work at the same internal rate as the module.
#include <memory>

class PeerFilterRunner {
  public:
    enum Kind { KORG35_CHAIN, MOOG_LADDER };
    PeerFilterRunner(Kind kind, int sampleRate, int channels);
    ~PeerFilterRunner();
    /** Filters `frames` samples of each channel. */
    void Run(int frames);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
