#include "ProcessWatchdog.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace zazivi::runner {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Declared here: GCC installs the sanitizer runtime without its interface headers.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#define ZAZIVI_SANITIZED 1
#endif

namespace {
constexpr auto kPoll = std::chrono::milliseconds(50);
// The watchdog whose case a sanitizer's report interrupts (the newest one made).
std::atomic<ProcessWatchdog*> newest{nullptr};
}  // namespace

ProcessWatchdog::ProcessWatchdog(double limitSeconds) : limitSeconds_(limitSeconds) {
    thread_ = std::thread([this] { watch(); });
    newest.store(this);
#ifdef ZAZIVI_SANITIZED
    __sanitizer_set_death_callback(&ProcessWatchdog::reportSanitizerDeath);
    // The undefined-behaviour runtime is a library of its own, with its own callback.
    if (void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
        using SetCallback = void (*)(void (*)(void));
        if (auto set = reinterpret_cast<SetCallback>(dlsym(ubsan, "__sanitizer_set_death_callback")))
            set(&ProcessWatchdog::reportSanitizerDeath);
        dlclose(ubsan);
    }
#else
    // Without a sanitizer a fault inside the module kills the program with a signal: name the case.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, &ProcessWatchdog::reportSignal);
#endif
}

void ProcessWatchdog::reportSignal(int signal) {
    // Only writes of what is already there: the program is in an unknown state.
    ProcessWatchdog* dog = newest.load();
    if (dog && dog->mutex_.try_lock()) {
        if (dog->armed_) {
            auto put = [](const char* text) { (void)!write(STDOUT_FILENO, text, std::strlen(text)); };
            put("FAIL  ");
            put(dog->model_.c_str());
            put("\n        the program was stopped by a signal (");
            put(strsignal(signal));
            put(") ");
            put(dog->what_.c_str());
            put("\n");
        }
        dog->mutex_.unlock();
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void ProcessWatchdog::reportSanitizerDeath() {
    // A sanitizer stops the program from inside the module: name the case its report came from.
    ProcessWatchdog* dog = newest.load();
    if (!dog || !dog->mutex_.try_lock()) return;
    if (dog->armed_)
        std::printf("FAIL  %s\n        the sanitizer's report (on stderr) came %s\n", dog->model_.c_str(),
                    dog->what_.c_str());
    dog->mutex_.unlock();
    std::fflush(stdout);
}

ProcessWatchdog::~ProcessWatchdog() {
    ProcessWatchdog* self = this;
    newest.compare_exchange_strong(self, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ProcessWatchdog::arm(const std::string& model, const std::string& what) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
        ++armings_;
        model_ = model;
        what_ = what;
    }
    tick();
}

void ProcessWatchdog::disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
}

void ProcessWatchdog::watch() {
    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::duration<double>(limitSeconds_);
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seenTicks = ticks_.load(std::memory_order_relaxed);
    uint64_t seenArmings = armings_;
    auto since = Clock::now();
    while (!stopping_) {
        wake_.wait_for(lock, kPoll);
        const uint64_t ticks = ticks_.load(std::memory_order_relaxed);
        if (!armed_ || ticks != seenTicks || armings_ != seenArmings) {
            seenTicks = ticks;
            seenArmings = armings_;
            since = Clock::now();
        } else if (Clock::now() - since > limit) {
            fire();
        }
    }
}

void ProcessWatchdog::fire() {
    // The checking thread is stuck inside the module: report and leave without unwinding it.
    std::printf("FAIL  %s\n        process did not return within %.3g s %s\n", model_.c_str(), limitSeconds_,
                what_.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "zazivi check: %s: process did not return within %.3g s %s\n", model_.c_str(),
                 limitSeconds_, what_.c_str());
    std::fflush(stderr);
    _exit(1);
}

}  // namespace zazivi::runner
