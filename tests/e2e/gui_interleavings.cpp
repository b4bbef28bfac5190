// The whole program against the service stand-in when the agent's actions and the service's
// answers and live events cross: answers that arrive after the agent has moved on, live events
// while a change is on its way, and a session that ends in the middle.

#include "harness/stand_in_test.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::e2e {
namespace {

class Interleavings : public StandInTest {};

TEST_F(Interleavings, AnAnswerRefusingASessionThatEndedLeavesTheNextSessionSignedIn) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    open(program, "cv-1001");
    const auto first_token = ws(program)->session.token;
    // The service refuses the status change, but answers only after the agent has signed out
    // and in again (or, on a slow machine, while the card shows: then nothing is left to check).
    stand_in().answer({{"path", "/api/agent/conversations/cv-1001/status"},
                       {"method", "PUT"},
                       {"status", 401},
                       {"body", {{"success", false}}},
                       {"delayMs", 3000},
                       {"times", 1}});
    program.post(Message::SetStatus{ConversationStatus::Closed});
    program.post(Message::SignOut{});
    sign_in(program);
    const auto token = ws(program)->session.token;
    ASSERT_NE(token, first_token);
    ASSERT_TRUE(program.until(
        [&] { return off_main_thread([] { return session_store::load(); }) == token; }));
    ASSERT_TRUE(program.until([&] { return program.was_applied<Message::ActionDone>(); }));

    ASSERT_TRUE(program.on_inbox()) << "the old session's refusal ended the new one";
    EXPECT_EQ(ws(program)->session.token, token);
    EXPECT_EQ(off_main_thread([] { return session_store::load(); }), token)
        << "the new session's stored token went";
}

TEST_F(Interleavings, AThreadAskedForBeforeAVisitorsMessageAndAnsweredLateDoesNotHideIt) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    // A conversation without unread messages: its read mark changes nothing, so no live event
    // reloads the thread before the answer below is held back.
    open(program, "cv-1003");
    // The thread as it stands now is the answer to the next request, held back two seconds.
    const auto path = std::string("/api/agent/conversations/cv-1003");
    const auto before = stand_in().get(path, ws(program)->session.token);
    stand_in().answer(
        {{"path", path}, {"method", "GET"}, {"delayMs", 2000}, {"body", before}, {"times", 1}});
    // Counted from here on: the test's own reading above is in the log too.
    const auto asked_before = requests_to("GET", path).size();
    const auto asked = [&] { return requests_to("GET", path).size() - asked_before; };
    const auto applied_before = program.applied().size();
    program.post(Message::Tick{});
    ASSERT_TRUE(program.until([&] { return asked() >= 1; }));
    const auto written = stand_in().control(
        "POST", "visitor-message",
        {{"conversationId", "cv-1003"}, {"content", "Has my parcel left the depot?"}});
    const auto id = written.at("message").at("id").get<std::string>();

    // Every thread asked for has been answered and applied, and the last one shown holds the
    // visitor's message: the answer held back must not have taken it away again.
    const auto answered = [&] {
        std::size_t count = 0;
        for (std::size_t i = applied_before; i < program.applied().size(); ++i)
            if (const auto* m = program.applied()[i].get<Message::DetailLoaded>();
                m && m->id == "cv-1003")
                ++count;
        return count;
    };
    const auto shown = [&] {
        return ws(program)->detail && api::find_message(ws(program)->detail->messages, id);
    };
    EXPECT_TRUE(program.until([&] { return asked() >= 2 && answered() == asked() && shown(); }))
        << "the visitor's message is not in the thread once every answer is in";
    EXPECT_GE(answered(), 2u) << "the held-back answer and a newer one";
}

} // namespace
} // namespace bv::e2e
