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

} // namespace
} // namespace bv
