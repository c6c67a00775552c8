#pragma once
// The bucket-brigade code's name for the host's a * b + c rounded once (zazivi/FusedMultiplyAdd.hpp).

#include <zazivi/FusedMultiplyAdd.hpp>

namespace kestdsp::bbd {

using zazivi::fusedMultiplyAdd;
using zazivi::fusedMultiplyAddInDoubles;

}  // namespace kestdsp::bbd
