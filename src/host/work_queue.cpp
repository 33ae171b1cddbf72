/*
 * Worker threads share one deque under one mutex: post appends a job and wakes a worker, run takes
 * jobs from the front, and the destructor returns once the deque is drained and the threads are
 * joined.
 */
#include "work_queue.h"

namespace tamarel {

WorkQueue::WorkQueue(unsigned threads) {
    // With no thread, posted jobs would never run.
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Pending jobs are finished before stopping so no call is left unanswered.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run with the mutex released, so other workers can take jobs meanwhile.
        job();
    }
}

}  // namespace tamarel
