/*
 * Runs queued jobs, in order, on one worker thread that the first Enqueue starts. The Queue is
 * shared through a shared_ptr by this object and the thread, and its mutex guards everything in
 * it. Its one condition variable is signalled on each enqueue, each finished job and the stop, so
 * both the worker and WaitIdle wake on it. The destructor waits a bounded time, sets stopping, and
 * joins only a drained thread.
 */
#include "app/RecordsThread.h"

namespace app {

RecordsThread::~RecordsThread() {
    if (!thread_.joinable()) return;
    const bool drained = WaitIdle(kCloseWait);
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->changed.notify_all();
    // A disk that hangs must not hold the program: the thread is left to
    // finish on its own (it keeps its queue alive).
    if (drained)
        thread_.join();
    else
        thread_.detach();
}

void RecordsThread::Enqueue(Job job) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
    }
    queue_->changed.notify_all();
    // std::thread stores its own copy of the shared_ptr, so the Queue outlives a detached thread.
    if (!thread_.joinable()) thread_ = std::thread(Run, queue_);
}

bool RecordsThread::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queue_->mutex);
    return queue_->changed.wait_for(lock, timeout, [this] { return queue_->jobs.empty() && queue_->running == 0; });
}

size_t RecordsThread::Pending() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->jobs.size() + queue_->running;
}

void RecordsThread::Run(const std::shared_ptr<Queue>& queue) {
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
        // Stopping alone does not end the loop: jobs still queued run first.
        if (queue->jobs.empty()) return;  // stopping, and nothing left
        Job job = std::move(queue->jobs.front());
        queue->jobs.pop_front();
        // Counting the job as running keeps WaitIdle and Pending from seeing an idle queue once
        // the deque is empty.
        ++queue->running;
        lock.unlock();
        job();
        // Releases the job's captures before the lock is taken again.
        job = nullptr;
        lock.lock();
        --queue->running;
        queue->changed.notify_all();
    }
}

}  // namespace app
