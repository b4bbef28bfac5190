/*
 * Checks the core's own subscription list: four window and menu streams on every screen plus a
 * one-minute timer on the inbox. It also checks how window events map to messages and how the live
 * identity is built from a workspace's session.
 */
#include "fixtures.hpp"
#include "main/mapping.hpp"
#include "main/subscriptions.hpp"

#include <gtest/gtest.h>

namespace bv {
namespace {

std::vector<std::string> keys(const App& app) {
    std::vector<std::string> out;
    for (const auto& s : app.subscription())
        out.push_back(s.key);
    return out;
}

// On the inbox the core adds one timer after the tray stream: it ticks Message::Tick every sixty
// seconds, and the tray stream holds up to 8 items.
TEST(Subscriptions, TheWindowAndMenuStreamsAlwaysRunAndTheRefreshOnlyOnTheInbox) {
    const std::vector<std::string> always{"window-focus", "appearance", "close-requests",
                                          "tray-events"};
    EXPECT_EQ(keys(App{}), always);
    EXPECT_EQ(keys(test::on_login()), always);

    const auto app = test::on_inbox();
    const auto subs = app.subscription();
    ASSERT_EQ(subs.size(), 5u);
    EXPECT_EQ(subs[4].kind, toolkit::Subscription::Kind::Timer);
    EXPECT_EQ(subs[4].period, std::chrono::seconds(60));
    EXPECT_EQ(subs[4].tick, toolkit::Payload(Message{Message::Tick{}}));
    EXPECT_EQ(subs[3].capacity, 8u);
}

TEST(Subscriptions, WindowEventsBecomeTheirMessages) {
    const auto subs = App{}.subscription();
    EXPECT_EQ(subs[0].on_focus(true), toolkit::Payload(Message{Message::WindowFocused{true}}));
    EXPECT_EQ(subs[0].on_focus(false), toolkit::Payload(Message{Message::WindowFocused{false}}));
    EXPECT_EQ(subs[1].on_appearance(toolkit::Appearance::Dark),
              toolkit::Payload(Message{Message::Appearance{toolkit::Appearance::Dark}}));
    EXPECT_EQ(subs[2].on_close(42), toolkit::Payload(Message{Message::CloseRequested{42}}));
}

TEST(Subscriptions, TheLiveIdentityComesFromTheSession) {
    auto s = test::session("tok-x");
    // The identity takes the given base url together with the session's token, agent, tenant and
    // status. Once the user's status is reset, the identity's status is nullopt too.
    const auto identity = live_identity(test::workspace(s), "https://chat.example");
    EXPECT_EQ(identity, (realtime::Identity{"https://chat.example", "tok-x", "agent-1", "tenant-1",
                                            std::string("ONLINE")}));
    s.user.status.reset();
    EXPECT_EQ(live_identity(test::workspace(s), "https://chat.example").status, std::nullopt);
}

} // namespace
} // namespace bv
