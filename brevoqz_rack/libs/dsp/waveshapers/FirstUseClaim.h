#pragma once
// Which of two users of a shared resource asked for it first.
#include <atomic>

namespace vlk::waveshapers {

/** The first user to ask is first for the life of the object. One compare-and-swap: two threads
 *  asking at once agree on the answer and neither waits. */
class FirstUseClaim {
  public:
    constexpr FirstUseClaim() = default;

    bool isFirst(int user) {
        int first = owner.load(std::memory_order_relaxed);
        if (first < 0 && owner.compare_exchange_strong(first, user, std::memory_order_relaxed)) return true;
        return first == user;
    }

  private:
    std::atomic<int> owner{-1};  // no one yet
};

}  // namespace vlk::waveshapers
