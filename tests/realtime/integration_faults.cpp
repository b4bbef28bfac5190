// The live channel against a service that misbehaves: closes at once, keeps a status check
// waiting, sends a message over the size limit, or stops reading while it keeps sending.

#include "live_fixture.hpp"
#include "support/memory.hpp"

#include <fstream>
#include <mutex>

namespace bv::realtime {
namespace {

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
std::size_t status_kib(std::string_view field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stoul(line.substr(field.size() + 1));
    ADD_FAILURE() << "no " << field << " in /proc/self/status";
    return 0;
}

// Starts the peak resident size afresh from the current one.
void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t count_prefixed(const std::vector<std::string>& lines, std::string_view prefix) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

TEST_F(LiveChannel, AServiceThatClosesAtOnceGivesSessionsThatCameUpWhicheverCloseComesFirst) {
    NodeServer server(*ca_);
    struct Case {
        const char* when; // the server's closeAtOnce
        bool announced;   // the session reached the loop and said so
    };
    for (const auto& c : {Case{"during-check", false}, Case{"after-announce", true}}) {
        SCOPED_TRACE(c.when);
        server.post("/test/behaviour", {{"closeAtOnce", c.when}});
        test::TempDir dir;
        const StderrCapture errors(dir.path() / "stderr");
        auto settings = fast();
        std::vector<long> waits;
        std::mutex mutex;
        settings.sleep = [&](std::chrono::milliseconds wait, const std::stop_token& stop) {
            std::lock_guard lock(mutex);
            waits.push_back(static_cast<long>(wait.count()));
            return !stop.stop_requested();
        };
        auto sink = std::make_shared<TestSink>();
        auto stream = start(identity(server.base_url()), sink, settings);
        for (int session = 0; session < 4; ++session) {
            SCOPED_TRACE("session " + std::to_string(session));
            if (c.announced) connected(*sink);
            ASSERT_TRUE(holds<Event::Disconnected>(sink->take()));
        }
        stream.reset();
        const auto lines = errors.lines();
        EXPECT_EQ(count_prefixed(lines, "[brambleview] realtime: "), 0u)
            << "a session failed: " << (lines.empty() ? "" : lines.front());
        std::lock_guard lock(mutex);
        ASSERT_GE(waits.size(), 3u);
        for (const auto wait : waits)
            EXPECT_EQ(wait, 50) << "the wait doubled";
    }
    server.post("/test/behaviour", {{"closeAtOnce", nullptr}});
}

TEST_F(LiveChannel, DroppingTheStreamDuringTheStatusCheckClosesTheConnectionAtOnce) {
    NodeServer server(*ca_);
    server.post("/test/behaviour", {{"holdChecks", true}});
    auto sink = std::make_shared<TestSink>();
    // The check waits far longer than the deadline below: only closing on the drop passes.
    auto stream =
        connect(identity(server.base_url()), api::Api::create(server.base_url(), {5s, 600s}),
                TestSink::deliver_to(sink), fast());
    ASSERT_TRUE(wait_until([&] { return server.entries("me").size() == 1; }));
    ASSERT_EQ(server.state()["sockets"], 1);
    stream.reset();
    EXPECT_TRUE(wait_until([&] { return server.state()["sockets"] == 0; }))
        << "the connection stayed open while the status check waits";
    EXPECT_EQ(sink->sent(), 0u);
}

TEST_F(LiveChannel, AMessageOverTheLimitEndsTheConnectionSayingSo) {
    NodeServer server(*ca_);
    test::TempDir dir;
    const StderrCapture errors(dir.path() / "stderr");
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    connected(*sink);
    server.post("/test/large", {{"bytes", 17 << 20}});
    EXPECT_TRUE(holds<Event::Disconnected>(sink->take(30s)));
    connected(*sink);
    stream.reset();
    const auto lines = errors.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[brambleview] socket error: message too large: the service sent more "
                        "than 16 MiB in one message");
}

TEST_F(LiveChannel, AServiceThatStopsReadingIsLeftAndReconnectedWithinBoundedMemory) {
    NodeServer server(*ca_, {.ping_interval_ms = 60'000, .ping_timeout_ms = 60'000});
    test::TempDir dir;
    const StderrCapture errors(dir.path() / "stderr");
    auto settings = fast();
    settings.write_timeout = 500ms;
    settings.heartbeat = 100ms;
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, settings);
    connected(*sink);

    reset_peak_memory();
    const auto before = status_kib("VmRSS");
    // Pings of 1 MiB fill the network's buffers with pongs within a few pings; events keep
    // coming meanwhile, and the test takes each as it comes.
    server.post("/test/stall", {{"pingBytes", 1 << 20}, {"eventBytes", 256 << 10}, {"everyMs", 2}});
    bool reconnected = false;
    for (int i = 0; i < 100'000 && !reconnected; ++i) {
        const auto event = sink->take(30s);
        ASSERT_TRUE(event.has_value()) << "the session stalled";
        reconnected = holds<Event::Disconnected>(event);
    }
    ASSERT_TRUE(reconnected);
    connected(*sink);
    const auto peak = status_kib("VmHWM");
    stream.reset();
    // One pong and the events in flight, far below what piled-up pongs reach.
    if (bv::test::memory_is_measured) {
        EXPECT_LT(peak - std::min(peak, before), 150u << 10)
            << "peak " << peak << " KiB, " << before << " KiB before the stall";
    }
    const auto lines = errors.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[brambleview] socket error: write: the service took nothing for 500 ms");
}

TEST_F(LiveChannel, AFloodWhileTheCoreTakesNothingWaitsInTheNetworkAndArrivesWhole) {
    NodeServer server(*ca_);
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    connected(*sink);

    constexpr int count = 2000;
    constexpr std::size_t bytes = 64 << 10; // 125 MiB in all
    reset_peak_memory();
    const auto before = status_kib("VmRSS");
    server.post("/test/flood", {{"count", count}, {"bytes", bytes}});
    // The channel holds what its queues allow (64 + 256 events, 20 MiB) and leaves the rest
    // with the service: most of the flood is still there, undelivered.
    ASSERT_TRUE(wait_until([&] { return sink->held() == 64; }, 30s));
    EXPECT_TRUE(wait_until(
        [&] { return server.state()["buffered"].get<std::size_t>() >= count * bytes / 2; }, 30s))
        << "the channel kept reading while the core took nothing";
    const auto peak = status_kib("VmHWM");
    if (bv::test::memory_is_measured) {
        EXPECT_LT(peak - std::min(peak, before), 100u << 10)
            << "peak " << peak << " KiB, " << before << " KiB before the flood";
    }

    for (int i = 0; i < count; ++i) {
        const auto event = sink->take(30s);
        ASSERT_TRUE(event.has_value()) << "event " << i;
        const auto* note = std::get_if<Notification>(&event->value);
        ASSERT_NE(note, nullptr) << "event " << i;
        ASSERT_EQ(note->conversation_id, "c" + std::to_string(i)) << "lost or out of order";
        ASSERT_EQ(note->content.size(), bytes);
    }
    EXPECT_TRUE(server.entries("disconnect").empty());
}

} // namespace
} // namespace bv::realtime
