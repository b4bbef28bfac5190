// Live events in the inbox: the channel's state and handle, the reloads each event starts, and
// when a visitor or team message raises a notification.

#include "core/live.hpp"
#include "fixtures.hpp"
#include "realtime/queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bv {
namespace {

using realtime::Event;
using toolkit::Task;
using Cmd = realtime::Command;

// A command handle whose queue the test reads.
struct Channel {
    // The queue is shared: handle() wraps this same pointer, so commands the app pushes through a
    // handle show up here, and use_count tells how many holders still keep it.
    std::shared_ptr<realtime::CommandQueue> queue =
        std::make_shared<realtime::CommandQueue>(std::make_shared<realtime::Wakeup>());
    // Handles made from one Channel are expected to compare equal with the one the workspace
    // stores, since they wrap the same queue.
    realtime::Commands handle() const { return realtime::Commands(queue); }
    std::vector<realtime::Command> sent() const {
        std::vector<realtime::Command> out;
        // Pops until the queue is empty, so each call drains it: a second call returns only the
        // commands sent since the first.
        while (auto c = queue->pop())
            out.push_back(*c);
        return out;
    }
};

template <class E>
Message live(E e) {
    // Wraps any single event alternative into the realtime message that update takes, so cases can
    // be written as bare events.
    return Message::Realtime{Event{std::move(e)}};
}

// The loads as a fresh inbox numbers them when an event starts them together.
Task fresh_list(std::uint64_t request = 1) {
    // The defaults follow the order in which one event starts its loads on a fresh inbox: list 1,
    // detail 2, read 3. Expected tasks compare these numbers, so a changed start order changes
    // every expectation.
    return test::list_task(request);
}
Task fresh_detail(const std::string& id, std::uint64_t request = 2) {
    return test::detail_task(id, request);
}
Task fresh_read(const std::string& id, std::uint64_t request = 3) {
    return test::read_task(id, request);
}
Task fresh_team(const std::string& id, std::uint64_t request = 1) {
    // Defaults to 1 because in the cases that use it, the team load is the first one started. A
    // later load passes its own number, as the repeated team message test does with 2.
    return test::team_task(id, request);
}
Task notify(std::string title, std::string body) {
    // The form a notification is expected in: one performed Notify command carrying exactly this
    // title and body.
    return perform(command::Notify{.title = std::move(title), .body = std::move(body)});
}

// Builds an inbox app from the three inputs that decide reloads and notifications: the selected
// conversation, an optional side panel and the window's focus.
App inbox(std::optional<std::string> open, bool focused,
          std::optional<PanelKind> panel = std::nullopt) {
    auto app = test::on_inbox();
    // On the inbox screen the workspace pointer is set, so the writes below need no check.
    auto* ws = app.screen.workspace();
    ws->selected_id = std::move(open);
    ws->panel = panel;
    app.focused = focused;
    return app;
}

realtime::Notification visitor(std::string conversation, std::optional<std::string> id,
                               std::optional<std::string> name, std::string content) {
    // A missing id still notifies but leaves nothing to remember. A missing name is shown as the
    // generic visitor label, without isolate marks.
    return {.conversation_id = std::move(conversation),
            .message_id = std::move(id),
            .visitor_name = std::move(name),
            .content = std::move(content)};
}

realtime::TeamMessage colleague(std::string conversation, std::optional<std::string> id,
                                std::optional<std::string> sender_id,
                                std::optional<std::string> sender_name, std::string content) {
    // The sender id decides whether a team message is one's own: the cases treat agent-1 as the
    // signed-in agent and agent-2 as a colleague.
    return {.conversation_id = std::move(conversation),
            .message_id = std::move(id),
            .sender_id = std::move(sender_id),
            .sender_name = std::move(sender_name),
            .content = std::move(content)};
}

// A connection stores its handle and marks the workspace live. If a conversation is open, its room
// is joined and its thread is reloaded along with the list.
TEST(LiveConnection, ConnectedJoinsTheOpenRoomGoesLiveAndRefreshes) {
    struct Case {
        const char* name;
        std::optional<std::string> open;
        std::vector<realtime::Command> joins;
        Task refresh;
    };
    const Case cases[] = {
        {"a conversation open",
         "c7",
         {Cmd{Cmd::Kind::Join, "c7"}},
         batch({fresh_list(), fresh_detail("c7")})},
        {"nothing open", std::nullopt, {}, fresh_list()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = inbox(c.open, true);
        Channel channel;
        // The refresh comes back as one task: a batch when a thread is open, a lone list task when
        // nothing is.
        EXPECT_EQ(app.update(live(Event::Connected{channel.handle()})), c.refresh);
        const auto* ws = app.screen.workspace();
        EXPECT_EQ(ws->connection, ConnectionState::Live);
        EXPECT_EQ(ws->commands, channel.handle());
        // With nothing open no join is sent at all, not even an empty one.
        EXPECT_EQ(channel.sent(), c.joins);
    }
}

TEST(LiveConnection, EachReconnectionKeepsOnlyTheNewestHandleAndDisconnectionDropsIt) {
    auto app = inbox("c1", false);
    Channel first, second;
    app.update(live(Event::Connected{first.handle()}));
    app.update(live(Event::Connected{second.handle()}));
    auto* ws = app.screen.workspace();
    EXPECT_EQ(ws->commands, second.handle());
    // A count of one means only the Channel itself still holds the first queue, so the workspace
    // kept no copy of the older handle.
    EXPECT_EQ(first.queue.use_count(), 1) << "the older handle is dropped";
    // The second session joins c1 even though the window is unfocused; focus plays no part in
    // joining.
    EXPECT_EQ(second.sent().size(), 1u);

    // Losing the connection starts no load and clears the stored handle, so no command can go into
    // the ended session.
    EXPECT_EQ(app.update(live(Event::Disconnected{})), Task::none());
    EXPECT_EQ(ws->connection, ConnectionState::Offline);
    EXPECT_FALSE(ws->commands.has_value());
    EXPECT_EQ(second.queue.use_count(), 1);

    Channel third;
    app.update(live(Event::Connected{third.handle()}));
    EXPECT_EQ(ws->connection, ConnectionState::Live);
    EXPECT_EQ(third.sent(), (std::vector<realtime::Command>{Cmd{Cmd::Kind::Join, "c1"}}))
        << "the room is joined again on every new session";
}

TEST(LiveConnection, EventsOffTheInboxChangeNothingAndDropTheHandle) {
    Channel channel;
    const Message events[] = {
        live(Event::Connected{channel.handle()}),
        live(Event::Disconnected{}),
        live(Event::NewMessage{"c1"}),
        live(Event::ConversationChanged{"c1"}),
        live(visitor("c1", "m1", "Ana", "hi")),
        live(colleague("c1", "t1", "agent-2", "Teo", "hi")),
    };
    // Each app is copied out of the list, so what the first screen receives does not carry over to
    // the login screen.
    for (auto app : {App{}, test::on_login({"a@b", "pw", false, std::nullopt})}) {
        for (const auto& event : events) {
            // A snapshot taken before each event lets the checks compare the screen and the
            // notification memory with their earlier state.
            const auto before = app;
            EXPECT_EQ(app.update(event), Task::none());
            EXPECT_EQ(app.screen, before.screen);
            EXPECT_EQ(app.dedupe, before.dedupe);
        }
        // The direct call the dispatch rule guards drops them too.
        EXPECT_EQ(app.on_realtime(Event{Event::NewMessage{"c1"}}), Task::none());
    }
    // Two holders remain, the Channel and the Connected event in the array; a handle kept by
    // either app would raise the count.
    EXPECT_EQ(channel.queue.use_count(), 2) << "only the test's handles and message are left";
    EXPECT_TRUE(channel.sent().empty());
}

TEST(LiveReloads, NewMessagesAndConversationChangesReloadWhatShowsThem) {
    struct Case {
        const char* name;
        std::optional<std::string> open;
        bool focused;
        Event event;
        Task expected;
    };
    // A read mark is added only when the new message is in the open thread and the window has
    // focus. An unfocused open thread still reloads its detail, and any other conversation reloads
    // just the list.
    const Case cases[] = {
        {"new message in the open thread, focused", "c1", true, Event{Event::NewMessage{"c1"}},
         batch({fresh_list(), fresh_detail("c1"), fresh_read("c1")})},
        {"new message in the open thread, unfocused", "c1", false, Event{Event::NewMessage{"c1"}},
         batch({fresh_list(), fresh_detail("c1")})},
        {"new message elsewhere", "c1", true, Event{Event::NewMessage{"c2"}}, fresh_list()},
        {"new message, nothing open", std::nullopt, true, Event{Event::NewMessage{"c2"}},
         fresh_list()},
        {"the open conversation changed", "c1", false, Event{Event::ConversationChanged{"c1"}},
         batch({fresh_list(), fresh_detail("c1")})},
        {"another conversation changed", "c1", true, Event{Event::ConversationChanged{"c2"}},
         fresh_list()},
        {"a change without id", "c1", true, Event{Event::ConversationChanged{}}, fresh_list()},
        {"a change without id, nothing open", std::nullopt, true,
         Event{Event::ConversationChanged{}}, fresh_list()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = inbox(c.open, c.focused);
        const auto before = *app.screen.workspace();
        // The case already holds an Event, so it is wrapped here directly rather than through
        // live.
        EXPECT_EQ(app.update(Message::Realtime{c.event}), c.expected);
        auto after = *app.screen.workspace();
        // Only the ledger may differ. Copying it over lets the rest of the workspace be compared
        // as a whole.
        after.ledger = before.ledger; // which loads are on their way
        EXPECT_EQ(after, before) << "events bring no data themselves";
        // Reload events carry no message id, so the notification memory stays empty.
        EXPECT_TRUE(app.dedupe.ids().empty());
    }
}

TEST(LiveNotifications, AVisitorMessageNotifiesUnlessItsThreadIsInSight) {
    struct Case {
        const char* name;
        std::optional<std::string> open;
        bool focused;
        realtime::Notification event;
        Task expected;
        std::vector<std::string> remembered;
    };
    // Bodies are trimmed and each inner run of whitespace becomes one space. A 200-character body
    // is cut to 139 characters plus an ellipsis, 140 in all.
    const Case cases[] = {
        {"open thread, focused: in sight",
         "c1",
         true,
         visitor("c1", "m1", "Ana", "Hi"),
         Task::none(),
         {}},
        {"open thread, unfocused",
         "c1",
         false,
         visitor("c1", "m1", "Ana", "Hi"),
         notify("New message · \u2068Ana\u2069", "Hi"),
         {"m1"}},
        {"another conversation, focused",
         "c1",
         true,
         visitor("c2", "m2", "Ana", "Hi"),
         notify("New message · \u2068Ana\u2069", "Hi"),
         {"m2"}},
        {"no name, the body one shortened line",
         std::nullopt,
         true,
         visitor("c2", "m3", std::nullopt, "  Where is\n\tmy parcel?  "),
         notify("New message · Visitor", "Where is my parcel?"),
         {"m3"}},
        {"no id: notified, not remembered",
         std::nullopt,
         true,
         visitor("c2", std::nullopt, "Ana", ""),
         notify("New message · \u2068Ana\u2069", ""),
         {}},
        {"a long body",
         "c1",
         false,
         visitor("c1", "m4", "Ana", std::string(200, 'x')),
         notify("New message · \u2068Ana\u2069", std::string(139, 'x') + "\u2026"),
         {"m4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = inbox(c.open, c.focused);
        EXPECT_EQ(app.update(live(c.event)), c.expected);
        // The memory is compared in order, so its ids must stay in the order they were first
        // notified.
        EXPECT_EQ(std::vector<std::string>(app.dedupe.ids().begin(), app.dedupe.ids().end()),
                  c.remembered);
    }
}

TEST(LiveNotifications, AVisitorMessageSeenWithFocusStillNotifiesOnceFocusIsLost) {
    auto app = inbox("c1", true);
    const auto event = visitor("c1", "m1", "Ana", "Hi");
    // A message seen in sight is not remembered. The same id can therefore notify once focus is
    // gone, and only after that is it remembered, which silences the third delivery.
    EXPECT_EQ(app.update(live(event)), Task::none());
    app.update(Message::WindowFocused{false});
    EXPECT_EQ(app.update(live(event)), notify("New message · \u2068Ana\u2069", "Hi"));
    EXPECT_EQ(app.update(live(event)), Task::none()) << "notified once";
}

TEST(LiveNotifications, AMessageIdIsNotifiedOnceAcrossReconnectionsAndSignIns) {
    auto app = inbox(std::nullopt, false);
    Channel first, second;
    app.update(live(Event::Connected{first.handle()}));
    const auto event = visitor("c1", "m1", "Ana", "Hi");
    const auto team = colleague("c1", "t1", "agent-2", "Teo", "Look");
    // Visitor and team notifications share one memory of ids.
    EXPECT_EQ(app.update(live(event)), notify("New message · \u2068Ana\u2069", "Hi"));
    EXPECT_EQ(app.update(live(team)), notify("Team chat · \u2068Teo\u2069", "Look"));

    // The service sends the same messages again on the new connection.
    app.update(live(Event::Disconnected{}));
    app.update(live(Event::Connected{second.handle()}));
    // Both ids were remembered before the disconnection, so the repeats arriving on the new handle
    // stay silent.
    EXPECT_EQ(app.update(live(event)), Task::none());
    EXPECT_EQ(app.update(live(team)), Task::none());

    // Signing out and in again keeps the memory.
    app.update(Message::SignOut{});
    // The memory lives on the app, not on the workspace, so it survives leaving and re-entering
    // the inbox.
    app.update(Message::SignedIn{test::session()});
    // The remaining checks need a workspace, so the test stops here if signing in did not open the
    // inbox.
    ASSERT_NE(app.screen.workspace(), nullptr);
    EXPECT_EQ(app.update(live(event)), Task::none());
    EXPECT_EQ(app.update(live(visitor("c1", "m2", "Ana", "Again"))),
              notify("New message · \u2068Ana\u2069", "Again"));
    const auto& ids = app.dedupe.ids();
    // Three ids, m1, t1 and m2, in the order first notified: the oldest is at the front and the
    // newest at the back.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.front(), "m1");
    EXPECT_EQ(ids.back(), "m2");
}

TEST(LiveNotifications, ATeamMessageNotifiesUnlessOwnOrInSight) {
    struct Case {
        const char* name;
        std::optional<std::string> open;
        std::optional<PanelKind> panel;
        bool focused;
        realtime::TeamMessage event;
        Task expected;
        bool remembered;
    };
    const auto from_teo = [](std::string conversation) {
        return colleague(std::move(conversation), "t1", "agent-2", "Teo", "Look");
    };
    const auto from_me = [](std::string conversation) {
        return colleague(std::move(conversation), "t1", "agent-1", "Ada", "Mine");
    };
    const Task teo = notify("Team chat · \u2068Teo\u2069", "Look");
    // The chat reloads whenever the team chat panel shows the message's conversation, own messages
    // included. A notification follows unless the message is one's own or that chat is in sight
    // with focus. Only notified messages that carry an id are remembered.
    const Case cases[] = {
        {"chat in sight, focused", "c1", PanelKind::TeamChat, true, from_teo("c1"),
         fresh_team("c1"), false},
        {"chat on screen, unfocused", "c1", PanelKind::TeamChat, false, from_teo("c1"),
         batch({fresh_team("c1"), teo}), true},
        {"own message, chat on screen", "c1", PanelKind::TeamChat, false, from_me("c1"),
         fresh_team("c1"), false},
        {"own message elsewhere", "c1", PanelKind::TeamChat, false, from_me("c2"), Task::none(),
         false},
        {"own message, nothing open", std::nullopt, std::nullopt, false, from_me("c1"),
         Task::none(), false},
        {"notes shown, focused", "c1", PanelKind::Notes, true, from_teo("c1"), teo, true},
        {"no panel, focused", "c1", std::nullopt, true, from_teo("c1"), teo, true},
        {"chat of another conversation", "c2", PanelKind::TeamChat, true, from_teo("c1"), teo,
         true},
        {"no sender", std::nullopt, std::nullopt, true,
         colleague("c1", "t1", std::nullopt, std::nullopt, " a\nb "),
         notify("Team chat · Team member", "a b"), true},
        {"no id: notified, not remembered", std::nullopt, std::nullopt, true,
         colleague("c1", std::nullopt, "agent-2", "Teo", "Look"), teo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = inbox(c.open, c.focused, c.panel);
        EXPECT_EQ(app.update(live(c.event)), c.expected);
        // A case remembers at most one id, so the count is enough.
        EXPECT_EQ(app.dedupe.ids().size(), c.remembered ? 1u : 0u);
    }
}

TEST(LiveNotifications, ARepeatedTeamMessageStillReloadsTheChatOnScreen) {
    auto app = inbox("c1", false, PanelKind::TeamChat);
    const auto event = colleague("c1", "t1", "agent-2", "Teo", "Look");
    // Unfocused with the chat on screen: one reload and one notification, and t1 is remembered.
    EXPECT_EQ(app.update(live(event)),
              batch({fresh_team("c1"), notify("Team chat · \u2068Teo\u2069", "Look")}));
    // Answering request 1 completes the first load, so the next reload is numbered 2.
    app.update(Message::TeamLoaded{"c1", std::vector<api::CollabMessage>{}, 1});
    // The repeated id stays silent, but the chat on screen is still reloaded.
    EXPECT_EQ(app.update(live(event)), fresh_team("c1", 2));
    app.screen.workspace()->panel.reset();
    // With the panel closed, a repeat neither notifies nor reloads.
    EXPECT_EQ(app.update(live(event)), Task::none());
}

TEST(LiveNotifications, TitlesAreInTheInterfaceLanguageAndNamesStayOneShortLine) {
    auto app = inbox(std::nullopt, false);
    app.language = Lang::German;
    // The labels follow app.language, and the no-name fallbacks are translated too.
    EXPECT_EQ(app.update(live(visitor("c1", "m1", std::nullopt, "Hallo"))),
              notify("Neue Nachricht · Besucher", "Hallo"));
    EXPECT_EQ(app.update(live(colleague("c1", "t1", "agent-2", std::nullopt, "Hallo"))),
              notify("Team-Chat · Teammitglied", "Hallo"));

    // A visitor picks their own name: a huge or many-line one is cut like a preview.
    app.language = Lang::English;
    // Called directly, so a name of about a million characters need not pass through update.
    const auto title =
        live::notification_title(app.language, i18n::Key::NewMessage, i18n::Key::Visitor,
                                 "Ana\nMaria " + std::string(1 << 20, 'a'));
    // Trace: the newline becomes a space, giving "Ana Maria " and the a's. The name is then cut to
    // 140 characters, which are 10 for "Ana Maria ", 129 a's and the ellipsis, all inside the
    // isolate pair.
    EXPECT_EQ(title, "New message · \u2068Ana Maria " + std::string(129, 'a') + "\u2026\u2069");
}

// A name from outside stands in our own title as a direction run of its own: an override or an
// open isolate in it cannot reorder the label before it, and the body is left as sent.
TEST(LiveNotifications, ANameInTheTitleIsIsolatedFromTheLabel) {
    // pdf closes an embedding or override; pdi closes an isolate.
    const std::string fsi = "\u2068", pdi = "\u2069", pdf = "\u202C";
    struct Case {
        const char* name;
        std::string sent;
        std::string shown;
    };
    // Each override left open in the name is closed by a pdf and each open isolate by a pdi, and
    // the outer isolate closes last. A stray pdi inside the name is removed. Joining and cutting
    // happen first, so the closers are never cut off: 301 characters become the override, 138 a's
    // and the ellipsis.
    const Case cases[] = {
        {"plain", "Ana", fsi + "Ana" + pdi},
        {"an override", "\u202Egnp.exe", fsi + "\u202Egnp.exe" + pdf + pdi},
        {"a left-to-right override", "\u202Dabc", fsi + "\u202Dabc" + pdf + pdi},
        {"open isolates", "\u2066a\u2067b", fsi + "\u2066a\u2067b" + pdi + pdi + pdi},
        {"a right-to-left mark", "\u200FAna", fsi + "\u200FAna" + pdi},
        {"right-to-left letters", "\u05E9\u05E8\u05D4", fsi + "\u05E9\u05E8\u05D4" + pdi},
        {"an end of isolate of its own", "a\u2069b", fsi + "ab" + pdi},
        {"a line break, joined like a preview", "a\n\u202Eb", fsi + "a \u202Eb" + pdf + pdi},
        {"cut like a preview", "\u202E" + std::string(300, 'a'),
         fsi + "\u202E" + std::string(138, 'a') + "\u2026" + pdf + pdi},
    };
    // The body keeps its override; only the name placed in the title is isolated and closed.
    const std::string body = "\u202Eolleh";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = inbox(std::nullopt, false);
        // Both kinds of notification build their title the same way and are checked with the same
        // name.
        EXPECT_EQ(app.update(live(visitor("c1", std::nullopt, c.sent, body))),
                  notify("New message \u00B7 " + c.shown, body));
        EXPECT_EQ(app.update(live(colleague("c1", std::nullopt, "agent-2", c.sent, body))),
                  notify("Team chat \u00B7 " + c.shown, body));
    }
}

} // namespace
} // namespace bv
