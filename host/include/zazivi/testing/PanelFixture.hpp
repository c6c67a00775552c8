#pragma once
// Panel tests: a module of a model with its panel on a rack of its own. Click, drag, type and open
// menus through the same event path as the host's mouse, and read the pixels the panel drew.
//
// Panel and scene coordinates are the same (the panel sits at the origin, zoom 1); pictures may be
// drawn at any zoom and are read back in panel coordinates.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rack.hpp>
#include <zazivi/RackHarness.hpp>

namespace zazivi::ui {
class PanelSession;
}

namespace zazivi::testing {

/** Every widget of a type below root, depth first. */
template <class T>
std::vector<T*> descendantsOfType(rack::widget::Widget& root) {
    std::vector<T*> found;
    std::function<void(rack::widget::Widget*)> visit = [&](rack::widget::Widget* w) {
        for (rack::widget::Widget* child : w->children) {
            if (T* t = dynamic_cast<T*>(child)) found.push_back(t);
            visit(child);
        }
    };
    visit(&root);
    return found;
}

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
    /** Mean of red, green and blue, 0..255. */
    float brightness() const { return (r + g + b) / 3.f; }
};

/** What a panel drew: RGBA pixels, not premultiplied. */
class Picture {
  public:
    Picture() = default;
    Picture(int width, int height, float zoom, std::vector<Pixel> pixels);
    int width() const { return width_; }
    int height() const { return height_; }
    float zoom() const { return zoom_; }
    /** A pixel of the picture; transparent black outside it. */
    Pixel at(int x, int y) const;
    /** The pixel under a point given in panel coordinates. */
    Pixel atPanel(rack::math::Vec panelPos) const;
    /** How many pixels within a panel rectangle satisfy `test`. */
    int count(rack::math::Rect panelRect, const std::function<bool(Pixel)>& test) const;
    /** The brightest pixel's position (panel coordinates) within a panel rectangle. */
    rack::math::Vec brightestIn(rack::math::Rect panelRect) const;
    bool writePng(const std::string& path) const;

  private:
    int width_ = 0;
    int height_ = 0;
    float zoom_ = 1.f;
    std::vector<Pixel> pixels_;
};

class PanelFixture {
  public:
    /** Makes the module and its panel and steps the interface once. */
    explicit PanelFixture(rack::plugin::Model* model, float sampleRate = 48000.f);
    ~PanelFixture();
    PanelFixture(const PanelFixture&) = delete;
    PanelFixture& operator=(const PanelFixture&) = delete;

    rack::engine::Module& module();
    template <class M>
    M& as() {
        return dynamic_cast<M&>(module());
    }
    rack::app::ModuleWidget& panel();
    template <class W>
    W& panelAs() {
        return dynamic_cast<W&>(panel());
    }
    rack::history::State& history();
    rack::Context& context();

    /** Steps the interface (frames of 1/60 s). While a fixture lives, rack::system::getTime reads a
     * manual clock that starts at 0 and moves 1/60 s with each frame. Before each frame the
     * module's background tasks finish the jobs asked of them (a widget that requested a job in one
     * frame collects it in the next); after each frame the file dialogs opened meanwhile are
     * answered from DevaZazivi::FileDialogHost's queue, as the runner does. */
    void step(int frames = 1);
    /** Steps on while the background tasks still finish jobs, at most `maxFrames` frames: the panel
     * as a user sees it a moment after opening it. With `samplesPerFrame` the module runs that
     * many samples before each frame. Returns the frames stepped. */
    int settle(int maxFrames = 60, int samplesPerFrame = 0);
    /** Runs the module for this many samples (engine steps). */
    void run(int samples);
    /** The engine the module runs on (port events, rate changes, neighbours). */
    zazivi::RackHarness& harness();
    /** Patches an input (the module hears of it when it was unpatched) with the same voltage on
     * `channels` channels; the next step reads it. */
    void setInput(int id, float voltage, int channels = 1);
    void disconnectInput(int id);
    /** A module of another model beside the panel's module on the same engine: slot -1 is its left
     * neighbour, 1 its right (the panel's module is in slot 0). With its panel, the panel joins
     * the rack beside this one (pictures still show this panel alone). */
    rack::engine::Module& addModule(rack::plugin::Model* model, int slot, bool withPanel = false);
    /** Draws the panel, every layer, at `zoom`. */
    Picture draw(float zoom = 1.f);
    /** Draws one widget alone (panel and light layers) in its own frame: the picture's "panel
     * coordinates" are then the widget's. */
    Picture drawWidget(rack::widget::Widget* widget, float zoom = 1.f);

    rack::app::ParamWidget* param(int paramId);
    rack::app::PortWidget* input(int portId);
    rack::app::PortWidget* output(int portId);
    /** The first widget of a type in the panel (depth first), or null. */
    template <class T>
    T* find() {
        return panel().getFirstDescendantOfType<T>();
    }
    /** A widget's box and centre in scene coordinates. */
    rack::math::Rect boxOf(rack::widget::Widget* w);
    rack::math::Vec centerOf(rack::widget::Widget* w);

    // The mouse and keyboard. Positions are scene coordinates.
    void hover(rack::math::Vec pos);
    void press(rack::math::Vec pos, int button = GLFW_MOUSE_BUTTON_LEFT, int mods = 0);
    void release(rack::math::Vec pos, int button = GLFW_MOUSE_BUTTON_LEFT, int mods = 0);
    void click(rack::math::Vec pos, int button = GLFW_MOUSE_BUTTON_LEFT, int mods = 0);
    void click(rack::widget::Widget* w, int button = GLFW_MOUSE_BUTTON_LEFT, int mods = 0) {
        click(centerOf(w), button, mods);
    }
    void rightClick(rack::math::Vec pos) { click(pos, GLFW_MOUSE_BUTTON_RIGHT); }
    void doubleClick(rack::math::Vec pos);
    /** Presses at `from`, moves by `delta` in `moves` equal steps (screen pixels), releases. The
     * modifiers are held throughout. */
    void drag(rack::math::Vec from, rack::math::Vec delta, int moves = 10, int mods = 0);
    void scroll(rack::math::Vec pos, rack::math::Vec delta);
    void key(int key, int mods = 0);
    /** Types text into the selected widget. */
    void type(const std::string& text);

    // Menus
    /** Right-clicks an empty spot of the panel; the menu that opened, or null. */
    rack::ui::Menu* openContextMenu();
    /** Right-clicks a parameter's widget. */
    rack::ui::Menu* openParamMenu(int paramId);
    /** The newest open menu, or null when none is open. */
    rack::ui::Menu* menu();
    bool menuOpen() { return menu() != nullptr; }
    /** The entries as text (see zazivi::ui::menuTree for the forms), submenus not opened. */
    std::vector<std::string> menuTexts(rack::ui::Menu* menu);
    /** The menu tree as text with its submenus. */
    std::string menuTree(rack::ui::Menu* menu);
    rack::ui::MenuItem* menuItem(rack::ui::Menu* menu, const std::string& text);
    /** Hovers an item; the submenu it opened, or null. */
    rack::ui::Menu* openSubmenu(rack::ui::Menu* menu, const std::string& text);
    /** Hovers and clicks an item; false when there is no such item. */
    bool clickMenuItem(rack::ui::Menu* menu, const std::string& text);

    void undo();
    void redo();

  private:
    void setMods(int mods);
    std::unique_ptr<zazivi::ui::PanelSession> session_;
    rack::math::Vec mouse_;
    double clock_ = 0.0;
};

}  // namespace zazivi::testing
