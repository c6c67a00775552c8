#pragma once
// The host's module base. Every module the host runs is one: Rack modules through
// VCVModuleWrapper, native modules through DevaZazivi::SmartCoreProcessor. The host calls update()
// once per sample on its audio thread and the display operations from its interface side.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The hardware's screen object handed to show_graphic_display; headless hosts pass nullptr.
struct _lv_obj_t;
using lv_obj_t = _lv_obj_t;

class CoreProcessor {
  public:
    virtual void update() = 0;
    virtual void set_samplerate(float sampleRate) = 0;
    virtual void set_param(int paramId, float value) = 0;
    virtual void set_input(int inputId, float value) = 0;
    virtual float get_output(int outputId) const = 0;
    virtual float get_led_brightness(int ledId) const {
        (void)ledId;
        return 0.f;
    }
    // Copies the text of a text display into `text`; returns the number of characters written.
    virtual size_t get_display_text(int displayId, std::span<char> text) {
        (void)displayId;
        (void)text;
        return 0;
    }
    virtual float get_param(int paramId) const {
        (void)paramId;
        return 0.f;
    }

    virtual void mark_all_inputs_unpatched() {}
    virtual void mark_input_unpatched(int inputId) { (void)inputId; }
    virtual void mark_input_patched(int inputId) { (void)inputId; }
    virtual void mark_all_outputs_unpatched() {}
    virtual void mark_output_unpatched(int outputId) { (void)outputId; }
    virtual void mark_output_patched(int outputId) { (void)outputId; }

    // Module state beyond parameter values, as text the host stores with the patch.
    virtual void load_state(std::string_view state) { (void)state; }
    virtual std::string save_state() { return {}; }

    virtual ~CoreProcessor() = default;

    // Graphic displays: the host lends a pixel buffer (packARGB words, `width` per row) that stays
    // valid until hide_graphic_display; draw_graphic_display returns true when it drew.
    virtual void show_graphic_display(int displayId, std::span<uint32_t> pixels, unsigned width,
                                      lv_obj_t* screen) {
        (void)displayId;
        (void)pixels;
        (void)width;
        (void)screen;
    }
    virtual bool draw_graphic_display(int displayId) {
        (void)displayId;
        return false;
    }
    virtual void hide_graphic_display(int displayId) { (void)displayId; }

    // The host's bypass switch for the module.
    bool is_bypassed() const { return bypassed_; }
    void set_bypassed(bool bypassed) { bypassed_ = bypassed; }

  private:
    bool bypassed_ = false;
};
