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

} // namespace
} // namespace bv::e2e
