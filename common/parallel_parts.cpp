#include "parallel_parts.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform.h"

namespace talv {

unsigned usable_threads(unsigned most) {
    return std::clamp(usable_processor_count(), 1u, std::max(most, 1u));
}

void InOrderItems::take(std::size_t worker, const ItemFunction& item) {
    for (std::size_t i = m_next.fetch_add(1); i < m_count && i < m_firstFailed.load();
         i = m_next.fetch_add(1)) {
        if (item(worker, i)) continue;
        std::size_t seen = m_firstFailed.load();
        while (i < seen && !m_firstFailed.compare_exchange_weak(seen, i)) {
        }
        return;  // the items past it need not run, and those before it are others' to take
    }
}

void run_parts(std::size_t count, const PartFunction& part) {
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

namespace {

// The job of run_in_order on `run`'s threads: one taker per thread, no more than there are
// items.
template <class Run>
std::size_t items_on(const Run& run, std::size_t count, unsigned threads,
                     const ItemFunction& item) {
    InOrderItems items(count);
    const std::size_t takers = std::min<std::size_t>(std::max(threads, 1u), count);
    if (takers > 0) run(takers, [&](std::size_t worker) { items.take(worker, item); });
    return items.first_failed();
}

}  // namespace

std::size_t run_in_order(std::size_t count, unsigned threads, const ItemFunction& item) {
    return items_on([](std::size_t takers, const PartFunction& part) { run_parts(takers, part); },
                    count, threads, item);
}

std::size_t PartPool::run_in_order(std::size_t count, unsigned threads, const ItemFunction& item) {
    return items_on([this](std::size_t takers, const PartFunction& part) { run(takers, part); },
                    count, threads, item);
}

void PartPool::run(std::size_t count, const PartFunction& part) {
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

bool PartPool::start_job(std::size_t count, const PartFunction& part) {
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
    const PartFunction& part = *m_job;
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

void BackgroundTask::start(std::function<void()> task) {
    join();
    m_task = std::move(task);
    try {
        m_thread = std::thread([this] { m_task(); });
    } catch (const std::exception&) {
        m_task();  // no thread (or no room for one): the task runs here, before start returns
    }
}

void BackgroundTask::join() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace talv
