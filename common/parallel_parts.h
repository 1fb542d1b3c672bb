// A job cut into parts that run at the same time, each on a thread of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talv {

// Runs part(0) .. part(count - 1) at once: part 0 on the calling thread, the others on threads
// started for them, and returns when all are done. A part whose thread cannot be started runs
// on the calling thread instead. The parts must not throw.
void run_parts(std::size_t count, const std::function<void(std::size_t)>& part);

// Threads kept from job to job, for a caller that runs many short jobs: a video's merge runs
// two, and starting their threads took longer than the shortest jobs themselves. The threads
// are started when a job first needs them and end with the pool.
class PartPool {
public:
    PartPool() = default;
    ~PartPool();
    PartPool(const PartPool&) = delete;
    PartPool& operator=(const PartPool&) = delete;

    // run_parts on the pool's threads. Part 0 may wait for the others; a part that no thread
    // has taken up by the time part 0 is done runs on the calling thread. A job the pool cannot
    // take (it runs another one: a part that starts a job, or two threads at once; or not every
    // thread it needs can be started) goes to run_parts.
    void run(std::size_t count, const std::function<void(std::size_t)>& part);

private:
    [[nodiscard]] bool start_job(std::size_t count, const std::function<void(std::size_t)>& part);
    [[nodiscard]] bool grow(std::size_t wanted);
    void run_next(std::unique_lock<std::mutex>& held);
    void serve();

    std::mutex m_lock;  // guards every member below
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(std::size_t)>* m_job = nullptr;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::size_t m_unfinished = 0;
    std::size_t m_generation = 0;  // jobs started so far
    bool m_stop = false;
};

}  // namespace talv
