#include <DevaZazivi/AsyncThread.hpp>

#include <chrono>
#include <thread>

namespace DevaZazivi {

namespace {
// How long the worker rests between polls; also the pause between the runs of a started task, so
// a task that polls its own request flags sees them within a couple of milliseconds.
constexpr auto kPollInterval = std::chrono::milliseconds(1);
}  // namespace

// The thread is made with the task and lives until the task is destroyed; the audio side only flips
// atomics that the thread polls, which keeps run_once() free of locks and allocations.
//
// `busy` is raised before the request flags are read and `running` is cleared before `busy` is read
// (both sequentially consistent), so once stop() has seen `busy` low no new job can begin.
struct AsyncThread::Worker {
    explicit Worker(Callback cb) : callback(std::move(cb)), thread([this] { loop(); }) {}

    ~Worker() {
        quit.store(true);
        if (thread.joinable()) thread.join();
    }

    void loop() {
        while (!quit.load()) {
            busy.store(true);
            bool once = pendingOnce.exchange(false);
            if ((once || running.load()) && callback) callback();
            busy.store(false);
            std::this_thread::sleep_for(kPollInterval);
        }
    }

    void waitIdle() const {
        if (std::this_thread::get_id() == thread.get_id()) return;
        while (busy.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    Callback callback;
    std::atomic<bool> pendingOnce{false};
    std::atomic<bool> running{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> quit{false};
    std::thread thread;  // last: starts once the fields above exist
};

AsyncThread::AsyncThread(CoreProcessor* module, Callback callback)
    : module_(module), worker_(std::make_unique<Worker>(std::move(callback))) {}

AsyncThread::~AsyncThread() {
    stop();
    worker_.reset();
}

void AsyncThread::run_once() {
    worker_->pendingOnce.store(true);
}

void AsyncThread::start() {
    worker_->running.store(true);
}

void AsyncThread::stop() {
    worker_->running.store(false);
    worker_->waitIdle();
}

bool AsyncThread::is_running() const {
    return worker_->running.load();
}

}  // namespace DevaZazivi
