// A team message or note that went out whole and got no answer may have been added: the core asks
// for the team chat or the thread (which holds the notes) at once, counts the post as made once it
// shows it, and otherwise keeps the text, posting nothing by itself. A status change or take-over
// whose answer never came only needs the service's own view shown: setting a state twice is
// harmless.

#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv {
namespace {

using api::ApiError;
using Kind = api::ApiError::Kind;
using i18n::Key;
using toolkit::Task;

// One entry of a team chat or of the notes: its id, its author's id and its text.
struct Entry {
    std::string id;
    std::string author;
    std::string text;
};

api::Person person(const std::string& id) {
    api::Person p;
    p.id = id;
    return p;
}

std::vector<api::CollabMessage> team_chat(const std::vector<Entry>& entries) {
    std::vector<api::CollabMessage> list;
    for (const auto& e : entries) {
        api::CollabMessage m;
        m.id = e.id;
        m.content = e.text;
        m.sender = person(e.author);
        list.push_back(std::move(m));
    }
    return list;
}

api::ConversationDetail thread_with_notes(const std::string& id, const std::vector<Entry>& notes) {
    api::ConversationDetail d;
    d.id = id;
    d.status = "ACTIVE";
    for (const auto& e : notes) {
        api::Note n;
        n.id = e.id;
        n.content = e.text;
        n.agent = person(e.author);
        d.internal_notes.push_back(std::move(n));
    }
    return d;
}

Message::SidePosted unanswered_post(PanelKind kind, std::string id, Kind error = Kind::Network) {
    return Message::SidePosted{kind, std::move(id), ApiError::unanswered(error)};
}

// The reload of what `kind` posts to, on its way for conversation `id`.
Task reload_task(const App& app, PanelKind kind, const std::string& id) {
    const auto& ledger = app.screen.workspace()->ledger;
    if (kind == PanelKind::TeamChat)
        return perform(command::LoadTeam{test::token, id, ledger.teams.at(id).in_flight});
    return perform(command::LoadDetail{test::token, id, ledger.threads.at(id).in_flight});
}

// The answer to that reload, or to the last request when none is on its way.
Message reloaded(const App& app, PanelKind kind, const std::string& id,
                 const std::vector<Entry>& entries) {
    const auto& ledger = app.screen.workspace()->ledger;
    const auto& loads = kind == PanelKind::TeamChat ? ledger.teams : ledger.threads;
    const auto on_its_way = loads.find(id);
    const auto request =
        on_its_way == loads.end() ? app.last_request : on_its_way->second.in_flight;
    if (kind == PanelKind::TeamChat) return Message::TeamLoaded{id, team_chat(entries), request};
    return Message::DetailLoaded{id, Box<api::ConversationDetail>(thread_with_notes(id, entries)),
                                 request};
}

// Conversation "a" open with its thread and team chat loaded, each holding an earlier "ping" of
// this agent, and "ping" posted to the panel of `kind` and on its way.
App posting(PanelKind kind) {
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    ws->selected_id = "a";
    ws->detail = thread_with_notes("a", {{"n1", test::agent, "ping"}});
    ws->team_messages = team_chat({{"t1", test::agent, "ping"}});
    ws->panel = kind;
    ws->side_input = "  ping \n";
    EXPECT_EQ(app.update(Message::SubmitSide{}),
              perform(command::PostSide{test::token, "a", kind, "ping"}));
    return app;
}

const char* name(PanelKind kind) {
    return kind == PanelKind::TeamChat ? "team message" : "note";
}

TEST(UnansweredSidePost, WhatItWasPostedToIsAskedForAtOnceAndTellsWhetherItArrived) {
    struct Case {
        const char* name;
        std::vector<Entry> reloaded; // the earlier "ping" is added first
        bool arrived;
    };
    const Case cases[] = {
        {"the list shows it", {{"x2", test::agent, "ping"}}, true},
        {"only the earlier one with its text", {}, false},
        {"a colleague wrote the same", {{"x2", "agent-2", "ping"}}, false},
        {"another text of this agent", {{"x2", test::agent, "ping!"}}, false},
        {"the untrimmed text", {{"x2", test::agent, "  ping \n"}}, false},
    };
    for (const auto kind : {PanelKind::TeamChat, PanelKind::Notes}) {
        for (const auto error : {Kind::Network, Kind::Invalid}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(name(kind)) + ", " + c.name +
                             (error == Kind::Network ? ", no head" : ", cut"));
                auto app = posting(kind);
                auto* ws = app.screen.workspace();
                // Only the list is asked for: nothing goes out again.
                const auto asked = app.update(unanswered_post(kind, "a", error));
                EXPECT_EQ(asked, reload_task(app, kind, "a"));
                EXPECT_FALSE(ws->side_busy);
                EXPECT_EQ(ws->side_input, "  ping \n");
                EXPECT_EQ(ws->error, Key::PostMayHaveArrived);

                std::vector<Entry> entries{
                    {kind == PanelKind::TeamChat ? "t1" : "n1", test::agent, "ping"}};
                entries.insert(entries.end(), c.reloaded.begin(), c.reloaded.end());
                // Nothing goes out by itself either way.
                EXPECT_EQ(app.update(reloaded(app, kind, "a", entries)), Task::none());
                if (c.arrived) {
                    // As its answer would have: the input and the note empty.
                    EXPECT_EQ(ws->side_input, "");
                    EXPECT_FALSE(ws->error.has_value());
                    EXPECT_FALSE(ws->side_in_doubt.has_value());
                } else {
                    EXPECT_EQ(ws->side_input, "  ping \n");
                    EXPECT_EQ(ws->error, Key::PostMayHaveArrived);
                    EXPECT_TRUE(ws->side_in_doubt.has_value());
                }
            }
        }
    }
}

TEST(UnansweredSidePost, ALaterReloadSettlesItButNeverTakesWhatTheAgentWroteSince) {
    struct Case {
        const char* name;
        std::string input_after; // what the agent left in the input after the failure
        std::string kept;        // the input once the list shows the post
    };
    const Case cases[] = {
        {"the text left as it was", "  ping \n", ""},
        {"the same text retyped", "ping", ""},
        {"something else written", "pong", "pong"},
    };
    for (const auto kind : {PanelKind::TeamChat, PanelKind::Notes}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name(kind)) + ", " + c.name);
            auto app = posting(kind);
            auto* ws = app.screen.workspace();
            app.update(unanswered_post(kind, "a"));
            const std::string earlier = kind == PanelKind::TeamChat ? "t1" : "n1";
            app.update(reloaded(app, kind, "a", {{earlier, test::agent, "ping"}}));
            app.update(Message::SideInput{c.input_after});
            ASSERT_EQ(ws->error, Key::PostMayHaveArrived);

            // The service added it after all; a live event's reload shows it.
            app.update(reloaded(app, kind, "a",
                                {{earlier, test::agent, "ping"}, {"x2", test::agent, "ping"}}));
            EXPECT_EQ(ws->side_input, c.kept);
            EXPECT_FALSE(ws->error.has_value());
            EXPECT_FALSE(ws->side_in_doubt.has_value());
        }
    }
}

TEST(UnansweredSidePost, PostingAgainIsTheAgentsOwnAnswer) {
    auto app = posting(PanelKind::Notes);
    auto* ws = app.screen.workspace();
    app.update(unanswered_post(PanelKind::Notes, "a"));
    EXPECT_EQ(app.update(Message::SubmitSide{}),
              perform(command::PostSide{test::token, "a", PanelKind::Notes, "ping"}));
    EXPECT_FALSE(ws->side_in_doubt.has_value());
    app.update(Message::SidePosted{PanelKind::Notes, "a", ApiError::http(500)});
    // The first post shows up: it no longer empties what the second one left.
    app.update(reloaded(app, PanelKind::Notes, "a",
                        {{"n1", test::agent, "ping"}, {"n2", test::agent, "ping"}}));
    EXPECT_EQ(ws->side_input, "  ping \n");
    EXPECT_EQ(ws->error, Key::SomethingWrong);
}

TEST(UnansweredSidePost, ListsAlreadyShowingItOrNotLoadedWhenItWent) {
    // A live event's reload brought the team message before the call ended: settled at once.
    auto app = posting(PanelKind::TeamChat);
    auto* ws = app.screen.workspace();
    app.update(reloaded(app, PanelKind::TeamChat, "a",
                        {{"t1", test::agent, "ping"}, {"t2", test::agent, "ping"}}));
    EXPECT_EQ(app.update(unanswered_post(PanelKind::TeamChat, "a")), Task::none());
    EXPECT_EQ(ws->side_input, "");
    EXPECT_FALSE(ws->error.has_value());

    // Posted before the team chat had loaded, an entry of this agent with its text may be an
    // earlier one: the text stays with the note.
    app = test::on_inbox();
    ws = app.screen.workspace();
    ws->selected_id = "a";
    ws->panel = PanelKind::TeamChat;
    ws->side_input = "ping";
    app.update(Message::SubmitSide{});
    app.update(unanswered_post(PanelKind::TeamChat, "a"));
    app.update(reloaded(app, PanelKind::TeamChat, "a", {{"t1", test::agent, "ping"}}));
    EXPECT_EQ(ws->side_input, "ping");
    EXPECT_EQ(ws->error, Key::PostMayHaveArrived);
}

TEST(UnansweredSidePost, APostToAConversationLeftIsSettledWhenItsListShowsIt) {
    auto app = posting(PanelKind::TeamChat);
    auto* ws = app.screen.workspace();
    app.update(Message::OpenConversation{"b"});
    // Its team chat is not open to be asked for.
    EXPECT_EQ(app.update(unanswered_post(PanelKind::TeamChat, "a")), Task::none());
    EXPECT_EQ(ws->error, Key::PostMayHaveArrived);
    // b's team chat with the same text by this agent is not a's.
    app.update(reloaded(app, PanelKind::TeamChat, "b", {{"t9", test::agent, "ping"}}));
    EXPECT_EQ(ws->error, Key::PostMayHaveArrived);

    app.update(Message::OpenConversation{"a"});
    app.update(reloaded(app, PanelKind::TeamChat, "a",
                        {{"t1", test::agent, "ping"}, {"t2", test::agent, "ping"}}));
    EXPECT_FALSE(ws->error.has_value());
    EXPECT_FALSE(ws->side_in_doubt.has_value());
}

TEST(UnansweredSidePost, AFailureWithAKnownOutcomeOnlyShowsIt) {
    for (const auto kind : {PanelKind::TeamChat, PanelKind::Notes}) {
        SCOPED_TRACE(name(kind));
        auto app = posting(kind);
        auto* ws = app.screen.workspace();
        EXPECT_EQ(app.update(Message::SidePosted{kind, "a", ApiError::of(Kind::Network)}),
                  Task::none());
        EXPECT_EQ(ws->error, Key::Unreachable);
        EXPECT_EQ(ws->side_input, "  ping \n");
        EXPECT_FALSE(ws->side_in_doubt.has_value());
    }
}

TEST(UnansweredAction, AStatusChangeOrTakeOverReloadsTheListAndTheOpenThread) {
    struct Case {
        const char* name;
        Message action;
        bool still_open;
        std::optional<ApiError> error;
        bool reloads;
    };
    const auto lost = ApiError::unanswered(Kind::Network);
    const Case cases[] = {
        {"status change, no answer", Message::SetStatus{ConversationStatus::Closed}, true, lost,
         true},
        {"take-over, no answer", Message::TakeOver{}, true, lost, true},
        {"take-over, cut", Message::TakeOver{}, true, ApiError::unanswered(Kind::Invalid), true},
        {"status change, conversation left", Message::SetStatus{ConversationStatus::Waiting}, false,
         lost, true},
        {"status change, refused", Message::SetStatus{ConversationStatus::Closed}, true,
         ApiError::http(500), false},
        {"take-over, never sent", Message::TakeOver{}, true, ApiError::of(Kind::Network), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        auto* ws = app.screen.workspace();
        ws->selected_id = "a";
        app.update(c.action);
        if (!c.still_open) app.update(Message::OpenConversation{"b"});
        const auto task = app.update(Message::ActionDone{"a", c.error});
        EXPECT_FALSE(ws->action_busy);
        EXPECT_TRUE(ws->error.has_value()) << "the failure is shown until the list answers";
        if (!c.reloads) {
            EXPECT_EQ(task, Task::none());
            continue;
        }
        std::vector<Task> expected{
            perform(command::LoadList{test::token, StatusFilter::All, ws->ledger.list.in_flight})};
        if (c.still_open)
            expected.push_back(perform(
                command::LoadDetail{test::token, "a", ws->ledger.threads.at("a").in_flight}));
        EXPECT_EQ(task, batch(std::move(expected)));
    }
}

} // namespace
} // namespace bv
