#include "parallel_parts.h"

#include <exception>

namespace talv {

void run_parts(std::size_t count, const std::function<void(std::size_t)>& part) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(part, i);
        } catch (const std::exception&) {
            part(i);  // no thread (or no room to note one): the part runs here instead
        }
    }
    if (count > 0) part(0);
    for (std::thread& thread : threads) thread.join();
}

PartPool::~PartPool() {
    {
        const std::lock_guard<std::mutex> held(m_lock);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void PartPool::run(std::size_t count, const std::function<void(std::size_t)>& part) {
    if (count <= 1 || !start_job(count, part)) {
        run_parts(count, part);
        return;
    }
    m_work.notify_all();
    part(0);
    // Parts no thread has taken up yet (their threads are slow to wake) run here.
    std::unique_lock<std::mutex> held(m_lock);
    while (m_next < m_count) run_next(held);
    m_done.wait(held, [this] { return m_unfinished == 0; });
    m_job = nullptr;
}

bool PartPool::start_job(std::size_t count, const std::function<void(std::size_t)>& part) {
    const std::lock_guard<std::mutex> held(m_lock);
    if (m_job != nullptr || !grow(count - 1)) return false;
    m_job = &part;
    m_count = count;
    m_next = 1;
    m_unfinished = count - 1;
    ++m_generation;
    return true;
}

bool PartPool::grow(std::size_t wanted) {
    while (m_threads.size() < wanted) {
        try {
            m_threads.emplace_back([this] { serve(); });
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

void PartPool::run_next(std::unique_lock<std::mutex>& held) {
    const std::size_t index = m_next++;
    const std::function<void(std::size_t)>& part = *m_job;
    held.unlock();
    part(index);
    held.lock();
    if (--m_unfinished == 0) m_done.notify_one();
}

void PartPool::serve() {
    std::unique_lock<std::mutex> held(m_lock);
    std::size_t seen = 0;
    for (;;) {
        m_work.wait(held, [&] { return m_stop || m_generation != seen; });
        if (m_stop) return;
        seen = m_generation;
        // One part per thread and job: part 0 may wait for the others, so each needs its own.
        if (m_next < m_count) run_next(held);
    }
}

}  // namespace talv
