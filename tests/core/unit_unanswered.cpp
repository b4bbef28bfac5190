// A reply that went out whole and got no answer may have been stored: the core asks for its
// conversation's thread at once, counts the reply as sent once the thread shows it, and otherwise
// keeps its text and files, sending nothing by itself.

#include "core/replies.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace bv {
namespace {

using api::ApiError;
using Kind = api::ApiError::Kind;
using i18n::Key;
using toolkit::EditorContent;
using toolkit::Task;

api::Message agent_reply(std::string id, std::string sender_id, std::string content,
                         std::size_t attachments = 0) {
    api::Message m;
    m.id = std::move(id);
    m.sender_type = "AGENT";
    m.sender_id = std::move(sender_id);
    m.content = std::move(content);
    for (std::size_t i = 0; i < attachments; ++i) {
        api::Attachment a;
        a.id = m.id + "-att-" + std::to_string(i);
        m.attachments.push_back(a);
    }
    return m;
}

api::ConversationDetail thread_of(std::string id, std::vector<api::Message> messages) {
    api::ConversationDetail d;
    d.id = std::move(id);
    d.status = "ACTIVE";
    d.messages = std::move(messages);
    return d;
}

// The thread of `id` as the answer to its load on its way, or to the last request when none is.
Message::DetailLoaded thread_loaded(const App& app, std::string id,
                                    std::vector<api::Message> messages) {
    const auto& threads = app.screen.workspace()->ledger.threads;
    const auto on_its_way = threads.find(id);
    const auto request =
        on_its_way == threads.end() ? app.last_request : on_its_way->second.in_flight;
    return Message::DetailLoaded{
        id, Box<api::ConversationDetail>(thread_of(id, std::move(messages))), request};
}

Message::Sent unanswered_reply(std::string id, Kind kind = Kind::Network) {
    return Message::Sent{std::move(id), std::unexpected(ApiError::unanswered(kind))};
}

// The loads on their way, as the core asked for them.
Task detail_on_its_way(const App& app, std::string id) {
    const auto request = app.screen.workspace()->ledger.threads.at(id).in_flight;
    return perform(command::LoadDetail{test::token, std::move(id), request});
}

Task list_on_its_way(const App& app) {
    return perform(command::LoadList{.token = test::token,
                                     .filter = StatusFilter::All,
                                     .request = app.screen.workspace()->ledger.list.in_flight});
}

// Conversation "a" open, its thread holding an earlier reply of this agent with the same text, and
// "Thanks!" with a file sent and on its way.
App sending(std::vector<files::Outgoing> files = {test::file("label.pdf")}) {
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    ws->selected_id = "a";
    ws->detail = thread_of("a", {agent_reply("m1", test::agent, "Thanks!", files.size())});
    ws->composer = EditorContent{.text = " Thanks!\n", .position = 0, .anchor = 0};
    ws->pending_files = std::move(files);
    EXPECT_EQ(app.update(Message::Send{}),
              perform(command::SendReply{test::token, "a", "Thanks!", ws->pending_files}));
    return app;
}

TEST(Unanswered, TheThreadIsAskedForAtOnceAndTellsWhetherTheReplyArrived) {
    struct Case {
        const char* name;
        std::vector<api::Message> reloaded;
        bool arrived;
    };
    const auto earlier = agent_reply("m1", test::agent, "Thanks!", 1);
    const Case cases[] = {
        {"the thread shows it", {earlier, agent_reply("m2", test::agent, "Thanks!", 1)}, true},
        {"the thread has only the earlier one with its text", {earlier}, false},
        {"a colleague wrote the same",
         {earlier, agent_reply("m2", "agent-2", "Thanks!", 1)},
         false},
        {"another text of this agent",
         {earlier, agent_reply("m2", test::agent, "Thanks", 1)},
         false},
        {"without its file", {earlier, agent_reply("m2", test::agent, "Thanks!")}, false},
    };
    for (const auto kind : {Kind::Network, Kind::Invalid}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == Kind::Network ? ", no head" : ", cut"));
            auto app = sending();
            auto* ws = app.screen.workspace();
            const auto before = *ws;
            // Only the thread is asked for: nothing goes out again.
            const auto asked = app.update(unanswered_reply("a", kind));
            EXPECT_EQ(asked, detail_on_its_way(app, "a"));
            EXPECT_FALSE(ws->sending);
            EXPECT_EQ(ws->composer, before.composer);
            EXPECT_EQ(ws->pending_files, before.pending_files);
            EXPECT_EQ(ws->error, Key::ReplyMayHaveArrived);

            const auto task = app.update(thread_loaded(app, "a", c.reloaded));
            if (c.arrived) {
                // As its answer would have: the composer, the files and the error line empty,
                // and the list reloads.
                EXPECT_EQ(task, list_on_its_way(app));
                EXPECT_EQ(ws->composer, EditorContent{});
                EXPECT_TRUE(ws->pending_files.empty());
                EXPECT_FALSE(ws->error.has_value());
                EXPECT_TRUE(ws->in_doubt.empty());
            } else {
                EXPECT_EQ(task, Task::none());
                EXPECT_EQ(ws->composer, before.composer);
                EXPECT_EQ(ws->pending_files, before.pending_files);
                EXPECT_EQ(ws->error, Key::ReplyMayHaveArrived);
            }
        }
    }
}

TEST(Unanswered, AReplyStoredLateCountsOnceALaterReloadShowsItUnlessItWasSentAgain) {
    auto app = sending({});
    auto* ws = app.screen.workspace();
    app.update(unanswered_reply("a"));
    app.update(thread_loaded(app, "a", {agent_reply("m1", test::agent, "Thanks!")}));
    ASSERT_EQ(ws->composer.text, " Thanks!\n");

    // The service stored it after all; the minute's reload shows it.
    const auto tick = app.update(Message::Tick{});
    EXPECT_EQ(tick, batch({list_on_its_way(app), detail_on_its_way(app, "a")}));
    app.update(thread_loaded(
        app, "a",
        {agent_reply("m1", test::agent, "Thanks!"), agent_reply("m2", test::agent, "Thanks!")}));
    EXPECT_EQ(ws->composer, EditorContent{});

    // Sent again by the agent, the reply in doubt is the agent's own decision: a thread showing
    // the first one no longer empties what the second took.
    app = sending({});
    ws = app.screen.workspace();
    app.update(unanswered_reply("a"));
    app.update(thread_loaded(app, "a", {agent_reply("m1", test::agent, "Thanks!")}));
    app.update(Message::Send{});
    app.update(Message::Sent{"a", std::unexpected(ApiError::http(500))});
    app.update(thread_loaded(
        app, "a",
        {agent_reply("m1", test::agent, "Thanks!"), agent_reply("m2", test::agent, "Thanks!")}));
    EXPECT_EQ(ws->composer.text, " Thanks!\n");
    EXPECT_EQ(ws->error, Key::SomethingWrong);
}

TEST(Unanswered, SendWaitsForTheThreadThatTellsWhetherTheReplyArrived) {
    auto app = sending({});
    auto* ws = app.screen.workspace();
    app.update(unanswered_reply("a"));
    // Pressed again before the thread answered, it could store the reply a second time.
    EXPECT_FALSE(replies::can_send(*ws));
    EXPECT_EQ(app.update(Message::Send{}), Task::none());
    EXPECT_FALSE(ws->sending);
    app.update(thread_loaded(app, "a", {agent_reply("m1", test::agent, "Thanks!")}));
    EXPECT_TRUE(replies::can_send(*ws));
    EXPECT_EQ(app.update(Message::Send{}),
              perform(command::SendReply{test::token, "a", "Thanks!", {}}));
}

TEST(Unanswered, AReplySentBeforeItsThreadLoadedIsNotTakenForAnEarlierOne) {
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    ws->selected_id = "a"; // its thread not loaded yet
    ws->composer = EditorContent{.text = "Thanks!", .position = 0, .anchor = 0};
    ASSERT_EQ(app.update(Message::Send{}),
              perform(command::SendReply{test::token, "a", "Thanks!", {}}));
    app.update(unanswered_reply("a"));
    // The same text of this agent may be an earlier reply: nothing tells it apart.
    app.update(thread_loaded(app, "a", {agent_reply("m1", test::agent, "Thanks!")}));
    EXPECT_EQ(ws->composer.text, "Thanks!");
    EXPECT_EQ(ws->error, Key::ReplyMayHaveArrived);
}

TEST(Unanswered, AThreadReloadedWhileItWasOnItsWaySettlesItAtOnce) {
    auto app = sending();
    auto* ws = app.screen.workspace();
    // A live event's reload brought the reply before the call ended.
    app.update(thread_loaded(app, "a",
                             {agent_reply("m1", test::agent, "Thanks!", 1),
                              agent_reply("m2", test::agent, "Thanks!", 1)}));
    const auto task = app.update(unanswered_reply("a"));
    EXPECT_EQ(task, batch({list_on_its_way(app), Task::none()}));
    EXPECT_EQ(ws->composer, EditorContent{});
    EXPECT_TRUE(ws->pending_files.empty());
    EXPECT_FALSE(ws->error.has_value());
}

TEST(Unanswered, AReplyToAConversationLeftIsSettledWhenItIsOpenedAgain) {
    auto app = sending();
    auto* ws = app.screen.workspace();
    app.update(Message::OpenConversation{"b"});
    ws->composer.text = "For b";
    // Its thread is not open to be asked for; b keeps its own reply.
    EXPECT_EQ(app.update(unanswered_reply("a")), Task::none());
    EXPECT_EQ(ws->composer.text, "For b");
    EXPECT_EQ(ws->error, Key::ReplyMayHaveArrived);
    // A thread of b with the same text by this agent is not a's.
    app.update(thread_loaded(app, "b", {agent_reply("m9", test::agent, "Thanks!", 1)}));
    EXPECT_EQ(ws->composer.text, "For b");

    app.update(Message::OpenConversation{"a"});
    EXPECT_EQ(ws->composer.text, " Thanks!\n");
    EXPECT_EQ(ws->pending_files, std::vector{test::file("label.pdf")});
    app.update(thread_loaded(app, "a",
                             {agent_reply("m1", test::agent, "Thanks!", 1),
                              agent_reply("m2", test::agent, "Thanks!", 1)}));
    EXPECT_EQ(ws->composer, EditorContent{});
    EXPECT_TRUE(ws->pending_files.empty());
    EXPECT_EQ(ws->unsent.at("b").composer.text, "For b");
}

TEST(Unanswered, AnAnswerForAConversationLeftTakesWhatItSentFromWhereItWaits) {
    auto app = sending();
    auto* ws = app.screen.workspace();
    app.update(Message::OpenConversation{"b"});
    ws->composer.text = "For b";
    app.update(Message::Sent{"a", agent_reply("m2", test::agent, "Thanks!", 1)});
    EXPECT_EQ(ws->composer.text, "For b");
    EXPECT_TRUE(ws->unsent.empty()) << "a's reply went whole";

    // A refusal leaves it waiting for another try.
    app = sending();
    ws = app.screen.workspace();
    app.update(Message::OpenConversation{"b"});
    app.update(Message::Sent{"a", std::unexpected(ApiError::of(Kind::Network))});
    EXPECT_EQ(ws->error, Key::Unreachable);
    app.update(Message::OpenConversation{"a"});
    EXPECT_EQ(ws->composer.text, " Thanks!\n");
    EXPECT_EQ(ws->pending_files, std::vector{test::file("label.pdf")});
}

} // namespace
} // namespace bv
