/*
 * Checks what App::subscription and App::live_channel give on each screen. The three window
 * streams (focus, appearance, close requests) come in that order on the blank app, at login and on
 * the inbox. Only the inbox adds a fourth entry, a 60-second timer that posts Tick. live_channel
 * stays empty until the inbox, where it equals live_identity of the workspace and the API base
 * URL. live_identity takes the session's token, ids and user status, and passes an absent status
 * through.
 */
#include "core/mapping.hpp"
#include "core/subscriptions.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

namespace bv {
namespace {

// Collects each subscription's key in order, so the comparisons below check the order of the
// streams as well as which ones run.
std::vector<std::string> keys(const App& app) {
    std::vector<std::string> out;
    for (const auto& s : app.subscription())
        out.push_back(s.key);
    return out;
}

TEST(Subscriptions, TheWindowStreamsAlwaysRunAndTheRefreshAndLiveChannelOnlyOnTheInbox) {
    const std::vector<std::string> always{"window-focus", "appearance", "close-requests"};
    EXPECT_EQ(keys(App{}), always);
    EXPECT_EQ(keys(test::on_login()), always);
    EXPECT_EQ(App{}.live_channel(), std::nullopt);
    EXPECT_EQ(test::on_login().live_channel(), std::nullopt);

    const auto app = test::on_inbox();
    const auto subs = app.subscription();
    // The timer comes fourth, after the three window streams that every screen keeps.
    ASSERT_EQ(subs.size(), 4u);
    EXPECT_EQ(subs[3].kind, toolkit::Subscription::Kind::Timer);
    EXPECT_EQ(subs[3].period, std::chrono::seconds(60));
    EXPECT_EQ(subs[3].tick, toolkit::Payload(Message{Message::Tick{}}));
    EXPECT_EQ(app.live_channel(), live_identity(*app.screen.workspace(), app.api.base_url()));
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
    // With the user's status cleared, the identity's status is empty too, not some default value.
    s.user.status.reset();
    EXPECT_EQ(live_identity(test::workspace(s), "https://chat.example").status, std::nullopt);
}

} // namespace
} // namespace bv
