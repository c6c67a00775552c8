#pragma once
// Counts heap allocations made on one thread while counting is on: the module checks turn it on
// around process calls. The counting itself happens in allocation hooks that only the `zazivi`
// executable (and the tests of this counter) link in; elsewhere installed() is false.
#include <cstdint>

namespace zazivi::runner::AllocationCounter {

// True when the running program has the hooks.
bool installed();
// Starts and stops counting allocations made by the calling thread.
void begin();
void end();
// Allocations counted since the last reset.
uint64_t count();
void reset();

// Called by the hooks for every allocation; cheap and allocation-free.
void note();
// Called once by the hooks when they are linked in.
void markInstalled();

// Counts on the calling thread for as long as it lives.
class Scope {
  public:
    Scope() { begin(); }
    ~Scope() { end(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace zazivi::runner::AllocationCounter
