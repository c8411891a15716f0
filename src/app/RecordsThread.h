#pragma once
// The records thread: the one thread besides the serial ports', which
// writes the chip records (the day's CSV file, the records database) so
// that the UI thread never waits on a disk. It runs queued jobs in order;
// it touches no model (what it has to say goes back through the UI
// thread's kit::EventQueue, posted by the jobs themselves).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace app {

class RecordsThread {
public:
    using Job = std::function<void()>;

    RecordsThread() = default;
    // Waits (bounded by kCloseWait) for the queued jobs, then ends the
    // thread.
    ~RecordsThread();
    RecordsThread(const RecordsThread&) = delete;
    RecordsThread& operator=(const RecordsThread&) = delete;

    // Queues the job; the thread starts with the first one.
    void Enqueue(Job job);
    // Waits until every job queued so far has run, at most the timeout;
    // true when they have.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // Jobs queued and not yet done.
    size_t Pending() const;

    // How long closing waits for the queue to drain: a record that takes
    // longer is lost with the program, not waited for forever.
    static constexpr std::chrono::milliseconds kCloseWait{10000};

private:
    // Shared with the thread, so that a thread left behind by a close that
    // timed out still has its queue.
    struct Queue {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> jobs;
        size_t running = 0;
        bool stopping = false;
    };
    static void Run(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::thread thread_;
};

}  // namespace app
