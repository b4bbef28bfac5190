// The live channel against the official Socket.IO server on loopback over TLS.

#include "live_fixture.hpp"

#include "support/loopback.hpp"

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>

namespace bv::realtime {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::holds;
using test::NodeServer;
using test::Port;
using test::TestSink;
using test::wait_until;
using Clock = std::chrono::steady_clock;

// Runs four sign-ins against one server and changes the status reported by /api/auth/me before
// each. The join-agent announcement must carry the service's status if it has one, or the sign-in
// status if the service has none or refuses the token. When neither has a status, the key is left
// out.
TEST_F(LiveChannel, AnnouncesTheAgentWithItsCurrentStatus) {
    NodeServer server(*ca_);
    struct Case {
        const char* name;
        json service_status; // what /api/auth/me reports; null: no status
        std::optional<std::string> sign_in_status;
        std::string token; // /api/auth/me accepts "token-1" only
        std::optional<std::string> announced;
    };
    const Case cases[] = {
        {"the service's status wins", "away", "online", "token-1", "away"},
        {"sign-in status when the service has none", nullptr, "online", "token-1", "online"},
        {"sign-in status when the check is refused", "away", "online", "token-2", "online"},
        {"no status anywhere: no key", nullptr, std::nullopt, "token-1", std::nullopt},
    };
    // The server's log keeps the announcements of earlier cases, so the count runs across cases
    // and each case must add exactly one.
    std::size_t announcements = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This is set before start, so the status check made when this session opens sees the new
        // value.
        server.post("/test/status", {{"status", c.service_status}});
        auto sink = std::make_shared<TestSink>();
        auto stream = start(identity(server.base_url(), c.sign_in_status, c.token), sink, fast());
        connected(*sink);
        ++announcements;
        ASSERT_TRUE(wait_until([&] { return server.events("join-agent").size() == announcements; }))
            << server.state().dump();

        // The latest handshake belongs to this case; earlier ones stay in the log.
        const auto handshakes = server.entries("handshake");
        ASSERT_FALSE(handshakes.empty());
        const auto handshake = handshakes.back();
        // The token must arrive both as a Bearer header and in the Socket.IO auth payload.
        EXPECT_EQ(handshake["authorization"], "Bearer " + c.token);
        EXPECT_EQ(handshake["auth"], (json{{"token", c.token}}));
        const auto checks = server.entries("me");
        ASSERT_FALSE(checks.empty()) << "the status was not checked";
        EXPECT_EQ(checks.back()["authorization"], "Bearer " + c.token);

        const auto announcements_seen = server.events("join-agent");
        ASSERT_EQ(announcements_seen.size(), announcements);
        const auto announcement = announcements_seen.back();
        json expected{{"agentId", "agent-1"},
                      {"deviceId", "desktop-linux-x86_64"},
                      {"tenantId", "tenant-1"},
                      {"userType", "agent"}};
        // The status key is added only when a status is expected, so the last case compares
        // against an object without it.
        if (c.announced) expected["status"] = *c.announced;
        EXPECT_EQ(announcement["args"], json::array({expected}));
        std::vector<std::string> keys;
        // nlohmann::json objects keep their keys sorted, so this list gives the order the
        // announcement's keys must follow.
        for (const auto& [key, value] : expected.items())
            keys.push_back(key);
        EXPECT_EQ(announcement["keys"], json(keys)) << "keys leave in ascending byte order";
    }
}

// Emits fifteen service events in one post and expects ten Events, in the same order. Five produce
// nothing: a notification:message sent by an agent, a binary frame, an event with no argument, a
// numeric conversationId and an unknown name.
TEST_F(LiveChannel, TurnsEachServiceEventIntoItsEvent) {
    NodeServer server(*ca_);
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    connected(*sink);

    const auto event = [](std::string name, json argument) {
        return json{{"name", std::move(name)}, {"args", json::array({std::move(argument)})}};
    };
    const json events = json::array({
        event("message:new", {{"conversationId", " c1 "}}),
        event("notification:message",
              {{"conversationId", "c2"},
               {"message", {{"id", "m2"}, {"content", "hello"}, {"senderType", "VISITOR"}}},
               {"visitor", {{"userName", "Ann"}}}}),
        event("notification:message",
              {{"conversationId", "c2"}, {"message", {{"senderType", "AGENT"}}}}),
        event("collab:message:new",
              {{"conversationId", "c3"},
               {"message",
                {{"id", "m3"}, {"content", "note"}, {"sender", {{"id", "a2"}, {"name", "Bea"}}}}}}),
        event("conversation:updated", {{"conversationId", "c4"}}),
        event("conversation:assigned", {{"id", "c5"}}),
        event("conversation:status", {{"conversationId", "c6"}, {"status", "CLOSED"}}),
        event("conversation:new", json::object()),
        event("conversation:ai-draft", {{"conversationId", "c7"}}),
        json{{"name", "message:new"}, {"binary", true}},
        json{{"name", "message:new"}, {"args", json::array()}},
        event("message:new", {{"conversationId", 8}}),
        event("something:else", {{"conversationId", "x"}}),
        json{{"name", "message:new"},
             {"args", json::array({{{"conversationId", "c8"}}, {{"conversationId", "c9"}}})}},
        event("message:new", {{"conversationId", "end"}}),
    });
    server.post("/test/emit", {{"events", events}});

    // " c1 " arrives trimmed, and conversation:assigned takes its id from "id". An empty
    // conversation:new gives nullopt. When there are two arguments, only the first ("c8") is read.
    const std::vector<Event> expected{
        {Event::NewMessage{"c1"}},
        {Notification{"c2", "m2", "Ann", "hello"}},
        {TeamMessage{"c3", "m3", "a2", "Bea", "note"}},
        {Event::ConversationChanged{"c4"}},
        {Event::ConversationChanged{"c5"}},
        {Event::ConversationChanged{"c6"}},
        {Event::ConversationChanged{std::nullopt}},
        {Event::ConversationChanged{"c7"}},
        {Event::NewMessage{"c8"}},
        {Event::NewMessage{"end"}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const auto got = sink->take();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, expected[i]);
    }
    // The last event, "end", came after everything else, so an empty sink here means none of the
    // dropped events produced an Event.
    EXPECT_EQ(sink->held(), 0u);
}

// Commands sent through a session's handle reach the server in the order sent. Once the server
// ends that session, the old handle's commands are dropped and the new session's handle still
// works.
TEST_F(LiveChannel, CarriesJoinAndLeaveToTheServiceAndDropsCommandsOfEndedSessions) {
    NodeServer server(*ca_);
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    const auto first = connected(*sink);
    first.send({Command::Kind::Join, "c1"});
    first.send({Command::Kind::Leave, "c1"});
    first.send({Command::Kind::Join, "c2"});

    // Lists every logged event except join-agent as "name conversationId", in the server's order.
    const auto rooms = [&] {
        std::vector<std::string> seen;
        const auto state = server.state();
        for (const auto& entry : state["log"])
            if (entry["kind"] == "event" && entry["name"] != "join-agent")
                seen.push_back(entry["name"].get<std::string>() + " " +
                               entry["args"][0]["conversationId"].get<std::string>());
        return seen;
    };
    ASSERT_TRUE(wait_until([&] { return rooms().size() == 3; }));
    EXPECT_EQ(rooms(), (std::vector<std::string>{"join-conversation c1", "leave-conversation c1",
                                                 "join-conversation c2"}));
    const auto joins = server.events("join-conversation");
    ASSERT_EQ(joins.size(), 2u);
    // Each room command sends exactly one object that holds only conversationId.
    EXPECT_EQ(joins[0]["args"], json::parse(R"([{"conversationId":"c1"}])"));

    // Ending the session from the server side makes the stream reconnect and hand out a new
    // handle.
    server.post("/test/close", {{"mode", "disconnect"}});
    EXPECT_TRUE(holds<Event::Disconnected>(sink->take()));
    const auto second = connected(*sink);
    // Each session has its own handle, so the new handle does not compare equal to the old one.
    EXPECT_NE(second, first);
    // The old handle goes first. If its command were sent, it would be the fourth entry and "join
    // new" a fifth.
    first.send({Command::Kind::Join, "old"});
    second.send({Command::Kind::Join, "new"});
    ASSERT_TRUE(wait_until([&] { return rooms().size() == 4; }));
    const auto all_rooms = rooms();
    ASSERT_FALSE(all_rooms.empty());
    EXPECT_EQ(all_rooms.back(), "join-conversation new");
    // This is counted again after "new" arrived, because a command from the old session would have
    // been logged before it.
    EXPECT_EQ(rooms().size(), 4u) << "a command of an ended session went out";
}

TEST_F(LiveChannel, SendsHeartbeatsOnSchedule) {
    NodeServer server(*ca_);
    auto settings = fast();
    // A 300 ms period makes four beats arrive within about 1.2 s.
    settings.heartbeat = 300ms;
    auto sink = std::make_shared<TestSink>();
    // The schedule starts after the session says it is connected: that moment, taken on the
    // stream's thread, is no later than the start.
    std::mutex mutex;
    // The sink's send hook sets this when Connected is delivered on the stream's thread; the mutex
    // guards it against the test thread.
    std::optional<Clock::time_point> connected_at;
    sink->on_send([&](const Event& event) {
        std::lock_guard lock(mutex);
        if (std::holds_alternative<Event::Connected>(event.value) && !connected_at)
            connected_at = Clock::now();
    });
    auto stream = start(identity(server.base_url()), sink, settings);
    connected(*sink);
    // When the test first saw each heartbeat at the server: no earlier than it was sent.
    std::vector<Clock::time_point> seen;
    // Each newly counted heartbeat is stamped with the time of the poll that first saw it.
    ASSERT_TRUE(wait_until([&] {
        const auto beats = server.events("heartbeat").size();
        const auto now = Clock::now();
        while (seen.size() < beats)
            seen.push_back(now);
        return seen.size() >= 4;
    }));

    ASSERT_EQ(server.events("join-agent").size(), 1u);
    const auto beats = server.events("heartbeat");
    ASSERT_GE(beats.size(), 4u);
    std::lock_guard lock(mutex);
    ASSERT_TRUE(connected_at);
    // A loaded machine only delays heartbeats, and catches up missed ones in a burst; none ever
    // comes before its turn: the n-th goes out n periods after the start at the soonest. Both
    // moments are taken on this process's clock, so a slow server cannot make one look early.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("heartbeat " + std::to_string(i));
        // A heartbeat carries only the agent's user type.
        EXPECT_EQ(beats[i]["args"], json::parse(R"([{"userType":"agent"}])"));
        // With a 300 ms period, beat 0 must be seen at least 300 ms after Connected and beat 3 at
        // least 1200 ms after it.
        EXPECT_GE(seen[i] - *connected_at, settings.heartbeat * static_cast<long>(i + 1))
            << "came before its turn";
    }
}

TEST_F(LiveChannel, CatchesUpHeartbeatsMissedWhileTheOutputWasFull) {
    // Server pings every 100 ms serve as the clock of this test.
    NodeServer server(*ca_, {.ping_interval_ms = 100, .ping_timeout_ms = 2'000});
    auto settings = fast();
    settings.heartbeat = 100ms;
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, settings);
    connected(*sink);
    // 100 events overfill the sink's 64 slots, so the session blocks while it hands over the 65th.
    server.post("/test/flood", {{"count", 100}});
    ASSERT_TRUE(wait_until([&] { return sink->held() == 64; }));

    const auto pongs = server.state()["pongs"].get<int>();
    const auto before = server.events("heartbeat").size();
    // Six pongs take about 600 ms at the 100 ms ping interval, time for six heartbeats on
    // schedule. At most one may slip out around the moment the output fills.
    ASSERT_TRUE(wait_until([&] { return server.state()["pongs"].get<int>() >= pongs + 6; }));
    const auto blocked = server.events("heartbeat").size();
    EXPECT_LE(blocked - before, 1u) << "heartbeats went out while the output was full";

    // Taking all 100 events frees the output, so the heartbeats missed while it was blocked can go
    // out.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(sink->take().has_value());
    ASSERT_TRUE(wait_until([&] { return server.events("heartbeat").size() >= blocked + 5; }));
    // On schedule these five would span four periods, with a pong to about every ping between
    // them; caught up, they go out together. The pongs, which this client sends as it runs, are
    // the measure, so a machine too busy for either does not blur it.
    const auto log = server.state()["log"];
    // The loop counts pongs logged between the first and the fifth heartbeat after the block.
    // Beats sent back to back leave fewer than three pongs between them, while four periods on
    // schedule would leave about four.
    std::size_t beat = 0, pongs_between = 0;
    for (const auto& entry : log) {
        if (entry["kind"] == "event" && entry["name"] == "heartbeat") {
            // The scan stops at the first heartbeat after the five being measured.
            if (++beat > blocked + 5) break;
        } else if (entry["kind"] == "pong" && beat > blocked && beat < blocked + 5) {
            ++pongs_between;
        }
    }
    ASSERT_GE(beat, blocked + 5);
    EXPECT_LT(pongs_between, 3u) << "missed heartbeats were not sent one after another";
}

TEST_F(LiveChannel, StaysConnectedThroughManyServerPings) {
    // A client that did not answer would be dropped within 2.1 s, long before ten pongs; the
    // time-out leaves room for a loaded machine.
    NodeServer server(*ca_, {.ping_interval_ms = 100, .ping_timeout_ms = 2'000});
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    connected(*sink);
    // Ten pongs at a 100 ms interval take about a second, well inside the 2 s time-out only if
    // every ping was answered.
    ASSERT_TRUE(wait_until([&] { return server.state()["pongs"].get<int>() >= 10; }));
    EXPECT_TRUE(server.entries("disconnect").empty());
    // A single connection entry means the session never dropped and came back.
    EXPECT_EQ(server.entries("connection").size(), 1u);
    EXPECT_EQ(sink->held(), 0u) << "the session ended";
    server.post("/test/emit",
                {{"events", json::array({{{"name", "conversation:new"},
                                          {"args", json::array({{{"id", "c1"}}})}}})}});
    // After the pings, an event still gets through, and conversation:new takes its id from "id".
    EXPECT_EQ(sink->take(), (Event{Event::ConversationChanged{"c1"}}));
}

TEST_F(LiveChannel, GivesUpAConnectionThatTheServiceNoLongerPings) {
    // The time-out leaves a loaded machine room: neither end gives up on a slow answer before
    // the service falls silent, only on the silence itself.
    NodeServer server(*ca_, {.ping_interval_ms = 100, .ping_timeout_ms = 2'000});
    test::TempDir dir;
    const StderrCapture errors(dir.path() / "stderr");
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    connected(*sink);
    // After this the server stops pinging, so the client must give up on the silence.
    server.post("/test/silence", json::object());
    EXPECT_TRUE(holds<Event::Disconnected>(sink->take()));
    // The stream reconnects after giving up. Dropping it only after that leaves exactly one error
    // line.
    connected(*sink);
    stream.reset();
    const auto lines = errors.lines();
    ASSERT_EQ(lines.size(), 1u);
    // 2100 ms matches the server's 100 ms interval plus its 2000 ms time-out.
    EXPECT_EQ(lines[0], "[brambleview] socket error: no ping from the service within 2100 ms");
}

TEST_F(LiveChannel, ReconnectsAfterTheServiceEndsTheConnection) {
    NodeServer server(*ca_);
    struct Case {
        const char* mode;
        bool error_line; // an unclean end is also reported as a socket error
    };
    for (const auto& c :
         {Case{"disconnect", false}, Case{"transport", false}, Case{"kill", true}}) {
        SCOPED_TRACE(c.mode);
        test::TempDir dir;
        const StderrCapture errors(dir.path() / "stderr");
        auto sink = std::make_shared<TestSink>();
        auto stream = start(identity(server.base_url()), sink, fast());
        connected(*sink);
        const auto connections = server.entries("connection").size();
        // "disconnect" and "transport" end the connection cleanly, while "kill" does not and also
        // logs an error.
        server.post("/test/close", {{"mode", c.mode}});
        EXPECT_TRUE(holds<Event::Disconnected>(sink->take()));
        connected(*sink);
        EXPECT_EQ(server.entries("connection").size(), connections + 1);
        // Every connection, the new one included, announces the agent exactly once.
        EXPECT_EQ(server.events("join-agent").size(), server.entries("connection").size());
        stream.reset();
        const auto lines = errors.lines();
        if (c.error_line) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].starts_with("[brambleview] socket error: ")) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
        }
    }
}

TEST_F(LiveChannel, RefusesATokenThatWouldBreakTheOpeningRequest) {
    NodeServer server(*ca_);
    test::TempDir dir;
    const StderrCapture errors(dir.path() / "stderr");
    auto sink = std::make_shared<TestSink>();
    // The token holds CR LF, which would break the Authorization header of the opening request.
    // The stream must refuse it before any handshake reaches the server.
    auto stream =
        start(identity(server.base_url(), std::nullopt, "secret\r\nX-Evil: 1"), sink, fast());
    EXPECT_TRUE(holds<Event::Disconnected>(sink->take()));
    stream.reset();
    EXPECT_TRUE(server.entries("handshake").empty());
    const auto lines = errors.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "[brambleview] realtime: the header Authorization holds control characters");
    // No line on stderr may repeat the token's text.
    for (const auto& line : lines)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(LiveChannel, WaitsLongerAfterEachFailedAttempt) {
    const Port closed(false);
    auto settings = fast();
    settings.first_wait = 40ms;
    settings.longest_wait = 320ms;
    test::TempDir dir;
    const StderrCapture errors(dir.path() / "stderr");

    // The waits are asked of an injected clock, so a loaded machine cannot blur them; each
    // records how many failure lines came before it.
    struct Wait {
        long ms;
        std::size_t lines;
    };
    std::vector<Wait> waits;
    std::mutex mutex;
    // Records each wait instead of sleeping, so the attempts follow at once. The line count shows
    // how many failures were reported before this wait.
    settings.sleep = [&](std::chrono::milliseconds wait, const std::stop_token& stop) {
        std::lock_guard lock(mutex);
        waits.push_back({static_cast<long>(wait.count()), errors.lines().size()});
        return !stop.stop_requested();
    };
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(closed.base_url()), sink, settings);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i));
        ASSERT_TRUE(holds<Event::Disconnected>(sink->take()));
    }
    stream.reset();

    // The wait starts at first_wait and doubles, then stays at longest_wait: 40, 80, 160, 320,
    // 320, 320.
    const long expected[] = {40, 80, 160, 320, 320, 320};
    std::lock_guard lock(mutex);
    ASSERT_GE(waits.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("wait " + std::to_string(i));
        EXPECT_EQ(waits[i].ms, expected[i]);
        // Wait i comes after i + 1 error lines, so each failed attempt is reported before its wait
        // begins.
        EXPECT_EQ(waits[i].lines, i + 1) << "each failed attempt reports one line before its wait";
    }
    for (const auto& line : errors.lines())
        EXPECT_TRUE(line.starts_with("[brambleview] realtime: connect: ")) << line;
}

// A refused connect counts as a failed session: Disconnected comes without Connected, and the
// refusal reason goes to stderr. The agent is never announced.
TEST_F(LiveChannel, ARefusedConnectIsAFailedSession) {
    NodeServer server(*ca_);
    server.post("/test/refuse", {{"refuse", true}});
    test::TempDir dir;
    const StderrCapture errors(dir.path() / "stderr");
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    EXPECT_TRUE(holds<Event::Disconnected>(sink->take()));
    // A second Disconnected shows the stream tries again after a refusal.
    EXPECT_TRUE(holds<Event::Disconnected>(sink->take()));
    stream.reset();
    const auto lines = errors.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "[brambleview] realtime: the service refused the connection: not welcome here");
    EXPECT_TRUE(server.events("join-agent").empty());
}

TEST_F(LiveChannel, RefusesACertificateMadeForAnotherHost) {
    NodeServer server(*ca_, {.host = "127.0.0.2"});
    test::TempDir dir;
    const StderrCapture errors(dir.path() / "stderr");
    auto sink = std::make_shared<TestSink>();
    // The stream connects to the server at 127.0.0.2. The first error line must come from the TLS
    // handshake.
    auto stream =
        start(identity("https://127.0.0.2:" + std::to_string(server.port())), sink, fast());
    EXPECT_TRUE(holds<Event::Disconnected>(sink->take()));
    stream.reset();
    const auto lines = errors.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("[brambleview] realtime: TLS handshake: ")) << lines[0];
}

TEST_F(LiveChannel, DeliversAFloodInOrderWithoutOverfillingTheOutput) {
    NodeServer server(*ca_);
    auto sink = std::make_shared<TestSink>();
    auto stream = start(identity(server.base_url()), sink, fast());
    connected(*sink);
    server.post("/test/flood", {{"count", 100}});
    // Nothing is taken until the output is full: the session must wait, not drop.
    ASSERT_TRUE(wait_until([&] { return sink->held() == 64; }));
    for (int i = 0; i < 100; ++i) {
        const auto event = sink->take();
        // The events must arrive as c0 to c99 in order, with none lost while the session waited on
        // the full output.
        ASSERT_EQ(event, (Event{Event::NewMessage{"c" + std::to_string(i)}})) << "event " << i;
    }
    // A peak of 64 shows the output never held more than its capacity.
    EXPECT_EQ(sink->most_held(), 64u);
    EXPECT_EQ(sink->held(), 0u);
    EXPECT_TRUE(server.entries("disconnect").empty());
}

TEST_F(LiveChannel, DroppingTheStreamEndsItCleanlyWhereverItWaits) {
    NodeServer server(*ca_);
    const Port closed(false);
    const Port silent(true);
    struct Case {
        const char* name;
        std::string base_url;
        // Each reached check leaves the stream waiting where the case wants it before the drop is
        // timed.
        std::function<bool(TestSink&)> reached; // the stream waits where the case wants it
    };
    const Case cases[] = {
        {"in the session loop", server.base_url(),
         [](TestSink& sink) { return holds<Event::Connected>(sink.take()); }},
        {"before the next attempt", closed.base_url(),
         [](TestSink& sink) { return holds<Event::Disconnected>(sink.take()); }},
        {"in the TLS handshake", silent.base_url(),
         [&](TestSink&) { return wait_until([&] { return silent.pending(); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto threads = thread_count();
        auto sink = std::make_shared<TestSink>();
        // Every wait of the stream's own is longer than the deadline below, so a stream that
        // does not stop at once keeps its thread past it (the heartbeat is 30 s).
        auto settings = fast();
        // A 60 s first wait and connect timeout make any wait that is not cut short outlast the 20
        // s check below.
        settings.first_wait = 60s;
        settings.connect_timeout = 60s;
        auto stream = start(identity(c.base_url), sink, settings);
        ASSERT_TRUE(c.reached(*sink));
        // These are the events delivered before the drop; no more may follow it.
        const auto sent = sink->sent();

        const auto before = Clock::now();
        stream.reset();
        // Dropping gives the thread a short grace and never waits for a blocking call: it
        // returns long before any of the stream's own waits would end, however busy the machine.
        EXPECT_LT(Clock::now() - before, 20s) << "dropping the stream blocked";
        // The thread count must return to its level before the start, so no thread of the stream
        // outlives the drop.
        EXPECT_TRUE(wait_until([&] { return thread_count() == threads; }))
            << "a thread of the stream lives on";
        EXPECT_EQ(sink->sent(), sent) << "an event came after the stream was dropped";
    }
    // Only the first case reached the server, so once all sockets have closed, exactly one
    // disconnect is logged.
    ASSERT_TRUE(wait_until([&] { return server.state()["sockets"] == 0; }));
    EXPECT_EQ(server.entries("disconnect").size(), 1u);
}

TEST_F(LiveChannel, DroppingTheStreamDoesNotWaitWhileItsThreadLetsGoOfWhatItUsed) {
    // Stands for what the stream's thread lets go of last and slowly, like the last clone of an
    // HTTP client joining its transfer thread: going holds its thread until the test releases it.
    struct SlowToLetGo {
        // The destructor blocks until the test fulfils the promise, which holds up whichever
        // thread drops the last reference.
        std::shared_future<void> release;
        ~SlowToLetGo() { release.wait(); }
    };
    const Port closed(false);
    std::promise<void> release;
    const auto threads = thread_count();
    auto sink = std::make_shared<TestSink>();
    std::unique_ptr<Channel> stream;
    {
        auto settings = fast();
        // The stream's only copy of the settings holds the last reference.
        settings.sleep = [held = std::make_shared<SlowToLetGo>(release.get_future().share())](
                             std::chrono::milliseconds, const std::stop_token& stop) {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            // Returns only when a stop is requested, because the predicate is never true.
            stopped.wait(lock, stop, [] { return false; });
            return false;
        };
        stream = start(identity(closed.base_url()), sink, std::move(settings));
    }
    ASSERT_TRUE(holds<Event::Disconnected>(sink->take())) << "the stream did not reach its wait";

    // The drop runs on another thread so the test can time it and still release the destructor
    // afterwards.
    auto dropping = std::async(std::launch::async, [&stream] { stream.reset(); });
    // Without a release the drop could only return by not waiting for the thread's last steps.
    const bool returned = dropping.wait_for(30s) == std::future_status::ready;
    // The release comes even after a timeout, so the stream's thread can finish and the test does
    // not hang.
    release.set_value();
    dropping.wait();
    EXPECT_TRUE(returned) << "dropping the stream waited while its thread let go of what it used";
    EXPECT_TRUE(wait_until([&] { return thread_count() == threads; }, 30s))
        << "a thread of the stream lives on";
}

TEST_F(LiveChannel, DroppingTheStreamWhileTheOutputIsFullEndsItOnceTheOutputStops) {
    NodeServer server(*ca_);
    // The sink stops taking either before or after the stream is dropped; in both orders the
    // stream's thread must end.
    for (const bool stop_first : {true, false}) {
        SCOPED_TRACE(stop_first ? "output stopped first" : "stream dropped first");
        const auto threads = thread_count();
        auto sink = std::make_shared<TestSink>();
        auto stream = start(identity(server.base_url()), sink, fast());
        connected(*sink);
        server.post("/test/flood", {{"count", 100}});
        ASSERT_TRUE(wait_until([&] { return sink->held() == 64; }));
        if (stop_first) sink->stop();
        stream.reset();
        if (!stop_first) sink->stop();
        EXPECT_TRUE(wait_until([&] { return thread_count() == threads; }))
            << "a thread of the stream lives on";
        // Connected plus the 64 queued events: the event that waited for room is never delivered.
        EXPECT_EQ(sink->sent(), 65u) << "Connected and 64 events, nothing after the stop";
    }
    ASSERT_TRUE(wait_until([&] { return server.state()["sockets"] == 0; }));
}

} // namespace
} // namespace bv::realtime
