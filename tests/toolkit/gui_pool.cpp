// The command pool: commands that block never hold up others, idle threads are reused, and the
// threads of a burst end once idle. Also through the runtime: a command is answered while many
// earlier ones hang.

#include "gui_support.hpp"
#include "toolkit/qt/streams.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace bv::toolkit::test {
namespace {

// Jobs that each hold their thread until every one of them has started, or until released.
struct Barrier {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0, finished = 0;
    std::size_t expected = 0;
    bool released = false;

    // Blocks the calling job until `expected` jobs are in here at once, or until `release`.
    void arrive() {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return released || started >= expected; });
        ++finished;
        changed.notify_all();
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::size_t started_now() {
        std::lock_guard lock(mutex);
        return started;
    }
    std::size_t finished_now() {
        std::lock_guard lock(mutex);
        return finished;
    }
};

// Runs `count` jobs that all have to be running at the same time to end, and says whether they
// were. Either way, every job has ended when it returns.
testing::AssertionResult run_together(qt::WorkerPool& pool, std::size_t count) {
    auto barrier = std::make_shared<Barrier>();
    barrier->expected = count;
    for (std::size_t n = 0; n < count; ++n)
        pool.submit([barrier] { barrier->arrive(); });
    const bool together = bv::test::wait_until([&] { return barrier->finished_now() == count; });
    const std::size_t started = barrier->started_now();
    barrier->release();
    if (!bv::test::wait_until([&] { return barrier->finished_now() == count; })) {
        return testing::AssertionFailure() << "only " << barrier->finished_now() << " of " << count
                                           << " jobs ended after their release";
    }
    if (!together) {
        return testing::AssertionFailure()
               << "only " << started << " of " << count << " jobs started before their release";
    }
    return testing::AssertionSuccess();
}

// Long enough that no thread ends while a test runs.
const auto never_idle_out = std::chrono::hours(24);

TEST(WorkerPool, RunsAsManyBlockingJobsAtOnceAsItIsGiven) {
    // Far more than any fixed number of threads a pool might settle on.
    for (const std::size_t count : {1u, 17u, 64u}) {
        SCOPED_TRACE(testing::Message() << count << " jobs");
        qt::WorkerPool pool(never_idle_out);
        EXPECT_TRUE(run_together(pool, count));
        EXPECT_EQ(pool.threads(), count);
    }
}

TEST(WorkerPool, ReusesIdleThreadsForTheNextWave) {
    constexpr std::size_t count = 24;
    qt::WorkerPool pool(never_idle_out);
    ASSERT_TRUE(run_together(pool, count));
    const std::size_t after_first = pool.threads();
    ASSERT_TRUE(bv::test::wait_until([&] { return pool.idle() == after_first; }));
    // Every job of the second wave finds an idle thread from the first.
    ASSERT_TRUE(run_together(pool, count));
    EXPECT_EQ(pool.threads(), after_first);
}

TEST(WorkerPool, ThreadsBeyondTheKeptOnesEndWhenIdleAndTheKeptOnesStay) {
    constexpr std::size_t kept = 3;
    qt::WorkerPool pool(std::chrono::milliseconds(1), kept);
    ASSERT_TRUE(run_together(pool, 20));
    ASSERT_TRUE(bv::test::wait_until([&] { return pool.threads() == kept; }))
        << pool.threads() << " threads left";
    EXPECT_EQ(pool.idle(), kept);
    // The kept threads serve the next jobs, and a burst past them gets new threads again.
    ASSERT_TRUE(run_together(pool, kept));
    EXPECT_EQ(pool.threads(), kept);
    EXPECT_TRUE(run_together(pool, 10));
}

TEST(WorkerPool, AJobRunningWhenThePoolGoesFinishesOnItsOwn) {
    auto barrier = std::make_shared<Barrier>();
    barrier->expected = 2; // never reached: only the release lets the job end
    {
        qt::WorkerPool pool(never_idle_out);
        pool.submit([barrier] { barrier->arrive(); });
        ASSERT_TRUE(bv::test::wait_until([&] { return barrier->started_now() == 1; }));
    } // the pool goes without waiting for the job
    EXPECT_EQ(barrier->finished_now(), 0u);
    barrier->release();
    EXPECT_TRUE(bv::test::wait_until([&] { return barrier->finished_now() == 1; }));
}

struct Hang {
    int n = 0;
    friend bool operator==(const Hang&, const Hang&) = default;
};
struct Load {
    friend bool operator==(const Load&, const Load&) = default;
};
struct Answered {
    int n = 0;
    friend bool operator==(const Answered&, const Answered&) = default;
};
struct Loaded {
    friend bool operator==(const Loaded&, const Loaded&) = default;
};

TEST(Tasks, ACommandIsAnsweredWhileManyEarlierOnesHang) {
    gui_app();
    constexpr int hung = 40;
    TestProgram program;
    program.on_update = [](const Payload& m) {
        if (m.get<Load>()) {
            std::vector<Task> tasks;
            for (int n = 0; n < hung; ++n)
                tasks.push_back(Task::perform(Hang{n}));
            tasks.push_back(Task::perform(Load{}));
            return Task::batch(std::move(tasks));
        }
        return Task::none();
    };
    // Shared with the commands, which may outlive this test's frame if it fails early.
    auto barrier = std::make_shared<Barrier>();
    barrier->expected = hung + 1; // never reached: only the release lets a hung call end
    Executor executor = [barrier](const Payload& command) -> Payload {
        if (const auto* h = command.get<Hang>()) {
            barrier->arrive();
            return Answered{h->n};
        }
        if (command.get<Load>()) return Loaded{};
        return {};
    };
    {
        Runtime runtime(program, executor);
        runtime.start(Task::none());
        runtime.post(Load{});
        const bool loaded = runtime.process_until([&] { return program.count<Loaded>() == 1; });
        EXPECT_TRUE(loaded) << "started " << barrier->started_now() << " of " << hung;
        EXPECT_TRUE(bv::test::wait_until(
            [&] { return barrier->started_now() == static_cast<std::size_t>(hung); }));
        EXPECT_EQ(program.count<Answered>(), 0u);
        barrier->release();
        EXPECT_TRUE(runtime.process_until([&] { return program.count<Answered>() == hung; }));
    }
    EXPECT_TRUE(bv::test::wait_until(
        [&] { return barrier->finished_now() == static_cast<std::size_t>(hung); }));
}

} // namespace
} // namespace bv::toolkit::test
