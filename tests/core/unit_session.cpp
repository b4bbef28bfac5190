// The session flow: restore at start, the sign-in card, signing out, failures and ending.

#include "core/session.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

namespace bv {
namespace {

using api::ApiError;
using Kind = api::ApiError::Kind;
using i18n::Key;
using toolkit::Action;
using toolkit::Task;

TEST(Restored, DecidesTheFirstScreenAndWhetherTheTokenGoes) {
    struct Case {
        const char* name;
        std::optional<api::Result<api::Session>> result;
        Screen screen;
        Task task;
    };
    const auto s = test::session();
    // The card opens with the keyboard focus in its e-mail field.
    const Task focus = focus_widget(email_input_id);
    // Deleting the stored session comes first in the batch, followed by the focus task.
    const Task forget = batch({perform(command::ForgetSession{}), focus});
    // Only an unreachable service keeps the stored token; every other failure forgets it, and each
    // failure has its own reason on the card.
    const Case cases[] = {
        {"no stored token", std::nullopt, Screen::sign_in(), focus},
        {"service unreachable keeps the token", std::unexpected(test::failure(Kind::Network)),
         Screen::sign_in(Key::Unreachable), focus},
        {"refused token", std::unexpected(test::failure(Kind::Unauthorized)),
         Screen::sign_in(Key::SessionExpired), forget},
        {"not an agent", std::unexpected(test::failure(Kind::NotAgent)),
         Screen::sign_in(Key::AgentsOnly), forget},
        {"server error", std::unexpected(ApiError::http(502)), Screen::sign_in(Key::SomethingWrong),
         forget},
        {"unreadable answer", std::unexpected(test::failure(Kind::Invalid)),
         Screen::sign_in(Key::SomethingWrong), forget},
        {"valid session", s, Screen::inbox(test::entered_workspace(s)), test::entered(s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A default App is on the start screen, which the Restored answer replaces.
        App app;
        const auto task = app.update(Message::Restored{c.result});
        EXPECT_EQ(app.screen, c.screen);
        EXPECT_EQ(task, c.task);
    }
}

TEST(Restored, AKeychainThatDidNotAnswerGivesTheCardWithItsReasonAndKeepsTheToken) {
    App app;
    // No result and a timed-out keychain give the card with its own reason; with nothing read, no
    // ForgetSession is issued.
    const auto task =
        app.update(Message::Restored{.result = std::nullopt, .keychain_timed_out = true});
    EXPECT_EQ(app.screen, Screen::sign_in(Key::KeychainTimedOut));
    EXPECT_EQ(task, focus_widget(email_input_id)) << "nothing deletes the token";
}

TEST(SessionFlow, EveryFailureHasItsText) {
    struct Case {
        ApiError error;
        Key key;
    };
    // Unknown HTTP statuses and unreadable answers share the generic text with other unlisted
    // failures.
    const Case cases[] = {
        {test::failure(Kind::Network), Key::Unreachable},
        {test::failure(Kind::Unauthorized), Key::SessionExpired},
        {test::failure(Kind::NotAgent), Key::AgentsOnly},
        {test::failure(Kind::Forbidden), Key::NotAllowed},
        {test::failure(Kind::BadCredentials), Key::WrongCredentials},
        {test::failure(Kind::RateLimited), Key::TooManyAttempts},
        {ApiError::http(418), Key::SomethingWrong},
        {test::failure(Kind::Invalid), Key::SomethingWrong},
    };
    for (const auto& c : cases) {
        // The cases carry no names, so the error kind's numeric value identifies the failing row.
        SCOPED_TRACE(static_cast<int>(c.error.kind));
        EXPECT_EQ(session::error_key(c.error), c.key);
    }
}

TEST(SignInCard, TypingStoresTheTextAndClearsTheError) {
    // Login fields are, in order, email, password, busy flag and error; busy is set here to show
    // that typing does not clear it.
    auto app = test::on_login(
        Login{.email = "a", .password = "", .busy = true, .error = Key::WrongCredentials});
    EXPECT_EQ(app.update(Message::EmailChanged{"ada@example.com"}), Task::none());
    ASSERT_NE(app.screen.login(), nullptr);
    // Typing the address stores it and clears the error while the busy flag stays as it was.
    EXPECT_EQ(*app.screen.login(), (Login{"ada@example.com", "", true, std::nullopt}));
    app.screen.login()->error = Key::WrongCredentials;
    // The password is stored with its blanks; it is never trimmed.
    EXPECT_EQ(app.update(Message::PasswordChanged{" secret "}), Task::none());
    ASSERT_NE(app.screen.login(), nullptr);
    EXPECT_EQ(*app.screen.login(), (Login{"ada@example.com", " secret ", true, std::nullopt}));
}

TEST(SignInCard, SubmitSendsTheTrimmedAddressOnlyWhenBothAreGiven) {
    struct Case {
        const char* name;
        Login before;
        Login after;
        Task task;
    };
    // Submit trims only the address sent in the command and keeps the stored text as typed; it
    // sets busy and clears the error. A blank address, an empty password or a running request
    // leave the card untouched.
    const Case cases[] = {
        {"blanks around the address",
         {" ada@example.com\t", "pw", false, Key::Unreachable},
         {" ada@example.com\t", "pw", true, std::nullopt},
         perform(command::SignIn{.email = "ada@example.com", .password = "pw"})},
        {"a password of blanks counts",
         {"ada@example.com", "   ", false, std::nullopt},
         {"ada@example.com", "   ", true, std::nullopt},
         perform(command::SignIn{.email = "ada@example.com", .password = "   "})},
        {"address of blanks only",
         {" \u00a0 ", "pw", false, Key::Unreachable},
         {" \u00a0 ", "pw", false, Key::Unreachable},
         Task::none()},
        {"empty password",
         {"ada@example.com", "", false, std::nullopt},
         {"ada@example.com", "", false, std::nullopt},
         Task::none()},
        {"a request already runs",
         {"ada@example.com", "pw", true, std::nullopt},
         {"ada@example.com", "pw", true, std::nullopt},
         Task::none()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_login(c.before);
        EXPECT_EQ(app.update(Message::SubmitSignIn{}), c.task);
        ASSERT_NE(app.screen.login(), nullptr);
        EXPECT_EQ(*app.screen.login(), c.after);
    }
}

TEST(SignInCard, AFailedSignInKeepsTheAddressAndEmptiesThePassword) {
    // busy is true because a sign-in request is in flight when its answer arrives.
    auto app = test::on_login({"ada@example.com", "wrong", true, std::nullopt});
    const auto task =
        app.update(Message::SignedIn{std::unexpected(test::failure(Kind::BadCredentials))});
    // The stored token is not touched; the agent types the password again.
    EXPECT_EQ(task, focus_widget(password_input_id));
    ASSERT_NE(app.screen.login(), nullptr);
    // A wrong-credentials answer keeps the address, empties the password, clears busy and shows
    // the reason.
    EXPECT_EQ(*app.screen.login(), (Login{"ada@example.com", "", false, Key::WrongCredentials}));
}

TEST(SignInCard, ASuccessfulSignInStoresTheTokenAndOpensTheInboxAtOnce) {
    const auto s = test::session("fresh-token");
    // Each app is a copy of its list element, so the answer updates only that copy; a success is
    // applied both on the card and on the start screen.
    for (auto app : {test::on_login({"ada@example.com", "pw", true, std::nullopt}), App{}}) {
        SCOPED_TRACE(app.screen.is_starting() ? "start screen" : "sign-in card");
        const auto task = app.update(Message::SignedIn{s});
        // The fresh token is stored first, then the tasks of entering the inbox run.
        EXPECT_EQ(task, batch({perform(command::StoreToken{"fresh-token"}), test::entered(s)}));
        ASSERT_NE(app.screen.workspace(), nullptr);
        EXPECT_EQ(*app.screen.workspace(), test::entered_workspace(s));
    }
}

TEST(SignOut, ShowsAnEmptyCardAndDeletesTheToken) {
    auto app = test::on_inbox();
    // Inbox contents and an error are set so the test shows that signing out drops them and the
    // card starts empty.
    app.screen.workspace()->conversations = {test::row("c1", 2)};
    app.screen.workspace()->error = Key::NotAllowed;
    EXPECT_EQ(app.update(Message::SignOut{}),
              batch({perform(command::ClearToken{}), focus_widget(email_input_id)}));
    EXPECT_EQ(app.screen, Screen::sign_in());
}

TEST(SignOut, TheCardSaysSoWhenTheKeychainKeptTheToken) {
    struct Case {
        const char* name;
        App app;
        Message::SignedOut message;
        Screen screen;
    };
    const Login typing{"ada@example.com", "", false, std::nullopt};
    const Login signing_in{"ada@example.com", "pw", true, std::nullopt};
    const auto s = test::session();
    // A kept token adds its reason only to a card that is idle; a card already signing in and an
    // inbox signed in since are left unchanged.
    const Case cases[] = {
        {"deleted", test::on_login({}), {.token_kept = false}, Screen::sign_in()},
        {"kept", test::on_login({}), {.token_kept = true}, Screen::sign_in(Key::TokenNotDeleted)},
        {"kept, while typing",
         test::on_login(typing),
         {.token_kept = true},
         Screen{Login{"ada@example.com", "", false, Key::TokenNotDeleted}}},
        {"kept, while signing in again",
         test::on_login(signing_in),
         {.token_kept = true},
         Screen{signing_in}},
        {"kept, signed in again since",
         test::on_inbox(s),
         {.token_kept = true},
         Screen::inbox(test::workspace(s))},
    };
    // Copied because each case's app is updated while the case array is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.app.update(Message{c.message}), Task::none());
        EXPECT_EQ(c.app.screen, c.screen);
    }
}

TEST(Fail, ARefusedSessionEndsTheInboxAndOtherFailuresGoToItsErrorLine) {
    auto app = test::on_inbox();
    app.screen.workspace()->sending = true;
    // Non-session failures only set the inbox's error text and leave the sending flag for the
    // message handler that called fail.
    EXPECT_EQ(app.fail(ApiError::http(500)), Task::none());
    EXPECT_EQ(app.screen.workspace()->error, Key::SomethingWrong);
    EXPECT_TRUE(app.screen.workspace()->sending) << "the calling arm's state is left alone";
    EXPECT_EQ(app.fail(test::failure(Kind::Forbidden)), Task::none());
    EXPECT_EQ(app.screen.workspace()->error, Key::NotAllowed);

    // An unauthorized failure replaces the inbox with the card and returns the task list for a
    // refused session.
    EXPECT_EQ(app.fail(test::failure(Kind::Unauthorized)), test::session_refused());
    EXPECT_EQ(app.screen, Screen::sign_in(Key::SessionExpired));

    // A second failure after the card is shown changes nothing there.
    ASSERT_NE(app.screen.login(), nullptr) << "the refused session left the inbox shown";
    app.screen.login()->email = "typed";
    // Once on the card, further failures change neither the typed address nor the expiry reason.
    EXPECT_EQ(app.fail(test::failure(Kind::Network)), Task::none());
    EXPECT_EQ(*app.screen.login(), (Login{"typed", "", false, Key::SessionExpired}));
}

TEST(SessionAnswers, AnAnswerForASessionThatEndedReachesNoSessionSignedInSince) {
    // Signed out while calls were on their way, and signed in again: the new session has a reply,
    // a status change and a note of its own in flight in the same conversation.
    const auto working = [] {
        auto app = test::on_inbox(test::session("tok-2"));
        auto* ws = app.screen.workspace();
        ws->selected_id = "c1";
        api::ConversationDetail detail;
        detail.id = "c1";
        ws->detail = detail;
        ws->composer.text = "Second reply";
        ws->sending = true;
        ws->action_busy = true;
        ws->side_busy = true;
        ws->panel = PanelKind::Notes;
        ws->side_input = "A note";
        ws->translations.emplace("m1", Translation::pending());
        ws->team_messages.emplace();
        return app;
    };
    api::Message reply;
    reply.id = "m9";
    // Returns a fresh unauthorized failure each time so it can be used in several messages.
    const auto refused = [] { return std::unexpected(test::failure(Kind::Unauthorized)); };
    // Both successes and refusals are listed, so even an unauthorized answer from the ended
    // session must not end the current one.
    const Message answers[] = {
        Message::Sent{"c1", reply},
        Message::Sent{"c1", refused()},
        Message::ActionDone{"c1", std::nullopt},
        Message::ActionDone{"c1", test::failure(Kind::Unauthorized)},
        Message::SidePosted{PanelKind::Notes, "c1", std::nullopt},
        Message::ListLoaded{StatusFilter::All, api::ConversationsPage{}},
        Message::ListLoaded{StatusFilter::All, refused()},
        Message::DetailLoaded{"c1", refused()},
        Message::TeamLoaded{"c1", std::vector<api::CollabMessage>{}},
        Message::Translated{"m1", std::string("Hallo")},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.tag());
        auto app = working();
        const auto before = app.screen;
        // Tagged with the first session's token, every answer returns no task and leaves the
        // screen as it was.
        EXPECT_EQ(app.answer(SessionAnswer{"tok-1", answer}), Task::none());
        EXPECT_EQ(app.screen, before);
    }

    // The session's own answers are applied as ever.
    auto app = working();
    // The current session's answer is applied, reloading the list and detail with its own token as
    // requests 1 and 2.
    EXPECT_EQ(app.answer(SessionAnswer{"tok-2", Message::ActionDone{"c1", std::nullopt}}),
              batch({perform(command::LoadList{
                         .token = "tok-2", .filter = StatusFilter::All, .request = 1}),
                     perform(command::LoadDetail{.token = "tok-2", .id = "c1", .request = 2})}));
    EXPECT_FALSE(app.screen.workspace()->action_busy);
    EXPECT_EQ(app.answer(SessionAnswer{"tok-2", Message::Sent{"c1", refused()}}),
              test::session_refused());
    EXPECT_EQ(app.screen, Screen::sign_in(Key::SessionExpired));
    // On the card an answer of any session is dropped; what is not the inbox's is applied.
    EXPECT_EQ(app.answer(SessionAnswer{"tok-2", Message::Sent{"c1", reply}}), Task::none());
    EXPECT_EQ(app.answer(SessionAnswer{"tok-1", Message::Quit{}}), act(Action::Kind::Quit));
}

TEST(Ending, ClosingHidesTheInboxAndEndsTheProgramElsewhere) {
    struct Case {
        const char* name;
        App app;
        Message message;
        Action::Kind action;
    };
    // Closing the window only minimises while the inbox is shown; on the card or the start screen,
    // as for any quit, the program ends.
    const Case cases[] = {
        {"close on the inbox", test::on_inbox(), Message::CloseRequested{7},
         Action::Kind::Minimise},
        {"close on the card", test::on_login(), Message::CloseRequested{7}, Action::Kind::Quit},
        {"close on the start screen", App{}, Message::CloseRequested{7}, Action::Kind::Quit},
        {"quit on the inbox", test::on_inbox(), Message::Quit{}, Action::Kind::Quit},
        {"quit on the card", test::on_login(), Message::Quit{}, Action::Kind::Quit},
        {"menu quit on the card", test::on_login(), Message::Tray{TrayCommand::Quit},
         Action::Kind::Quit},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is copied before the message so the test can show that ending changes no
        // state.
        const auto before = c.app.screen;
        EXPECT_EQ(c.app.update(c.message), act(c.action));
        EXPECT_EQ(c.app.screen, before) << "ending never touches the state or the token";
    }
}

} // namespace
} // namespace bv
