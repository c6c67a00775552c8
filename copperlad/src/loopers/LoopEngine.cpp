#include "loopers/LoopEngine.hpp"

#include "common/Random.hpp"
#include "common/TableIndex.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

float smoothstep(float x) {
    return x * x * (3.f - 2.f * x);
}

float sanitise(float x) {
    return std::isnan(x) || std::fabs(x) > 3.4028235e38f ? 0.f : x;
}

}  // namespace

LoopEngine::ResetResult LoopEngine::reset(float sampleRate, float seconds) {
    const auto n = static_cast<uint64_t>(static_cast<double>(sampleRate) * static_cast<double>(seconds));
    if (!(n <= kMaxFrames)) return ResetResult::TooLong;
    std::vector<float> left, right;
    try {
        left.assign(n, 0.f);
        right.assign(n, 0.f);
    } catch (const std::bad_alloc&) {
        return ResetResult::OutOfMemory;
    }
    capacityFrames_ = static_cast<uint32_t>(n);
    allocationFailed_ = false;
    maxSeconds_ = seconds;
    updateRateScalars(sampleRate);
    recording_ = false;
    writePos_ = loopLength_ = 0;
    invLoopLength_ = 0.f;
    recordGain_ = 1.f;
    recordGainStep_ = 0.f;
    stopPending_ = false;
    rngState_ = 0x9E3779B9u;
    decayStateL_ = decayStateR_ = 0.f;
    heads_.fill(PlayHead{});
    shownLoopLength_ = shownWritePos_ = 0;
    shownRecording_ = false;
    shownHeadPos_.fill(0.f);
    shownHeadStart_.fill(0.f);
    shownHeadEnd_.fill(1.f);
    shownHeadRunning_.fill(true);
    publish();
    bufferL.swap(left);
    bufferR.swap(right);
    return ResetResult::Ok;
}

void LoopEngine::updateRateScalars(float sampleRate) {
    sampleRate_ = sampleRate;
    crossfadeFrames_ = static_cast<uint32_t>(sampleRate * 0.005f + 0.5f);
    fadeStep_ = sampleRate > 999.99994f ? 999.99994f / sampleRate : 1.f;
    decayCoef_ = 1.f - std::exp(-37699.113f / sampleRate);  // a 6 kHz one-pole
    levelCoef_ = 1.f - std::exp(-499.99997f / sampleRate);  // 2 ms
    minWindowFrames_ = std::ceil(static_cast<double>(sampleRate) * 0.001);
    for (auto& head : windowCache_)
        for (WindowCacheEntry& e : head) e.loopLength = 0xFFFFFFFFu;
}

void LoopEngine::setSampleRate(float sampleRate) {
    const auto bufferFrames = static_cast<uint32_t>(bufferL.size());
    if (loopLength_ > 0 || recording_) {
        // The recorded material stays and plays at the new rate.
        updateRateScalars(sampleRate);
        capacityFrames_ = std::min(capacityFrames_, bufferFrames);
        return;
    }
    if (sampleRate == sampleRate_ && capacityFrames_ != 0 && capacityFrames_ == bufferFrames &&
        capacityFrames_ >= static_cast<uint32_t>(maxSeconds_ * sampleRate))
        return;
    if (reset(sampleRate, maxSeconds_) != ResetResult::Ok) {
        allocationFailed_ = true;
        updateRateScalars(sampleRate);
        capacityFrames_ = std::min(capacityFrames_, bufferFrames);
    }
}

void LoopEngine::publish() {
    ++changeCounter_;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    publishedCounter.store(changeCounter_, std::memory_order_release);
}

float LoopEngine::draw() {
    return static_cast<float>(copperlad::xorshift32(rngState_) >> 8) * 5.9604645e-8f - 0.5f;  // 2^-24
}

void LoopEngine::startOverdub() {
    recording_ = true;
    writePos_ = 0;
    stopPending_ = false;
    if (crossfadeFrames_ != 0) {
        recordGain_ = 0.f;
        recordGainStep_ = 1.f / static_cast<float>(crossfadeFrames_);
    } else {
        recordGain_ = 1.f;
        recordGainStep_ = 0.f;
    }
    if (writeMode_ == WriteMode::Decay && !bufferL.empty()) {
        decayStateL_ = bufferL[0];
        decayStateR_ = bufferR[0];
    }
}

void LoopEngine::toggleRecord(bool keepOverdubbing) {
    if (!recording_) {
        if (loopLength_ == 0) {
            // Without room for a single frame a first pass would write past the buffers.
            if (capacityFrames_ == 0) return;
            writePos_ = 0;
            recordGain_ = 1.f;
            recordGainStep_ = 0.f;
            recording_ = true;
        } else {
            if (!overdubAllowed_) return;
            startOverdub();
        }
        shownRecording_ = true;
        shownWritePos_ = 0;
        recordTick_ = 0;
        publish();
        return;
    }
    if (loopLength_ == 0) {
        loopLength_ = writePos_;
        invLoopLength_ = loopLength_ > 0 ? 1.f / static_cast<float>(loopLength_) : 0.f;
        shownLoopLength_ = loopLength_;
        if (keepOverdubbing && overdubAllowed_) {
            startOverdub();
            recordTick_ = 0;
        } else {
            recording_ = false;
            shownRecording_ = false;
        }
        publish();
        return;
    }
    if (recordGainStep_ > 0.f) {
        stopPending_ = !stopPending_;  // a second action during the fade-out cancels the stop
        return;
    }
    recording_ = false;
    shownRecording_ = false;
    shownLoopLength_ = loopLength_;
    publish();
}

void LoopEngine::changeWriteMode(WriteMode mode) {
    if (mode == WriteMode::Decay && recording_ && loopLength_ > 0 && writePos_ < bufferL.size()) {
        decayStateL_ = bufferL[writePos_];
        decayStateR_ = bufferR[writePos_];
    }
    writeMode_ = mode;
}

void LoopEngine::clear() {
    writePos_ = loopLength_ = 0;
    invLoopLength_ = 0.f;
    recording_ = stopPending_ = false;
    recordGain_ = 1.f;
    recordGainStep_ = 0.f;
    for (int i = 0; i < numHeads && i < kMaxHeads; ++i) {
        heads_[i].phase = 0.0;
        heads_[i].running = !heads_[i].oneShot;
        shownHeadRunning_[i] = heads_[i].running;
    }
    shownLoopLength_ = shownWritePos_ = 0;
    shownRecording_ = false;
    shownHeadPos_.fill(0.f);
    shownHeadStart_.fill(0.f);
    shownHeadEnd_.fill(1.f);
    publish();
}

void LoopEngine::windowBoundsUncached(const PlayHead& h, float offset, double& start, double& length) const {
    const double loop = loopLength_;
    length = static_cast<double>(h.size) * loop;
    if (length < minWindowFrames_) length = minWindowFrames_;
    if (length > loop) length = loop;
    const float c = h.position + offset;
    const double centre = c < 0.f ? 0.0 : (c > 1.f ? loop : static_cast<double>(c) * loop);
    if (grid_ > 1 && !h.gridExclude) {
        const double cell = loop / grid_;
        long k = std::clamp(std::lround(length / cell), 1L, static_cast<long>(grid_));
        while (static_cast<double>(k) * cell < minWindowFrames_ && k < grid_) ++k;
        length = static_cast<double>(k) * cell;
        const long m =
            std::clamp(std::lround((centre - length / 2.0) / cell), 0L, static_cast<long>(grid_) - k);
        start = static_cast<double>(m) * cell;
        return;
    }
    start = std::max(centre - length / 2.0, 0.0);
    if (start + length > loop) start = std::max(loop - length, 0.0);
}

void LoopEngine::refreshWindow(WindowCacheEntry& e, const PlayHead& h, float offset) const {
    windowBoundsUncached(h, offset, e.start, e.length);
    e.size = h.size;
    e.position = h.position;
    e.offset = offset;
    e.grid = grid_;
    e.gridExclude = h.gridExclude;
    e.loopLength = loopLength_;
}

// Inline: a window is worked out again only when a head's controls or the loop moved, so most calls
// are the comparisons alone.
inline void LoopEngine::windowBoundsCached(const PlayHead& h, int index, int slot, float offset,
                                           double& start, double& length) {
    WindowCacheEntry& e = windowCache_[index][slot];
    if (e.size != h.size || e.position != h.position || e.offset != offset || e.grid != grid_ ||
        e.gridExclude != h.gridExclude || e.loopLength != loopLength_)
        refreshWindow(e, h, offset);
    start = e.start;
    length = e.length;
}

inline double LoopEngine::edgeLength(const PlayHead& h, double length) const {
    const double speed = std::fabs(static_cast<double>(h.speed));
    if (!crossfadeOn_ || crossfadeFrames_ == 0 || speed < 1e-9) return 0.0;
    double xf = crossfadeFrames_;
    if (length < 2.0 * xf * speed) xf = std::trunc(length / speed * 0.5);
    return std::max(xf, 0.0);
}

void LoopEngine::restartPhase(PlayHead& h) {
    h.jitterOffset = h.jitter * draw();
    h.jitterNext = h.jitter * draw();
    double start, length;
    windowBoundsUncached(h, h.jitterOffset, start, length);
    h.phase = h.speed < 0.f ? start + length - 1.0 : start;
}

void LoopEngine::restartHead(int i) {
    if (validHead(i) && loopLength_ > 0) restartPhase(heads_[i]);
}

void LoopEngine::jumpTo(PlayHead& h, float fraction) {
    double start, length;
    windowBoundsUncached(h, h.jitterOffset, start, length);
    h.phase = start + (length - 1.0) * static_cast<double>(clamp01(fraction));
}

void LoopEngine::triggerOneShot(int i) {
    if (!validHead(i) || loopLength_ == 0 || !heads_[i].oneShot) return;
    PlayHead& h = heads_[i];
    if (!h.running) {
        h.fadeGain = 1.f;
    } else if (crossfadeOn_ && crossfadeFrames_ > 0 && std::fabs(h.speed) >= 1e-9f) {
        double start, length;
        windowBoundsUncached(h, h.jitterOffset, start, length);
        const double xf = edgeLength(h, length);
        if (xf > 0.0) {
            // A retrigger during the fade-out continues from the gain reached.
            const double d = h.speed >= 0.f ? start + length - h.phase : h.phase - start;
            const double span = xf * std::fabs(static_cast<double>(h.speed));
            if (d < 0.0) {
                h.fadeGain = 0.f;
            } else if (d < span) {
                const float s = smoothstep(static_cast<float>(d / span));
                if (s < 1.f) h.fadeGain = s;
            }
        }
    }
    restartPhase(h);
    h.running = true;
    shownHeadRunning_[i] = true;
}

float LoopEngine::readLinear(const std::vector<float>& buffer, double q) const {
    if (loopLength_ == 0) return 0.f;
    const uint32_t last = loopLength_ - 1;
    if (q < 0.0) return buffer[0];
    if (q > static_cast<double>(last)) return buffer[last];
    const double fl = std::floor(q);
    const auto i = static_cast<uint32_t>(copperlad::tableIndex(fl, static_cast<int32_t>(last)));
    const uint32_t j = std::min(i + 1, last);
    const float t = static_cast<float>(q - fl);
    return buffer[i] + (buffer[j] - buffer[i]) * t;
}

float LoopEngine::readInterpolated(const PlayHead& h, const std::vector<float>& buffer, double start,
                                   double length) const {
    const double pc = (h.phase < start || h.phase >= start + length) ? start : h.phase;
    const double fl = std::floor(pc);
    const float t = static_cast<float>(pc - fl);
    auto wrap = [&](double q) {
        if (length > 0.0) {
            while (q >= start + length) q -= length;
            while (q < start) q += length;
        }
        return q;
    };
    const float ym1 = readLinear(buffer, wrap(fl - 1.0));
    const float y0 = readLinear(buffer, fl);
    const float y1 = readLinear(buffer, wrap(fl + 1.0));
    const float y2 = readLinear(buffer, wrap(fl + 2.0));
    const float c1 = (y1 - ym1) * 0.5f;
    const float c2 = ym1 - 2.5f * y0 + 2.f * y1 - 0.5f * y2;
    const float c3 = (y2 - ym1) * 0.5f + 1.5f * (y0 - y1);
    return y0 + t * (c1 + t * (c2 + t * c3));
}

inline void LoopEngine::readHead(const PlayHead& h, int index, double start, double length, double xf,
                                 float& left, float& right) {
    const double end = start + length;
    const double pc = (h.phase < start || h.phase >= end) ? start : h.phase;
    const double fl = std::floor(pc);
    if (start <= fl - 1.0 && fl >= 1.0 && fl + 2.0 < end && fl + 2.0 < static_cast<double>(loopLength_)) {
        const auto i = static_cast<uint32_t>(fl);
        const float t = static_cast<float>(pc - fl);
        auto cubic = [&](const std::vector<float>& b) {
            const float ym1 = b[i - 1], y0 = b[i], y1 = b[i + 1], y2 = b[i + 2];
            const float c1 = (y1 - ym1) * 0.5f;
            const float c2 = ym1 - 2.5f * y0 + 2.f * y1 - 0.5f * y2;
            const float c3 = (y2 - ym1) * 0.5f + 1.5f * (y0 - y1);
            return y0 + t * (c1 + t * (c2 + t * c3));
        };
        left = cubic(bufferL);
        right = cubic(bufferR);
    } else {
        left = readInterpolated(h, bufferL, start, length);
        right = readInterpolated(h, bufferR, start, length);
    }

    const double speed = std::fabs(static_cast<double>(h.speed));
    const double d = h.speed >= 0.f ? end - h.phase : h.phase - start;
    if (!h.oneShot) {
        if (xf > 0.0 && d >= 0.0 && d < xf * speed) {
            // Crossfade into where the next pass starts.
            const double u = d / speed;
            const float x = static_cast<float>(u / xf);
            const float gOut = x > 1.f ? 1.f : (x < 0.f ? 0.f : smoothstep(x));
            const float gIn = 1.f - gOut;
            double nextStart, nextLength;
            windowBoundsCached(h, index, 1, h.jitterNext, nextStart, nextLength);
            const double o = (xf - u) * speed;
            const double q = h.speed >= 0.f ? nextStart + o : nextStart + nextLength - 1.0 - o;
            left = gOut * left + gIn * readLinear(bufferL, q);
            right = gOut * right + gIn * readLinear(bufferR, q);
        }
        return;
    }
    float fade = h.fadeGain;
    if (xf > 0.0) {
        if (d < 0.0) {
            fade = 0.f;
        } else if (d < xf * speed) {
            const float s = smoothstep(static_cast<float>(d / (xf * speed)));
            fade = h.fadeGain < 1.f ? h.fadeGain * s : s;
        }
    }
    if (fade < 1.f) {
        left *= fade;
        right *= fade;
    }
}

inline void LoopEngine::advanceHead(PlayHead& h, int index, double start, double length, double xf,
                                    bool displayTick) {
    const double end = start + length;
    if (h.fadeGain < 1.f) h.fadeGain = std::min(1.f, h.fadeGain + fadeStep_);
    if (h.phase < start || h.phase >= end) h.phase = start;
    h.phase += static_cast<double>(h.speed);
    const double speed = std::fabs(static_cast<double>(h.speed));
    if (h.phase >= end) {
        if (h.oneShot) {
            h.running = false;
            h.phase = end - 1.0;
        } else {
            h.jitterOffset = h.jitterNext;
            h.jitterNext = h.jitter * draw();
            if (xf == 0.0) {
                h.phase -= length;
            } else {
                double s2, l2;
                windowBoundsCached(h, index, 0, h.jitterOffset, s2, l2);
                h.phase = s2 + (h.phase - end) + xf * speed;
                if (h.phase >= s2 + l2) h.phase = s2;
            }
        }
    } else if (h.phase < start) {
        if (h.oneShot) {
            h.phase = start;
            h.running = false;
        } else {
            h.jitterOffset = h.jitterNext;
            h.jitterNext = h.jitter * draw();
            if (xf == 0.0) {
                h.phase += length;
            } else {
                double s2, l2;
                windowBoundsCached(h, index, 0, h.jitterOffset, s2, l2);
                h.phase = (s2 + l2 - 1.0) - (start - h.phase) - xf * speed;
                if (h.phase < s2) h.phase = s2 + l2 - 1.0;
            }
        }
    }
    if (displayTick) {
        shownHeadPos_[index] = static_cast<float>(h.phase) * invLoopLength_;
        shownHeadStart_[index] = static_cast<float>(start) * invLoopLength_;
        shownHeadEnd_[index] = static_cast<float>(end) * invLoopLength_;
    }
    shownHeadRunning_[index] = h.running;
}

void LoopEngine::showStopped(const PlayHead& h, int index) {
    double start, length;
    windowBoundsCached(h, index, 0, h.jitterOffset, start, length);
    shownHeadPos_[index] = static_cast<float>(h.speed < 0.f ? start + length - 1.0 : start) * invLoopLength_;
    shownHeadStart_[index] = static_cast<float>(start) * invLoopLength_;
    shownHeadEnd_[index] = static_cast<float>(start + length) * invLoopLength_;
}

void LoopEngine::process(float inL, float inR, std::array<HeadOut, kMaxHeads>& outs) {
    inL = sanitise(inL);
    inR = sanitise(inR);
    const uint32_t t = sampleTick_++;

    if (recording_) {
        ++recordTick_;
        const bool publishTick = (recordTick_ & 0x7FFu) == 0;
        if (loopLength_ == 0) {
            storeSample(bufferL[writePos_], inL);
            storeSample(bufferR[writePos_], inR);
            if (publishTick) publish();
            shownWritePos_ = ++writePos_;
            if (writePos_ >= capacityFrames_) {
                // The buffer is full: the loop closes by itself and playback begins.
                loopLength_ = capacityFrames_;
                invLoopLength_ = 1.f / static_cast<float>(loopLength_);
                recording_ = false;
                writePos_ = 0;
                shownRecording_ = false;
                shownLoopLength_ = loopLength_;
                publish();
            }
        } else {
            auto write = [&](float& slot, float x, float& state) {
                const float o = slot;
                float f = 1.f, ref = o;
                switch (writeMode_) {
                    case WriteMode::Replace:
                        f = 0.f;
                        break;
                    case WriteMode::Layer:
                        f = 0.9f;
                        break;
                    case WriteMode::Decay:
                        state += decayCoef_ * (o - state);
                        f = 0.9f;
                        ref = state;
                        break;
                    default:
                        break;
                }
                storeSample(slot, o + recordGain_ * (x - o + f * ref));
            };
            write(bufferL[writePos_], inL, decayStateL_);
            write(bufferR[writePos_], inR, decayStateR_);
            if (publishTick) publish();
            if (++writePos_ >= loopLength_) writePos_ = 0;
            if (stopPending_) {
                recordGain_ -= recordGainStep_;
                if (!(recordGain_ > 0.f)) {
                    recordGain_ = 0.f;
                    stopPending_ = recording_ = false;
                    shownRecording_ = false;
                    shownLoopLength_ = loopLength_;
                    publish();
                }
            } else if (recordGain_ < 1.f) {
                recordGain_ = std::min(1.f, recordGain_ + recordGainStep_);
            }
        }
    }

    for (HeadOut& o : outs) o = HeadOut{};
    for (int i = 0; i < numHeads && i < kMaxHeads; ++i)
        heads_[i].smoothedLevel += levelCoef_ * (heads_[i].level - heads_[i].smoothedLevel);
    if (loopLength_ == 0) return;

    const bool displayTick = t % 64 == 0;
    for (int i = 0; i < numHeads && i < kMaxHeads; ++i) {
        PlayHead& h = heads_[i];
        if (h.running) {
            double start, length;
            windowBoundsCached(h, i, 0, h.jitterOffset, start, length);
            // The crossfade's length hangs on the speed and the window alone: one reckoning serves
            // the read and the step.
            const double xf = edgeLength(h, length);
            readHead(h, i, start, length, xf, outs[i].left, outs[i].right);
            advanceHead(h, i, start, length, xf, displayTick);
        } else if (displayTick) {
            showStopped(h, i);
        }
    }
}

LoopEngine::DisplaySnapshot LoopEngine::displaySnapshot() const {
    DisplaySnapshot s{shownLoopLength_, shownWritePos_, shownRecording_, shownGrid_, {}, {}, {}, {}};
    for (int i = 0; i < kMaxHeads; ++i) {
        s.headPos[i] = shownHeadPos_[i];
        s.headStart[i] = shownHeadStart_[i];
        s.headEnd[i] = shownHeadEnd_[i];
        s.headRunning[i] = shownHeadRunning_[i];
    }
    return s;
}
