// The program's live channel against the service stand-in: it is admitted with its token,
// announces the agent as the service expects, joins rooms, keeps its heartbeat, reads every
// event the service sends on a change, and comes back after the service drops it.

#include "api/api.hpp"
#include "harness/stand_in.hpp"
#include "realtime/session.hpp"
#include "realtime/test_sink.hpp"

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

namespace bv::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using realtime::Event;
using test::holds;

// Each test signs in afresh for a token and runs the reconnect loop on its own thread, feeding
// events into a test sink that the test reads from.
class LiveAgainstStandIn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { stand_in_ = &StandIn::shared(); }

    void SetUp() override {
        stand_in_->reset();
        api_ = api::Api::create(stand_in_->base_url());
        auto session = api_.login(StandIn::agent_email, stand_in_->password());
        ASSERT_TRUE(session.has_value());
        session_ = *session;
        // Aggregate order matters here: base URL, token, user id, tenant id, then the user's
        // status.
        identity_ = {stand_in_->base_url(), session_.token, session_.user.id, session_.tenant_id,
                     session_.user.status};
    }

    // Stop is requested on the token handed to the loop's Output, and the sink is stopped before
    // the join; if run() was never called, loop_ is not joinable and the join is skipped.
    void TearDown() override {
        stop_.request_stop();
        sink_->stop();
        if (loop_.joinable()) loop_.join();
    }

    // Runs the reconnect loop with short waits, as the subscription would.
    void run() {
        // Short timings keep the tests quick: a 400 ms heartbeat lets two beats arrive well inside
        // the 30 s wait, and waits of 100 ms to 400 ms make a reconnect follow a drop quickly.
        realtime::Settings settings;
        settings.heartbeat = 400ms;
        settings.first_wait = 100ms;
        settings.longest_wait = 400ms;
        settings.connect_timeout = 5s;
        realtime::Output output(test::TestSink::deliver_to(sink_), stop_.get_token());
        // output and settings are copied into the thread, but identity_ and api_ are read through
        // this, so they must stay unchanged while the loop runs.
        loop_ = std::jthread([this, output, settings] {
            realtime::reconnect_loop(identity_, api_, output, settings);
        });
    }

    // The next event that is not a conversation change; those come with many service changes.
    template <class T>
    std::optional<T> next_of() {
        // Takes up to 20 events, each waited for up to 30 s, skipping those of other types; it
        // gives nullopt when a take times out or 20 events pass without a match.
        for (int i = 0; i < 20; ++i) {
            auto event = sink_->take(30s);
            if (!event) return std::nullopt;
            if (auto* hit = std::get_if<T>(&event->value)) return *hit;
        }
        return std::nullopt;
    }

    // Keeps only the live log's event entries with the given name and returns their payloads in
    // log order.
    static std::vector<json> live_events(const std::string& name) {
        std::vector<json> out;
        for (auto& e : stand_in_->live_log())
            if (e["kind"] == "event" && e["event"] == name) out.push_back(e["payload"]);
        return out;
    }

    static inline StandIn* stand_in_ = nullptr;
    api::Api api_;
    api::Session session_;
    realtime::Identity identity_;
    std::shared_ptr<test::TestSink> sink_ = std::make_shared<test::TestSink>();
    std::stop_source stop_;
    std::jthread loop_;
};

TEST_F(LiveAgainstStandIn, AnnouncesTheAgentWithItsTokenAndKeepsTheHeartbeat) {
    run();
    const auto connected = sink_->take();
    ASSERT_TRUE(holds<Event::Connected>(connected));

    json handshake;
    // If several handshakes were logged, the last one wins; the token must arrive both as a Bearer
    // header and inside the auth object.
    for (auto& e : stand_in_->live_log())
        if (e["kind"] == "handshake") handshake = e;
    EXPECT_EQ(handshake["authorization"], "Bearer " + session_.token);
    EXPECT_EQ(handshake["auth"], json({{"token", session_.token}}));

    // The session counts as connected once the announcement is written, not yet read.
    ASSERT_TRUE(test::wait_until([] { return !live_events("join-agent").empty(); }));
    const auto joins = live_events("join-agent");
    // Exactly one announcement per connection, with a payload that must match in full, device text
    // included.
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0], json({{"agentId", "ag-mara"},
                              {"deviceId", realtime::device_text()},
                              {"status", "ONLINE"},
                              {"tenantId", "tn-orvane"},
                              {"userType", "agent"}}));
    ASSERT_TRUE(test::wait_until([] { return live_events("heartbeat").size() >= 2; }, 30s));
    EXPECT_EQ(live_events("heartbeat")[0], json({{"userType", "agent"}}));

    // The Connected event carries the command channel; a Join sent through it must reach the
    // service as join-conversation and place the one socket in the conversation's room.
    std::get<Event::Connected>(connected->value)
        .commands.send({realtime::Command::Kind::Join, "cv-1001"});
    ASSERT_TRUE(test::wait_until([] { return !live_events("join-conversation").empty(); }, 30s));
    EXPECT_EQ(live_events("join-conversation")[0], json({{"conversationId", "cv-1001"}}));
    const auto sockets = stand_in_->control("GET", "sockets")["sockets"];
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_NE(std::ranges::find(sockets[0]["rooms"], "conversation:cv-1001"),
              sockets[0]["rooms"].end());
}

TEST_F(LiveAgainstStandIn, ReadsEveryEventTheServiceSendsOnAChange) {
    run();
    ASSERT_TRUE(holds<Event::Connected>(sink_->take()));
    // The tenant's events go only to a connection whose announcement the service has read.
    ASSERT_TRUE(test::wait_until([] { return stand_in_->agent_announced(); }));

    stand_in_->visitor_message("cv-1002", "Hallo?");
    const auto fresh = next_of<Event::NewMessage>();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->conversation_id, "cv-1002");
    const auto note = next_of<realtime::Notification>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->conversation_id, "cv-1002");
    EXPECT_EQ(note->visitor_name, "Ayşe Demir");
    EXPECT_EQ(note->content, "Hallo?");
    EXPECT_TRUE(note->message_id);

    const auto api = api::Api::create(stand_in_->base_url());
    ASSERT_TRUE(
        api.post_content(session_.token, "cv-1001", "collab/messages", "Mine.").has_value());
    const auto team = next_of<realtime::TeamMessage>();
    ASSERT_TRUE(team);
    EXPECT_EQ(team->conversation_id, "cv-1001");
    EXPECT_EQ(team->sender_id, "ag-mara");
    EXPECT_EQ(team->sender_name, "Mara Lindqvist");
    EXPECT_EQ(team->content, "Mine.");

    ASSERT_TRUE(api.set_status(session_.token, "cv-1005", ConversationStatus::Active).has_value());
    const auto changed = next_of<Event::ConversationChanged>();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->conversation_id, "cv-1005");

    stand_in_->control("POST", "new-conversation", {{"content", "New here"}});
    std::optional<std::string> created;
    // A new conversation is found among up to ten changes by skipping ids without the cv- prefix
    // and the cv-1005 change from the step before.
    for (int i = 0; i < 10 && !created; ++i) {
        auto event = next_of<Event::ConversationChanged>();
        ASSERT_TRUE(event);
        if (event->conversation_id && event->conversation_id->starts_with("cv-") &&
            *event->conversation_id != "cv-1005")
            created = event->conversation_id;
    }
    EXPECT_TRUE(created);
}

TEST_F(LiveAgainstStandIn, ComesBackAfterTheServiceDropsIt) {
    run();
    ASSERT_TRUE(holds<Event::Connected>(sink_->take()));
    // A drop must surface as Disconnected then Connected, and the reconnect must announce the
    // agent again, exactly once: two announcements in all.
    stand_in_->close_sockets();
    ASSERT_TRUE(holds<Event::Disconnected>(sink_->take()));
    ASSERT_TRUE(holds<Event::Connected>(sink_->take()));
    ASSERT_TRUE(test::wait_until([] { return live_events("join-agent").size() >= 2; }));
    EXPECT_EQ(live_events("join-agent").size(), 2u);
}

} // namespace
} // namespace bv::e2e
