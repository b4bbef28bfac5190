#include "core/mapping.hpp"
#include "core/subscriptions.hpp"
#include "fixtures.hpp"
#include "realtime/session.hpp"

#include <gtest/gtest.h>

namespace bv {
namespace {

std::vector<std::string> keys(const App& app) {
    std::vector<std::string> out;
    for (const auto& s : app.subscription())
        out.push_back(s.key);
    return out;
}

TEST(Subscriptions, TheWindowAndMenuStreamsAlwaysRunAndTheRefreshOnlyOnTheInbox) {
    const std::vector<std::string> always{"window-focus", "appearance", "close-requests",
                                          "tray-events"};
    EXPECT_EQ(keys(App{}), always);
    EXPECT_EQ(keys(test::on_login()), always);

    auto app = test::on_inbox();
    const auto subs = app.subscription();
    ASSERT_EQ(subs.size(), 6u);
    EXPECT_EQ(subs[3].capacity, 8u);
    const auto identity = live_identity(*app.screen.workspace(), app.api.base_url());
    const auto live = realtime::connect(identity, app.api, nullptr);
    EXPECT_EQ(subs[4].key, live.key);
    EXPECT_EQ(realtime::connect(identity, api::Api::create("https://other.example"), nullptr).key,
              live.key)
        << "another client restarts the channel";
    EXPECT_EQ(subs[5].kind, toolkit::Subscription::Kind::Timer);
    EXPECT_EQ(subs[5].period, std::chrono::seconds(60));
    EXPECT_EQ(subs[5].tick, toolkit::Payload(Message{Message::Tick{}}));

    // A change of status keeps the channel; another token is another connection.
    app.screen.workspace()->session.user.status = "AWAY";
    const auto same = app.subscription();
    ASSERT_EQ(same.size(), 6u);
    EXPECT_EQ(same[4].key, live.key);
    app.screen.workspace()->session.token = "tok-2";
    const auto other = app.subscription();
    ASSERT_EQ(other.size(), 6u);
    EXPECT_NE(other[4].key, live.key);
}

TEST(Subscriptions, WindowEventsBecomeTheirMessages) {
    const auto subs = App{}.subscription();
    ASSERT_GE(subs.size(), 3u);
    EXPECT_EQ(subs[0].on_focus(true), toolkit::Payload(Message{Message::WindowFocused{true}}));
    EXPECT_EQ(subs[0].on_focus(false), toolkit::Payload(Message{Message::WindowFocused{false}}));
    EXPECT_EQ(subs[1].on_appearance(toolkit::Appearance::Dark),
              toolkit::Payload(Message{Message::Appearance{toolkit::Appearance::Dark}}));
    EXPECT_EQ(subs[2].on_close(42), toolkit::Payload(Message{Message::CloseRequested{42}}));
}

TEST(Subscriptions, TheLiveIdentityComesFromTheSession) {
    auto s = test::session("tok-x");
    const auto identity = live_identity(test::workspace(s), "https://chat.example");
    EXPECT_EQ(identity, (realtime::Identity{"https://chat.example", "tok-x", "agent-1", "tenant-1",
                                            std::string("ONLINE")}));
    s.user.status.reset();
    EXPECT_EQ(live_identity(test::workspace(s), "https://chat.example").status, std::nullopt);
}

} // namespace
} // namespace bv
