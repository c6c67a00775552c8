#pragma once
// Quillow's recording and playback engine: four takes rotated between the roles live, incoming,
// undo and snapshot; sync (bars of the timebase) or free (own time) recording; loop or one-shot
// playback with speed, smoothing and reverse; punch-in with a lazily copied undo take; and the
// lock-free hand-overs to the file worker. Everything is allocated when it is built.
#include "common/OnePoleSlew.hpp"
#include "recorders/Take.hpp"
#include "recorders/TakeSmoother.hpp"
#include "common/Timebase.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace recorders {

struct QuillowControls {
    double gesture = 0.0;  // volts
    double bpm = 120.0;
    bool knobSource = true;
    bool sync = true;
    bool loop = true;
    int32_t lengthIndex = 2;
    double speed = 0.0;  // octaves
    double smoothMs = 0.0;
    bool reverse = false;
    bool recordGate = false;
    bool punchGate = false;
    uint32_t recordButtons = 0;  // 0 "Latch", 1 "Press"
    uint32_t startOn = 0;        // 0 "On press", 1 "On first movement"
    uint32_t idleOutput = 0;     // 0 "Last value", 1 "First value", 2 "0 V"
};

struct QuillowStep {
    double value = 0.0;
    bool endOfCycle = false;
    double position = 0.0;
    int32_t state = 0;
    bool capReached = false;
};

enum QuillowState : int32_t {
    Q_IDLE = 0,
    Q_ARMED = 1,
    Q_RECORDING = 2,
    Q_PUNCH_ARMED = 3,
    Q_PUNCHING = 4,
    Q_CUED = 5,
};

/** swapState values of the take hand-over. */
enum TakeSwap : int32_t { SWAP_NONE = 0, SWAP_NOW = 1, SWAP_AT_CYCLE_END = 2, SWAP_INSTALLING = 3 };

class QuillowEngine {
  public:
    static constexpr int32_t kUndoBlock = 128;
    static constexpr int32_t kUndoBlocks = 1407;  // 1407 x 128 covers the capacity

    QuillowEngine();

    void setSampleRate(double sr);
    static double syncRatio(double x);
    static double freeRatio(double x);
    static double speedRatio(const QuillowControls& c) {
        return c.sync ? syncRatio(c.speed) : freeRatio(c.speed);
    }

    QuillowStep process(const QuillowControls& controls, const shapes::Timebase::Step& step);
    void renderTrace(const QuillowControls& controls, float* raw, float* shown, int n, int from, int to);
    struct Read {
        double value;
        double width;
    };
    Read rawFor(const QuillowControls& controls, const Take& take, double pos) const;

    Take* liveTake() const { return live_.load(); }
    Take& incomingTake() { return *incoming_; }
    Take& snapshotTake() { return *snapshot_; }
    int32_t state() const { return state_; }

    // Hand-over with the file worker and the panel (sequentially consistent atomics).
    std::atomic<int32_t> swapState{SWAP_NONE};
    std::atomic<bool> snapshotRequest{false};
    std::atomic<bool> snapshotReady{false};
    std::atomic<int32_t> undoRequests{0};
    std::atomic<int32_t> recordingsDone{0};
    std::atomic<int32_t> punchesDone{0};
    std::atomic<int32_t> takesInstalled{0};

    int32_t holdSamples = 1;

  private:
    /** What one sample's controls and timebase give every step of process. */
    struct Tick {
        double barPos = 0.0, prevPos = 0.0, g = 0.0;
        bool loopTurnedOff = false, reset = false;
        bool recordEdge = false, punchEdge = false, startEdge = false, stopRequest = false;
    };
    /** Where playback reads this sample (0..1 of the take), or that a one-shot has stopped. */
    struct Playhead {
        double pos = 0.0;
        bool stopped = false;
    };
    /** What the punch step of one sample works with. */
    struct PunchTick {
        const QuillowControls& c;
        const Take& take;
        double pos, ratio, g;
        bool stopped;
        double d;  // the ramps' step per sample
    };

    Tick readTick(const QuillowControls& c, const shapes::Timebase::Step& step);
    void updateMonitorCoefficient(const QuillowControls& c);
    QuillowStep recordingStep(const shapes::Timebase::Step& step, const Tick& t);
    QuillowStep passThrough(const Tick& t);
    void followTake(const Take& take, Take& source, bool readFromUndo);
    Playhead syncPlayhead(const QuillowControls& c, const Take& take, const Tick& t, double ratio,
                          QuillowStep& out);
    Playhead freePlayhead(const QuillowControls& c, const Take& take, const Tick& t, double ratio,
                          QuillowStep& out);
    static void turnPlayhead(const QuillowControls& c, Playhead& head);
    double heldRead(const QuillowControls& c, const Take& source, const Playhead& head, bool reset);
    void punchStep(const PunchTick& p, bool punchEdge, bool punchAvailable, double b);
    void punchWrite(const PunchTick& p);
    void punchFadeIn(const PunchTick& p);
    void punchFadeOut(const PunchTick& p);
    void monitorDecay(const PunchTick& p);
    void punchIdleTail(const PunchTick& p);

    void service();
    void beginRec(const QuillowControls& c, const shapes::Timebase::Step& step, double barPos, double prevPos,
                  double g);
    void cue(const QuillowControls& c, const shapes::Timebase::Step& step, double barPos, double prevPos);
    void startRec(const QuillowControls& c, double origin);
    void recordSample(const shapes::Timebase::Step& step, double barPos, double g, QuillowStep& out);
    void endRec(bool finished);
    void startPunch(double x);
    void copyUndoSlice(int32_t i);
    void copyAllUndoBlocks();
    void copyNextUndoBlock();
    int32_t maxPunchStep(const QuillowControls& c, const Take& take, double ratio) const;
    void punchSample(const QuillowControls& c, Take& take, double pos, int32_t maxStep, double g);
    void writePunchSlot(Take& take);
    void endPunch();
    void swapLiveAndUndo();
    void stateStep(const QuillowControls& c, const shapes::Timebase::Step& step, double barPos,
                   double prevPos, double g, bool recordEdge, bool& punchEdge, bool startEdge,
                   bool stopRequest);
    void advanceMonitor(double g);
    bool wouldSmooth(const QuillowControls& c, const Take& take) const;

    std::array<std::unique_ptr<Take>, 4> takes_;
    std::atomic<Take*> live_;
    Take* incoming_;
    Take* undo_;
    Take* snapshot_;

    bool atBoundary_ = true;
    Take* snapshotSource_ = nullptr;
    int32_t snapshotPos_ = 0;
    bool inService_ = false;

    std::vector<uint8_t> undoBlockSaved_ = std::vector<uint8_t>(kUndoBlocks, 1);
    int32_t undoPending_ = 0;
    int32_t undoScan_ = 0;

    std::vector<uint8_t> slotWritten_ = std::vector<uint8_t>(kTakeCapacity, 0);
    int32_t slotIndex_ = -1;
    double slotSum_ = 0.0;
    int32_t slotCount_ = 0;
    int32_t firstSlot_ = 0;
    double recElapsed_ = 0.0;
    double recAnchorPos_ = 0.0;
    double recAnchorElapsed_ = 0.0;
    int64_t freeSamples_ = 0;

    int32_t state_ = Q_IDLE;
    bool prevRecordGate_ = false;
    bool prevPunchGate_ = false;
    bool startedByPunch_ = false;
    double armLevel_ = 0.0;
    double punchMix_ = 0.0;
    bool punchFadingOut_ = false;
    double monitorLevel_ = 0.0;
    copperlad::OnePoleSlew<double> monitor_;
    double lastSmoothMs_ = -1.0;
    int32_t coefCountdown_ = 0;

    double syncOrigin_ = 0.0;
    double prevBarPos_ = 0.0;
    bool prevLoop_ = false;
    bool havePrevLoop_ = false;
    bool oncePlaying_ = false;
    double onceStart_ = 0.0;
    double freePhase_ = 0.0;
    bool resync_ = true;
    bool prevSyncLoop_ = false;
    double lastCycle_ = 0.0;
    double lastRatio_ = 1.0;
    double lastTakeBars_ = 0.0;
    int32_t holdCountdown_ = 0;
    double rampValue_ = 0.0;
    double rampTarget_ = 0.0;
    double rampStep_ = 0.0;
    int32_t rampLeft_ = 0;
    bool rampActive_ = false;
    double lastOutput_ = 0.0;

    TakeSmoother smoother_;
    const Take* smoothTake_ = nullptr;
    int32_t smoothGeneration_ = 0;
    int32_t smoothLength_ = -1;

    double sampleRate_ = 48000.0;
};

}  // namespace recorders
