#include "rack/random.hpp"

#include <chrono>
#include <functional>
#include <thread>

namespace rack::random {

namespace {
thread_local Xoroshiro128Plus generator;

// splitmix64 spreads a single seed over both state words.
uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
}  // namespace

void Xoroshiro128Plus::seed(uint64_t s0, uint64_t s1) {
    state[0] = s0;
    state[1] = s1;
    // A zero state would only ever produce zeros.
    if (!isSeeded()) state[1] = 1;
    // Let the first draws forget how alike nearby seeds are.
    for (int i = 0; i < 16; i++) (*this)();
}

void init() {
    uint64_t x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    uint64_t s0 = splitmix64(x);
    uint64_t s1 = splitmix64(x);
    generator.seed(s0, s1);
}

Xoroshiro128Plus& local() {
    if (!generator.isSeeded()) init();
    return generator;
}

void seed(uint64_t s) {
    uint64_t x = s;
    uint64_t s0 = splitmix64(x);
    uint64_t s1 = splitmix64(x);
    generator.seed(s0, s1);
}

}  // namespace rack::random
