#include <DevaZazivi/AsyncThread.hpp>
#include <zazivi/BackgroundTasks.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace DevaZazivi {

namespace {
// The pause between the runs of a started task, so a task that polls its own request flags sees
// them within a couple of milliseconds. A task neither started nor asked sleeps until it is.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// Tasks made while tests run them by hand: they have no thread, and runTasks() walks this list.
std::atomic<bool> gThreadless{false};
std::mutex gTasksMutex;
std::vector<AsyncThread::Worker*> gTasks;
// Tasks with a thread of their own, which the interface side may wait for (guarded by gTasksMutex).
std::vector<AsyncThread::Worker*> gThreadedTasks;
// Requested jobs finished, over every task.
std::atomic<uint64_t> gJobsFinished{0};
}  // namespace

// The thread is made with the task and lives until the task is destroyed; the audio side only flips
// atomics, which keeps run_once() free of locks and allocations. An idle thread waits on `wakeups`
// instead of polling: every request, start and the destruction count it up and wake the thread
// (the wake is a system call only while the thread waits), and the thread reads the count before
// it looks at the flags, so a request made after that look changes the count and the wait returns.
//
// `busy` is raised before the request flags are read and `running` is cleared before `busy` is read
// (both sequentially consistent), so once stop() has seen `busy` low no new job can begin.
struct AsyncThread::Worker {
    explicit Worker(Callback cb) : callback(std::move(cb)), threadless(gThreadless.load()) {
        if (threadless) {
            std::lock_guard lock(gTasksMutex);
            gTasks.push_back(this);
        } else {
            {
                std::lock_guard lock(gTasksMutex);
                gThreadedTasks.push_back(this);
            }
            thread = std::thread([this] { loop(); });
        }
    }

    ~Worker() {
        quit.store(true);
        wake();
        if (thread.joinable()) thread.join();
        std::lock_guard lock(gTasksMutex);
        std::erase(threadless ? gTasks : gThreadedTasks, this);
    }

    void loop() {
        while (!quit.load()) {
            const uint32_t seen = wakeups.load();
            runPending();
            if (running.load())
                std::this_thread::sleep_for(kPollInterval);
            else
                wakeups.wait(seen);
        }
    }

    // Called after a flag the thread reads was set.
    void wake() {
        if (threadless) return;
        wakeups.fetch_add(1);
        wakeups.notify_one();
    }

    // `busy` is raised before the request is taken, so a request seen taken while `busy` is low
    // has finished; a started task's first run is cleared before `busy` falls, likewise.
    bool idle() const { return !pendingOnce.load() && !busy.load() && !firstRunPending.load(); }

    bool runPending() {
        busy.store(true);
        const bool started = running.load();
        bool once = pendingOnce.exchange(false);
        bool ran = (once || started) && callback;
        if (ran) callback();
        if (ran && once) gJobsFinished.fetch_add(1);
        if (started) firstRunPending.store(false);
        busy.store(false);
        return ran;
    }

    void waitIdle() const {
        if (threadless || std::this_thread::get_id() == thread.get_id()) return;
        while (busy.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    Callback callback;
    const bool threadless;
    std::atomic<bool> pendingOnce{false};
    std::atomic<bool> running{false};
    std::atomic<bool> busy{false};
    // Raised by start() until the task has run since: a started task is idle between two runs, not
    // before its first (its first run may be what a module asked for when it was made).
    std::atomic<bool> firstRunPending{false};
    std::atomic<bool> quit{false};
    std::atomic<uint32_t> wakeups{0};
    std::thread thread;
};

AsyncThread::AsyncThread(CoreProcessor* module, Callback callback)
    : module_(module), worker_(std::make_unique<Worker>(std::move(callback))) {}

AsyncThread::~AsyncThread() {
    stop();
    worker_.reset();
}

void AsyncThread::run_once() {
    worker_->pendingOnce.store(true);
    worker_->wake();
}

void AsyncThread::start() {
    worker_->firstRunPending.store(true);
    worker_->running.store(true);
    worker_->wake();
}

void AsyncThread::stop() {
    worker_->running.store(false);
    worker_->firstRunPending.store(false);
    worker_->waitIdle();
}

bool AsyncThread::is_running() const {
    return worker_->running.load();
}

}  // namespace DevaZazivi

namespace zazivi::testing {

ThreadlessTasks::ThreadlessTasks() : previous_(DevaZazivi::gThreadless.exchange(true)) {}

ThreadlessTasks::~ThreadlessTasks() {
    DevaZazivi::gThreadless.store(previous_);
}

int runTasks() {
    using Worker = DevaZazivi::AsyncThread::Worker;
    std::vector<Worker*> tasks;
    {
        std::lock_guard lock(DevaZazivi::gTasksMutex);
        tasks = DevaZazivi::gTasks;
    }
    int ran = 0;
    for (Worker* task : tasks) {
        {
            // A callback may have destroyed a task made before it (a module removing another).
            std::lock_guard lock(DevaZazivi::gTasksMutex);
            if (std::find(DevaZazivi::gTasks.begin(), DevaZazivi::gTasks.end(), task) ==
                DevaZazivi::gTasks.end())
                continue;
        }
        if (task->runPending()) ++ran;
    }
    return ran;
}

}  // namespace zazivi::testing

namespace zazivi::tasks {

bool waitUntilIdle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(DevaZazivi::gTasksMutex);
            if (std::all_of(DevaZazivi::gThreadedTasks.begin(), DevaZazivi::gThreadedTasks.end(),
                            [](const DevaZazivi::AsyncThread::Worker* task) { return task->idle(); }))
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

uint64_t jobsFinished() {
    return DevaZazivi::gJobsFinished.load();
}

}  // namespace zazivi::tasks
