#pragma once
// The modulated value of each parameter on one channel (0, or the channel a display follows), as
// the modulation assistant last computed it, published by the audio thread once a block for the
// panel's curves, plots and redraw checks.
#include <array>
#include <atomic>

namespace vlk::brevoqz_rack::modules {

template <int nParams>
class ShownModulation {
  public:
    /** Audio thread: copies one channel of every parameter's modulated value. */
    template <class Assistant>
    void publish(const Assistant& assistant, int channel = 0) {
        for (int p = 0; p < nParams; ++p)
            shown_[p].store(assistant.values[p][channel], std::memory_order_relaxed);
    }
    /** Panel: parameter p's last published value (0 before the first publish). */
    float value(int p) const { return shown_[p].load(std::memory_order_relaxed); }

  private:
    std::array<std::atomic<float>, nParams> shown_{};
};

}  // namespace vlk::brevoqz_rack::modules
