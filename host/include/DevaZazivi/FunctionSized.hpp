#pragma once
// A callable of fixed inline capacity: the host stores a background task's callback without a heap
// allocation, so the captured state must fit in N bytes (a module pointer, typically).
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace DevaZazivi {

template <std::size_t N, typename Signature>
class FunctionSized;

template <std::size_t N, typename R, typename... Args>
class FunctionSized<N, R(Args...)> {
  public:
    FunctionSized() = default;

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionSized>>>
    FunctionSized(F&& f) {
        using Stored = std::decay_t<F>;
        static_assert(sizeof(Stored) <= N, "the callback captures more state than the host stores");
        static_assert(alignof(Stored) <= alignof(std::max_align_t), "over-aligned callback");
        static_assert(std::is_nothrow_move_constructible_v<Stored>, "callback must move without throwing");
        new (storage_) Stored(std::forward<F>(f));
        invoke_ = [](void* s, Args... args) -> R {
            return (*static_cast<Stored*>(s))(std::forward<Args>(args)...);
        };
        manage_ = [](void* dst, void* src) noexcept {
            if (dst) new (dst) Stored(std::move(*static_cast<Stored*>(src)));
            static_cast<Stored*>(src)->~Stored();
        };
    }

    FunctionSized(FunctionSized&& other) noexcept { takeFrom(other); }
    FunctionSized& operator=(FunctionSized&& other) noexcept {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    FunctionSized(const FunctionSized&) = delete;
    FunctionSized& operator=(const FunctionSized&) = delete;
    ~FunctionSized() { reset(); }

    explicit operator bool() const { return invoke_ != nullptr; }

    R operator()(Args... args) { return invoke_(storage_, std::forward<Args>(args)...); }

    void reset() noexcept {
        if (manage_) manage_(nullptr, storage_);
        invoke_ = nullptr;
        manage_ = nullptr;
    }

  private:
    void takeFrom(FunctionSized& other) noexcept {
        if (other.manage_) other.manage_(storage_, other.storage_);
        invoke_ = other.invoke_;
        manage_ = other.manage_;
        other.invoke_ = nullptr;
        other.manage_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char storage_[N > 0 ? N : 1]{};
    R (*invoke_)(void*, Args...) = nullptr;
    // Moves the stored callable into dst (when dst is not null) and destroys the source.
    void (*manage_)(void* dst, void* src) noexcept = nullptr;
};

template <std::size_t N>
using CallbackSized = FunctionSized<N, void()>;

}  // namespace DevaZazivi
