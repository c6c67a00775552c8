#pragma once
// Pictures and menus of module panels outside the hardware: a module of a model with its panel in
// an interface of its own (engine, undo history, window, event state, scene), stepped, drawn into a
// PNG or asked for its context menu.
//
// The `zazivi panel` and `zazivi menu` verbs and the panel test fixture are built on this.
#include <cstdint>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include <jansson.h>

#include "Canvas.hpp"
#include "rack/app/ModuleWidget.hpp"
#include "rack/app/Scene.hpp"
#include "rack/context.hpp"
#include "rack/engine/Engine.hpp"
#include "rack/history.hpp"
#include "zazivi/RackHarness.hpp"
#include "rack/plugin/Model.hpp"
#include "rack/ui/Menu.hpp"
#include "rack/widget/EventState.hpp"
#include "rack/window/Window.hpp"

namespace DevaZazivi {
struct VCVModuleRecord;
}

namespace zazivi::ui {

/** Thrown for a model that makes its module but no panel (a module meant to run without one). */
struct NoPanelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/** One module and its panel on a rack of their own. While a session lives, the host context
 * (APP) is the session's; it is put back when the session ends. The panel sits at the rack's
 * origin at zoom 1, so panel coordinates and scene coordinates are the same. */
class PanelSession {
  public:
    /** Creates the module and its panel. Throws NoPanelError when the model has no panel, and
     * std::runtime_error when it cannot make them (the module's constructor failed); nothing is
     * left behind then. */
    explicit PanelSession(rack::plugin::Model* model, float sampleRate = 48000.f);
    ~PanelSession();
    PanelSession(const PanelSession&) = delete;
    PanelSession& operator=(const PanelSession&) = delete;

    rack::plugin::Model* model() const { return model_; }
    rack::engine::Module* module();
    rack::app::ModuleWidget* panel();
    rack::Context& context() { return harness_->context(); }
    rack::engine::Engine& engine() { return harness_->engine(); }
    rack::history::State& history() { return harness_->history(); }
    /** The engine the module runs on: feed its inputs, hold its outputs, change the rate. */
    RackHarness& harness() { return *harness_; }
    rack::widget::EventState& events() { return events_; }
    rack::app::Scene& scene() { return *scene_; }
    rack::window::Window& window() { return window_; }

    /** Another module beside the session's (which is in slot 0): slot -1 is its left neighbour, 1
     * its right. With its panel, the panel joins the rack in the row's order, touching its
     * neighbours (a free slot between them leaves one grid unit). Throws when the module cannot be
     * made or the slot is taken. */
    rack::engine::Module& addModule(rack::plugin::Model* model, int slot, bool withPanel = false);

    /** Restores state: a whole module object as a patch stores it ("params", "data", ...), or, when
     * it has neither "params" nor "data", the module's own data. Returns false for non-objects. */
    bool loadState(json_t* stateJ);
    /** Reads the state from a JSON file; false (and a message) when it cannot be read. */
    bool loadStateFile(const std::string& path, std::string* error = nullptr);
    /** Runs the module for this many samples. */
    void runSamples(int samples);
    /** Steps the interface this many frames of 1/60 s. Before each frame the module's background
     * tasks finish the jobs asked of them, so a frame sees what the frames before it requested. */
    void stepUI(int frames = 1);
    /** How long a frame waits at most for the background tasks (5 s unless set). While an audio
     * thread keeps asking for jobs they may never be idle together, and a frame need not wait long
     * to run beside them. */
    void setTaskWait(std::chrono::milliseconds wait) { taskWait_ = wait; }
    /** Steps further frames, at most `maxFrames`, while the background tasks still finish jobs, as
     * the panel would look a moment later; with `samplesPerFrame`, the module runs that many
     * samples before each frame, as the host's engine runs beside its interface. Returns the
     * frames stepped. */
    int settle(int maxFrames, int samplesPerFrame = 0);

    /** Draws the panel, every layer (shadows, panel, lights) at `zoom` into a new picture of the
     * panel's size times zoom; with a `log`, what was drawn where is logged into it. */
    std::unique_ptr<Canvas> render(float zoom = 1.f, DrawingLog* log = nullptr);
    /** Draws one widget alone (its panel and light layers) at `zoom`, in its own frame, on a
     * transparent picture of its size times zoom. */
    std::unique_ptr<Canvas> renderWidget(rack::widget::Widget* widget, float zoom = 1.f);

    /** Opens the panel's context menu as a right click on the panel would; null when no menu
     * opened. */
    rack::ui::Menu* openContextMenu();
    /** The most recently opened menu still open (the top of the newest overlay), or null. */
    rack::ui::Menu* topMenu();

  private:
    rack::plugin::Model* model_;
    rack::window::Window window_;
    rack::widget::EventState events_;
    rack::app::Scene* scene_ = nullptr;
    std::unique_ptr<RackHarness> harness_;  // its context holds the window, events and scene above
    rack::engine::Module* module_ = nullptr;
    rack::app::ModuleWidget* panel_ = nullptr;
    uint64_t jobsBeforeLastFrame_ = 0;  // background jobs finished when the last frame began
    std::chrono::milliseconds taskWait_{std::chrono::seconds(5)};

    void layOutPanels();
};

/** The entries of a menu as text, one per line, submenus (opened by their items) indented two
 * spaces deeper:
 *   label text            a MenuLabel
 *   text [right text]     a MenuItem ("(disabled)" appended when disabled)
 *   ----                  a MenuSeparator
 *   <field: text>         a text field; <slider: label: value> a slider
 * Submenus deeper than `maxDepth` are not opened. */
std::string menuTree(rack::ui::Menu* menu, int maxDepth = 4);

struct PanelPictureOptions {
    /** A JSON file with the module's state (see PanelSession::loadState); empty for none. */
    std::string statePath;
    /** Interface frames to step before drawing (at least 1, so every widget has seen its values).
     * The module runs a frame's worth of samples (the sample rate / 60) before each frame, and
     * once they are stepped the panel settles: frames go on while background tasks finish jobs. */
    int steps = 1;
    /** Samples the module runs before the interface steps. */
    int samples = 0;
    float zoom = 1.f;
    float sampleRate = 48000.f;
};

/** Builds the module and panel of `model`, restores the state, runs and steps them as a picture
 * needs (see PanelPictureOptions). Null, with a message in `error`, on failure. */
std::unique_ptr<PanelSession> openPanel(rack::plugin::Model* model, const PanelPictureOptions& options,
                                        std::string* error = nullptr);

/** Builds the module and panel of `model`, restores the state, runs and steps them, and writes
 * the panel's picture as a PNG to `outPath`. False, with a message in `error`, on failure. */
bool writePanelPicture(rack::plugin::Model* model, const std::string& outPath,
                       const PanelPictureOptions& options, std::string* error = nullptr);

/** The context menu tree of `model`'s panel (see menuTree), after restoring state and stepping
 * as for a picture. Empty, with a message in `error`, on failure. */
std::string panelMenuTree(rack::plugin::Model* model, const PanelPictureOptions& options,
                          std::string* error = nullptr);

}  // namespace zazivi::ui
