// The program's own streams as the runtime sees them: the tray menu and the live channel beside
// the core's subscriptions.

#include "core/fixtures.hpp" // tests/core: states and sessions
#include "core/subscriptions.hpp"
#include "desktop/tray.hpp"
#include "main/program.hpp"
#include "main/streams.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace bv {
namespace {

// Lists subscription keys in the order the program returns them, so the comparisons below check
// order as well as membership.
std::vector<std::string> keys(const std::vector<toolkit::Subscription>& subscriptions) {
    std::vector<std::string> out;
    for (const auto& s : subscriptions)
        out.push_back(s.key);
    return out;
}

TEST(ProgramStreams, TheMenuAlwaysRunsAndTheLiveChannelOnlyOnTheInbox) {
    const std::vector<std::string> off_inbox{"window-focus", "appearance", "close-requests",
                                             "tray-events"};
    // Off the inbox, for a default App and on sign-in alike, the program's list is only the four
    // window and menu streams.
    EXPECT_EQ(keys(AppProgram(App{}).subscriptions()), off_inbox);
    EXPECT_EQ(keys(AppProgram(test::on_login()).subscriptions()), off_inbox);

    auto app = test::on_inbox();
    const auto identity = live_identity(*app.screen.workspace(), app.api.base_url());
    const auto live = live_channel(identity, app.api);
    const auto subs = AppProgram(app).subscriptions();
    // On the inbox two more appear: a timer at index 3, the tray menu at index 4 holding up to 8
    // items, and the live channel last holding up to 64.
    ASSERT_EQ(subs.size(), 6u);
    EXPECT_EQ(subs[3].kind, toolkit::Subscription::Kind::Timer);
    EXPECT_EQ(subs[4].key, "tray-events");
    EXPECT_EQ(subs[4].capacity, 8u);
    EXPECT_EQ(subs[5].key, live.key);
    EXPECT_EQ(subs[5].capacity, 64u);
    // The key is built from the identity, not from the client. A client with another base url
    // therefore gives the same key as long as the identity is unchanged.
    EXPECT_EQ(live_channel(identity, api::Api::create("https://other.example")).key, live.key)
        << "another client restarts the channel";

    // A change of status keeps the channel; another token is another connection.
    app.screen.workspace()->session.user.status = "AWAY";
    const auto same = AppProgram(app).subscriptions();
    ASSERT_EQ(same.size(), 6u);
    EXPECT_EQ(same[5].key, live.key);
    app.screen.workspace()->session.token = "tok-2";
    const auto other = AppProgram(app).subscriptions();
    ASSERT_EQ(other.size(), 6u);
    EXPECT_NE(other[5].key, live.key);
}

TEST(ProgramStreams, TheLiveChannelIsKeyedByItsIdentityWithoutTheStatus) {
    const realtime::Identity base{"https://svc", "tok", "agent", "tenant", "online"};
    struct Case {
        const char* name;
        realtime::Identity other;
        bool same;
    };
    const Case cases[] = {
        {"status changed", {"https://svc", "tok", "agent", "tenant", "away"}, true},
        {"status gone", {"https://svc", "tok", "agent", "tenant", std::nullopt}, true},
        {"token", {"https://svc", "tok2", "agent", "tenant", "online"}, false},
        {"base url", {"https://svc2", "tok", "agent", "tenant", "online"}, false},
        {"agent", {"https://svc", "tok", "agent2", "tenant", "online"}, false},
        {"tenant", {"https://svc", "tok", "agent", "tenant2", "online"}, false},
    };
    const api::Api client; // never started here: only the keys are compared
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only equality of the keys is tested. Status is left out of the key, while token, base
        // url, agent and tenant each change it.
        EXPECT_EQ(live_channel(c.other, client).key == live_channel(base, client).key, c.same);
    }
}

// The runtime's end of a stream: keeps the messages it is sent.
class MessageSink : public toolkit::Sink {
public:
    // Keeps only payloads that hold a Message, yet reports every send as accepted and wakes any
    // waiter either way.
    bool send(toolkit::Payload item) override {
        const std::lock_guard lock(mutex_);
        if (const auto* m = item.get<Message>()) messages_.push_back(*m);
        changed_.notify_all();
        return true;
    }
    // Never reports itself stopped, so the stream has no reason to end before the test resets it.
    bool stopped() const override { return false; }
    // Waits up to thirty seconds for `count` messages; gives what arrived.
    std::vector<Message> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Returns a copy of what arrived once count is reached or thirty seconds pass. A slow
        // stream therefore shows up as a short vector in the comparison rather than a hang.
        changed_.wait_for(lock, std::chrono::seconds(30),
                          [&] { return messages_.size() >= count; });
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
};

TEST(ProgramStreams, MenuChoicesArriveInOrderAsTrayMessages) {
    const auto menu = tray_menu();
    ASSERT_EQ(menu.key, "tray-events");
    auto sink = std::make_shared<MessageSink>();
    auto stream = menu.start(sink);
    // Three choices are made but two messages are expected: settings is not a menu item and yields
    // nothing, so quit and open must arrive in the order chosen.
    desktop::tray::choose("quit");
    desktop::tray::choose("settings"); // not an item of the menu
    desktop::tray::choose("open");
    const auto got = sink->wait_for(2);
    // The stream is reset before the comparison, which ends it while the sink is still alive.
    stream.reset();
    EXPECT_EQ(got, (std::vector<Message>{Message::Tray{TrayCommand::Quit},
                                         Message::Tray{TrayCommand::Open}}));
}

} // namespace
} // namespace bv
