// The tray menu's choices reaching the core: the menu handler and the stream that forwards them.

#include "desktop/tray.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace bv::desktop::tray {
namespace {

// What one stream delivered, in order.
struct Received {
    std::mutex mutex;
    std::vector<TrayCommand> commands;
    std::vector<TrayCommand> snapshot() {
        const std::lock_guard lock(mutex);
        return commands;
    }
};

std::unique_ptr<toolkit::Stream> stream_into(Received& received, bool accept = true) {
    return events([&received, accept](TrayCommand command) {
        const std::lock_guard lock(received.mutex);
        received.commands.push_back(command);
        return accept;
    });
}

TEST(TrayEvents, ForwardsTheMenuChoicesInOrderAndIgnoresOtherIds) {
    Received received;
    const auto stream = stream_into(received);
    for (const auto* id : {"open", "quit", "Open", "", "open ", "quit", "open"})
        choose(id);
    const std::vector expected = {TrayCommand::Open, TrayCommand::Quit, TrayCommand::Quit,
                                  TrayCommand::Open};
    ASSERT_TRUE(test::wait_until([&] { return received.snapshot().size() >= expected.size(); }));
    EXPECT_EQ(received.snapshot(), expected);
}

TEST(TrayEvents, ARefusedChoiceIsDroppedAndForwardingGoesOn) {
    Received received;
    const auto stream = stream_into(received, false);
    choose("open");
    choose("quit");
    ASSERT_TRUE(test::wait_until([&] { return received.snapshot().size() == 2; }));
    EXPECT_EQ(received.snapshot(), (std::vector{TrayCommand::Open, TrayCommand::Quit}));
}

TEST(TrayEvents, TheLastStreamStartedReceivesAndAStoppedOneNothing) {
    Received first, second;
    auto one = stream_into(first);
    const auto two = stream_into(second);
    choose("quit");
    ASSERT_TRUE(test::wait_until([&] { return second.snapshot().size() == 1; }));
    one.reset();
    EXPECT_TRUE(first.snapshot().empty());

    {
        Received gone;
        auto three = stream_into(gone);
        three.reset();
        choose("open"); // no stream runs: dropped without blocking
        EXPECT_TRUE(gone.snapshot().empty());
    }
    EXPECT_EQ(second.snapshot(), std::vector{TrayCommand::Quit});
}

// A stream whose receiver waits (the core's queue is full) still stops when dropped, once the
// receiving side lets go, and the menu handler never waits meanwhile.
TEST(TrayEvents, StopsWhileTheReceiverWaits) {
    std::atomic<bool> release = false, waiting = false;
    std::atomic<int> calls = 0;
    auto stream = events([&](TrayCommand) {
        ++calls;
        waiting = true;
        while (!release)
            std::this_thread::yield();
        return false;
    });
    choose("open");
    ASSERT_TRUE(test::wait_until([&] { return waiting.load(); }));
    for (int i = 0; i < 100; ++i)
        choose("quit"); // queued without blocking
    release = true;
    stream.reset();
    const int delivered = calls;
    EXPECT_GE(delivered, 1);
    EXPECT_LE(delivered, 101);
    choose("open");
    EXPECT_EQ(calls, delivered) << "nothing reaches a stopped stream";
}

} // namespace
} // namespace bv::desktop::tray
