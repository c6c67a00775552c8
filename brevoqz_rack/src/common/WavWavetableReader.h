#pragma once
// Reads a RIFF/WAVE file into a wavetable header and sample data, deciding the frame size from the
// file's metadata chunks. It trusts nothing in the file: every size, count and offset is checked
// against what was actually read. A chunk cut short ends the scan (the chunks before it count); a
// chunk too short for its own fields is refused with a message.
#include <cstdint>
#include <string>
#include <vector>

#include "Wavetable.h"

class WavWavetableReader {
  public:
    struct Result {
        bool ok{false};     // a wavetable can be built from header and samples
        std::string error;  // the report when not
        wt_header header{};
        std::vector<uint8_t> samples;  // first channel only, laid out as the header says
    };

    /** `untaggedFrameSize` is the one-shot frame size for files without frame metadata; it is reset to
        -1 when used. */
    static Result read(const std::string& path, int& untaggedFrameSize);
    static Result parse(const std::string& path, const std::vector<uint8_t>& file, int& untaggedFrameSize);
};
