#pragma once
// Pitch tracking by windowed, normalised autocorrelation of a decimated signal. One window's
// analysis costs far more than a host sample may spend, so it runs as a state machine that does a
// bounded number of work units per sample while the next window fills.
#include <array>
#include <cstdint>
#include <vector>

class DecimatedFrequencyTracker {
  public:
    static constexpr int kMaxWindow = 1500;

    DecimatedFrequencyTracker();

    /** Configures the rate and the window for the lowest frequency to detect; aborts an analysis.
     * Sizes stay within what the constructor reserved, so it does not allocate. */
    void setDecimation(int decimation, float sampleRate, float lowest);
    void push(float x);
    void processChunk();
    /** Back to no pitch, with no analysis running. */
    void reset();

    int windowSize = kMaxWindow;
    int decimation = 8;
    int skip = 0;
    int unitScale = 8;
    int unitsPerCall = 8;
    int budget = 32;
    float decimatedRate = 6000.f;
    float frequency = -1.f;
    float smoothedFrequency = -1.f;
    float clarity = 0.f;
    float minClarity = 0.25f;
    float smoothing = 0.9995f;

    bool busy() const { return busy_; }
    const std::vector<float>& correlation() const { return correlation_; }

  private:
    // The steps of the analysis; each spends units and moves state_ on when its part is done.
    void sumStep(int& units);
    void centreStep(int& units);
    void correlateStep(int& units);
    /** False when the analysis ended here. */
    bool bestLagStep(int& units);
    /** False when the analysis ended here. */
    bool peakStep(int& units);
    void endAnalysis();
    void resolve(int c);
    float parabolicPeak(int c) const;
    bool validDivision(int d, int c) const;

    std::array<float, kMaxWindow> buffer_{};
    std::array<float, kMaxWindow> snapshot_{};
    int writeIndex_ = 0;
    float decimationSum_ = 0.f;
    int decimationCount_ = 0;
    std::vector<float> correlation_;
    std::vector<float> window_;
    std::vector<float> centred_;
    int state_ = 0;
    int lag_ = 1;
    int halfWindow_ = 0;
    float mean_ = 0.f;
    bool busy_ = false;
    int cursor_ = 0;
    std::array<float, 4> cross_{}, energyA_{}, energyB_{};
    float windowEnergy_ = 0.f;
    float bestValue_ = -2.f;
    int bestLag_ = 1;
    float threshold_ = 0.f;
    int peakLag_ = 0;
    int dipLag_ = 0;
    int skipCount_ = 0;
    int blockEnd_ = 748;
};

/** An audio-range, a slow and a high-range tracker with the rule that picks the reported pitch.
 *
 * `audio` averages four host samples into one with no filter ahead of it, so an input above its
 * Nyquist frequency reaches it as an alias: one within 1500 Hz of its decimated rate (above about
 * 10.5 kHz at 48 kHz) reads as that alias and never wakes `high`. */
class DualRangeTracker {
  public:
    DecimatedFrequencyTracker audio, slow, high;
    bool highActive = false;

    /** Sets the three trackers up for the host rate; aborts their analyses. */
    void configure(float sampleRate);
    /** One host sample; the chosen frequency in Hz, or -1. */
    float push(float x);
    void resetHigh();
};
