#pragma once
// The oscillator plot of the VCO panels: a private display oscillator, built on the module's
// storage from the module's display settings, runs briefly and leaves the curve it drew (one
// stretch of waveform in 2D, or the current frame placed on the wavetable stack in 3D). The curve is
// rebuilt only when something it depends on changed. Interface side only: the audio thread never
// calls into the plot nor takes the lock the plot holds while its oscillator runs.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include <rack.hpp>

#include "framework/QZStyle.h"
#include "vco/VCO.h"
#include "filters/HalfRateFilter.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::vco::ui {

template <int N>
struct VCOWidget;

template <int N>
struct OSCPlotWidget : rack::widget::TransparentWidget, style::StyleParticipant {
    static constexpr bool wavetables = VCOTraits<N>::usesWavetables;
    static constexpr int32_t neverSeen = 842932918;
    static constexpr float k = widgets::pixelsPerMillimetre;

    VCO<N>* module = nullptr;
    widgets::BufferedDrawFunctionWidget* backgroundBuffer = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* plotBuffer = nullptr;
    std::set<rack::widget::Widget*> pendingRemovals;
    bool firstStepDone = false;
    int32_t lastDisplayPolyChannel = -1;
    int32_t lastDeactivatedMask = -1;
    int32_t lastAbsoluteMask = -1;
    int32_t lastExtendRangeMask = -1;
    std::array<int32_t, n_osc_params> lastDeformTypes{};
    int32_t lastCharacter = -1;
    pdata lastChannelZeroMorph{};
    bool isOneShot = false;
    bool editButtonShown = false;
    int32_t lastWavetableLoadCount = neverSeen;
    // The display oscillator reads its values by parameter id, like the module's oscillators.
    pdata displayParams[n_value_block]{};
    OscillatorStorage* displayOscStorage = nullptr;
    BrevoStorage* storage = nullptr;
    alignas(16) unsigned char oscBuffer[oscillator_buffer_size];
    std::vector<rack::math::Vec> plotPath;
    float toggle3DZoneWidth = 5.f * k;
    float toggle3DZoneHeight = 3.5f * k;
    float editZoneWidth = 12.f * k;
    float editZoneHeight = 3.5f * k;
    bool editZonePressed = false;
    /** How many times the path was rebuilt (for the panel's change tracking tests and benchmark). */
    uint64_t rebuildCount = 0;

    void setup(VCO<N>* m) {
        module = m;
        if (m) {
            storage = m->storage;
            displayOscStorage = m->oscStorageDisplay;
        }
        backgroundBuffer = new widgets::BufferedDrawFunctionWidget(
            rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawBackground(vg); });
        addChild(backgroundBuffer);
        plotBuffer = new widgets::BufferedDrawFunctionWidgetOnLayer(
            rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawPlot(vg); }, 1);
        addChild(plotBuffer);
        lastDeformTypes.fill(0);
    }

    void markDirty() {
        if (backgroundBuffer) backgroundBuffer->dirty = true;
        if (plotBuffer) plotBuffer->dirty = true;
    }
    void rebuild() {
        recalcPath();
        markDirty();
    }

    /** The channel the plot follows: the chosen one while it plays, else channel 0. */
    int displayChannel() const {
        const int chosen = module->displayPolyChannel.load();
        const int n = std::max({1, module->inputs[0].getChannels(), module->inputs[1].getChannels()});
        return chosen >= 0 && chosen < n ? chosen : 0;
    }

    static_assert(int{WavetableOscillator::wt_morph} == int{WindowOscillator::win_morph});
    static constexpr int morphSlot = WavetableOscillator::wt_morph;
    /** Whether the display copy's type steps through its table's frames by Morph. */
    bool morphs() const { return vcoRecordOf(displayOscStorage->type.value.i).usesWavetables; }
    pdata channelZeroMorph() const { return modulatedValue(morphSlot, 0); }

    /** Oscillator parameter `i` as the module plays it on channel `c`. */
    pdata modulatedValue(int i, int c) const {
        const Parameter& p = displayOscStorage->param[i];
        pdata v = p.value;
        if (p.valtype == valtype_float && module->displayFollowsModulation.load())
            v.f = std::fma(module->modAssist.shownAmount(i + 1, c), p.max_value.f - p.min_value.f, p.value.f);
        return v;
    }

    Oscillator* setupOscillator() {
        // The slot's other settings as they stand, so the oscillator reads no stale cell.
        for (const Parameter* p : {&displayOscStorage->type, &displayOscStorage->octave,
                                   &displayOscStorage->keytrack, &displayOscStorage->retrigger})
            displayParams[p->id] = p->value;
        displayParams[displayOscStorage->pitch.id].f = 0.f;
        const int c = displayChannel();
        for (int i = 0; i < n_osc_params; ++i)
            displayParams[displayOscStorage->param[i].id] = modulatedValue(i, c);
        // The control types of the display settings were set when the module was built; running
        // init_ctrltypes() here would rewrite them while the audio side reads them.
        return spawn_osc(displayOscStorage->type.value.i, storage, displayOscStorage, displayParams,
                         oscBuffer);
    }

    void step() override {
        if (!pendingRemovals.empty()) {
            for (rack::widget::Widget* w : pendingRemovals) {
                if (parent) parent->removeChild(w);
                delete w;
            }
            if (auto* panel = dynamic_cast<VCOWidget<N>*>(parent)) panel->resetStyleCouplingToModule();
            pendingRemovals.clear();
            rebuild();
        }
        if (!module) return;
        if (!firstStepDone) {
            firstStepDone = true;
            rebuild();
        } else if (settingsChanged()) {
            rebuild();
        }
        if constexpr (wavetables) {
            const int32_t loads = module->wavetableLoadCount.load();
            if (loads != lastWavetableLoadCount) {
                lastWavetableLoadCount = loads;
                rebuild();
            }
            editButtonShown = false;
        } else {
            const bool shown = VCOConfig<N>::showsEditButton(displayOscStorage);
            if (shown != editButtonShown) markDirty();
            editButtonShown = shown;
        }
        rack::widget::Widget::step();
    }

    void onButton(const ButtonEvent& e) override {
        if (!module) return;
        if (e.pos.x < toggle3DZoneWidth && e.pos.y < toggle3DZoneHeight) {
            if (e.action != GLFW_RELEASE) return;
            module->draw3D.store(!module->draw3D.load());
            markDirty();
            recalcPath();
            e.consume(this);
            return;
        }
        if (!editButtonShown || e.pos.x <= box.size.x - editZoneWidth || e.pos.y >= toggle3DZoneHeight)
            return;
        if (e.action == GLFW_PRESS) {
            editZonePressed = true;
        } else if (e.action == GLFW_RELEASE && editZonePressed) {
            editZonePressed = false;
            openEditor();
            e.consume(this);
        }
    }

    void onStyleChanged() override {
        markDirty();
        if (module)
            module->displayFollowsModulation.store(style::QZStyle::getShowModulationAnimationOnDisplay());
    }

    void recalcPath() {
        ++rebuildCount;
        plotPath.clear();
        if constexpr (wavetables) {
            if (module->wavetableCount == 0) return;
            isOneShot = module->oscStorage->wavetable.flags & wtf_is_sample;
        }
        const bool view3D = module->draw3D.load();
        const float W = box.size.x, H = box.size.y;
        std::lock_guard<ByteSpinLock> lock(storage->wavetableLock);
        float X0 = 0.f, Y0 = 0.f;
        if (view3D) {
            const float t = framePosition();
            X0 = static_cast<float>(static_cast<double>(W) * 0.4 * t);
            Y0 = static_cast<float>(static_cast<double>(H) * 0.6 * (1.0 - t)) + 0.5 * (H * 0.6 * 0.55);
        }
        Oscillator* osc = setupOscillator();
        struct DestroyInPlace {
            Oscillator* o;
            ~DestroyInPlace() { o->~Oscillator(); }
        } destroy{osc};
        if (view3D)
            render3D(osc, W, H, X0, Y0);
        else
            render2D(osc, W, H);
    }

    /** Where Morph puts the waveform in the display copy's table: 0 (first frame) to 1 (last frame).
     * Morph is channel 0's, whatever channel the plot displays. A table of no frames (never loaded)
     * leaves the bounds crossed at -1, and the curve stands below the box. */
    float framePosition() {
        const float m = morphs() ? channelZeroMorph().f : 0.f;
        const unsigned e = morphs() && displayOscStorage->param[morphSlot].extend_range ? 1u : 0u;
        const unsigned n = static_cast<unsigned>(std::max(displayOscStorage->wavetable.n_tables, 0));
        if (n == 1) return 0.f;
        float p = static_cast<float>(n - e) * m;
        if (!(p >= 0.f)) p = 0.f;  // NaN as well
        const int64_t last = static_cast<int64_t>(n) - 1;
        if (p > static_cast<float>(last)) p = static_cast<float>(last);
        return static_cast<float>(static_cast<double>(p) / static_cast<double>(std::max<int64_t>(last, 1)));
    }

  private:
    void render3D(Oscillator* osc, float W, float H, float X0, float Y0) {
        const int Wi = static_cast<int>(W);
        if (Wi < 5) return;
        const float sr = storage->sampleRate;
        float pitch = 12.f * std::log2(sr / static_cast<float>(Wi - 4) / 440.f) + 69.f + 12.f;
        pitch = static_cast<float>(static_cast<double>(pitch) + 0.1);
        osc->init(pitch, true, true);
        int used = 16;
        for (int i = 0; i < Wi; ++i) {
            if (used == 16) {
                osc->process_block(pitch, 0.f, false, false, 0.f);
                used = 0;
            }
            const float s = osc->outputLeft[used++];
            if (i < 4) continue;
            const float a = (static_cast<float>(i - 4) / static_cast<float>(Wi)) * W;
            plotPath.emplace_back(static_cast<float>(X0 + 0.61 * a), static_cast<float>(Y0 - 0.17 * (H * s)));
        }
    }

    void render2D(Oscillator* osc, float W, float H) {
        const float sr = storage->sampleRate;
        const float pitch = 12.f * std::log2(sr / 48000.f * 700.f / 440.f) + 69.f;
        osc->init(pitch, true, true);
        vlk::filters::HalfRate::HalfRateFilter filter(6, true);
        filter.load_coefficients();
        filter.reset();
        alignas(16) float left[16], right[16];
        const float L = 1.5f * W;
        int used = 8;
        for (int i = 0; static_cast<float>(i) < L; ++i) {
            if (used == 8) {
                osc->process_block(pitch, 0.f, false, false, 0.f);
                std::memcpy(left, osc->outputLeft, sizeof left);
                std::memcpy(right, osc->outputLeft, sizeof right);
                filter.process_block_D2(left, right, 16);
                used = 0;
            }
            const float s = left[used++];
            plotPath.emplace_back(static_cast<float>(i) * (2.f / 3.f),
                                  static_cast<float>(H * (0.5 - 0.47 * s)));
        }
    }

    /** Every bit of the display settings the curve depends on, compared with the last look. */
    bool settingsChanged() {
        const int c = displayChannel();
        bool changed = false;
        int32_t deactivated = 0, absolute = 0, extended = 0;
        for (int i = 0; i < n_osc_params; ++i) {
            const Parameter& p = displayOscStorage->param[i];
            const pdata v = modulatedValue(i, c);
            deactivated |= static_cast<int32_t>(p.deactivated) << i;
            absolute |= static_cast<int32_t>(p.absolute) << i;
            extended |= static_cast<int32_t>(p.extend_range) << i;
            if (!changed)
                changed = std::memcmp(&v, &displayParams[p.id], sizeof(float)) != 0 ||
                          p.deform_type != lastDeformTypes[i];
            lastDeformTypes[i] = p.deform_type;
        }
        if (deactivated != lastDeactivatedMask || absolute != lastAbsoluteMask ||
            extended != lastExtendRangeMask) {
            lastDeactivatedMask = deactivated;
            lastAbsoluteMask = absolute;
            lastExtendRangeMask = extended;
            changed = true;
        }
        // The 3D view places the curve by channel 0's Morph, whichever channel it displays.
        if (morphs()) {
            const pdata morph = channelZeroMorph();
            if (std::memcmp(&morph, &lastChannelZeroMorph, sizeof(float)) != 0) {
                lastChannelZeroMorph = morph;
                changed = true;
            }
        }
        const int32_t character = storage->getPatch().characterValue();
        if (character != lastCharacter) {
            lastCharacter = character;
            changed = true;
        }
        const int32_t channel = module->displayPolyChannel.load();
        if (channel != lastDisplayPolyChannel) {
            lastDisplayPolyChannel = channel;
            changed = true;
        }
        if constexpr (wavetables) {
            const bool oneShot = module->oscStorage->wavetable.flags & wtf_is_sample;
            if (oneShot != isOneShot) {
                isOneShot = oneShot;
                changed = true;
            }
        }
        return changed;
    }

    void openEditor();

    NVGcolor colour(style::QZStyle::Colors role) { return style()->getColor(role); }

    void drawGrid(NVGcontext* vg) {
        const float w = box.size.x, h = box.size.y;
        const NVGcolor grey = colour(static_cast<style::QZStyle::Colors>(8));
        const float r = h * 0.125f;
        const float columns = std::ceil(w / r);
        const float dx = w / columns;
        // Columns counted, not stepped: a running sum of dx can pass w by a rounding and lose the
        // right edge's column. No dots for a box of no size, nor past 2^24 columns (a height next
        // to nothing), where a float no longer counts whole numbers.
        const int lastColumn =
            w >= 0.f && dx > 0.f && columns < static_cast<float>(1 << 24) ? static_cast<int>(columns) : -1;
        for (int row : {0, 1, 2, 3, 5, 6, 7, 8}) {
            for (int i = 0; i <= lastColumn; ++i) {
                nvgBeginPath(vg);
                nvgEllipse(vg, static_cast<float>(i) * dx, row * r, 0.5f, 0.5f);
                nvgFillColor(vg, grey);
                nvgFill(vg);
            }
        }
        for (float y : {h / 2, h, 0.f}) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, 0, y);
            nvgLineTo(vg, w, y);
            nvgStrokeColor(vg, grey);
            nvgStrokeWidth(vg, 1.f);
            nvgStroke(vg);
        }
    }

    void drawLabel(NVGcontext* vg, const char* text, float x, float y, int align, NVGcolor c) {
        nvgBeginPath(vg);
        nvgFillColor(vg, c);
        nvgFontFaceId(vg, style()->fontIdBold(vg));
        nvgFontSize(vg, 9.6f);
        nvgTextAlign(vg, align);
        nvgText(vg, x, y, text, nullptr);
    }

    void drawBackground(NVGcontext* vg) {
        const float w = box.size.x;
        if constexpr (wavetables) {
            drawPlotBackground(vg);
        } else {
            drawGrid(vg);
        }
        if (editButtonShown) {
            nvgBeginPath(vg);
            nvgRect(vg, w - editZoneWidth, 0, editZoneWidth, editZoneHeight);
            nvgFillColor(vg, colour(static_cast<style::QZStyle::Colors>(16)));
            nvgFill(vg);
            drawLabel(vg, "EDIT", w - editZoneWidth / 2, toggle3DZoneHeight / 2,
                      NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE, colour(static_cast<style::QZStyle::Colors>(17)));
        }
    }

  public:
    void drawPlotBackground(NVGcontext* vg) {
        const bool on = module && module->draw3D.load();
        if (on && module->wavetableCount > 0)
            draw3DBackground(vg);
        else
            drawGrid(vg);
        if (!module) return;
        drawLabel(vg, "3D", toggle3DZoneWidth / 2, toggle3DZoneHeight / 2,
                  NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE,
                  colour(static_cast<style::QZStyle::Colors>(on ? 15 : 8)));
        if (isOneShot)
            drawLabel(vg, "OneShot", box.size.x - 0.5f * k, toggle3DZoneHeight / 2,
                      NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE, colour(static_cast<style::QZStyle::Colors>(15)));
    }

    /** Power-of-two thinning that leaves at most `limit` steps. */
    static int strideFor(int count, int limit) {
        if (count <= limit) return 1;
        int s = count, stride = 1;
        do {
            s >>= 1;
            stride <<= 1;
        } while (s > limit);
        return stride;
    }

    /** The frames drawn, back to front: every `stride`-th from the last, then frame 0. */
    static std::vector<int> framesDrawn(int n, int stride) {
        std::vector<int> frames;
        for (int i = n - 1; i >= 0; i -= stride) frames.push_back(i);
        if (!frames.empty() && frames.back() != 0) frames.push_back(0);
        return frames;
    }

    void draw3DBackground(NVGcontext* vg) {
        if (!module) return;
        std::lock_guard<ByteSpinLock> lock(storage->wavetableLock);
        const Wavetable& wt = displayOscStorage->wavetable;
        const int n = wt.n_tables, size = wt.n_samples;
        if (n <= 0 || size <= 0) return;
        const float w = box.size.x, h = box.size.y;
        const int tableStride = strideFor(n, 16), sampleStride = strideFor(size, 128);
        auto offsets = [&](int f) {
            const float t = n == 1 ? 0.f : static_cast<float>(static_cast<double>(f) / std::max(n - 1, 1));
            return rack::math::Vec(t * 0.4f * w, (1.f - t) * 0.6f * h);
        };
        auto point = [&](rack::math::Vec o, int f, int s) {
            const float v = wt.float_tables[0][f][s];
            return rack::math::Vec(o.x + (static_cast<float>(s) / size) * 0.6f * w,
                                   o.y + (1.f - v) * 0.5f * (0.6f * 0.55f * h));
        };
        NVGcolor fill = colour(static_cast<style::QZStyle::Colors>(7)), line = fill;
        fill.a = 32.f / 255.f;
        line.a = 96.f / 255.f;
        for (int f : framesDrawn(n, tableStride)) {
            const rack::math::Vec o = offsets(f);
            if (f > 0) {
                const int b = std::max(f - tableStride, 0);
                const rack::math::Vec ob = offsets(b);
                nvgBeginPath(vg);
                bool first = true;
                for (int s = 1; s < size; s += sampleStride) {
                    const rack::math::Vec p = point(o, f, s);
                    first ? nvgMoveTo(vg, p.x, p.y) : nvgLineTo(vg, p.x, p.y);
                    first = false;
                }
                for (int s = size - 1; s >= 0; s -= sampleStride) {
                    const rack::math::Vec p = point(ob, b, s);
                    first ? nvgMoveTo(vg, p.x, p.y) : nvgLineTo(vg, p.x, p.y);
                    first = false;
                }
                nvgFillColor(vg, fill);
                nvgFill(vg);
            }
            nvgBeginPath(vg);
            const rack::math::Vec p0 = point(o, f, 0);
            nvgMoveTo(vg, p0.x, p0.y);
            for (int s = 1; s < size; s += sampleStride) {
                const rack::math::Vec p = point(o, f, s);
                nvgLineTo(vg, p.x, p.y);
            }
            nvgStrokeColor(vg, line);
            nvgStroke(vg);
        }
    }

    void drawPlot(NVGcontext* vg) {
        const float w = box.size.x, h = box.size.y;
        const NVGcolor c = colour(static_cast<style::QZStyle::Colors>(7));
        if (!module) {
            nvgBeginPath(vg);
            nvgFontFaceId(vg, style()->fontIdBold(vg));
            nvgFontSize(vg, 30.f);
            nvgFillColor(vg, c);
            nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BOTTOM);
            nvgText(vg, w / 2, h / 2 + 2, osc_type_names[N], nullptr);
            nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
            nvgText(vg, w / 2, h / 2 + 3, "VCO", nullptr);
            return;
        }
        if (plotPath.empty()) return;
        nvgSave(vg);
        nvgScissor(vg, 0, 0.5f, w, h - 1);
        nvgBeginPath(vg);
        nvgMoveTo(vg, plotPath[0].x, plotPath[0].y);
        for (size_t i = 1; i < plotPath.size(); ++i) nvgLineTo(vg, plotPath[i].x, plotPath[i].y);
        nvgStrokeColor(vg, c);
        nvgStrokeWidth(vg, 1.25f);
        nvgStroke(vg);
        NVGcolor halo = c;
        halo.a = 0.1f;
        nvgStrokeColor(vg, halo);
        nvgStrokeWidth(vg, 3.f);
        nvgStroke(vg);
        nvgRestore(vg);
    }
};

}  // namespace vlk::brevoqz_rack::vco::ui
