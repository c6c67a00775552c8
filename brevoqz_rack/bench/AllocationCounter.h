#pragma once
// Counts the heap bytes a piece of code holds at its peak (global operator new and delete).
#include <cstddef>

namespace brevobench {

/** Starts counting from zero held bytes. */
void startCountingAllocations();
/** The peak of held bytes since the start. */
size_t peakAllocatedBytes();

}  // namespace brevobench
