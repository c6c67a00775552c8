#pragma once
// The way a file-dialog callback reaches the module that opened the dialog. The dialog may be
// answered after the module was removed, so the callback holds this shared handle instead of the
// module pointer; the module clears it when it goes, and a late answer then finds nobody.
#include <memory>
#include <mutex>

namespace shapes {

template <class T>
class DialogHandle {
    struct Slot {
        explicit Slot(T* t) : target(t) {}
        std::mutex mutex;
        T* target;
    };

  public:
    explicit DialogHandle(T* target) : slot_(std::make_shared<Slot>(target)) {}
    ~DialogHandle() { invalidate(); }
    DialogHandle(const DialogHandle&) = delete;
    DialogHandle& operator=(const DialogHandle&) = delete;

    /** Called by the module first thing in its destructor. */
    void invalidate() {
        std::lock_guard lock(slot_->mutex);
        slot_->target = nullptr;
    }

    /** What a callback keeps. `with(f)` runs f(target) while the target cannot go away; false when
     * it is gone. */
    class Ref {
      public:
        template <class F>
        bool with(F&& f) const {
            if (!slot_) return false;
            std::lock_guard lock(slot_->mutex);
            if (!slot_->target) return false;
            f(*slot_->target);
            return true;
        }

      private:
        friend class DialogHandle;
        explicit Ref(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        std::shared_ptr<Slot> slot_;
    };

    Ref ref() const { return Ref(slot_); }

  private:
    std::shared_ptr<Slot> slot_;
};

}  // namespace shapes
