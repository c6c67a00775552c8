// Allocation hooks of the `zazivi` executable: every operator new (and, outside sanitizer builds,
// every malloc-family call, so C allocations in plug-ins count too) reports to the allocation
// counter before allocating. Under AddressSanitizer or ThreadSanitizer the sanitizer owns malloc and
// operator new, so its own hook counts instead.
#include "AllocationCounter.hpp"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace counter = zazivi::runner::AllocationCounter;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// Declared here: GCC installs the sanitizer runtime without its interface headers.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void onMalloc(const volatile void*, size_t) {
    counter::note();
}
void onFree(const volatile void*) {}
struct InstallHooks {
    InstallHooks() {
        __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
        counter::markInstalled();
    }
} installHooks;
}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {
// Set inside operator new, so that its own malloc is not counted twice.
thread_local bool insideNew = false;

struct InstallHooks {
    InstallHooks() { counter::markInstalled(); }
} installHooks;

void* allocate(size_t size, size_t alignment) {
    counter::note();
    insideNew = true;
    void* p = alignment > alignof(std::max_align_t)
                  ? aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size ? size : 1);
    insideNew = false;
    return p;
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
    if (!insideNew) counter::note();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    counter::note();
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size) {
    counter::note();
    return __libc_realloc(ptr, size);
}
void* memalign(size_t alignment, size_t size) {
    if (!insideNew) counter::note();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    if (!insideNew) counter::note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    counter::note();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    void* p = __libc_memalign(alignment, size);
    if (!p && size) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

void* operator new(size_t size) {
    if (void* p = allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment) {
    if (void* p = allocate(size, size_t(alignment))) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, size_t(alignment));
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}

#endif
