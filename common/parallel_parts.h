// Work shared out to threads: a job cut into parts that run at the same time, a job of items
// taken in order by a few threads, and one task run beside the caller's own work. Every thread
// of the kit starts here.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talv {

// The threads a job should use: the processors this process may use (under taskset -c 0,1
// that is 2), at least 1 and at most `most`.
[[nodiscard]] unsigned usable_threads(unsigned most);

using PartFunction = std::function<void(std::size_t part)>;

// What one thread does with an item it took: false when the item failed. `worker` numbers the
// threads of the job from 0, for state of each thread's own (a buffer).
using ItemFunction = std::function<bool(std::size_t worker, std::size_t item)>;

// Items 0 .. count - 1 handed out in order to whichever thread asks next, so that a slow item
// holds up no other. No item past one that failed is handed out; every item before the first
// failed one is run all the same, so which item that is does not depend on how threads ran.
class InOrderItems {
public:
    explicit InOrderItems(std::size_t count) : m_count(count), m_firstFailed(count) {}
    InOrderItems(const InOrderItems&) = delete;
    InOrderItems& operator=(const InOrderItems&) = delete;

    // Runs item(worker, i) for every item this thread takes, until none is left for it.
    void take(std::size_t worker, const ItemFunction& item);
    // Once every taker returned: the first item that failed, count when none did.
    [[nodiscard]] std::size_t first_failed() const { return m_firstFailed.load(); }

private:
    const std::size_t m_count;
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_firstFailed;
};

// Runs part(0) .. part(count - 1) at once: part 0 on the calling thread, the others on threads
// started for them, and returns when all are done. A part whose thread cannot be started runs
// on the calling thread instead. The parts must not throw.
void run_parts(std::size_t count, const PartFunction& part);

// Runs every item of a job of `count` on up to `threads` threads (the calling thread one of
// them) of their own, as InOrderItems hands them out. Returns the first item that failed,
// count when none did. The items must not throw.
[[nodiscard]] std::size_t run_in_order(std::size_t count, unsigned threads,
                                       const ItemFunction& item);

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
    void run(std::size_t count, const PartFunction& part);

    // run_in_order on the pool's threads.
    [[nodiscard]] std::size_t run_in_order(std::size_t count, unsigned threads,
                                       const ItemFunction& item);

private:
    [[nodiscard]] bool start_job(std::size_t count, const PartFunction& part);
    [[nodiscard]] bool grow(std::size_t wanted);
    void run_next(std::unique_lock<std::mutex>& held);
    void serve();

    std::mutex m_lock;  // guards every member below
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    const PartFunction* m_job = nullptr;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::size_t m_unfinished = 0;
    std::size_t m_generation = 0;  // jobs started so far
    bool m_stop = false;
};

// One task run beside the caller's own work, on a thread of its own, and waited for by join()
// or at the latest by the destructor. A task whose thread cannot be started runs in start(),
// before it returns. The task must not throw.
class BackgroundTask {
public:
    BackgroundTask() = default;
    ~BackgroundTask() { join(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Starts task, once the one started before (if any) has ended.
    void start(std::function<void()> task);
    // Waits for the task to end; returns at once when none runs.
    void join();

private:
    std::function<void()> m_task;  // kept here: a thread that failed to start leaves it whole
    std::thread m_thread;
};

}  // namespace talv
