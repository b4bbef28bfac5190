// The adapter that takes the runtime's payloads to the core and draws its state.

#include "core/fixtures.hpp" // tests/core: states and sessions
#include "main/program.hpp"

#include <gtest/gtest.h>

namespace bv {
namespace {

TEST(Program, AppliesMessagesAndIgnoresForeignPayloads) {
    AppProgram program(test::on_login());
    EXPECT_EQ(program.update(toolkit::Payload(Message{Message::EmailChanged{"ada"}})),
              toolkit::Task::none());
    EXPECT_EQ(program.app().screen.login()->email, "ada");
    // A variant struct on its own is not a Message and reaches no arm.
    EXPECT_EQ(program.update(toolkit::Payload(Message::Quit{})), toolkit::Task::none());
    EXPECT_EQ(program.update(toolkit::Payload(Message{Message::Quit{}})),
              act(toolkit::Action::Kind::Quit));
    EXPECT_EQ(program.subscriptions().size(), 4u);
    EXPECT_EQ(program.title(), "Brambleview");
}

TEST(Program, AppliesAnAnswerOnlyToTheSessionItsCallWasMadeFor) {
    AppProgram program(test::on_inbox(test::session("tok-2")));
    api::ConversationsPage page;
    page.conversations = {test::row("c1", 3)};
    const Message loaded = Message::ListLoaded{StatusFilter::All, page};
    EXPECT_EQ(program.update(toolkit::Payload(SessionAnswer{"tok-1", loaded})),
              toolkit::Task::none());
    EXPECT_TRUE(program.app().screen.workspace()->conversations.empty());
    program.update(toolkit::Payload(SessionAnswer{"tok-2", loaded}));
    EXPECT_EQ(program.app().screen.workspace()->conversations.size(), 1u);
}

} // namespace
} // namespace bv
