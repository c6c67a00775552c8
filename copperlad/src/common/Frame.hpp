#pragma once

namespace rivor {

// One stereo sample; the engine's audio is at unit scale (full scale +-1.0).
template <typename T>
struct Frame {
    T l;
    T r;
};

}  // namespace rivor
