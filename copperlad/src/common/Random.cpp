#include "common/Random.hpp"

uint32_t copperlad_dsputil::Random::rng_state_ = 33;
