#pragma once
// A bump allocator over a byte buffer its owner lends: engines take their scratch memory from it in
// Init. Blocks are never given back one by one; the owner rewinds the whole buffer. Requests get no
// alignment adjustment, so callers ask for whole floats in a float-aligned buffer.
#include <cstddef>
#include <cstdint>

namespace dsputil {

class BufferAllocator {
  public:
    BufferAllocator() = default;
    BufferAllocator(void* buffer, size_t size) { Init(buffer, size); }

    void Init(void* buffer, size_t size) {
        start_ = static_cast<uint8_t*>(buffer);
        next_ = start_;
        capacity_ = size;
        free_ = size;
    }

    // Null, and nothing taken, when fewer than n bytes remain.
    void* Allocate(size_t n) {
        if (n > free_) return nullptr;
        void* p = next_;
        next_ += n;
        free_ -= n;
        return p;
    }
    template <typename T>
    T* Allocate(size_t count) {
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }

    void Free() {
        next_ = start_;
        free_ = capacity_;
    }

    size_t free() const { return free_; }
    size_t capacity() const { return capacity_; }

  private:
    uint8_t* next_{nullptr};
    uint8_t* start_{nullptr};
    size_t free_{0};
    size_t capacity_{0};
};

}  // namespace dsputil
