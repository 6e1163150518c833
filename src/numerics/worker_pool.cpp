// The threads kept for work spread over the cores.
#include "numerics/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorel {

class WorkerPool {
public:
    static WorkerPool& instance() {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        offered_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void offer(PoolWork& w) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Every place offered has a thread waiting for it. A thread the system refuses leaves
        // nothing offered (the failure reaches the caller).
        while (waiting_ < open_ + w.wanted_) {
            threads_.emplace_back([this] { serve(); });
            ++waiting_;
        }
        queue_.push_back(&w);
        open_ += w.wanted_;
        offered_.notify_all();
    }

    bool waitFor(PoolWork& w, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, wait, [&] { return w.taken_ == w.wanted_ && w.ended_ == w.taken_; });
    }

    void join(PoolWork& w) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (const auto it = std::find(queue_.begin(), queue_.end(), &w); it != queue_.end()) {
            open_ -= w.wanted_ - w.taken_;
            queue_.erase(it);
        }
        w.wanted_ = w.taken_;
        ended_.wait(lock, [&] { return w.ended_ == w.taken_; });
    }

private:
    WorkerPool() = default;

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            offered_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            PoolWork& w = *queue_.front();
            const unsigned i = w.taken_++;
            if (w.taken_ == w.wanted_) queue_.pop_front();
            --open_;
            --waiting_;
            lock.unlock();
            try {
                w.work_(i);
            } catch (...) {
            }
            lock.lock();
            // The last touch of w: once its count says so, its owner may let it go.
            ++w.ended_;
            ++waiting_;
            ended_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable offered_, ended_;
    std::deque<PoolWork*> queue_;
    std::vector<std::thread> threads_;
    // Places offered and not yet taken; threads waiting for work.
    unsigned open_ = 0, waiting_ = 0;
    bool stop_ = false;
};

PoolWork::PoolWork(std::function<void(unsigned)> work, unsigned helpers) : work_(std::move(work)), wanted_(helpers) {
    if (wanted_ > 0) WorkerPool::instance().offer(*this);
}

PoolWork::~PoolWork() { join(); }

bool PoolWork::waitFor(std::chrono::milliseconds wait) { return wanted_ == 0 || WorkerPool::instance().waitFor(*this, wait); }

void PoolWork::join() {
    if (wanted_ > 0) WorkerPool::instance().join(*this);
}

} // namespace quorel
