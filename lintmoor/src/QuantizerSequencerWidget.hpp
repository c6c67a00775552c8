#pragma once
// Panel of the quantizer sequencer: one vertical piano octave per step, an overlay that veils the
// steps beyond the length and marks the sounding note, and menus that set notes from chords and
// scales.

#include "PanelParts.hpp"
#include "QuantizerSequencer.hpp"
#include "notes/NoteSet.hpp"

#include <rack.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The note clipboard, shared by every quantizer sequencer panel of every size.
extern lintmoor::NoteMask noteClipboard;
extern bool noteClipboardFull;

// A note switch drawn as a piano key.
template <int N>
struct PianoKey : rack::app::SvgSwitch {
    QuantizerSequencer<N>* seqModule = nullptr;
    int step = 0;
    int pitchClass = 0;
};

template <int N>
struct KeyboardOverlay : rack::widget::TransparentWidget {
    QuantizerSequencer<N>* module = nullptr;
    rack::math::Rect keyRects[N * lintmoor::PITCH_CLASSES] = {};

    KeyboardOverlay(QuantizerSequencer<N>* module, rack::math::Vec size) : module(module) {
        box.pos = rack::math::Vec(0.f, 0.f);
        box.size = size;
    }

    void draw(const DrawArgs& args) override {
        if (!module) return;
        const int length = module->displayLength;
        const int active = module->displayStep;
        const int note = module->displayNote;

        // Veil the steps beyond the length, from the top of B to the bottom of C.
        for (int s = std::max(length, 0); s < N; ++s) {
            const rack::math::Rect& c = keyRects[s * 12];
            const rack::math::Rect& b = keyRects[s * 12 + 11];
            nvgBeginPath(args.vg);
            nvgRect(args.vg, b.pos.x, b.pos.y, c.size.x, c.pos.y + c.size.y - b.pos.y);
            nvgFillColor(args.vg, nvgRGBA(0, 0, 0, 176));
            nvgFill(args.vg);
        }

        // Mark the sounding pitch class, only where the active step has it enabled.
        if (active < 0 || active >= N || note < 0 || note > 11) return;
        if (module->params[QuantizerSequencer<N>::noteParam(active, note)].getValue() <= 0.5f) return;
        const rack::math::Rect& key = keyRects[active * 12 + note];
        const float r = 0.18f * std::min(key.size.x, key.size.y);
        // On a white key the dot sits near its right end, clear of the black keys.
        const float x =
            lintmoor::IS_BLACK[note] ? key.pos.x + key.size.x / 2.f : key.pos.x + key.size.x - 2.2f * r;
        const float y = key.pos.y + key.size.y / 2.f;
        nvgBeginPath(args.vg);
        nvgCircle(args.vg, x, y, r);
        nvgFillColor(args.vg, nvgRGB(255, 255, 255));
        nvgFill(args.vg);
    }
};

template <int N>
struct QuantizerSequencerWidget : rack::app::ModuleWidget, PanelCaptions {
    using Module = QuantizerSequencer<N>;
    using StepMask = std::pair<int, lintmoor::NoteMask>;

    KeyboardOverlay<N>* overlay = nullptr;

    static constexpr float firstStepX() { return N == 4 ? 8.48f : (N == 8 ? 5.8f : 5.52f); }
    static constexpr float titleX() { return N == 4 ? 30.48f : (N == 8 ? 50.8f : 96.52f); }

    explicit QuantizerSequencerWidget(Module* module) {
        setModule(module);
        const std::string faceplate =
            N == 8 ? "res/QuantizerSequencer.svg" : "res/QuantizerSequencer" + std::to_string(N) + ".svg";
        setPanel(rack::createPanel(rack::asset::plugin(pluginInstance, faceplate)));
        addScrews(this);

        label(titleX(), 6.f, "QSEQ " + std::to_string(N), 15.f);

        // Added last, so that it draws above the keys.
        auto* keyboardOverlay = new KeyboardOverlay<N>(module, box.size);
        overlay = keyboardOverlay;

        const float x0 = firstStepX();
        for (int s = 0; s < N; ++s) {
            const float xs = x0 + 11.5f * float(s);
            label(xs + 4.75f, 14.5f, std::to_string(s + 1), 10.f);
            addChild(rack::createLightCentered<rack::componentlibrary::MediumLight<TBrightBlueLight<>>>(
                mm(xs + 4.75f, 19.f), module, s));
            // White keys first, so that the black keys draw on top of them.
            for (int pass = 0; pass < 2; ++pass) {
                int whiteBelow = 0;
                for (int k = 0; k < lintmoor::PITCH_CLASSES; ++k) {
                    const bool isBlack = lintmoor::IS_BLACK[k];
                    if (!isBlack) ++whiteBelow;
                    if (isBlack != (pass == 1)) continue;
                    const rack::math::Vec topLeft = isBlack ? mm(xs, 72.f - 7.f * float(whiteBelow) - 2.2f)
                                                            : mm(xs, 72.f - 7.f * float(whiteBelow));
                    const rack::math::Vec size = isBlack ? mm(5.8f, 4.4f) : mm(9.5f, 7.0f);
                    addKey(module, s, k, isBlack, topLeft, size);
                }
            }
        }
        addChild(keyboardOverlay);

        label(x0 / 2.f, 68.5f, "C", 8.f);

        const Layout& l = layout();
        for (const Caption& caption : l.captions) label(caption.x, caption.y, caption.text, 10.f);
        using rack::componentlibrary::PJ301MPort;
        addInput(
            rack::createInputCentered<PJ301MPort>(mm(l.clock.x, l.clock.y), module, Module::CLOCK_INPUT));
        addInput(
            rack::createInputCentered<PJ301MPort>(mm(l.reset.x, l.reset.y), module, Module::RESET_INPUT));
        addParam(rack::createParamCentered<SmallSilverKnob>(mm(l.length.x, l.length.y), module,
                                                            Module::LENGTH_PARAM));
        addInput(rack::createInputCentered<PJ301MPort>(mm(l.lengthCv.x, l.lengthCv.y), module,
                                                       Module::LENGTH_INPUT));
        addInput(
            rack::createInputCentered<PJ301MPort>(mm(l.scale.x, l.scale.y), module, Module::SCALE_INPUT));
        addInput(rack::createInputCentered<PJ301MPort>(mm(l.cv.x, l.cv.y), module, Module::CV_INPUT));
        addInput(rack::createInputCentered<PJ301MPort>(mm(l.hold.x, l.hold.y), module, Module::HOLD_INPUT));
        addOutput(rack::createOutputCentered<PJ301MPort>(mm(l.out.x, l.out.y), module, Module::CV_OUTPUT));
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        Module* m = sequencer();
        if (!m) return;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuLabel("Set notes"));
        for (int s = 0; s < N; ++s) {
            menu->addChild(
                rack::createSubmenuItem("Step " + std::to_string(s + 1), lintmoor::noteList(m->maskOfStep(s)),
                                        [this, s](rack::ui::Menu* sub) { appendStepMenu(sub, s); }));
        }
        menu->addChild(rack::createSubmenuItem("All steps", "",
                                               [this](rack::ui::Menu* sub) { appendAllStepsMenu(sub); }));
    }

    // The one way the menus change notes: each note switch is set through its parameter quantity,
    // and only when its value changes.
    void setStepMasks(const std::vector<StepMask>& masks) {
        Module* m = sequencer();
        if (!m) return;
        for (const StepMask& sm : masks) {
            for (int k = 0; k < lintmoor::PITCH_CLASSES; ++k) {
                rack::engine::ParamQuantity* q = m->getParamQuantity(Module::noteParam(sm.first, k));
                const float value = (sm.second & (1u << k)) ? 1.f : 0.f;
                if (q && q->getValue() != value) q->setValue(value);
            }
        }
    }

    static std::vector<StepMask> allSteps(lintmoor::NoteMask mask) {
        std::vector<StepMask> masks;
        for (int s = 0; s < N; ++s) masks.emplace_back(s, mask);
        return masks;
    }

  private:
    struct Point {
        float x, y;
    };
    struct Caption {
        float x, y;
        const char* text;
    };
    struct Layout {
        Point clock, reset, length, lengthCv, scale, cv, hold, out;
        std::vector<Caption> captions;
    };

    // Control centres and the captions above their rows, mm.
    static const Layout& layout() {
        static const Layout table = [] {
            if constexpr (N == 4) {
                return Layout{{12.48f, 89.5f},
                              {24.48f, 89.5f},
                              {36.48f, 85.f},
                              {36.48f, 94.f},
                              {48.48f, 89.5f},
                              {14.23f, 117.f},
                              {26.23f, 117.f},
                              {43.23f, 117.f},
                              {{12.48f, 78.f, "CLOCK"},
                               {24.48f, 78.f, "RESET"},
                               {36.48f, 78.f, "LENGTH"},
                               {48.48f, 78.f, "SCALE"},
                               {14.23f, 105.5f, "CV IN"},
                               {26.23f, 105.5f, "S&H"},
                               {43.23f, 105.5f, "OUT"}}};
            } else {
                const float dx = N == 8 ? 0.f : 45.72f;
                const float outX = N == 8 ? 89.f : 134.72f;
                return Layout{{10.f + dx, 100.5f},
                              {22.f + dx, 100.5f},
                              {34.f + dx, 96.f},
                              {34.f + dx, 105.f},
                              {46.f + dx, 100.5f},
                              {60.f + dx, 100.5f},
                              {72.f + dx, 100.5f},
                              {outX, 100.5f},
                              {{10.f + dx, 89.f, "CLOCK"},
                               {22.f + dx, 89.f, "RESET"},
                               {34.f + dx, 89.f, "LENGTH"},
                               {46.f + dx, 89.f, "SCALE"},
                               {60.f + dx, 89.f, "CV IN"},
                               {72.f + dx, 89.f, "S&H"},
                               {outX, 89.f, "OUT"}}};
            }
        }();
        return table;
    }

    Module* sequencer() { return dynamic_cast<Module*>(module); }

    void addKey(Module* m, int s, int k, bool isBlack, rack::math::Vec topLeft, rack::math::Vec size) {
        auto* key = rack::createParam<PianoKey<N>>(topLeft, m, Module::noteParam(s, k));
        const char* colour = isBlack ? "black" : "white";
        key->addFrame(APP->window->loadSvg(
            rack::asset::plugin(pluginInstance, std::string("res/keys/") + colour + "-off.svg")));
        key->addFrame(APP->window->loadSvg(
            rack::asset::plugin(pluginInstance, std::string("res/keys/") + colour + "-on.svg")));
        key->box.size = size;
        key->seqModule = m;
        key->step = s;
        key->pitchClass = k;
        addParam(key);
        overlay->keyRects[s * 12 + k] = rack::math::Rect(topLeft, size);
    }

    void appendNoteSetMenus(rack::ui::Menu* menu, std::function<void(lintmoor::NoteMask)> apply) {
        for (int root = 0; root < lintmoor::PITCH_CLASSES; ++root) {
            menu->addChild(
                rack::createSubmenuItem(lintmoor::NOTE_NAMES[root], "", [apply, root](rack::ui::Menu* sub) {
                    sub->addChild(rack::createMenuLabel("Chords"));
                    for (const lintmoor::NoteSet& chord : lintmoor::CHORDS) {
                        const lintmoor::NoteMask mask = lintmoor::noteMask(chord, root);
                        sub->addChild(rack::createMenuItem(chord.name, "", [apply, mask] { apply(mask); }));
                    }
                    sub->addChild(new rack::ui::MenuSeparator);
                    sub->addChild(rack::createMenuLabel("Scales"));
                    for (const lintmoor::NoteSet& scale : lintmoor::SCALES) {
                        const lintmoor::NoteMask mask = lintmoor::noteMask(scale, root);
                        sub->addChild(rack::createMenuItem(scale.name, "", [apply, mask] { apply(mask); }));
                    }
                }));
        }
    }

    std::string clipboardText() const { return noteClipboardFull ? lintmoor::noteList(noteClipboard) : ""; }

    void appendStepMenu(rack::ui::Menu* menu, int s) {
        appendNoteSetMenus(menu, [this, s](lintmoor::NoteMask mask) { setStepMasks({{s, mask}}); });
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuItem("Copy notes", "", [this, s] {
            if (Module* m = sequencer()) {
                noteClipboard = m->maskOfStep(s);
                noteClipboardFull = true;
            }
        }));
        menu->addChild(rack::createMenuItem(
            "Paste notes", clipboardText(),
            [this, s] {
                setStepMasks({{s, noteClipboard}});
            },
            !noteClipboardFull));
        menu->addChild(rack::createMenuItem("Copy to all steps", "", [this, s] {
            if (Module* m = sequencer()) setStepMasks(allSteps(m->maskOfStep(s)));
        }));
        menu->addChild(rack::createMenuItem("Clear", "", [this, s] { setStepMasks({{s, 0}}); }));
    }

    void appendAllStepsMenu(rack::ui::Menu* menu) {
        appendNoteSetMenus(menu, [this](lintmoor::NoteMask mask) { setStepMasks(allSteps(mask)); });
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuItem(
            "Paste notes", clipboardText(), [this] { setStepMasks(allSteps(noteClipboard)); },
            !noteClipboardFull));
        menu->addChild(rack::createMenuItem("Clear", "", [this] { setStepMasks(allSteps(0)); }));
    }
};
