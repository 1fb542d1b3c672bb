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

}  // namespace
}  // namespace talv
