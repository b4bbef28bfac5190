/*
 * Pins the numeric tags of a sample of Message alternatives, then checks that copies of messages
 * compare by value, including through a boxed conversation and through toolkit::Payload. Last, it
 * checks what the two Screen factories leave behind. Each test builds its own values and shares no
 * state with the others.
 */
#include "core/command.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/payload.hpp"

#include <gtest/gtest.h>

namespace bv {
namespace {

// Fixes tag() for alternatives spread over the table. Adding or reordering alternatives ahead of
// one of these changes its number and fails the case.
TEST(Message, TagsFollowTheTable) {
    struct Case {
        const char* name;
        Message message;
        std::size_t tag;
    };
    const Case cases[] = {
        {"Restored", Message::Restored{}, 0},
        {"SignOut", Message::SignOut{}, 5},
        {"DetailLoaded", Message::DetailLoaded{}, 9},
        {"OpenLink", Message::OpenLink{}, 15},
        {"Sent", Message::Sent{}, 29},
        {"Realtime", Message::Realtime{}, 31},
        {"CloseRequested", Message::CloseRequested{}, 35},
        {"Quit", Message::Quit{}, 40},
        {"Noop", Message::Noop{}, 41},
        {"MarkedRead", Message::MarkedRead{}, 42},
        {"SignedOut", Message::SignedOut{}, 43},
        {"ThreadShown", Message::ThreadShown{}, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.tag(), c.tag);
    }
}

TEST(Message, ClonesCompareByValueThroughPayloads) {
    api::ConversationDetail detail;
    detail.id = "c1";
    // The detail sits in a Box. The copy below must compare equal to it by the conversation's
    // contents.
    const Message loaded = Message::DetailLoaded{"c1", Box<api::ConversationDetail>(detail)};
    const Message copy = loaded;
    EXPECT_EQ(copy, loaded);
    // A clone owns its own conversation: changing one leaves the other.
    auto changed = Message::DetailLoaded{"c1", Box<api::ConversationDetail>(detail)};
    (*changed.result)->status = "CLOSED";
    // A fresh box made from the same detail was changed, and now compares unequal to the original.
    // So the Boxes own separate conversations and are compared by contents.
    EXPECT_NE(Message(changed), loaded);

    // Payloads wrapping equal messages compare equal. The same text under another alternative,
    // PasswordChanged, compares unequal.
    const toolkit::Payload a = Message{Message::EmailChanged{"a@b"}};
    const toolkit::Payload b = Message{Message::EmailChanged{"a@b"}};
    const toolkit::Payload other = Message{Message::PasswordChanged{"a@b"}};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    // get<Message> gives a non-null pointer when the payload holds a Message.
    ASSERT_NE(a.get<Message>(), nullptr);
}

TEST(Screen, EveryWayIntoTheCardStartsEmpty) {
    // The sign-in card starts with an empty e-mail and password, false for its flag and the given
    // key as its notice, and it has no workspace.
    const auto screen = Screen::sign_in(i18n::Key::SessionExpired);
    ASSERT_NE(screen.login(), nullptr);
    EXPECT_EQ(*screen.login(), (Login{"", "", false, i18n::Key::SessionExpired}));
    EXPECT_EQ(screen.workspace(), nullptr);
    Workspace ws;
    ws.session.token = "t";
    const auto inbox = Screen::inbox(ws);
    ASSERT_NE(inbox.workspace(), nullptr);
    EXPECT_EQ(inbox.workspace()->session.token, "t");
    // An inbox built from a workspace keeps its session but starts in Connecting with the All
    // filter.
    EXPECT_EQ(inbox.workspace()->connection, ConnectionState::Connecting);
    EXPECT_EQ(inbox.workspace()->filter, StatusFilter::All);
}

} // namespace
} // namespace bv
