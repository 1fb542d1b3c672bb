#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/parallel_parts.h"
#include "common/platform.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace talv {
namespace {

constexpr std::size_t kCounts[] = {1, 2, 3, 8, 9};

// Every part waits until all of them have started (or a generous time has passed): a job whose
// parts did not run at once, or that returned before they all ended, shows in the counts.
struct AllAtOnce {
    explicit AllAtOnce(std::size_t count) : runs(count), met(count) {}

    void part(std::size_t index) {
        runs[index].fetch_add(1);
        std::unique_lock<std::mutex> held(lock);
        ++started;
        arrived.notify_all();
        met[index] = arrived.wait_for(held, std::chrono::seconds(20),
                                      [&] { return started >= runs.size(); });
        {
            const std::lock_guard<std::mutex> ids_held(ids_lock);
            ids.insert(std::this_thread::get_id());
        }
        ended.fetch_add(1);
    }

    std::vector<std::atomic<int>> runs;
    std::vector<bool> met;
    std::mutex lock;
    std::condition_variable arrived;
    std::size_t started = 0;
    std::atomic<std::size_t> ended{0};
    std::mutex ids_lock;
    std::set<std::thread::id> ids;
};

void expect_each_ran_once_at_once(AllAtOnce& job) {
    EXPECT_EQ(job.ended.load(), job.runs.size());
    for (std::size_t i = 0; i < job.runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(job.runs[i].load(), 1);
        EXPECT_TRUE(job.met[i]);
    }
}

// Job after job, on 1, 2, 3, 8 and 9 parts, on threads of its own and on a pool's: every
// part once, all at once, each on a thread of its own, part 0 on the calling thread, all done
// on return.
TEST(RunParts, EachPartRunsOnceAllAtOnceJobAfterJob) {
    PartPool pool;
    for (bool kept : {false, true}) {
        for (int round = 0; round < 3; ++round) {
            for (std::size_t count : kCounts) {
                SCOPED_TRACE(testing::Message() << (kept ? "pool" : "own threads") << ", round "
                                                << round << ", " << count << " parts");
                AllAtOnce job(count);
                std::thread::id first;
                const auto part = [&](std::size_t index) {
                    if (index == 0) first = std::this_thread::get_id();
                    job.part(index);
                };
                if (kept) {
                    pool.run(count, part);
                } else {
                    run_parts(count, part);
                }
                expect_each_ran_once_at_once(job);
                EXPECT_EQ(first, std::this_thread::get_id());
                EXPECT_EQ(job.ids.size(), count);
            }
        }
    }
    const auto none = [](std::size_t) { ADD_FAILURE() << "a part of an empty job ran"; };
    run_parts(0, none);
    pool.run(0, none);
}

// A later job runs on the threads an earlier one started: none is started per job.
TEST(RunParts, LaterJobsReuseThePoolsThreads) {
    PartPool pool;
    AllAtOnce big(9);
    pool.run(9, [&](std::size_t index) { big.part(index); });
    expect_each_ran_once_at_once(big);
    for (std::size_t count : {std::size_t{3}, std::size_t{9}, std::size_t{2}}) {
        SCOPED_TRACE(count);
        AllAtOnce job(count);
        pool.run(count, [&](std::size_t index) { job.part(index); });
        expect_each_ran_once_at_once(job);
        for (const std::thread::id& id : job.ids) EXPECT_EQ(big.ids.count(id), 1u);
    }
}

// Part 0 waits for the others, as the merge's writer does for its pieces: it returns only
// once they all ran, with every piece taken exactly once, however the pieces fall to threads.
TEST(RunParts, PartZeroMayWaitForTheOthers) {
    PartPool pool;
    for (int round = 0; round < 20; ++round) {
        for (std::size_t count : {std::size_t{2}, std::size_t{3}, std::size_t{9}}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << count << " parts");
            constexpr int kPieces = 200;
            std::vector<std::atomic<int>> taken(kPieces);
            std::atomic<int> next{0};
            std::atomic<int> done{0};
            pool.run(count, [&](std::size_t index) {
                if (index == 0) {
                    while (done.load() < kPieces) std::this_thread::yield();
                    return;
                }
                for (int p = next++; p < kPieces; p = next++) {
                    taken[static_cast<std::size_t>(p)].fetch_add(1);
                    done.fetch_add(1);
                }
            });
            for (int p = 0; p < kPieces; ++p) {
                EXPECT_EQ(taken[static_cast<std::size_t>(p)].load(), 1) << p;
            }
        }
    }
}

// A part that starts a job of its own, and two threads that start jobs at once: the pool is
// busy for one of them, which then runs on threads of its own, all at once still.
TEST(RunParts, JobsWhileThePoolIsBusyStillRunAtOnce) {
    PartPool pool;
    AllAtOnce outer(3);
    std::vector<std::unique_ptr<AllAtOnce>> inner;
    for (int i = 0; i < 3; ++i) inner.push_back(std::make_unique<AllAtOnce>(4));
    pool.run(3, [&](std::size_t index) {
        pool.run(4, [&](std::size_t part) { inner[index]->part(part); });
        outer.part(index);
    });
    expect_each_ran_once_at_once(outer);
    for (auto& job : inner) expect_each_ran_once_at_once(*job);

    AllAtOnce left(8);
    AllAtOnce right(8);
    std::thread other([&] { pool.run(8, [&](std::size_t index) { right.part(index); }); });
    pool.run(8, [&](std::size_t index) { left.part(index); });
    other.join();
    expect_each_ran_once_at_once(left);
    expect_each_ran_once_at_once(right);
}

// What every item of an in-order job saw: how often it ran, on which worker, and whether a
// worker number was ever in use on two threads at once.
struct ItemRecord {
    explicit ItemRecord(std::size_t count) : runs(count), workers(count) {}

    bool item(std::size_t worker, std::size_t index) {
        if (worker >= kMostWorkers || busy[worker].exchange(true)) {
            shared.store(true);
            return true;
        }
        runs[index].fetch_add(1);
        workers[index].store(worker);
        std::this_thread::yield();  // so that the threads' turns interleave
        busy[worker].store(false);
        return true;
    }

    static constexpr std::size_t kMostWorkers = 16;
    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<std::size_t>> workers;
    std::atomic<bool> busy[kMostWorkers]{};
    std::atomic<bool> shared{false};
};

// Every item once, whatever the count of items and of threads, on a pool's threads and on
// threads of the job's own; the worker numbers run below the threads asked for (and the items)
// and each is one thread's at a time.
TEST(RunInOrder, EveryItemRunsOnceOnAtMostTheThreadsAskedFor) {
    PartPool pool;
    for (bool kept : {false, true}) {
        for (std::size_t count : {0u, 1u, 2u, 7u, 100u, 1000u}) {
            for (unsigned threads : {0u, 1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(testing::Message() << (kept ? "pool" : "own threads") << ", "
                                                << count << " items on " << threads);
                ItemRecord record(count);
                const auto item = [&](std::size_t worker, std::size_t index) {
                    return record.item(worker, index);
                };
                const std::size_t failed = kept ? pool.run_in_order(count, threads, item)
                                                : run_in_order(count, threads, item);
                EXPECT_EQ(failed, count);
                EXPECT_FALSE(record.shared.load());
                const std::size_t takers = std::min<std::size_t>(std::max(threads, 1u), count);
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(record.runs[i].load(), 1) << i;
                    ASSERT_LT(record.workers[i].load(), takers) << i;
                }
            }
        }
    }
}

// The first item that fails is the one a run in order finds, however the threads go: here an
// earlier failure is slow and a later one quick, and every item before the first ran.
TEST(RunInOrder, TheFirstFailedItemDoesNotDependOnHowThreadsRan) {
    PartPool pool;
    struct Case {
        std::size_t count;
        std::vector<std::size_t> failing;  // the first of them is slow to fail
        std::size_t first;
    };
    // clang-format off
    const Case cases[] = {
        {200, {37, 60, 61}, 37},
        {200, {0, 1},       0},
        {200, {199},        199},
        {200, {120, 5},     5},
        {1,   {0},          0},
        {50,  {},           50},
    };
    // clang-format on
    for (int round = 0; round < 5; ++round) {
        for (const Case& c : cases) {
            for (unsigned threads : {1u, 2u, 4u, 8u}) {
                for (bool kept : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "round " << round << ", " << c.count
                                                    << " items on " << threads
                                                    << (kept ? ", pool" : ""));
                    std::vector<std::atomic<int>> runs(c.count);
                    const auto item = [&](std::size_t, std::size_t index) {
                        runs[index].fetch_add(1);
                        for (std::size_t k = 0; k < c.failing.size(); ++k) {
                            if (c.failing[k] != index) continue;
                            if (k == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                            return false;
                        }
                        return true;
                    };
                    const std::size_t failed = kept ? pool.run_in_order(c.count, threads, item)
                                                    : run_in_order(c.count, threads, item);
                    EXPECT_EQ(failed, c.first);
                    for (std::size_t i = 0; i < c.count; ++i) {
                        if (i <= c.first && i < c.count) {
                            ASSERT_EQ(runs[i].load(), 1) << i;
                        } else {
                            ASSERT_LE(runs[i].load(), 1) << i;
                        }
                    }
                }
            }
        }
    }
}

// A later item that fails after an earlier one does not hide it: item 6 fails once item 7 has
// started, and 7 a while after 6.
TEST(RunInOrder, ALaterFailureAfterAnEarlierOneLeavesTheEarlier) {
    PartPool pool;
    for (unsigned threads : {2u, 4u, 8u}) {
        for (bool kept : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads" << (kept ? ", pool" : ""));
            std::atomic<bool> seven_started{false};
            std::atomic<bool> six_failed{false};
            const auto wait_for = [](const std::atomic<bool>& flag) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!flag.load() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
            };
            const auto item = [&](std::size_t, std::size_t index) {
                if (index == 6) {
                    wait_for(seven_started);
                    six_failed.store(true);
                    return false;
                }
                if (index == 7) {
                    seven_started.store(true);
                    wait_for(six_failed);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return false;
                }
                return true;
            };
            const std::size_t failed =
                kept ? pool.run_in_order(100, threads, item) : run_in_order(100, threads, item);
            EXPECT_EQ(failed, 6u);
            EXPECT_TRUE(seven_started.load());
        }
    }
}

// One thread's items stop at its failure, and the others hand out nothing past it: with one
// thread, no item after the failed one runs.
TEST(RunInOrder, OneThreadRunsNothingPastAFailedItem) {
    std::vector<int> runs(10, 0);
    const std::size_t failed = run_in_order(10, 1, [&](std::size_t worker, std::size_t index) {
        EXPECT_EQ(worker, 0u);
        ++runs[index];
        return index != 3;
    });
    EXPECT_EQ(failed, 3u);
    EXPECT_EQ(runs, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

// Items taken by threads that write a part each, as the merge hands out its pieces: every
// item once across the takers.
TEST(RunInOrder, ItemsAreSharedByTheTakersOfAJob) {
    PartPool pool;
    constexpr std::size_t kItems = 500;
    std::vector<std::atomic<int>> runs(kItems);
    InOrderItems items(kItems);
    pool.run(4, [&](std::size_t part) {
        items.take(part, [&](std::size_t, std::size_t index) {
            runs[index].fetch_add(1);
            return true;
        });
    });
    EXPECT_EQ(items.first_failed(), kItems);
    for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
}

TEST(UsableThreads, AreTheUsableProcessorsAtMostTheMost) {
    const unsigned usable = usable_processor_count();
    ASSERT_GE(usable, 1u);
    EXPECT_EQ(usable_threads(0), 1u);
    EXPECT_EQ(usable_threads(1), 1u);
    EXPECT_EQ(usable_threads(100000), usable);
    EXPECT_EQ(usable_threads(usable + 1), usable);
    if (usable > 1) {
        EXPECT_EQ(usable_threads(usable - 1), usable - 1);
    }
}

#if defined(__linux__)
// Pinned as taskset pins it, a job sizes itself to the processors left to it.
TEST(UsableThreads, FollowTheAffinity) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> usable;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) usable.push_back(cpu);
    }
    for (std::size_t keep : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        if (usable.size() < keep) continue;
        SCOPED_TRACE(keep);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < keep; ++i) CPU_SET(usable[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(usable_threads(8), keep);
        EXPECT_EQ(usable_threads(2), std::min<std::size_t>(keep, 2));
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
}
#endif

// The task runs beside the caller, on another thread, and join() returns once it has ended.
TEST(BackgroundTask, RunsBesideTheCallerUntilJoined) {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool ended = false;
    std::thread::id ran_on;
    BackgroundTask task;
    task.start([&] {
        std::unique_lock<std::mutex> held(lock);
        ran_on = std::this_thread::get_id();
        // The caller goes on while the task waits for it: a task run in start() would hang here.
        changed.wait_for(held, std::chrono::seconds(20), [&] { return released; });
        ended = released;
    });
    {
        const std::lock_guard<std::mutex> held(lock);
        EXPECT_FALSE(ended);
        released = true;
    }
    changed.notify_all();
    task.join();
    EXPECT_TRUE(ended);
    EXPECT_NE(ran_on, std::this_thread::get_id());
    task.join();  // nothing runs: returns at once
}

// A second start waits for the first task; the destructor waits for the last.
TEST(BackgroundTask, TasksRunOneAfterAnotherAndEndBeforeTheirHolder) {
    std::vector<int> order;
    std::atomic<bool> first_running{false};
    std::atomic<bool> first_ended{false};
    {
        BackgroundTask task;
        task.start([&] {
            first_running.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            order.push_back(1);
            first_ended.store(true);
        });
        while (!first_running.load()) std::this_thread::yield();
        task.start([&] { order.push_back(2); });
        EXPECT_TRUE(first_ended.load());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    BackgroundTask never_started;  // ends without a task
}

}  // namespace
}  // namespace talv
