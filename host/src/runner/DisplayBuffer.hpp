#pragma once
// An offscreen pixel buffer standing in for one of the hardware's graphic displays: a native
// module draws into it (pixels packed by DevaZazivi::packARGB) and the host saves it as a PNG.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zazivi::runner {

class DisplayBuffer {
  public:
    DisplayBuffer(unsigned width, unsigned height)
        : width_(width), height_(height), pixels_(size_t(width) * height, 0) {}

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    std::span<uint32_t> pixels() { return pixels_; }
    std::span<const uint32_t> pixels() const { return pixels_; }
    uint32_t at(unsigned x, unsigned y) const { return pixels_[size_t(y) * width_ + x]; }

    bool savePng(const std::string& path, std::string& error) const;

  private:
    unsigned width_;
    unsigned height_;
    std::vector<uint32_t> pixels_;
};

}  // namespace zazivi::runner
