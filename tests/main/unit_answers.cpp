// Every command ends in one answer, also when performing it throws: the executor's boundary
// turns the throw into the command's failed answer, and the core, given that answer, clears what
// it had set busy and keeps what the agent typed.

#include "core/fixtures.hpp" // tests/core: states and sessions
#include "main/effects.hpp"
#include "main/effects_answer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace bv {
namespace {

using i18n::Key;
using toolkit::Task;

// The commands of a task, batches opened, in order.
void commands_of(const Task& task, std::vector<Command>& out) {
    // Flattens a task into the commands it would perform: a Perform adds its payload only when
    // that payload holds a Command, and a Batch recurses into its members in order, so nested
    // batches come out depth first. Any other kind of work adds nothing.
    if (const auto* perform = std::get_if<Task::Perform>(&task.work)) {
        if (const auto* c = perform->command.get<Command>()) out.push_back(*c);
    } else if (const auto* batch = std::get_if<Task::Batch>(&task.work)) {
        for (const Task& member : batch->tasks)
            commands_of(member, out);
    }
}

// A step for effects::answer that throws before any message exists. It is declared to return
// Message so it fits wherever such a step is taken, and the first test puts every command through
// this out-of-memory failure.
Message throws_bad_alloc() {
    throw std::bad_alloc();
}

// The inbox with conversation "c1" open, its thread loaded, a reply and a side post typed.
App working() {
    // Each call builds a fresh App, so every case that starts here changes its own copy. The side
    // panel and its input are set so the team message case has typed text to keep.
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    ws->selected_id = "c1";
    api::ConversationDetail detail;
    detail.id = "c1";
    ws->detail = detail;
    ws->composer.text = "Hello there";
    ws->panel = PanelKind::TeamChat;
    ws->side_input = "Can someone check?";
    ws->list_loaded = true;
    return app;
}

// Each case runs one round. The act's commands are answered as if performing each one threw
// bad_alloc, and those answers are applied. The commands the answers ask for in turn are collected
// for the check but are not answered themselves.
TEST(Answers, AThrownCommandClearsWhatTheCoreSetBusyAndKeepsWhatWasTyped) {
    struct Case {
        const char* name;
        App app;
        // What the agent did (or the start), returning the tasks the core asked for.
        std::function<Task(App&)> act;
        // The state once every command's answer is applied, and the commands those answers
        // asked for in turn.
        std::function<void(const App&, const std::vector<Command>&)> check;
    };
    // Builds an act from a message. The inner lambda holds its own copy of m, so it stays valid
    // after update returns, and it hands back the core's task for that message.
    const auto update = [](Message m) { return [m](App& app) { return app.update(m); }; };
    const auto inbox = [](const App& app) { return app.screen.workspace(); };
    Case cases[] = {
        {"start", App::boot("en", api::Api{}).first,
         [](App&) { return App::boot("en", api::Api{}).second; },
         [](const App& app, const std::vector<Command>& then) {
             // Boot's state and its tasks come from two separate calls. The failed restore answer
             // is applied to the first call's App and must land on the sign-in screen with
             // Unreachable, not SomethingWrong.
             ASSERT_NE(app.screen.login(), nullptr);
             EXPECT_EQ(app.screen.login()->error, Key::Unreachable);
             // Our own failure is no reason to delete a stored token the service may still take.
             for (const Command& c : then)
                 EXPECT_FALSE(std::holds_alternative<command::ForgetSession>(c));
         }},
        {"sign-in",
         test::on_login(
             Login{.email = "ada@example.com", .password = "pw", .busy = false, .error = {}}),
         update(Message::SubmitSignIn{}),
         [](const App& app, const std::vector<Command>&) {
             ASSERT_NE(app.screen.login(), nullptr);
             // The throw becomes a failed sign-in answer: busy is cleared so the form can be sent
             // again, while the email stays as typed.
             EXPECT_FALSE(app.screen.login()->busy);
             EXPECT_EQ(app.screen.login()->error, Key::SomethingWrong);
             EXPECT_EQ(app.screen.login()->email, "ada@example.com");
         }},
        {"reply", working(), update(Message::Send{}),
         [&](const App& app, const std::vector<Command>&) {
             EXPECT_FALSE(inbox(app)->sending);
             EXPECT_EQ(inbox(app)->composer.text, "Hello there");
             EXPECT_EQ(inbox(app)->error, Key::SomethingWrong);
         }},
        {"status change", working(), update(Message::SetStatus{ConversationStatus::Closed}),
         [&](const App& app, const std::vector<Command>&) {
             EXPECT_FALSE(inbox(app)->action_busy);
             EXPECT_EQ(inbox(app)->error, Key::SomethingWrong);
         }},
        {"take-over", working(), update(Message::TakeOver{}),
         [&](const App& app, const std::vector<Command>&) {
             EXPECT_FALSE(inbox(app)->action_busy);
             EXPECT_EQ(inbox(app)->error, Key::SomethingWrong);
         }},
        {"team message", working(), update(Message::SubmitSide{}),
         [&](const App& app, const std::vector<Command>&) {
             EXPECT_FALSE(inbox(app)->side_busy);
             EXPECT_EQ(inbox(app)->side_input, "Can someone check?");
             EXPECT_EQ(inbox(app)->error, Key::SomethingWrong);
         }},
        {"translation", working(), update(Message::ToggleTranslation{"m1"}),
         [&](const App& app, const std::vector<Command>&) {
             // No longer pending: the translate control is offered again.
             EXPECT_FALSE(inbox(app)->translations.contains("m1"));
             EXPECT_EQ(inbox(app)->error, Key::SomethingWrong);
         }},
        {"list of another tab", working(), update(Message::SetFilter{StatusFilter::Waiting}),
         [&](const App& app, const std::vector<Command>&) {
             EXPECT_EQ(inbox(app)->error, Key::SomethingWrong);
         }},
        {"opening a conversation", working(), update(Message::OpenConversation{"c2"}),
         [&](const App& app, const std::vector<Command>&) {
             // The selection moves to c2 and stays there even though loading its thread failed.
             EXPECT_EQ(inbox(app)->selected_id, "c2");
             EXPECT_EQ(inbox(app)->error, Key::SomethingWrong);
             // The failed thread and read mark are over: the next ones go out.
             EXPECT_TRUE(inbox(app)->ledger.threads.empty());
             EXPECT_TRUE(inbox(app)->ledger.reads.empty());
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = c.app;
        std::vector<Command> asked;
        commands_of(c.act(app), asked);
        // Keeps a case from passing vacuously: an act that asked for nothing would skip every
        // answer and check only its starting state.
        ASSERT_FALSE(asked.empty());
        std::vector<Command> then;
        for (const Command& command : asked) {
            const toolkit::Payload answer = effects::answer(command, throws_bad_alloc);
            // Commands made with a session's token come back as a SessionAnswer and go to
            // app.answer together with that token. Commands made without one come back as a bare
            // Message for update.
            if (const auto* session = answer.get<SessionAnswer>()) {
                commands_of(app.answer(*session), then);
                continue;
            }
            const auto* message = answer.get<Message>();
            ASSERT_NE(message, nullptr);
            commands_of(app.update(*message), then);
        }
        c.check(app, then);
    }
}

TEST(Answers, AnAnswerGoesBackWithTheTokenOfItsCall) {
    const Message noop = Message::Noop{};
    // MarkRead carries the token tok-7, so its answer is the step's message, untouched, wrapped
    // with that same token.
    EXPECT_EQ(
        effects::answer(command::MarkRead{.token = "tok-7", .id = "c1"}, [&] { return noop; }),
        toolkit::Payload(SessionAnswer{"tok-7", noop}));
    // Calls made without a session's token answer with the bare message.
    const Message restored = Message::Restored{std::nullopt};
    EXPECT_EQ(effects::answer(command::Restore{}, [&] { return restored; }),
              toolkit::Payload(restored));
}

TEST(Answers, OnlyAThrowChangesTheAnswerAndEachThrowIsOneLineWithoutTheCommandsContents) {
    // The token and the typed text appear in the command, and one exception's text repeats them,
    // so the expected lines show that neither is written out.
    const Command send =
        command::SendReply{.token = "tok-secret", .id = "c1", .text = "typed", .files = {}};
    // A step that returns a failed send, here Forbidden, is still an answer and passes through
    // unchanged with no line. Every throw instead becomes a Sent for c1 failed with Invalid,
    // whatever was thrown.
    const Message sent_ok =
        Message::Sent{"c1", std::unexpected(api::ApiError::of(api::ApiError::Kind::Forbidden))};
    const Message failed =
        Message::Sent{"c1", std::unexpected(api::ApiError::of(api::ApiError::Kind::Invalid))};
    struct Case {
        const char* name;
        std::function<Message()> step;
        Message answer;
        std::string line;
    };
    const Case cases[] = {
        {"answered", [&] { return sent_ok; }, sent_ok, ""},
        {"out of memory", throws_bad_alloc, failed,
         "[brambleview] sending a reply failed: out of memory\n"},
        {"standard exception", []() -> Message { throw std::runtime_error("tok-secret typed"); },
         failed, "[brambleview] sending a reply failed: unexpected error\n"},
        {"anything else", []() -> Message { throw 7; }, failed,
         "[brambleview] sending a reply failed: unexpected error\n"},
    };
    // Standard error is captured per case, so each expected line is the whole output of that one
    // call: empty when the step answered, exactly one line when it threw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const toolkit::Payload answer = effects::answer(send, c.step);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(answer, toolkit::Payload(SessionAnswer{"tok-secret", c.answer}));
    }
}

// A command that could not be started at all (no thread for it) is answered like one that
// failed: the inbox shows the error instead of waiting for an answer that never comes.
TEST(Answers, ACommandThatCouldNotStartShowsItsFailureInTheInbox) {
    App app = working();
    // With the list not yet loaded, a Tick asks for the list, which gives the refused commands
    // below something to fail.
    app.screen.workspace()->list_loaded = false;
    std::vector<Command> asked;
    commands_of(app.update(Message::Tick{}), asked);
    ASSERT_FALSE(asked.empty());
    ::testing::internal::CaptureStderr();
    for (const Command& command : asked) {
        // refused builds the answer for a payload that never got a thread. Each command the tick
        // asked for must carry a token, because every answer here is required to be a
        // SessionAnswer.
        const toolkit::Payload answer = Effects::refused(toolkit::Payload(command));
        const auto* session = answer.get<SessionAnswer>();
        ASSERT_NE(session, nullptr);
        (void)app.answer(*session);
    }
    const std::string lines = ::testing::internal::GetCapturedStderr();
    const auto* ws = app.screen.workspace();
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->error, Key::SomethingWrong);
    EXPECT_NE(lines.find("[brambleview] loading the list failed: no thread to run it\n"),
              std::string::npos)
        << lines;
    // Any occurrence of tok in the output counts as a written token, so failure lines must not
    // include the command's contents.
    EXPECT_EQ(lines.find("tok"), std::string::npos) << "a token was written: " << lines;
}

// Commands split three ways: calls to the service run on Service; the keychain and token commands
// run on Ordered; reading files, decoding previews, notifications and the autostart read run on
// Blocking.
TEST(Answers, ServiceCallsAndBlockingWorkRunInPoolsOfTheirOwn) {
    using toolkit::Lane;
    struct Case {
        const char* name;
        Command command;
        Lane lane;
    };
    const Case cases[] = {
        {"sign-in", command::SignIn{.email = "a@b", .password = {}}, Lane::Service},
        {"list", command::LoadList{.token = "t", .filter = StatusFilter::All}, Lane::Service},
        {"thread", command::LoadDetail{.token = "t", .id = "c1"}, Lane::Service},
        {"read mark", command::MarkRead{.token = "t", .id = "c1"}, Lane::Service},
        {"restore (keychain first)", command::Restore{}, Lane::Ordered},
        {"store token", command::StoreToken{.token = "t"}, Lane::Ordered},
        {"sign-out", command::ClearToken{}, Lane::Ordered},
        {"forget session", command::ForgetSession{}, Lane::Ordered},
        {"picked files", command::ReadFiles{.id = "c1", .paths = {}}, Lane::Blocking},
        {"preview (decoding)", command::LoadPreview{.attachment_id = "a", .link = "l"},
         Lane::Blocking},
        {"notification", command::Notify{.title = "T", .body = "B"}, Lane::Blocking},
        {"start at login", command::ReadAutostart{}, Lane::Blocking},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Effects::lane(toolkit::Payload(c.command)), c.lane) << c.name;
}

} // namespace
} // namespace bv
