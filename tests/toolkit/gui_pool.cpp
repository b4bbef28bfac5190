// The command pools: a fixed number of threads with a queue behind them, idle threads reused and
// those of a burst ended once idle, and a job that can find no thread at all refused instead of
// kept where nothing runs it. Also through the runtime: service calls are answered while many
// blocking commands hang, and a command that finds no thread gets its refusal as its answer.

#include "gui_support.hpp"
#include "support/memory.hpp"
#include "toolkit/qt/streams.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
        EXPECT_TRUE(pool.submit([barrier] { barrier->arrive(); }));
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

TEST(WorkerPool, RunsAsManyJobsAtOnceAsItsSize) {
    for (const std::size_t size : {1u, 6u, 17u}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        qt::WorkerPool pool(size, never_idle_out);
        EXPECT_TRUE(run_together(pool, size));
        EXPECT_EQ(pool.threads(), size);
    }
}

TEST(WorkerPool, QueuesWhatFindsNoThreadAndRunsItInOrderOnceOneIsFree) {
    constexpr std::size_t size = 4, jobs = 40;
    qt::WorkerPool pool(size, never_idle_out);
    auto barrier = std::make_shared<Barrier>();
    barrier->expected = jobs + 1; // never reached: only the release lets a job end
    std::mutex mutex;
    std::vector<std::size_t> order;
    for (std::size_t n = 0; n < jobs; ++n) {
        ASSERT_TRUE(pool.submit([barrier, n, &mutex, &order] {
            {
                std::lock_guard lock(mutex);
                order.push_back(n);
            }
            barrier->arrive();
        }));
    }
    ASSERT_TRUE(bv::test::wait_until([&] { return barrier->started_now() == size; }));
    // The pool made no thread beyond its size; everything else waits, and the first ones came
    // first.
    EXPECT_EQ(pool.threads(), size);
    EXPECT_EQ(pool.waiting(), jobs - size);
    {
        std::lock_guard lock(mutex);
        auto first = order;
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, (std::vector<std::size_t>{0, 1, 2, 3}));
    }
    barrier->release();
    ASSERT_TRUE(bv::test::wait_until([&] { return barrier->finished_now() == jobs; }));
    EXPECT_EQ(pool.threads(), size);
    EXPECT_EQ(pool.waiting(), 0u);
}

TEST(WorkerPool, ReusesIdleThreadsForTheNextWave) {
    constexpr std::size_t count = 24;
    qt::WorkerPool pool(count, never_idle_out);
    ASSERT_TRUE(run_together(pool, count));
    const std::size_t after_first = pool.threads();
    ASSERT_TRUE(bv::test::wait_until([&] { return pool.idle() == after_first; }));
    // Every job of the second wave finds an idle thread from the first.
    ASSERT_TRUE(run_together(pool, count));
    EXPECT_EQ(pool.threads(), after_first);
}

TEST(WorkerPool, ThreadsBeyondTheKeptOnesEndWhenIdleAndTheKeptOnesStay) {
    constexpr std::size_t kept = 3;
    qt::WorkerPool pool(20, std::chrono::milliseconds(1), kept);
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
        qt::WorkerPool pool(2, never_idle_out);
        ASSERT_TRUE(pool.submit([barrier] { barrier->arrive(); }));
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

struct Refused {
    friend bool operator==(const Refused&, const Refused&) = default;
};

Lane lane_of(const Payload& command) {
    return command.get<Hang>() ? Lane::Blocking : Lane::Service;
}

Payload refusal(const Payload& command) {
    return command.get<Load>() ? Payload(Refused{}) : Payload();
}

TEST(Tasks, AServiceCallIsAnsweredWhileManyBlockingCommandsHang) {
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
    const Executor executor(
        [barrier](const Payload& command) -> Payload {
            if (const auto* h = command.get<Hang>()) {
                barrier->arrive();
                return Answered{h->n};
            }
            if (command.get<Load>()) return Loaded{};
            return {};
        },
        &lane_of, &refusal);
    {
        Runtime runtime(program, executor);
        runtime.start(Task::none());
        runtime.post(Load{});
        const bool loaded = runtime.process_until([&] { return program.count<Loaded>() == 1; });
        EXPECT_TRUE(loaded) << "started " << barrier->started_now() << " of " << hung;
        // A few of the hung commands hold the threads of their pool; the rest wait their turn.
        // The service call's answer may come before any of them has reached its pool's thread.
        EXPECT_TRUE(bv::test::wait_until([&] { return barrier->started_now() >= 1; }));
        const auto started = barrier->started_now();
        EXPECT_LT(started, static_cast<std::size_t>(hung));
        EXPECT_EQ(program.count<Answered>(), 0u);
        barrier->release();
        EXPECT_TRUE(runtime.process_until([&] { return program.count<Answered>() == hung; }));
    }
    EXPECT_TRUE(bv::test::wait_until(
        [&] { return barrier->finished_now() == static_cast<std::size_t>(hung); }));
    EXPECT_EQ(program.count<Refused>(), 0u);
}

// While it lives, every thread the process starts is refused by the system, as when memory has
// run out: each asks for a stack larger than any address space. Threads already running go on.
class NoNewThreads {
public:
    NoNewThreads() {
        ::pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        ::pthread_attr_init(&huge);
        ::pthread_attr_setstacksize(&huge, std::size_t{1} << 50);
        ::pthread_setattr_default_np(&huge);
        ::pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        ::pthread_setattr_default_np(&saved_);
        ::pthread_attr_destroy(&saved_);
    }
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;

    static bool refused() {
        try {
            std::thread([] {}).join();
            return false;
        } catch (const std::system_error&) {
            return true;
        }
    }

private:
    pthread_attr_t saved_;
};

class NoThread : public testing::Test {
protected:
    void SetUp() override {
        // AddressSanitizer makes its threads' stacks itself.
        if (!bv::test::memory_is_measured) GTEST_SKIP() << "not under AddressSanitizer";
    }
};

TEST_F(NoThread, APoolWithoutThreadsRefusesTheJobAndKeepsNothing) {
    qt::WorkerPool pool(4, never_idle_out);
    bool ran = false;
    {
        NoNewThreads none;
        ASSERT_TRUE(NoNewThreads::refused());
        EXPECT_FALSE(pool.submit([&] { ran = true; }));
    }
    EXPECT_EQ(pool.threads(), 0u);
    EXPECT_EQ(pool.waiting(), 0u);
    // A pool with a thread of its own keeps the job for it instead.
    auto barrier = std::make_shared<Barrier>();
    barrier->expected = 3;
    ASSERT_TRUE(pool.submit([barrier] { barrier->arrive(); }));
    ASSERT_TRUE(bv::test::wait_until([&] { return barrier->started_now() == 1; }));
    {
        NoNewThreads none;
        EXPECT_TRUE(pool.submit([barrier] { barrier->arrive(); }));
        EXPECT_EQ(pool.threads(), 1u);
        EXPECT_EQ(pool.waiting(), 1u);
    }
    barrier->release();
    EXPECT_TRUE(bv::test::wait_until([&] { return barrier->finished_now() == 2; }));
    EXPECT_FALSE(ran);
}

TEST_F(NoThread, ACommandThatFindsNoThreadIsAnsweredWithItsRefusal) {
    gui_app();
    TestProgram program;
    program.on_update = [](const Payload& m) {
        if (m.get<Hang>()) return Task::batch({Task::perform(Load{}), Task::perform(Load{})});
        return Task::none();
    };
    const Executor executor([](const Payload&) -> Payload { return Loaded{}; }, &lane_of, &refusal);
    Runtime runtime(program, executor);
    runtime.start(Task::none());
    {
        NoNewThreads none;
        ASSERT_TRUE(NoNewThreads::refused());
        runtime.post(Hang{});
        EXPECT_TRUE(runtime.process_until([&] { return program.count<Refused>() == 2; }))
            << program.count<Refused>() << " refusals";
    }
    EXPECT_EQ(program.count<Loaded>(), 0u);
}

} // namespace
} // namespace bv::toolkit::test
