#pragma once
// Mimoran's playback clocking: the internal clock ticker over a free-running timebase, the Step
// CV address, and the player that decides each sample which step is current.
#include "recorders/StepSequence.hpp"
#include "common/Timebase.hpp"

#include <cstdint>

namespace recorders {

class ClockTicker {
  public:
    void reset() {
        resetPending_ = true;
        started_ = false;
    }
    /** Ticks stepsPerBar times per bar at the tempo; the first call after a reset ticks at once. */
    bool process(shapes::Timebase& timebase, double tempoBpm, int stepsPerBar, double dt);

  private:
    bool resetPending_ = false;
    bool started_ = false;
    int lastSteps_ = 0;
    int64_t lastPosition_ = 0;
};

/** The step the Step CV (0..5 V over all steps) points at, holding the current one within a tenth
 * of a step on either side. */
int addressStep(double volts, int count, int current);

enum PlayMode : int { PLAY_TRIGGER = 0, PLAY_CLOCK = 1, PLAY_FREE = 2 };
enum PlayDirection : int { DIR_FORWARD = 0, DIR_PING_PONG = 1, DIR_RANDOM = 2, DIR_REVERSE = 3 };

struct PlayerInput {
    int mode = PLAY_TRIGGER;
    bool connected = false;
    bool trigger = false;
    bool reset = false;
    bool tick = false;
    double dt = 1.0 / 48000.0;
    int direction = DIR_FORWARD;
    int playLength = 0;
    double rate = 1.0;
    bool oneShot = false;
    int addressed = -1;
    bool stepWaits = false;
};

struct PlayerStep {
    int step = 0;
    bool advanced = false;
    bool idle = false;
};

class StepPlayer {
  public:
    int step = 0;
    int pingDir = 1;
    bool prevTrigger = false;
    bool armed = false;
    double elapsed = 0.0;
    bool timing = false;
    uint32_t rngState = 0x9E3779B9u;
    bool oneShotMode = false;
    bool finished = false;
    int passCount = 0;
    bool addressedBefore = false;

    PlayerStep process(const StepSequence& seq, const PlayerInput& in);
    int next(int count, const PlayerInput& in);
    void clampTo(int length);
    void rewind();

  private:
    void restart();
    /** Follows the one-shot option; true when leaving it restarts playback. */
    bool followOneShot(const PlayerInput& in);
    /** Follows the Step input; true when its release restarts playback. */
    bool followAddressing(const PlayerInput& in, bool addressed);
    /** A restart as a reset makes it; true when it played the first step now (not in trigger mode). */
    bool restartAsOnReset(const PlayerInput& in, PlayerStep& out);
    /** Whether this sample moves playback on: a trigger, a clock tick or a step's end. */
    bool stepEvent(const StepSequence& seq, const PlayerInput& in, bool edge);
    void advance(const PlayerInput& in, int len, bool addressed, PlayerStep& out);
};

}  // namespace recorders
