#include "granular/host/GrainCapture.hpp"

#include "granular/engine/Processor.hpp"

#include <algorithm>
#include <cmath>

namespace copperlad_rivor {

namespace {
constexpr int32_t kContinuity = 64;
constexpr int32_t kBudget = 192;

void fence() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

int8_t PeakByte(float x) {
    if (!(x > -1.0f)) return -127;
    if (x > 1.0f) return 127;
    return static_cast<int8_t>(std::round(x * 127.0f));
}

// A frame's contribution to the peaks: both channels of a stereo frame, the one of a mono frame.
template <typename Line>
void FramePeaks(const Line& line, int32_t index, float* lo, float* hi) {
    rivor::Frame<float> f = line.Load(index);
    *lo = std::min(f.l, f.r);
    *hi = std::max(f.l, f.r);
}

// The overview bin of a line position: 256 bins, the newest frames in bin 0.
int32_t Bin(int32_t position, int32_t length) {
    return static_cast<int32_t>(256LL * (length - 1 - position) / length);
}

int32_t Wrap(int64_t x, int32_t length) {
    int64_t r = x % length;
    return static_cast<int32_t>(r < 0 ? r + length : r);
}
}  // namespace

uint16_t PeakPair(float minimum, float maximum) {
    return static_cast<uint16_t>(static_cast<uint8_t>(PeakByte(minimum)) |
                                 (static_cast<uint16_t>(static_cast<uint8_t>(PeakByte(maximum))) << 8));
}

GrainCaptureShared::GrainCaptureShared() {
    for (auto& o : overview) o.store(0, std::memory_order_relaxed);
    for (auto& s : scope) s.store(0, std::memory_order_relaxed);
    GrainStartEvent blank{0, 0, 0, 0.0f, 0.0f, 0.5f};
    for (auto& e : events) e.Store(blank);
    GrainLiveFrame initial{};
    initial.length = 1;
    initial.tapControl[0] = 1.0f;
    frame.Store(initial);
}

void GrainCapture::AfterBlock(const rivor::Processor& p, float engine_rate) {
    if (!shared) return;
    if (!shared->enabled.load(std::memory_order_relaxed)) {
        primed = false;
        return;
    }
    auto run = [&](const auto& layout, int32_t step, float rate) {
        TapSource source{&layout.last_delay_output(), &p.delay_controller, step, rate};
        const TapSource* taps = layout.delay_mode_used() ? &source : nullptr;
        if (p.mono)
            Capture(layout.mono_line(), layout.player(), true, taps);
        else
            Capture(layout.stereo_line(), layout.player(), false, taps);
    };
    switch (p.media) {
        case 0:
            run(p.layout_8_bit_24k, 1, engine_rate);
            break;
        case 1:
            run(p.layout_12_bit_48k, 2, engine_rate * 0.5f);
            break;
        case 2:
            run(p.layout_12_bit_32k, 1, engine_rate);
            break;
        default:
            run(p.layout_16_bit_48k, 1, engine_rate);
            break;
    }
}

template <typename Line>
void GrainCapture::Capture(const Line& line, const rivor::DelayGranularPlayer& player, bool is_mono,
                           const TapSource* taps) {
    GrainCaptureShared& s = *shared;
    const int32_t L = Line::kLength;
    const int32_t h = line.write_position();
    const int32_t span = (L + static_cast<int32_t>(GrainCaptureShared::kScope) - 1) /
                         static_cast<int32_t>(GrainCaptureShared::kScope);

    int32_t d = 0;
    const bool reset = Resync(h, L, player, is_mono, d);
    ResyncScope(reset, span, taps);
    CaptureLive(line, d, taps != nullptr);
    lastHead_ = h;
    SweepOverview(line, h);

    if (taps) {
        scopeTotal_ += d;
        fence();
        s.scopeCount.store(scopeCount_, std::memory_order_relaxed);
        BackfillScope(line);
        PublishTaps(line, h, *taps);
        return;
    }
    PublishGrains(line, player, h);
}

bool GrainCapture::Resync(int32_t h, int32_t L, const rivor::DelayGranularPlayer& player, bool is_mono,
                          int32_t& d) {
    GrainCaptureShared& s = *shared;
    d = 0;
    bool reset = !primed;
    if (primed) {
        d = Wrap(static_cast<int64_t>(lastHead_) - h, L);
        reset = d > kContinuity || mono_ != is_mono || length_ != L;
    }
    if (!reset) return false;
    for (auto& o : s.overview) o.store(0, std::memory_order_relaxed);
    s.overviewGeneration.fetch_add(1);
    lastHead_ = h;
    mono_ = is_mono;
    length_ = L;
    primed = true;
    liveBin_ = -1;
    sweepIndex_ = 0;
    sweepBase_ = Bin(h, L);
    sweepPos_ = -1;
    // Grains already running at a reset produce no start events.
    for (int g = 0; g < 32; ++g) serials_[g] = static_cast<uint32_t>(player.grains()[g].serial);
    d = 0;
    return true;
}

void GrainCapture::ResyncScope(bool reset, int32_t span, const TapSource* taps) {
    GrainCaptureShared& s = *shared;
    if (!taps) {
        scopePrimed_ = false;
        return;
    }
    if (!reset && scopePrimed_ && scopeSpan_ == span && scopeRate_ == taps->rate) return;
    for (auto& e : s.scope) e.store(0, std::memory_order_relaxed);
    scopeSpan_ = span;
    scopeRate_ = taps->rate;
    scopeCount_ = GrainCaptureShared::kScope;
    s.scopeSpan.store(static_cast<uint32_t>(span), std::memory_order_relaxed);
    s.scopeRate.store(taps->rate, std::memory_order_relaxed);
    s.scopeCount.store(scopeCount_, std::memory_order_relaxed);
    s.scopeGeneration.fetch_add(1);
    scopeFill_ = 0;
    backfillIndex_ = 0;
    backfillPos_ = -1;
    scopeTotal_ = 0;
    scopeHead_ = lastHead_;
    scopePrimed_ = true;
}

template <typename Line>
void GrainCapture::CaptureLive(const Line& line, int32_t d, bool scoped) {
    // Live frames written since the previous capture, oldest first.
    GrainCaptureShared& s = *shared;
    const int32_t L = Line::kLength;
    for (int32_t j = 0; j < d; ++j) {
        int32_t w = Wrap(static_cast<int64_t>(lastHead_) - j, L);
        float lo, hi;
        FramePeaks(line, w, &lo, &hi);
        int32_t b = Bin(w, L);
        if (b == liveBin_) {
            liveMin_ = std::min(liveMin_, lo);
            liveMax_ = std::max(liveMax_, hi);
        } else {
            liveBin_ = b;
            liveMin_ = lo;
            liveMax_ = hi;
        }
        s.overview[b].store(PeakPair(liveMin_, liveMax_), std::memory_order_relaxed);
        if (scoped) AddScopeFrame(lo, hi);
    }
}

void GrainCapture::AddScopeFrame(float lo, float hi) {
    if (scopeFill_ == 0) {
        scopeMin_ = lo;
        scopeMax_ = hi;
    } else {
        scopeMin_ = std::min(scopeMin_, lo);
        scopeMax_ = std::max(scopeMax_, hi);
    }
    if (++scopeFill_ >= scopeSpan_) {
        shared->scope[scopeCount_ % GrainCaptureShared::kScope].store(PeakPair(scopeMin_, scopeMax_),
                                                                      std::memory_order_relaxed);
        ++scopeCount_;
        scopeFill_ = 0;
    }
}

template <typename Line>
void GrainCapture::SweepOverview(const Line& line, int32_t h) {
    // Rebuild the overview once after a reset, a few bins per block, newest first.
    GrainCaptureShared& s = *shared;
    const int32_t L = Line::kLength;
    int32_t budget = kBudget;
    while (sweepIndex_ <= 255 && budget > 0) {
        int32_t b = ((sweepBase_ - 1 - sweepIndex_) % 256 + 256) % 256;
        if (!line.frozen() && b == Bin(h, L)) {
            ++sweepIndex_;
            sweepPos_ = -1;
            continue;
        }
        int64_t first = static_cast<int64_t>(b) * L / 256;
        int64_t end = (static_cast<int64_t>(b) * L + L + 255) / 256;
        if (sweepPos_ < 0) sweepPos_ = first;
        for (; sweepPos_ < end && budget > 0; ++sweepPos_, --budget) {
            float lo, hi;
            FramePeaks(line, static_cast<int32_t>(L - 1 - sweepPos_), &lo, &hi);
            if (sweepPos_ == first) {
                sweepMin_ = lo;
                sweepMax_ = hi;
            } else {
                sweepMin_ = std::min(sweepMin_, lo);
                sweepMax_ = std::max(sweepMax_, hi);
            }
        }
        if (sweepPos_ < end) break;
        s.overview[b].store(PeakPair(sweepMin_, sweepMax_), std::memory_order_relaxed);
        ++sweepIndex_;
        sweepPos_ = -1;
    }
}

template <typename Line>
void GrainCapture::BackfillScope(const Line& line) {
    // Backfill the scope from the newest history backwards, outside the reader's window.
    GrainCaptureShared& s = *shared;
    const int32_t L = Line::kLength;
    int32_t backfill = kBudget;
    while (backfillIndex_ < static_cast<int32_t>(GrainCaptureShared::kScope)) {
        int32_t k = backfillIndex_;
        if (scopeCount_ - static_cast<uint32_t>(8191 - k) >= GrainCaptureShared::kScope ||
            scopeTotal_ + static_cast<int64_t>(k + 1) * scopeSpan_ > L - 1) {
            backfillIndex_ = static_cast<int32_t>(GrainCaptureShared::kScope);
            break;
        }
        if (backfill <= 0) break;
        int32_t p = backfillPos_ < 0 ? 0 : backfillPos_;
        for (; p < scopeSpan_ && backfill > 0; ++p, --backfill) {
            float lo, hi;
            FramePeaks(
                line,
                Wrap(static_cast<int64_t>(scopeHead_) + static_cast<int64_t>(k) * scopeSpan_ + 1 + p, L), &lo,
                &hi);
            if (p == 0) {
                backfillMin_ = lo;
                backfillMax_ = hi;
            } else {
                backfillMin_ = std::min(backfillMin_, lo);
                backfillMax_ = std::max(backfillMax_, hi);
            }
        }
        if (p < scopeSpan_) {
            backfillPos_ = p;
            break;
        }
        s.scope[(8191 - k) % GrainCaptureShared::kScope].store(PeakPair(backfillMin_, backfillMax_),
                                                               std::memory_order_relaxed);
        backfillPos_ = -1;
        ++backfillIndex_;
    }
}

template <typename Line>
void GrainCapture::PublishTaps(const Line& line, int32_t h, const TapSource& taps) {
    GrainCaptureShared& s = *shared;
    const int32_t L = Line::kLength;
    const auto& output = *static_cast<const rivor::DelayController::Output*>(taps.output);
    const rivor::DelayController& c = *taps.controller;
    s.snapshotSeq.fetch_add(1);  // odd: inside the block
    fence();
    GrainLiveFrame f{};
    f.length = L;
    f.frozen = line.frozen();
    f.tapMode = 1;
    f.head = h;
    f.tapControl[0] = c.ratio_weight[0];
    f.tapControl[1] = c.ratio_weight[1];
    bool sliced = c.previous_freeze != 0;
    for (int i = 0; i < 8; ++i) {
        GrainLiveFrame::Tap& t = f.taps[i];
        int32_t a = output.taps[i].delay;
        if (a >= 1) {
            t.position = Wrap(static_cast<int64_t>(h) + a / 1024 + L - 1, L);
            t.gain = output.taps[i].gain;
            t.control = c.tap_gain[i];
        } else {
            t.position = h;
            t.gain = 0.0f;
            t.control = 0.0f;
        }
        t.sliced = sliced;
        if (sliced) {
            const rivor::DelayController::Slice& r = c.slices[(i % 2 == 0) ? i / 2 : 4 + i / 2];
            t.sliceLength = r.length / taps.step;
            int64_t far = (static_cast<int64_t>(r.start) + r.length) * 1024 / taps.step;
            t.sliceEnd = Wrap(static_cast<int64_t>(h) + far / 1024 + L - 1, L);
        } else {
            t.sliceLength = t.sliceEnd = 0;
        }
    }
    for (int g = 0; g < 32; ++g) f.grains[g] = {serials_[g], h, 0.0f, 1, 0.0f};
    s.frame.Store(f);
    fence();
    s.snapshotSeq.fetch_add(1);  // even: consistent
}

template <typename Line>
void GrainCapture::PublishGrains(const Line& line, const rivor::DelayGranularPlayer& player, int32_t h) {
    GrainCaptureShared& s = *shared;
    const int32_t L = Line::kLength;
    s.snapshotSeq.fetch_add(1);
    fence();
    GrainLiveFrame f{};
    f.frozen = line.frozen();
    f.head = h;
    f.tapMode = 0;
    f.length = L;
    for (int g = 0; g < 32; ++g) {
        const rivor::DelayGrain& grain = player.grains()[g];
        int32_t position = Wrap(static_cast<int64_t>(h) + grain.position / 1024 + L - 1, L);
        int32_t elapsed = grain.duration - grain.remaining;
        uint32_t serial = static_cast<uint32_t>(grain.serial);
        if (serial != serials_[g]) {
            float rate = static_cast<float>(grain.position_increment) / 1024.0f;
            GrainStartEvent e{serial,
                              g,
                              Wrap(static_cast<int64_t>(position) + std::lround(elapsed * rate), L),
                              rate,
                              static_cast<float>(grain.duration),
                              grain.pan};
            uint32_t count = s.eventCount.load(std::memory_order_relaxed);
            s.events[count % GrainCaptureShared::kEvents].Store(e);
            fence();
            s.eventCount.store(count + 1, std::memory_order_relaxed);
            serials_[g] = serial;
        }
        bool idle = grain.state >= 3 || grain.amplitude <= 0.0f;
        f.grains[g] = {serial, position, grain.output_level, idle ? 1u : 0u, static_cast<float>(elapsed)};
    }
    s.frame.Store(f);
    fence();
    s.snapshotSeq.fetch_add(1);
}

}  // namespace copperlad_rivor
