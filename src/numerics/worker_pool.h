#pragma once
// Threads kept for the whole run of the program, for work spread over the cores. Starting a
// thread costs the system far more than handing a waiting one a piece of work (milliseconds on
// some machines, more than the work of a whole pass over a large table), so the threads started
// once wait for the next work instead of ending.
#include <chrono>
#include <functional>

namespace quorel {

// Work offered to the pool's threads: each thread that takes it calls work(i), i = 0, 1, ... in
// the order they take it, at most `helpers` of them. Threads are started where too few are
// waiting to take what is offered, so every offer is taken unless it is withdrawn first. The
// offer stands until join() or the end of the object withdraws it; both wait for the threads
// that took it. The work must not throw (what it throws is dropped).
class PoolWork {
public:
    PoolWork(std::function<void(unsigned)> work, unsigned helpers);
    ~PoolWork();
    PoolWork(const PoolWork&) = delete;
    PoolWork& operator=(const PoolWork&) = delete;

    // Waits at most `wait` for every helper to have taken the work and ended it; true when they
    // have.
    bool waitFor(std::chrono::milliseconds wait);
    // Withdraws what no thread has taken yet and waits for the threads that took it to end it.
    void join();

private:
    friend class WorkerPool;
    std::function<void(unsigned)> work_;
    unsigned wanted_ = 0, taken_ = 0, ended_ = 0;
};

} // namespace quorel
