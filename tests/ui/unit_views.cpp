// The views as the core calls them: the sign-in card wired to the core's messages, and the inbox.

#include "core/message.hpp"
#include "core/state.hpp"
#include "ui/views.hpp"

#include "tree.hpp"

#include <gtest/gtest.h>

namespace bv::ui {
namespace {

using test::as;
using test::find_id;
using toolkit::Payload;

// The fields and button are found by id. The input strings keep their spaces to show the text
// reaches EmailChanged and PasswordChanged untrimmed.
TEST(SignInView, SendsTheCoresMessages) {
    const Login idle{.email = "agent@example.com", .password = "pw", .busy = false, .error = {}};
    const auto screen = sign_in(Lang::English, idle);
    const auto& email = as<toolkit::TextInput>(*find_id(screen, "email"));
    const auto& password = as<toolkit::TextInput>(*find_id(screen, "password"));
    const auto& button = as<toolkit::Button>(*find_id(screen, "sign-in"));

    EXPECT_EQ(email.on_input("a@b.c "), Payload(Message{Message::EmailChanged{"a@b.c "}}));
    EXPECT_EQ(password.on_input(" x"), Payload(Message{Message::PasswordChanged{" x"}}));
    // Enter in either field and a press of the button must all produce this same SubmitSignIn
    // payload.
    const Payload submit = Message{Message::SubmitSignIn{}};
    EXPECT_EQ(email.on_submit, submit);
    EXPECT_EQ(password.on_submit, submit);
    EXPECT_EQ(button.on_press, submit);
    EXPECT_EQ(email.value, "agent@example.com");
    EXPECT_TRUE(password.secure);
}

// While busy, each handler is empty and so tests false. As a result, no typing, submit or press
// reaches the core.
TEST(SignInView, RefusesEverythingWhileBusyAndShowsTheError) {
    const Login busy{.email = "a@b.c", .password = "pw", .busy = true, .error = {}};
    const auto screen = sign_in(Lang::German, busy);
    EXPECT_FALSE(as<toolkit::TextInput>(*find_id(screen, "email")).on_input);
    EXPECT_FALSE(as<toolkit::TextInput>(*find_id(screen, "password")).on_submit);
    EXPECT_FALSE(as<toolkit::Button>(*find_id(screen, "sign-in")).on_press);
    const auto shown = test::texts(screen);
    // The German busy label must appear in the text collected from the screen.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Anmeldung läuft…"), shown.end());

    // Once busy is false and an error key is set, the English message for that key is shown.
    const Login failed{
        .email = "a@b.c", .password = "", .busy = false, .error = i18n::Key::WrongCredentials};
    const auto texts = test::texts(sign_in(Lang::English, failed));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Wrong email or password."), texts.end());
}

// Builds a loaded inbox with one row c1 holding 2 unread and counts of 5 total, 3 active, 1
// waiting and 1 closed. The padded name checks that the view shows it trimmed to "Ada".
Workspace inbox() {
    Workspace ws;
    ws.session.user.name = "  Ada  ";
    ws.list_loaded = true;
    api::ConversationSummary row;
    row.id = "c1";
    row.unread_count = 2;
    ws.conversations.push_back(row);
    ws.counts = {.total = 5, .active = 3, .waiting = 1, .closed = 1};
    return ws;
}

TEST(WorkspaceView, WiresSidebarControls) {
    const auto screen = workspace(Lang::English, inbox(), AutostartState::Unknown);
    // Comparing whole vectors checks both the count and the tree order of presses: sign out, quit,
    // the four filters, then the row.
    const std::vector<Payload> want{
        Message{Message::SignOut{}},
        Message{Message::Quit{}},
        Message{Message::SetFilter{StatusFilter::All}},
        Message{Message::SetFilter{StatusFilter::Active}},
        Message{Message::SetFilter{StatusFilter::Waiting}},
        Message{Message::SetFilter{StatusFilter::Closed}},
        Message{Message::OpenConversation{"c1"}},
    };
    EXPECT_EQ(test::presses(screen), want);
    const auto shown = test::texts(screen);
    // Filter labels carry their counts, for example "All 5". The row, which sets no name, still
    // shows "Visitor" and its unread badge "2".
    for (const char* text : {"Ada", "All 5", "Active 3", "Waiting 1", "Closed 1", "Visitor", "2",
                             "Connecting…", "Pick a conversation on the left."}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
    }
}

// Each case starts from inbox() and changes one thing. An error key shows its message even though
// the row is still present.
TEST(WorkspaceView, ShowsLoadingEmptyAndErrorStates) {
    struct Case {
        const char* name;
        bool loaded;
        bool empty;
        std::optional<i18n::Key> error;
        const char* expect;
    };
    const Case cases[] = {
        {"loading", false, false, {}, "Loading…"},
        {"empty", true, true, {}, "No conversations here."},
        {"error", true, false, i18n::Key::NotAllowed, "You're not allowed to do this."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = inbox();
        ws.list_loaded = c.loaded;
        if (c.empty) ws.conversations.clear();
        ws.error = c.error;
        const auto shown = test::texts(workspace(Lang::English, ws, AutostartState::On));
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.expect), shown.end());
    }
}

} // namespace
} // namespace bv::ui
