// The update loop around the arms: the dispatch rule, the unread sum with the menu-bar icon, the
// list's answers and the window state that applies on every screen.

#include "core/dispatch.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace bv {
namespace {

using api::ApiError;
using Kind = api::ApiError::Kind;
using i18n::Key;
using toolkit::Action;
using toolkit::Task;

api::Result<api::ConversationsPage> page(std::vector<api::ConversationSummary> rows) {
    return api::ConversationsPage{std::move(rows), api::Counts{3, 2, 1, 0}};
}

// Each message here is scoped to the inbox, and on the start screen or the sign-in card it must
// return no task and leave the screen value unchanged.
TEST(Dispatch, InboxMessagesAreDroppedOffTheInbox) {
    const Message inbox_messages[] = {
        Message::ListLoaded{StatusFilter::All, page({test::row("c1", 4)})},
        Message::DetailLoaded{"c1", Box<api::ConversationDetail>()},
        Message::Sent{"c1", api::Message{}},
        Message::Realtime{realtime::Event{realtime::Event::Disconnected{}}},
        Message::SetFilter{StatusFilter::Closed},
        Message::Tick{},
        Message::OpenConversation{"c1"},
        Message::MarkedRead{"c1", 1, std::nullopt},
    };
    // SCOPED_TRACE with the message tag names which message failed, since one loop covers every
    // kind.
    for (const auto& message : inbox_messages) {
        SCOPED_TRACE(message.tag());
        EXPECT_EQ(scope(message), Scope::Inbox);
        // Both a default App and a sign-in screen holding non-default field values are tried, so
        // the drop holds whatever the card contains.
        for (auto app : {App{}, test::on_login({"a", "b", true, Key::Unreachable})}) {
            const auto before = app.screen;
            EXPECT_EQ(app.update(message), Task::none());
            EXPECT_EQ(app.screen, before);
        }
    }
}

// The card's messages get the reverse check: scoped to sign-in, then dropped on the start screen
// and on the inbox.
TEST(Dispatch, CardMessagesAreDroppedOffTheCard) {
    const Message card_messages[] = {
        Message::EmailChanged{"x"},
        Message::PasswordChanged{"y"},
        Message::SubmitSignIn{},
        Message::SignedIn{std::unexpected(test::failure(Kind::BadCredentials))},
    };
    for (const auto& message : card_messages) {
        SCOPED_TRACE(message.tag());
        EXPECT_EQ(scope(message), Scope::SignIn);
        for (auto app : {App{}, test::on_inbox()}) {
            const auto before = app.screen;
            EXPECT_EQ(app.update(message), Task::none());
            EXPECT_EQ(app.screen, before);
        }
    }
    // Scope depends on the payload and not only the message kind: a failed SignedIn belongs to the
    // card, but a successful one applies anywhere.
    EXPECT_EQ(scope(Message::SignedIn{test::session()}), Scope::Anywhere);
}

// Window focus, appearance and autostart state are App fields outside the screen, so they update
// the same way on all three screens and produce no task.
TEST(Dispatch, WindowStateAppliesOnEveryScreen) {
    for (auto app : {App{}, test::on_login(), test::on_inbox()}) {
        SCOPED_TRACE(app.screen.value.index());
        EXPECT_EQ(app.update(Message::WindowFocused{false}), Task::none());
        EXPECT_FALSE(app.focused);
        EXPECT_EQ(app.update(Message::Appearance{toolkit::Appearance::Dark}), Task::none());
        EXPECT_TRUE(app.dark);
        // An Unknown appearance after Dark resets the flag to false rather than keeping the
        // previous value.
        EXPECT_EQ(app.update(Message::Appearance{toolkit::Appearance::Unknown}), Task::none());
        EXPECT_FALSE(app.dark) << "an unknown appearance counts as light";
        EXPECT_EQ(app.update(Message::Autostart{AutostartState::On}), Task::none());
        EXPECT_EQ(app.autostart, AutostartState::On);
    }
}

// The clipboard write is the same task on both screens; only the inbox also records the copied
// message id in its workspace, while the card screen stays sign_in().
TEST(Dispatch, CopyingWritesTheClipboardOnEveryScreenAndMarksOnlyOnTheInbox) {
    const Task write = Task::act(
        Action{.kind = Action::Kind::WriteClipboard, .text = "hello", .on_appearance = {}});
    auto card = test::on_login();
    EXPECT_EQ(card.update(Message::CopyMessage{"m1", "hello"}), write);
    EXPECT_EQ(card.screen, Screen::sign_in());
    auto app = test::on_inbox();
    EXPECT_EQ(app.update(Message::CopyMessage{"m1", "hello"}), write);
    EXPECT_EQ(app.screen.workspace()->copied_id, "m1");
}

// RecordingSurface logs each call as "kind:argument". Rows with unread 1 and 2 sum to 3, giving
// one tooltip call and one title call in that order.
TEST(Update, TheIconFollowsTheUnreadSumOnlyWhenItChanges) {
    auto surface = std::make_shared<test::RecordingSurface>();
    auto app = test::on_inbox();
    app.tray = tray::Tray(surface);

    app.update(
        Message::ListLoaded{StatusFilter::All, page({test::row("a", 1), test::row("b", 2)})});
    EXPECT_EQ(surface->calls, (std::vector<std::string>{"tooltip:Brambleview (3)", "title:3"}));
    EXPECT_EQ(app.unread_sum(), 3u);

    // Same sum, other rows: the icon is left alone.
    surface->calls.clear();
    // Rows 3 and 0 still sum to 3, so no call is made; a focus change does not touch the icon
    // either.
    app.update(
        Message::ListLoaded{StatusFilter::All, page({test::row("a", 3), test::row("b", 0)})});
    app.update(Message::WindowFocused{false});
    EXPECT_TRUE(surface->calls.empty());

    // A list for a tab no longer chosen changes nothing.
    app.update(Message::ListLoaded{StatusFilter::Waiting, page({test::row("z", 9)})});
    EXPECT_TRUE(surface->calls.empty());
    EXPECT_EQ(app.unread_sum(), 3u);

    // Sign-out leaves the inbox, the sum drops to 0 and the icon is reset to the bare tooltip and
    // an empty title.
    app.update(Message::SignOut{});
    EXPECT_EQ(surface->calls, (std::vector<std::string>{"tooltip:Brambleview", "title:"}));
    EXPECT_EQ(app.unread_sum(), 0u);
}

// The sum comes from the rows and not from the page counts: one row with 5 unread gives 5,
// although the counts are {3, 2, 1, 0}.
TEST(Update, WithoutAnIconNothingIsCalledAndTheSumStillCounts) {
    auto app = test::on_inbox();
    app.update(Message::CreateTray{});
    EXPECT_FALSE(app.tray.has_value()) << "no status bar on this platform yet";
    app.update(Message::ListLoaded{StatusFilter::All, page({test::row("a", 5)})});
    EXPECT_EQ(app.unread_sum(), 5u);

    // An existing icon is kept as it is.
    auto surface = std::make_shared<test::RecordingSurface>();
    // CreateTray with an icon already present keeps the same tray, compared by its surface.
    app.tray = tray::Tray(surface);
    app.update(Message::CreateTray{});
    EXPECT_EQ(app.tray, tray::Tray(surface));
}

// The sum is 32-bit unsigned: (2^32 − 1) + 2 wraps to 1, and the icon shows that wrapped value.
TEST(Update, TheSumWrapsAroundAtTwoToTheThirtyTwo) {
    auto surface = std::make_shared<test::RecordingSurface>();
    auto app = test::on_inbox();
    app.tray = tray::Tray(surface);
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    app.update(
        Message::ListLoaded{StatusFilter::All, page({test::row("a", max), test::row("b", 2)})});
    EXPECT_EQ(app.unread_sum(), 1u);
    EXPECT_EQ(surface->calls, (std::vector<std::string>{"tooltip:Brambleview (1)", "title:1"}));
}

TEST(Update, TheSumIsZeroOffTheInbox) {
    auto app = test::on_login();
    EXPECT_EQ(app.unread_sum(), 0u);
}

// Request numbers start at 1 for each app. A tab change clears list_loaded but keeps the old rows
// until a page for the new tab arrives.
TEST(InboxList, ATabChangeReloadsAndFailuresKeepTheRows) {
    auto app = test::on_inbox(test::session("t9"));
    app.update(Message::ListLoaded{StatusFilter::All, page({test::row("a", 0)})});
    EXPECT_TRUE(app.screen.workspace()->list_loaded);

    EXPECT_EQ(
        app.update(Message::SetFilter{StatusFilter::Waiting}),
        perform(command::LoadList{.token = "t9", .filter = StatusFilter::Waiting, .request = 1}));
    auto* ws = app.screen.workspace();
    EXPECT_FALSE(ws->list_loaded);
    EXPECT_EQ(ws->conversations.size(), 1u) << "old rows stay until the new page arrives";

    // The failure carries request 1, matching the load above. A 503 maps to SomethingWrong and the
    // rows survive.
    EXPECT_EQ(app.update(Message::ListLoaded{StatusFilter::Waiting,
                                             std::unexpected(ApiError::http(503)), 1}),
              Task::none());
    EXPECT_EQ(ws->error, Key::SomethingWrong);
    EXPECT_FALSE(ws->list_loaded);
    EXPECT_EQ(ws->conversations.size(), 1u);

    // The second tab change issues request 2, and its page replaces rows and counts, sets
    // list_loaded and clears the earlier error.
    app.update(Message::SetFilter{StatusFilter::Waiting});
    app.update(Message::ListLoaded{StatusFilter::Waiting, page({test::row("w", 0)}), 2});
    EXPECT_EQ(ws->conversations, std::vector<api::ConversationSummary>{test::row("w", 0)});
    EXPECT_EQ(ws->counts, (api::Counts{3, 2, 1, 0}));
    EXPECT_TRUE(ws->list_loaded);
    EXPECT_FALSE(ws->error.has_value());

    // A refused session on a list load ends the inbox.
    app.update(Message::Tick{});
    EXPECT_EQ(app.update(Message::ListLoaded{
                  StatusFilter::Waiting, std::unexpected(test::failure(Kind::Unauthorized)), 3}),
              test::session_refused());
    EXPECT_EQ(app.screen, Screen::sign_in(Key::SessionExpired));
}

// With nothing selected, the first tick gives only the list load (request 1). After a selection,
// the tick batches list then detail, numbered 2 and 3 in that order.
TEST(InboxList, TheMinuteTickReloadsTheListAndTheOpenConversation) {
    auto app = test::on_inbox(test::session("t9"));
    const auto list = [](std::uint64_t request) {
        return perform(
            command::LoadList{.token = "t9", .filter = StatusFilter::All, .request = request});
    };
    EXPECT_EQ(app.update(Message::Tick{}), list(1));
    app.update(Message::ListLoaded{StatusFilter::All, page({}), 1});
    app.screen.workspace()->selected_id = "c7";
    EXPECT_EQ(
        app.update(Message::Tick{}),
        batch({list(2), perform(command::LoadDetail{.token = "t9", .id = "c7", .request = 3})}));
}

// The tray's Open command unminimises and then focuses the window, in that order, on every screen.
TEST(TrayMenu, OpenBringsTheWindowBackOnEveryScreen) {
    for (auto app : {App{}, test::on_login(), test::on_inbox()}) {
        EXPECT_EQ(app.update(Message::Tray{TrayCommand::Open}),
                  batch({act(Action::Kind::Unminimise), act(Action::Kind::Focus)}));
    }
}

// Off the inbox the builders return no task and take no request number, so last_request stays 0.
// On the inbox, load_team takes 1 and mark_read takes 2.
TEST(TaskBuilders, GiveNothingOffTheInbox) {
    auto app = test::on_login();
    EXPECT_EQ(app.load_list(), Task::none());
    EXPECT_EQ(app.load_detail("c1"), Task::none());
    EXPECT_EQ(app.load_team("c1"), Task::none());
    EXPECT_EQ(app.mark_read("c1"), Task::none());
    EXPECT_EQ(app.last_request, 0u) << "nothing numbered";
    auto inbox = test::on_inbox(test::session("t2"));
    EXPECT_EQ(inbox.load_team("c1"),
              perform(command::LoadTeam{.token = "t2", .id = "c1", .request = 1}));
    EXPECT_EQ(inbox.mark_read("c1"),
              perform(command::MarkRead{.token = "t2", .id = "c1", .request = 2}));
}

} // namespace
} // namespace bv
