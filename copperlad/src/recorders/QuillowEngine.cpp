#include "recorders/QuillowEngine.hpp"

#include "common/Finite.hpp"
#include "common/TableIndex.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace recorders {

using copperlad::clampFinite;
using copperlad::clampVolts;
using copperlad::finiteOr0;

namespace {

double clampBpm(double bpm) {
    return clampFinite(bpm, 1.0, 1000.0, 120.0);
}

int32_t lengthIndexOf(int32_t index) {
    return std::clamp(index, 0, 6);
}

// A sample at which the phase counts as having reached the end of a cycle.
constexpr double kCycleEnd = 0.999999999;

}  // namespace

QuillowEngine::QuillowEngine() {
    for (auto& take : takes_) take = std::make_unique<Take>();
    live_.store(takes_[0].get());
    incoming_ = takes_[1].get();
    undo_ = takes_[2].get();
    snapshot_ = takes_[3].get();
}

void QuillowEngine::setSampleRate(double sr) {
    sampleRate_ = sr >= 1.0 && std::isfinite(sr) ? sr : 1.0;
    lastSmoothMs_ = -1.0;
}

double QuillowEngine::syncRatio(double x) {
    if (!std::isfinite(x)) return 1.0;
    if (x < -4.0) return 1.0 / 16.0;
    if (x > 4.0) return 16.0;
    return std::exp2(std::round(x));
}

double QuillowEngine::freeRatio(double x) {
    if (!std::isfinite(x)) return 1.0;
    if (x < -4.0) return 1.0 / 16.0;
    if (x > 4.0) return 16.0;
    return std::exp2(x);
}

// --- hand-over -------------------------------------------------------------------------------

void QuillowEngine::swapLiveAndUndo() {
    Take* live = live_.load();
    live_.store(undo_);
    undo_ = live;
}

void QuillowEngine::service() {
    inService_ = true;
    if (atBoundary_) {
        int32_t due = SWAP_AT_CYCLE_END;
        swapState.compare_exchange_strong(due, SWAP_NOW);
    }
    int32_t now = SWAP_NOW;
    if (swapState.compare_exchange_strong(now, SWAP_INSTALLING)) {
        if (state_ == Q_RECORDING || state_ == Q_PUNCHING) {
            // The recording or punch in progress is dropped; the take from before it returns.
            copyAllUndoBlocks();
            swapLiveAndUndo();
            state_ = Q_IDLE;
            punchFadingOut_ = startedByPunch_ = oncePlaying_ = false;
            resync_ = true;
            punchMix_ = 0.0;
            slotIndex_ = -1;
        } else {
            if (punchFadingOut_) endPunch();
            state_ = Q_IDLE;
            startedByPunch_ = false;
        }
        Take* oldLive = live_.load();
        Take* oldUndo = undo_;
        undo_ = oldLive;
        live_.store(incoming_);
        incoming_ = oldUndo;
        freePhase_ = 0.0;
        onceStart_ = 0.0;
        undoPending_ = 0;
        oncePlaying_ = false;
        resync_ = true;
        takesInstalled.fetch_add(1);
        swapState.store(SWAP_NONE);
    }

    int32_t undos = undoRequests.exchange(0);
    // Undo swaps two takes, so only the parity of a burst of requests beyond the first matters.
    if (undos > 2) undos = 2 + undos % 2;
    for (int32_t k = 0; k < undos; ++k) {
        if (state_ == Q_RECORDING)
            endRec(false);
        else if (state_ == Q_PUNCHING || punchFadingOut_)
            endPunch();
        state_ = Q_IDLE;
        startedByPunch_ = false;
        copyAllUndoBlocks();
        swapLiveAndUndo();
        oncePlaying_ = false;
        freePhase_ = 0.0;
        onceStart_ = 0.0;
        resync_ = true;
    }

    if (snapshotRequest.exchange(false)) {
        snapshotSource_ = live_.load();
        snapshotPos_ = 0;
    }
    if (snapshotSource_) {
        Take* live = live_.load();
        const bool quiet =
            live == snapshotSource_ && state_ != Q_RECORDING && state_ != Q_PUNCHING && !punchFadingOut_;
        const int32_t length = std::clamp(live->length, 0, kTakeCapacity);
        if (quiet) {
            int32_t end = std::min(snapshotPos_ + kUndoBlock, length);
            if (end > snapshotPos_)
                std::memcpy(&snapshot_->samples[snapshotPos_], &live->samples[snapshotPos_],
                            sizeof(float) * static_cast<size_t>(end - snapshotPos_));
            snapshotPos_ = std::max(end, snapshotPos_);
        } else {
            std::memcpy(snapshot_->samples.data(), live->samples.data(),
                        sizeof(float) * static_cast<size_t>(length));
            snapshotPos_ = length;
        }
        if (snapshotPos_ >= length) {
            snapshot_->copyMetaFrom(*live);
            snapshotSource_ = nullptr;
            snapshotReady.store(true);
        }
    }

    if (undoPending_ > 0) copyNextUndoBlock();
    inService_ = false;
}

// --- undo copy of a punch --------------------------------------------------------------------

void QuillowEngine::copyUndoSlice(int32_t i) {
    if (undoPending_ <= 0 || i < 0) return;
    int32_t block = i / kUndoBlock;
    if (block >= kUndoBlocks || undoBlockSaved_[block]) return;
    const Take& live = *live_.load();
    int32_t begin = block * kUndoBlock;
    int32_t end = std::min(begin + kUndoBlock, live.length);
    if (end > begin)
        std::memcpy(&undo_->samples[begin], &live.samples[begin],
                    sizeof(float) * static_cast<size_t>(end - begin));
    undoBlockSaved_[block] = 1;
    --undoPending_;
}

void QuillowEngine::copyNextUndoBlock() {
    while (undoScan_ < kUndoBlocks && undoBlockSaved_[undoScan_]) ++undoScan_;
    if (undoScan_ >= kUndoBlocks) {
        undoPending_ = 0;
        return;
    }
    copyUndoSlice(undoScan_ * kUndoBlock);
}

void QuillowEngine::copyAllUndoBlocks() {
    while (undoPending_ > 0) copyNextUndoBlock();
}

// --- recording -------------------------------------------------------------------------------

void QuillowEngine::beginRec(const QuillowControls& c, const shapes::Timebase::Step& step, double barPos,
                             double prevPos, double g) {
    int32_t waiting = SWAP_AT_CYCLE_END;
    swapState.compare_exchange_strong(waiting, SWAP_NONE);
    if (c.sync) {
        state_ = Q_CUED;
        cue(c, step, barPos, prevPos);
    } else if (c.startOn == 1) {
        state_ = Q_ARMED;
        armLevel_ = g;
    } else {
        startRec(c, barPos);
    }
}

void QuillowEngine::cue(const QuillowControls& c, const shapes::Timebase::Step& step, double barPos,
                        double prevPos) {
    state_ = Q_CUED;
    if (step.restarted) {
        startRec(c, 0.0);
        return;
    }
    if (!(barPos > prevPos)) return;
    // A 1/4- or 1/2-bar take starts on the next quarter or half bar, longer takes on the next bar.
    double bars = kLengthBars[lengthIndexOf(c.lengthIndex)];
    double unit = bars > 1.0 ? 1.0 : bars;
    double k = std::floor(barPos / unit + 1e-9);
    if (std::floor(prevPos / unit + 1e-9) < k) startRec(c, unit * k);
}

void QuillowEngine::startRec(const QuillowControls& c, double origin) {
    if (state_ == Q_PUNCHING || punchFadingOut_) endPunch();
    Take& t = *undo_;
    undoPending_ = 0;
    t.clearMeta();
    t.modified = true;
    t.bpm = clampBpm(c.bpm);
    if (c.sync) {
        t.mode = TAKE_SYNC;
        t.bars = kLengthBars[lengthIndexOf(c.lengthIndex)];
        t.seconds = t.bars * 240.0 / t.bpm;
        t.length =
            static_cast<int32_t>(std::clamp(std::round(t.seconds * 1000.0), 1.0, double(kTakeCapacity)));
        std::fill(slotWritten_.begin(), slotWritten_.begin() + t.length, uint8_t{0});
        recAnchorPos_ = syncOrigin_ = origin;
        recElapsed_ = recAnchorElapsed_ = 0.0;
    } else {
        t.mode = TAKE_FREE;
        freeSamples_ = 0;
    }
    undo_ = live_.load();
    live_.store(&t);
    slotSum_ = 0.0;
    slotCount_ = 0;
    slotIndex_ = -1;
    state_ = Q_RECORDING;
    monitorLevel_ = 1.0;
    monitor_.value = lastOutput_;
}

void QuillowEngine::recordSample(const shapes::Timebase::Step& step, double barPos, double g,
                                 QuillowStep& out) {
    Take& t = *live_.load();
    if (t.mode == TAKE_FREE) {
        auto ms =
            static_cast<int64_t>(std::floor(static_cast<double>(freeSamples_) * 1000.0 / sampleRate_ + 0.5));
        if (ms > kTakeCapacity - 1) {
            out.capReached = true;
            endRec(true);
            return;
        }
        auto slot = static_cast<int32_t>(ms);
        if (slot == slotIndex_) {
            slotSum_ += g;
            ++slotCount_;
        } else {
            if (slotIndex_ >= 0) {
                float average = static_cast<float>(slotSum_ / slotCount_);
                for (int32_t k = slotIndex_; k < slot; ++k) t.samples[k] = average;
                t.length = slot;
                t.seconds = slot * 0.001;
            }
            slotIndex_ = slot;
            slotSum_ = g;
            slotCount_ = 1;
        }
        ++freeSamples_;
        out.position = 1.0;
        return;
    }

    double e;
    if (step.restarted) {
        // The recording carries on across a reset and stays aligned with what it recorded.
        e = recElapsed_;
        recAnchorPos_ = barPos;
        recAnchorElapsed_ = e;
        syncOrigin_ = barPos - e;
    } else {
        double d = barPos - recAnchorPos_;
        e = d < 0.0 ? recAnchorElapsed_ : recAnchorElapsed_ + d;
    }
    recElapsed_ = e;
    if (e >= t.bars - 1e-9) {
        endRec(true);
        return;
    }
    auto h = static_cast<int32_t>(std::floor(e / t.bars * t.length + 0.5));
    if (h >= t.length) h -= t.length;
    if (slotIndex_ < 0) {
        firstSlot_ = h;
        slotIndex_ = h;
        slotSum_ = g;
        slotCount_ = 1;
    } else if (h == slotIndex_) {
        slotSum_ += g;
        ++slotCount_;
    } else {
        t.samples[slotIndex_] = static_cast<float>(slotSum_ / slotCount_);
        slotWritten_[slotIndex_] = 1;
        slotIndex_ = h;
        slotSum_ = g;
        slotCount_ = 1;
    }
    out.position = static_cast<double>(h) / t.length;
}

void QuillowEngine::endRec(bool finished) {
    Take& t = *live_.load();
    const bool pending = slotIndex_ >= 0 && slotCount_ > 0;
    const double average = pending ? slotSum_ / slotCount_ : 0.0;
    if (t.mode == TAKE_FREE) {
        int32_t n;
        if (finished) {
            n = kTakeCapacity;
            t.seconds = 180.0;
        } else {
            double ms = std::round(static_cast<double>(freeSamples_) * 1000.0 / sampleRate_);
            if (ms < 1.0) {
                n = 1;
                t.seconds = 0.001;
            } else if (ms > kTakeCapacity) {
                n = kTakeCapacity;
                t.seconds = 180.0;
            } else {
                n = static_cast<int32_t>(ms);
                t.seconds = n * 0.001;
            }
        }
        int32_t w;
        if (pending && slotIndex_ < n) {
            t.samples[slotIndex_] = static_cast<float>(average);
            w = slotIndex_;
        } else if (pending) {
            w = std::min(n, t.length) - 1;
        } else {
            w = finished ? std::min(t.length, kTakeCapacity) - 1 : std::min(n, t.length) - 1;
        }
        if (w < 0) {
            t.samples[0] = static_cast<float>(average);
            w = 0;
        }
        std::fill(t.samples.begin() + w + 1, t.samples.begin() + std::max(n, w + 1), t.samples[w]);
        t.length = n;
        t.bars = effectiveBars(t);
    } else {
        if (pending && (!finished || !slotWritten_[slotIndex_])) {
            t.samples[slotIndex_] = static_cast<float>(average);
            slotWritten_[slotIndex_] = 1;
        }
        // Unrecorded slots repeat the last value recorded before them, going round from the start.
        const int32_t n = t.length;
        float v = 0.f;
        for (int32_t k = 0; k < n; ++k) {
            int32_t i = (firstSlot_ + k) % n;
            if (slotWritten_[i]) {
                v = t.samples[i];
                break;
            }
        }
        for (int32_t k = 0; k < n; ++k) {
            int32_t i = (firstSlot_ + k) % n;
            if (slotWritten_[i])
                v = t.samples[i];
            else
                t.samples[i] = v;
        }
    }
    t.generation = newTakeVersion();
    state_ = Q_IDLE;
    startedByPunch_ = oncePlaying_ = false;
    slotIndex_ = -1;
    resync_ = true;
    freePhase_ = 0.0;
    onceStart_ = 0.0;
    if (!inService_) recordingsDone.fetch_add(1);
}

// --- punch -----------------------------------------------------------------------------------

void QuillowEngine::startPunch(double x) {
    Take& live = *live_.load();
    undo_->copyMetaFrom(live);
    const int32_t blocks = (live.length + kUndoBlock - 1) / kUndoBlock;
    std::fill(undoBlockSaved_.begin(), undoBlockSaved_.end(), uint8_t{1});
    std::fill(undoBlockSaved_.begin(), undoBlockSaved_.begin() + blocks, uint8_t{0});
    undoScan_ = 0;
    undoPending_ = blocks;
    live.modified = true;
    slotCount_ = 0;
    slotIndex_ = -1;
    slotSum_ = 0.0;
    state_ = Q_PUNCHING;
    punchMix_ = 0.0;
    if (monitorLevel_ <= 0.0) monitor_.value = x;
}

int32_t QuillowEngine::maxPunchStep(const QuillowControls& c, const Take& take, double ratio) const {
    double x;
    if (c.sync)
        x = ratio * clampBpm(c.bpm) / 240.0 / (effectiveBars(take) * sampleRate_);
    else
        x = ratio / (std::max(take.seconds, 0.001) * sampleRate_);
    double steps = std::ceil(take.length * 1.5 * x) + 1.0;
    return static_cast<int32_t>(std::min<double>(take.length, steps));
}

void QuillowEngine::writePunchSlot(Take& take) {
    copyUndoSlice(slotIndex_);
    double v = take.samples[slotIndex_];
    take.samples[slotIndex_] = static_cast<float>(clampVolts(v + (slotSum_ / slotCount_ - v) * punchMix_));
}

void QuillowEngine::punchSample(const QuillowControls& c, Take& take, double pos, int32_t maxStep, double g) {
    const int32_t n = take.length;
    if (n < 1) return;
    const int32_t span = c.loop ? n : n - 1;
    auto t = static_cast<int32_t>(std::floor(std::clamp(pos, 0.0, 1.0) * span + 0.5));
    t = c.loop ? t % n : std::min(t, n - 1);
    if (slotIndex_ < 0) {
        slotIndex_ = t;
        slotSum_ = 0.0;
        slotCount_ = 0;
    } else if (t != slotIndex_) {
        int32_t r = t - slotIndex_;
        if (c.loop) {
            // The play head took the shorter way round the loop.
            if (r > n / 2)
                r -= n;
            else if (r < -(n / 2))
                r += n;
        }
        int32_t steps = std::abs(r);
        const int32_t direction = r > 0 ? 1 : -1;
        if (steps > maxStep) steps = 1;  // a jump, such as a wrap of the timebase
        for (int32_t k = 0; k < steps && slotCount_ > 0; ++k) {
            writePunchSlot(take);
            slotIndex_ += direction;
            if (c.loop)
                slotIndex_ = (slotIndex_ % n + n) % n;
            else
                slotIndex_ = std::clamp(slotIndex_, 0, n - 1);
        }
        slotIndex_ = t;
        slotSum_ = 0.0;
        slotCount_ = 0;
    }
    slotSum_ += g;
    ++slotCount_;
}

void QuillowEngine::endPunch() {
    Take& live = *live_.load();
    if (slotIndex_ >= 0 && slotCount_ > 0 && slotIndex_ < live.length) writePunchSlot(live);
    live.generation = newTakeVersion();
    punchFadingOut_ = false;
    if (state_ == Q_PUNCHING) state_ = Q_IDLE;
    punchMix_ = 0.0;
    slotIndex_ = -1;
    if (!inService_) punchesDone.fetch_add(1);
}

// --- per sample ------------------------------------------------------------------------------

void QuillowEngine::advanceMonitor(double g) {
    monitor_.follow(g);
}

bool QuillowEngine::wouldSmooth(const QuillowControls& c, const Take& take) const {
    return take.seconds > 0.0 && take.length >= 1 && smoothingWidth(take, c.smoothMs) > 0.5;
}

void QuillowEngine::stateStep(const QuillowControls& c, const shapes::Timebase::Step& step, double barPos,
                              double prevPos, double g, bool recordEdge, bool& punchEdge, bool startEdge,
                              bool stopRequest) {
    (void)startEdge;
    auto recordFromPunch = [&] {
        startedByPunch_ = false;
        int32_t waiting = SWAP_AT_CYCLE_END;
        swapState.compare_exchange_strong(waiting, SWAP_NONE);
        if (c.sync) {
            cue(c, step, barPos, prevPos);
        } else if (c.startOn == 1) {
            state_ = Q_ARMED;
            armLevel_ = g;
        } else {
            startRec(c, barPos);
        }
    };
    switch (state_) {
        case Q_IDLE:
            if (recordEdge) {
                startedByPunch_ = false;
                beginRec(c, step, barPos, prevPos, g);
            } else if (punchEdge && live_.load()->length < 1) {
                // A punch on an empty take records; the punch button then ends the recording.
                startedByPunch_ = true;
                beginRec(c, step, barPos, prevPos, g);
            }
            break;
        case Q_ARMED:
            if (stopRequest) {
                state_ = Q_IDLE;
                startedByPunch_ = false;
            } else if (c.sync) {
                cue(c, step, barPos, prevPos);
            } else if (std::fabs(g - armLevel_) > 0.05) {
                startRec(c, barPos);
            }
            break;
        case Q_RECORDING:
            if (stopRequest) endRec(false);
            break;
        case Q_PUNCH_ARMED:
            if (recordEdge) recordFromPunch();
            break;
        case Q_PUNCHING:
            if (recordEdge) {
                punchFadingOut_ = true;
                recordFromPunch();
            }
            break;
        case Q_CUED:
            if (stopRequest) {
                state_ = Q_IDLE;
                startedByPunch_ = false;
            } else if (c.sync) {
                cue(c, step, barPos, prevPos);
            } else {
                beginRec(c, step, barPos, prevPos, g);
            }
            break;
        default:
            state_ = Q_IDLE;
            break;
    }
}

QuillowStep QuillowEngine::process(const QuillowControls& c, const shapes::Timebase::Step& step) {
    service();
    Tick t = readTick(c, step);
    updateMonitorCoefficient(c);

    const int32_t stateBefore = state_;
    stateStep(c, step, t.barPos, t.prevPos, t.g, t.recordEdge, t.punchEdge, t.startEdge, t.stopRequest);
    const bool punchAvailable = t.punchEdge && !startedByPunch_ && state_ == stateBefore;

    if (state_ == Q_RECORDING) return recordingStep(step, t);
    Take& take = *live_.load();
    if (take.length < 1) return passThrough(t);

    const bool readFromUndo = state_ == Q_PUNCHING || punchFadingOut_;
    Take& source = readFromUndo ? *undo_ : take;
    followTake(take, source, readFromUndo);

    QuillowStep out;
    const double ratio = speedRatio(c);
    if (t.reset) {
        resync_ = true;
        oncePlaying_ = true;
        freePhase_ = 0.0;
        onceStart_ = 0.0;
    }
    Playhead head = c.sync ? syncPlayhead(c, take, t, ratio, out) : freePlayhead(c, take, t, ratio, out);
    turnPlayhead(c, head);
    out.position = head.pos;
    if (readFromUndo && undoPending_ > 0 && take.length > 0) {
        const int32_t span = c.loop ? take.length : take.length - 1;
        auto i = static_cast<int32_t>(std::floor(std::clamp(head.pos, 0.0, 1.0) * span));
        copyUndoSlice(i % take.length);
        copyUndoSlice((i + 1) % take.length);
    }

    double b = heldRead(c, source, head, t.reset);
    const PunchTick punch{c, take, head.pos, ratio, t.g, head.stopped, 100.0 / sampleRate_};
    punchStep(punch, t.punchEdge, punchAvailable, b);

    if (monitorLevel_ > 0.0) {
        advanceMonitor(t.g);
        b = b + monitorLevel_ * (monitor_.value - b);
    }
    lastOutput_ = b;
    out.value = clampVolts(b);
    out.state = state_;
    return out;
}

QuillowEngine::Tick QuillowEngine::readTick(const QuillowControls& c, const shapes::Timebase::Step& step) {
    Tick t;
    t.barPos = static_cast<double>(step.cycle) + finiteOr0(step.phase);
    t.g = clampVolts(c.gesture);
    t.loopTurnedOff = havePrevLoop_ && prevLoop_ && !c.loop;
    prevLoop_ = c.loop;
    havePrevLoop_ = true;
    t.prevPos = prevBarPos_;
    prevBarPos_ = t.barPos;
    t.reset = step.restarted;
    if (t.reset) syncOrigin_ = 0.0;

    t.recordEdge = c.recordGate && !prevRecordGate_;
    t.punchEdge = c.punchGate && !prevPunchGate_;
    prevRecordGate_ = c.recordGate;
    prevPunchGate_ = c.punchGate;
    // A recording started by the punch gate is stopped by it too.
    t.startEdge = startedByPunch_ ? t.punchEdge : t.recordEdge;
    const bool startLevel = startedByPunch_ ? c.punchGate : c.recordGate;
    t.stopRequest = c.recordButtons == 1 ? !startLevel : t.startEdge;
    return t;
}

void QuillowEngine::updateMonitorCoefficient(const QuillowControls& c) {
    const int32_t countdown = coefCountdown_--;
    if (countdown > 1 && lastSmoothMs_ >= 0.0) return;
    coefCountdown_ = 32;
    double ms = clampSmoothMs(c.smoothMs);
    if (ms != lastSmoothMs_) {
        monitor_.coefficient = copperlad::slewCoefficient(ms, sampleRate_);
        lastSmoothMs_ = ms;
    }
}

QuillowStep QuillowEngine::recordingStep(const shapes::Timebase::Step& step, const Tick& t) {
    QuillowStep out;
    recordSample(step, t.barPos, t.g, out);
    atBoundary_ = true;
    rampActive_ = false;
    advanceMonitor(t.g);
    lastOutput_ = monitor_.value;
    out.value = clampVolts(monitor_.value);
    out.state = state_;
    return out;
}

QuillowStep QuillowEngine::passThrough(const Tick& t) {
    QuillowStep out;
    atBoundary_ = true;
    rampActive_ = false;
    lastOutput_ = t.g;
    out.value = t.g;
    out.state = state_;
    return out;
}

void QuillowEngine::followTake(const Take& take, Take& source, bool readFromUndo) {
    if (&take != smoothTake_ || take.generation != smoothGeneration_ || take.length != smoothLength_) {
        smoother_.invalidate();
        smoothTake_ = &take;
        smoothGeneration_ = take.generation;
        smoothLength_ = take.length;
    }
    if (!smoother_.complete()) {
        if (readFromUndo) copyAllUndoBlocks();
        smoother_.rebuildStep(source, 64);
    }
}

QuillowEngine::Playhead QuillowEngine::syncPlayhead(const QuillowControls& c, const Take& take, const Tick& t,
                                                    double ratio, QuillowStep& out) {
    Playhead head;
    const double tb = effectiveBars(take);
    const double p = (t.barPos - syncOrigin_) * ratio / tb;
    if (c.loop) {
        const double q = p + 1e-9;
        const double cycle = std::floor(q);
        head.pos = q - cycle;
        if (head.pos > 0.999999) head.pos = 0.0;
        // A cycle ends only when nothing that sets the cycle length changed since the last one.
        if (!resync_ && prevSyncLoop_ && lastRatio_ == ratio && lastTakeBars_ == tb && cycle > lastCycle_) {
            out.endOfCycle = true;
            atBoundary_ = true;
        } else {
            atBoundary_ = false;
        }
        lastCycle_ = cycle;
        resync_ = false;
        prevSyncLoop_ = true;
    } else {
        if (t.loopTurnedOff) {
            // The one-shot plays out the current cycle.
            onceStart_ = std::floor(p + 1e-9);
            oncePlaying_ = true;
        }
        if (oncePlaying_) {
            const double d = p - onceStart_;
            if (d >= kCycleEnd) {
                oncePlaying_ = false;
                out.endOfCycle = true;
                head.stopped = true;
            } else {
                head.pos = d;
            }
        } else {
            head.stopped = true;
        }
        prevSyncLoop_ = false;
        atBoundary_ = head.stopped;
    }
    lastRatio_ = ratio;
    lastTakeBars_ = tb;
    return head;
}

QuillowEngine::Playhead QuillowEngine::freePlayhead(const QuillowControls& c, const Take& take, const Tick& t,
                                                    double ratio, QuillowStep& out) {
    Playhead head;
    const double inc = ratio / (std::max(take.seconds, 0.001) * sampleRate_);
    if (c.loop) {
        freePhase_ += inc;
        if (freePhase_ >= kCycleEnd) {
            out.endOfCycle = true;
            freePhase_ = std::max(freePhase_ - std::floor(freePhase_ + 1e-9), 0.0);
            atBoundary_ = true;
        } else {
            atBoundary_ = false;
        }
        head.pos = freePhase_;
    } else {
        if (t.loopTurnedOff) oncePlaying_ = true;  // the one-shot continues from the current phase
        if (oncePlaying_) {
            freePhase_ += inc;
            if (freePhase_ >= kCycleEnd) {
                out.endOfCycle = true;
                oncePlaying_ = false;
                head.stopped = true;
            } else {
                head.pos = freePhase_;
            }
        } else {
            head.stopped = true;
        }
        atBoundary_ = head.stopped;
    }
    prevSyncLoop_ = false;
    lastRatio_ = ratio;
    lastTakeBars_ = 0.0;
    return head;
}

void QuillowEngine::turnPlayhead(const QuillowControls& c, Playhead& head) {
    if (head.stopped) {
        // A stopped one-shot rests at its start or its end, as the idle output asks.
        head.pos = c.idleOutput == 1 ? 0.0 : 1.0;
        if (c.reverse) head.pos = 1.0 - head.pos;
    } else if (c.reverse) {
        head.pos = 1.0 - head.pos;
        if (c.loop) head.pos -= std::floor(head.pos);
    }
}

double QuillowEngine::heldRead(const QuillowControls& c, const Take& source, const Playhead& head,
                               bool reset) {
    auto read = [&] { return head.stopped && c.idleOutput == 2 ? 0.0 : rawFor(c, source, head.pos).value; };
    if (holdSamples < 2) return read();
    // Reads every holdSamples samples, with a straight ramp between them.
    if (rampActive_ && !reset && --holdCountdown_ >= 1) {
        if (rampLeft_ >= 1) {
            --rampLeft_;
            rampValue_ = rampLeft_ == 0 ? rampTarget_ : rampValue_ + rampStep_;
        }
        return rampValue_;
    }
    holdCountdown_ = holdSamples;
    const double t = read();
    if (!rampActive_) {
        rampValue_ = rampTarget_ = t;
        rampLeft_ = 0;
        rampActive_ = true;
        return t;
    }
    rampTarget_ = t;
    rampStep_ = (t - rampValue_) / holdSamples;
    rampLeft_ = holdSamples - 1;
    rampValue_ += rampStep_;
    return rampValue_;
}

// Punch step: 10 ms ramps in and out.
void QuillowEngine::punchStep(const PunchTick& p, bool punchEdge, bool punchAvailable, double b) {
    const bool punchStop = p.c.recordButtons == 1 ? !p.c.punchGate : punchEdge;
    switch (state_) {
        case Q_PUNCH_ARMED:
            if (punchStop || p.stopped) {
                state_ = Q_IDLE;
                punchIdleTail(p);
            } else if (std::fabs(p.g - armLevel_) > 0.05) {
                if (punchFadingOut_) {
                    punchFadingOut_ = false;
                    state_ = Q_PUNCHING;
                } else {
                    startPunch(b);
                }
                punchFadeIn(p);
            } else {
                punchIdleTail(p);
            }
            break;
        case Q_PUNCHING:
            if (p.stopped) {
                endPunch();
                monitorDecay(p);
            } else if (punchStop) {
                state_ = Q_IDLE;
                punchFadingOut_ = true;
                punchFadeOut(p);
            } else if (punchFadingOut_) {
                punchFadeOut(p);
            } else {
                punchFadeIn(p);
            }
            break;
        case Q_IDLE:
            if (punchAvailable && !p.stopped) {
                if (p.c.startOn == 1 && !punchFadingOut_) {
                    state_ = Q_PUNCH_ARMED;
                    armLevel_ = p.g;
                    monitorDecay(p);
                } else if (punchFadingOut_) {
                    punchFadingOut_ = false;
                    state_ = Q_PUNCHING;
                    punchFadeIn(p);
                } else {
                    startPunch(b);
                    punchFadeIn(p);
                }
            } else {
                punchIdleTail(p);
            }
            break;
        default:
            punchIdleTail(p);
            break;
    }
}

void QuillowEngine::punchWrite(const PunchTick& p) {
    punchSample(p.c, *live_.load(), p.pos, maxPunchStep(p.c, *live_.load(), p.ratio), p.g);
}

void QuillowEngine::punchFadeIn(const PunchTick& p) {
    punchMix_ = std::min(punchMix_ + p.d, 1.0);
    monitorLevel_ = std::min(monitorLevel_ + p.d, 1.0);
    punchWrite(p);
}

void QuillowEngine::punchFadeOut(const PunchTick& p) {
    monitorLevel_ = std::min(monitorLevel_ + p.d, 1.0);
    punchMix_ -= p.d;
    if (punchMix_ <= 0.0) {
        punchMix_ = 0.0;
        endPunch();
    } else {
        punchWrite(p);
    }
}

void QuillowEngine::monitorDecay(const PunchTick& p) {
    if (monitorLevel_ <= 0.0) return;
    // Hold the live gesture until the smoothed take it falls back to is ready.
    if (!smoother_.complete() && wouldSmooth(p.c, p.take)) return;
    monitorLevel_ = std::max(monitorLevel_ - p.d, 0.0);
}

void QuillowEngine::punchIdleTail(const PunchTick& p) {
    if (!punchFadingOut_)
        monitorDecay(p);
    else if (p.stopped)
        endPunch();
    else
        punchFadeOut(p);
}

// --- reads -----------------------------------------------------------------------------------

QuillowEngine::Read QuillowEngine::rawFor(const QuillowControls& c, const Take& take, double pos) const {
    const int32_t n = take.length;
    const double span = c.loop ? n : n - 1;
    double p = 0.0;
    if (pos >= 0.0 && pos <= 1.0)
        p = span * pos;
    else if (pos > 1.0)
        p = span;
    const double width = smoothingWidth(take, c.smoothMs);
    double value = smoother_.at(take, p, width, c.loop);
    return {finiteOr0(value), width};
}

void QuillowEngine::renderTrace(const QuillowControls& c, float* raw, float* shown, int n, int from, int to) {
    if (to < 0 || to > n) to = n;
    const Take& x = *live_.load();
    const int32_t L = x.length;
    const double width = smoothingWidth(x, c.smoothMs);
    const bool gathering = slotIndex_ >= 0 && slotCount_ >= 1;
    const bool syncRecording = state_ == Q_RECORDING && x.mode == TAKE_SYNC;
    const bool writing = state_ == Q_RECORDING || state_ == Q_PUNCHING || punchFadingOut_;
    for (int i = std::max(from, 0); i < to; ++i) {
        if (L < 1) {
            raw[i] = 0.f;
            shown[i] = static_cast<float>(clampVolts(c.gesture));
            continue;
        }
        const double p = n < 2 ? 0.0 : static_cast<double>(L - 1) * i / (n - 1);
        const int32_t j = copperlad::tableIndex(p, L - 1);
        const double u = p - j;
        double a, b;
        if (syncRecording) {
            // Only what this pass has recorded so far is shown; the rest is a gap.
            if (slotWritten_[j]) {
                a = x.samples[j];
            } else if (gathering && slotIndex_ == j) {
                a = slotSum_ / slotCount_;
            } else {
                raw[i] = shown[i] = NAN;
                continue;
            }
            if (j + 1 < L && slotWritten_[j + 1])
                b = x.samples[j + 1];
            else if (gathering && slotIndex_ == j + 1 && slotWritten_[j])
                b = slotSum_ / slotCount_;
            else
                b = a;
        } else {
            a = x.samples[j];
            b = j + 1 < L ? x.samples[j + 1] : a;
        }
        const double r = a + (b - a) * u;
        raw[i] = static_cast<float>(clampVolts(r));
        shown[i] = static_cast<float>(clampVolts(writing ? r : smoother_.at(x, p, width, c.loop)));
    }
}

}  // namespace recorders
