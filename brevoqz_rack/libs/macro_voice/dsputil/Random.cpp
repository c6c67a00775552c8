#include "Random.h"

namespace dsputil {

std::atomic<uint32_t> Random::rng_state_{Random::kInitialState};

}  // namespace dsputil
