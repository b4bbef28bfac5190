// The inbox's reloads when requests and answers interleave: one load of a kind and target on its
// way and one waiting behind it, the newest answer shown, the open conversation never listed as
// unread once its read mark is answered, and a sent reply kept in its thread.

#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv {
namespace {

using api::ApiError;
using toolkit::Task;

// The thread of `id` holding the messages named.
Message thread_answer(const std::string& id, std::uint64_t request, std::vector<std::string> ids) {
    // A thread answer for `id` whose messages carry only the given ids, built directly rather than
    // read from text.
    api::ConversationDetail d;
    d.id = id;
    d.status = "ACTIVE";
    for (auto& m : ids)
        d.messages.push_back(test::message(std::move(m)));
    // `request` is the number the core gave the load. The cases below show an answer older than
    // the newest load, or for a conversation left, being dropped.
    return Message::DetailLoaded{id, Box<api::ConversationDetail>(std::move(d)), request};
}

Message thread_failed(const std::string& id, std::uint64_t request) {
    // A thread load that failed with HTTP 500.
    return Message::DetailLoaded{id, std::unexpected(ApiError::http(500)), request};
}

// A team chat answer whose messages carry only ids.
Message chat(const std::string& id, std::uint64_t request, std::vector<std::string> ids) {
    std::vector<api::CollabMessage> messages;
    for (auto& m : ids) {
        api::CollabMessage c;
        c.id = std::move(m);
        messages.push_back(std::move(c));
    }
    return Message::TeamLoaded{id, std::move(messages), request};
}

Message rows(std::uint64_t request, std::vector<api::ConversationSummary> listed,
             StatusFilter filter = StatusFilter::All) {
    // A list page of the given rows for `filter`, with the page's second part left empty.
    return Message::ListLoaded{filter, api::ConversationsPage{std::move(listed), {}}, request};
}

// A read-mark answer. Passing `ok` false attaches an HTTP 500 error, so the mark counts as failed.
Message marked(const std::string& id, std::uint64_t request, bool ok = true) {
    std::optional<ApiError> error;
    if (!ok) error = ApiError::http(500);
    return Message::MarkedRead{id, request, error};
}

// A live event saying conversation `id` has a new message.
Message event_new(const std::string& id) {
    return Message::Realtime{realtime::Event{realtime::Event::NewMessage{id}}};
}

// The ids of the thread on screen. The result is empty when there is no workspace or no detail
// yet.
std::vector<std::string> thread_ids(const App& app) {
    std::vector<std::string> out;
    if (const auto* ws = app.screen.workspace(); ws && ws->detail)
        for (const auto& m : ws->detail->messages)
            out.push_back(m.id);
    return out;
}

// The ids of the team chat on screen. The result is empty when none is loaded.
std::vector<std::string> chat_ids(const App& app) {
    std::vector<std::string> out;
    if (const auto* ws = app.screen.workspace(); ws && ws->team_messages)
        for (const auto& m : *ws->team_messages)
            out.push_back(m.id);
    return out;
}

// One message applied, and the task the core is expected to answer it with.
struct LedgerStep {
    // The message fed to `update`.
    Message message;
    // The task `update` must return for that message, compared whole, nested batches included.
    Task task;
};

TEST(Ledger, ThreadsAndTeamChatsShowTheNewestAnswerAndRunAWaitingReloadOnce) {
    struct Case {
        const char* name;
        std::vector<LedgerStep> steps;
        std::vector<std::string> thread; // the message ids shown at the end
        std::vector<std::string> chat;   // the team chat's
    };
    const Task none = Task::none();
    // Request numbers count up across every kind, and sign-out and sign-in do not reset them.
    // Opening "a" gives thread 1 and read mark 2, and the first list or waiting reload takes 3. A
    // load asked for while one of its kind and target is on its way returns none and waits. When
    // the answer arrives, one reload of that kind runs, however many waited. Focus moves to the
    // composer with the first thread shown after opening.
    const Case cases[] = {
        {"a visitor's message while the thread is on its way: the old answer first, then the "
         "reload it waited for",
         {{Message::OpenConversation{"a"},
           batch({test::detail_task("a", 1), test::read_task("a", 2)})},
          {event_new("a"), batch({test::list_task(3), none, none})},
          {thread_answer("a", 1, {"m1"}),
           batch({focus_widget(composer_id), test::detail_task("a", 4)})},
          {thread_answer("a", 4, {"m1", "m2"}), none}},
         {"m1", "m2"},
         {}},
        {"many events while a thread is on its way wait as one reload",
         {{Message::OpenConversation{"a"},
           batch({test::detail_task("a", 1), test::read_task("a", 2)})},
          {Message::Tick{}, batch({test::list_task(3), none})},
          {event_new("a"), batch({none, none, none})},
          {event_new("a"), batch({none, none, none})},
          {thread_answer("a", 1, {"m1"}),
           batch({focus_widget(composer_id), test::detail_task("a", 4)})},
          {thread_answer("a", 4, {"m1", "m2", "m3"}), none}},
         {"m1", "m2", "m3"},
         {}},
        {"an answer of the inbox before a sign-out and in does not replace a newer one",
         {{Message::OpenConversation{"a"},
           batch({test::detail_task("a", 1), test::read_task("a", 2)})},
          {Message::SignOut{},
           batch({perform(command::ClearToken{}), focus_widget(email_input_id)})},
          {Message::SignedIn{test::session()},
           batch({perform(command::StoreToken{test::token}),
                  batch({test::list_task(3), perform(command::NotificationPermission{})})})},
          {Message::OpenConversation{"a"},
           batch({test::detail_task("a", 4), test::read_task("a", 5)})},
          {thread_answer("a", 4, {"m1", "m2"}), focus_widget(composer_id)},
          {thread_answer("a", 1, {"m1"}), none}},
         {"m1", "m2"},
         {}},
        {"a failed answer still runs the reload that waited",
         {{Message::OpenConversation{"a"},
           batch({test::detail_task("a", 1), test::read_task("a", 2)})},
          {Message::Tick{}, batch({test::list_task(3), none})},
          {thread_failed("a", 1), test::detail_task("a", 4)},
          {thread_answer("a", 4, {"m1"}), focus_widget(composer_id)}},
         {"m1"},
         {}},
        {"a conversation left: its answer and the reload waiting for it are dropped",
         {{Message::OpenConversation{"a"},
           batch({test::detail_task("a", 1), test::read_task("a", 2)})},
          {event_new("a"), batch({test::list_task(3), none, none})},
          {Message::OpenConversation{"b"},
           batch({test::detail_task("b", 4), test::read_task("b", 5)})},
          {thread_answer("a", 1, {"m1"}), none},
          {thread_answer("b", 4, {"n1"}), focus_widget(composer_id)}},
         {"n1"},
         {}},
        {"a conversation opened again while its thread is on its way waits for that answer",
         {{Message::OpenConversation{"a"},
           batch({test::detail_task("a", 1), test::read_task("a", 2)})},
          {Message::OpenConversation{"b"},
           batch({test::detail_task("b", 3), test::read_task("b", 4)})},
          {Message::OpenConversation{"a"}, batch({none, none})},
          {thread_answer("b", 3, {"n1"}), none},
          {thread_answer("a", 1, {"m1"}),
           batch({focus_widget(composer_id), test::detail_task("a", 5)})},
          {thread_answer("a", 5, {"m1", "m2"}), none}},
         {"m1", "m2"},
         {}},
        {"team chat on screen: messages while it loads wait as one reload",
         {{Message::TogglePanel{PanelKind::TeamChat}, none},
          {Message::OpenConversation{"a"},
           batch({test::team_task("a", 1), test::detail_task("a", 2), test::read_task("a", 3)})},
          {Message::Realtime{realtime::Event{realtime::TeamMessage{.conversation_id = "a",
                                                                   .message_id = "t2",
                                                                   .sender_id = "agent-1",
                                                                   .sender_name = std::nullopt,
                                                                   .content = "mine"}}},
           none},
          {Message::SidePosted{PanelKind::TeamChat, "a", std::nullopt}, none},
          {chat("a", 1, {"t1"}), test::team_task("a", 4)},
          {chat("a", 4, {"t1", "t2", "t3"}), none}},
         {},
         {"t1", "t2", "t3"}},
        {"team chat of a conversation left: the waiting reload is dropped",
         {{Message::TogglePanel{PanelKind::TeamChat}, none},
          {Message::OpenConversation{"a"},
           batch({test::team_task("a", 1), test::detail_task("a", 2), test::read_task("a", 3)})},
          {Message::TogglePanel{PanelKind::TeamChat}, none},
          {Message::TogglePanel{PanelKind::TeamChat}, none},
          {Message::OpenConversation{"b"},
           batch({test::team_task("b", 4), test::detail_task("b", 5), test::read_task("b", 6)})},
          {chat("a", 1, {"t1"}), none},
          {chat("b", 4, {"u1"}), none}},
         {},
         {"u1"}},
    };
    // Each case starts from a fresh inbox. Every step's task is checked, not only the final
    // screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            EXPECT_EQ(app.update(c.steps[i].message), c.steps[i].task);
        }
        EXPECT_EQ(thread_ids(app), c.thread);
        EXPECT_EQ(chat_ids(app), c.chat);
    }
}

// Tick asks for list 1 on the All tab. The two filter changes made while it is on its way only
// wait, and return no task.
TEST(Ledger, TheListWaitingBehindAnotherTabsLoadLoadsTheTabChosenNow) {
    auto app = test::on_inbox();
    EXPECT_EQ(app.update(Message::Tick{}), test::list_task(1));
    EXPECT_EQ(app.update(Message::SetFilter{StatusFilter::Waiting}), Task::none());
    EXPECT_EQ(app.update(Message::SetFilter{StatusFilter::Closed}), Task::none());
    // Only one load waits, and it is for the tab chosen last: Closed gets request 2, and Waiting
    // is never loaded.
    EXPECT_EQ(app.update(rows(1, {test::row("all", 1)})), test::list_task(2, StatusFilter::Closed))
        << "the answer for All is dropped; the one waiting load is for Closed";
    // The All answer is discarded entirely, so the list still counts as not loaded and holds no
    // rows.
    EXPECT_FALSE(app.screen.workspace()->list_loaded);
    EXPECT_TRUE(app.screen.workspace()->conversations.empty());
    EXPECT_EQ(app.update(rows(2, {test::row("closed", 0)}, StatusFilter::Closed)), Task::none());
    EXPECT_TRUE(app.screen.workspace()->list_loaded);
    EXPECT_EQ(app.screen.workspace()->conversations.at(0).id, "closed");

    // A failure runs the waiting load too; a refused session ends everything instead.
    app.update(Message::Tick{});
    app.update(Message::Tick{});
    EXPECT_EQ(app.update(Message::ListLoaded{StatusFilter::Closed,
                                             std::unexpected(ApiError::http(502)), 3}),
              test::list_task(4, StatusFilter::Closed));
    // This tick waits behind 4. An Unauthorized answer returns the session-refused task instead of
    // the waiting load.
    app.update(Message::Tick{});
    EXPECT_EQ(
        app.update(Message::ListLoaded{
            StatusFilter::Closed, std::unexpected(ApiError::of(ApiError::Kind::Unauthorized)), 4}),
        test::session_refused());
}

TEST(Ledger, AFloodOfLiveEventsCostsOneLoadOfEachKindAndOneMore) {
    // Counts the loads the core asks for, batches opened.
    struct Counter {
        // Running totals of list, thread and read-mark loads seen in the tasks added.
        int lists = 0, threads = 0, reads = 0;
        // Walks nested batches recursively and counts each Perform task whose payload is a
        // Command. Any other task adds nothing.
        void add(const Task& task) {
            if (const auto* b = std::get_if<Task::Batch>(&task.work)) {
                for (const auto& t : b->tasks)
                    add(t);
                return;
            }
            const auto* p = std::get_if<Task::Perform>(&task.work);
            const auto* c = p ? p->command.get<Command>() : nullptr;
            if (!c) return;
            lists += std::holds_alternative<command::LoadList>(*c);
            threads += std::holds_alternative<command::LoadDetail>(*c);
            reads += std::holds_alternative<command::MarkRead>(*c);
        }
    } counted;
    auto app = test::on_inbox();
    // The first event queues list 3. Every later event, for "a" or for "b", only waits behind the
    // loads already on their way.
    counted.add(app.update(Message::OpenConversation{"a"})); // thread 1, read mark 2
    for (int i = 0; i < 1000; ++i) {
        counted.add(app.update(event_new("a")));
        counted.add(app.update(event_new("b")));
    }
    EXPECT_EQ(counted.lists, 1);
    EXPECT_EQ(counted.threads, 1);
    EXPECT_EQ(counted.reads, 1);

    // Each answer runs what waited behind it, once.
    counted.add(app.update(rows(3, {})));
    counted.add(app.update(thread_answer("a", 1, {"m1"})));
    counted.add(app.update(marked("a", 2)));
    EXPECT_EQ(counted.lists, 2);
    EXPECT_EQ(counted.threads, 2);
    EXPECT_EQ(counted.reads, 2);
    // Answering those leaves nothing waiting, so the counts stay at two of each.
    counted.add(app.update(rows(4, {})));
    counted.add(app.update(thread_answer("a", 5, {"m1"})));
    counted.add(app.update(marked("a", 6)));
    EXPECT_EQ(counted.lists, 2);
    EXPECT_EQ(counted.threads, 2);
    EXPECT_EQ(counted.reads, 2);
    // Once all answers are in, the ledger holds no entries: the list's reload is back to its
    // default, and no thread or read mark is tracked.
    const auto& ledger = app.screen.workspace()->ledger;
    EXPECT_EQ(ledger.list, Reload{});
    EXPECT_TRUE(ledger.threads.empty());
    EXPECT_TRUE(ledger.reads.empty());
}

TEST(Ledger, TheOpenConversationIsNotListedAsUnreadOnceItsReadMarkIsAnswered) {
    struct Case {
        const char* name;
        // After a list (1) asked for before "a" was opened (thread 2, read mark 3) has arrived.
        std::vector<Message> steps;
        std::uint32_t unread; // of "a" afterwards
    };
    // A list answer with "a" first and "b" second, so `at(0)` and `at(1)` below are those rows.
    const auto with_a = [](std::uint64_t request, std::uint32_t unread) {
        return rows(request, {test::row("a", unread), test::row("b", 4)});
    };
    const Message tick = Message::Tick{};
    const Message unfocused = Message::WindowFocused{false};
    const Message focused = Message::WindowFocused{true};
    // While a read mark for the open conversation is on its way, or once it is answered, any list
    // asked for before that answer shows "a" as read. A list asked for afterwards, with the window
    // unfocused when the new message came, keeps the service's count. The next mark's answer,
    // after focus returns, clears that count again. A failed mark leaves the service's count.
    const Case cases[] = {
        {"a list asked for with the mark on its way, answered first", {tick, with_a(4, 2)}, 0},
        {"a list asked for with the mark on its way, answered after it",
         {tick, marked("a", 3), with_a(4, 2)},
         0},
        {"a list asked for after the mark's answer: a new message the agent has not seen",
         {marked("a", 3), unfocused, event_new("a"), with_a(4, 1)},
         1},
        {"the next mark's answer takes that count away",
         {marked("a", 3), unfocused, event_new("a"), with_a(4, 1), focused, event_new("a"),
          marked("a", 6)},
         0},
        {"and a list asked for before that answer cannot bring it back",
         {marked("a", 3), unfocused, event_new("a"), with_a(4, 1), focused, event_new("a"),
          marked("a", 6), with_a(5, 2)},
         0},
        {"a failed mark: the service's count stands",
         {marked("a", 3, false), tick, with_a(4, 2)},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        // An initial list answer, then list 1 asked for before "a" is opened with thread 2 and
        // read mark 3.
        app.update(with_a(0, 2));
        app.update(Message::Tick{}); // list 1
        app.update(Message::OpenConversation{"a"});
        app.update(with_a(1, 2));
        EXPECT_EQ(app.screen.workspace()->conversations.at(0).unread_count, 0u)
            << "a list asked for before the opening, while the mark is on its way";
        for (const auto& m : c.steps)
            app.update(m);
        const auto& listed = app.screen.workspace()->conversations;
        EXPECT_EQ(listed.at(0).unread_count, c.unread);
        // Only the open conversation's count is overridden. Row "b" keeps 4.
        EXPECT_EQ(listed.at(1).unread_count, 4u) << "other rows keep the service's count";
    }
}

TEST(Ledger, ASentReplyStaysUntilAThreadAskedForAfterItArrives) {
    struct Case {
        const char* name;
        std::vector<Message> after; // after the reply "r1" is stored, thread 1 still on its way
        std::vector<std::string> thread;
    };
    // The reply r1 stays appended to a thread asked for before it was stored, without being
    // doubled when that thread already holds it. A thread with a later request number replaces the
    // thread whole. Leaving and reopening "a" does not drop r1 while thread 1 is still on its way.
    const Case cases[] = {
        {"the thread asked for before arrives without it",
         {thread_answer("a", 1, {"m1"})},
         {"m1", "r1"}},
        {"the thread asked for before already holds it",
         {thread_answer("a", 1, {"m1", "r1"})},
         {"m1", "r1"}},
        {"the thread asked for after replaces it",
         {thread_answer("a", 1, {"m1"}), thread_answer("a", 4, {"m1", "m2"})},
         {"m1", "m2"}},
        {"left and opened again while the old thread is on its way",
         {Message::OpenConversation{"b"}, Message::OpenConversation{"a"},
          thread_answer("a", 1, {"m1"})},
         {"m1", "r1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        app.update(Message::OpenConversation{"a"}); // thread 1, read mark 2
        // An answer numbered 0 is still shown. Thread 1 stays counted as on its way.
        app.update(thread_answer("a", 0, {"m1"}));  // shown at once
        app.update(Message::Tick{});                // list 3; the thread waits
        app.screen.workspace()->composer.text = "Thanks";
        app.update(Message::Send{});
        app.update(Message::Sent{"a", test::message("r1", "AGENT")});
        ASSERT_EQ(thread_ids(app), (std::vector<std::string>{"m1", "r1"}));
        for (const auto& m : c.after)
            app.update(m);
        EXPECT_EQ(thread_ids(app), c.thread);
    }
}

TEST(Ledger, KeptRepliesGoWithTheirConversationOnceNoThreadOfItIsOnItsWay) {
    // Here thread 1 is answered before the reply is sent, so no thread of "a" is on its way.
    auto app = test::on_inbox();
    app.update(Message::OpenConversation{"a"}); // thread 1, read mark 2
    app.update(thread_answer("a", 1, {"m1"}));
    app.screen.workspace()->composer.text = "Thanks";
    app.update(Message::Send{});
    app.update(Message::Sent{"a", test::message("r1", "AGENT")});
    EXPECT_EQ(app.screen.workspace()->ledger.replies.size(), 1u);
    // Opening "b" drops the reply kept for "a", since no thread of "a" could still arrive without
    // it.
    app.update(Message::OpenConversation{"b"});
    EXPECT_TRUE(app.screen.workspace()->ledger.replies.empty());
}

} // namespace
} // namespace bv
