// Acting on the open conversation: the reply with its files, status changes and take-overs, team
// messages and notes, translations and the three busy flags. Messages fed to the core, state and
// returned tasks compared.

#include "fixtures.hpp"
#include "text/trim.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace bv {
namespace {

using api::ApiError;
using Kind = api::ApiError::Kind;
using i18n::Key;
using toolkit::Action;
using toolkit::EditorAction;
using toolkit::EditorContent;
using toolkit::Task;

// Builds an agent reply with a fixed text, so two calls with the same id and attachments compare
// equal; the tests use this to state exactly which message a successful send should append to the
// thread.
api::Message created(std::string id, std::vector<api::Attachment> attachments = {}) {
    api::Message m;
    m.id = std::move(id);
    m.content = "Thanks, on it.";
    m.sender_type = "AGENT";
    m.attachments = std::move(attachments);
    return m;
}

// An inbox with conversation "a" open, its thread loaded, and a reply being written.
App writing(std::string text = "  Hello there \n", std::vector<files::Outgoing> pending = {}) {
    // Fills the workspace of a fresh inbox by hand, without going through the open-conversation
    // messages, so no request ids are spent before a test starts counting them.
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    // The reply goes to the selected id; the default text has blanks and a newline around it so a
    // send can be checked against its trimmed form "Hello there".
    ws->selected_id = "a";
    api::ConversationDetail d;
    d.id = "a";
    // The thread already holds m1, which lets a later answer carrying m1 show that a message
    // already present is not appended a second time.
    d.messages = {created("m1")};
    ws->detail = d;
    // Cursor and anchor both start at 0, so the tests can compare the whole EditorContent after a
    // send and find it unchanged.
    ws->composer = EditorContent{.text = std::move(text), .position = 0, .anchor = 0};
    ws->pending_files = std::move(pending);
    return app;
}

TEST(Send, SendsTheTrimmedTextAndThePendingFilesOnce) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<files::Outgoing> pending;
        std::optional<command::SendReply> sent; // none: nothing happens
    };
    // A reply needs either non-blank text or at least one file; blank text alone, including a
    // no-break space, gives no task, while blanks with a file send an empty text.
    const Case cases[] = {
        {"text", "  Hello there \n", {}, command::SendReply{test::token, "a", "Hello there", {}}},
        {"files and no text",
         " \n\t",
         {test::file("x.txt")},
         command::SendReply{test::token, "a", "", {test::file("x.txt")}}},
        {"text and files",
         "hi",
         {test::file("x.txt"), test::file("y.txt")},
         command::SendReply{test::token, "a", "hi", {test::file("x.txt"), test::file("y.txt")}}},
        {"only blanks", " \u00a0\n ", {}, std::nullopt},
        {"empty", "", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = writing(c.text, c.pending);
        // The whole workspace is copied so the refused cases can prove that nothing at all
        // changed, not only the composer.
        const auto before = *app.screen.workspace();
        const auto task = app.update(Message::Send{});
        auto* ws = app.screen.workspace();
        if (!c.sent) {
            EXPECT_EQ(task, Task::none());
            EXPECT_EQ(*ws, before);
            continue;
        }
        // A sent case must set the sending flag and keep the composer and files, since only the
        // answer decides whether they are cleared or kept for another try.
        EXPECT_EQ(task, perform(*c.sent));
        EXPECT_TRUE(ws->sending);
        // Everything stays in place until the answer.
        EXPECT_EQ(ws->composer, before.composer);
        EXPECT_EQ(ws->pending_files, before.pending_files);
    }
    // Even with text in the composer, no selected conversation means there is no id to send to, so
    // no task comes back.
    auto nothing_open = writing();
    nothing_open.screen.workspace()->selected_id.reset();
    EXPECT_EQ(nothing_open.update(Message::Send{}), Task::none());
}

TEST(Send, TheFilesBytesAreSharedWithTheReplyNotCopied) {
    auto app = writing("x", {test::file("x.txt")});
    const auto task = app.update(Message::Send{});
    // Each ASSERT stops the test before the next step would dereference a null: the task must be a
    // Perform, its payload a Command, and that command a SendReply.
    const auto* perform = std::get_if<Task::Perform>(&task.work);
    ASSERT_NE(perform, nullptr);
    const auto* command = perform->command.get<Command>();
    ASSERT_NE(command, nullptr);
    const auto* reply = std::get_if<command::SendReply>(command);
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->files.size(), 1u);
    // After the send the file is still pending, so the command's bytes can be compared with those
    // held by the composer.
    EXPECT_EQ(reply->files[0].bytes, app.screen.workspace()->pending_files[0].bytes);
}

TEST(BusyFlags, ARequestInFlightRefusesAnotherOfItsKind) {
    struct Case {
        const char* name;
        // A plain function pointer, which the captureless lambdas below convert to, sets one busy
        // flag before the message is fed.
        void (*set)(Workspace&);
        Message message;
    };
    const auto sending = [](Workspace& ws) { ws.sending = true; };
    const auto acting = [](Workspace& ws) { ws.action_busy = true; };
    const auto posting = [](Workspace& ws) { ws.side_busy = true; };
    // Each flag is paired with every message of its own kind: sending blocks send, typing and file
    // removal; action_busy blocks status and take-over; side_busy blocks posting and typing a
    // post.
    const Case cases[] = {
        {"send while sending", sending, Message::Send{}},
        {"typing while sending", sending,
         Message::ComposerAction{EditorAction{EditorAction::Kind::Edit, "typed", 5, 5}}},
        {"removing a file while sending", sending, Message::RemovePending{0}},
        {"status while acting", acting, Message::SetStatus{ConversationStatus::Closed}},
        {"take-over while acting", acting, Message::TakeOver{}},
        {"a post while posting", posting, Message::SubmitSide{}},
        {"typing a post while posting", posting, Message::SideInput{"more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = writing("reply", {test::file("x.txt")});
        auto* ws = app.screen.workspace();
        // A panel and side input are set so that SubmitSide and SideInput would have something to
        // act on if their flag did not refuse them.
        ws->panel = PanelKind::Notes;
        ws->side_input = "note";
        c.set(*ws);
        const auto before = *ws;
        EXPECT_EQ(app.update(c.message), Task::none());
        // A refusal must leave the workspace identical, not just return no task.
        EXPECT_EQ(*app.screen.workspace(), before);
    }
}

TEST(BusyFlags, EachFlagRefusesOnlyItsOwnKind) {
    auto app = writing("reply");
    auto* ws = app.screen.workspace();
    ws->panel = PanelKind::Notes;
    ws->side_input = "note";
    // Only the sending flag is set, so the status change and the side post must still produce
    // tasks.
    ws->sending = true;
    EXPECT_NE(app.update(Message::SetStatus{ConversationStatus::Closed}), Task::none());
    EXPECT_NE(app.update(Message::SubmitSide{}), Task::none());
    // The cursor moves and text is selected while the reply is on its way.
    const EditorAction select{EditorAction::Kind::Move, "ignored", 0, 5};
    app.update(Message::ComposerAction{select});
    EXPECT_EQ(ws->composer, (EditorContent{.text = "reply", .position = 0, .anchor = 5}));
    // And a status change and a take-over pressed together start only the first.
    ws->action_busy = false;
    EXPECT_EQ(app.update(Message::SetStatus{ConversationStatus::Waiting}),
              perform(command::SetStatus{test::token, "a", ConversationStatus::Waiting}));
    EXPECT_EQ(app.update(Message::TakeOver{}), Task::none());
}

TEST(Composer, EditsApplyWithoutAnOpenConversation) {
    auto app = test::on_inbox();
    // The composer belongs to the workspace, not to a conversation, so edits land even with
    // nothing open; 6 is the UTF-8 byte length of "héllo", where é takes two bytes.
    app.update(Message::ComposerAction{EditorAction{EditorAction::Kind::Edit, "héllo", 6, 1}});
    EXPECT_EQ(app.screen.workspace()->composer,
              (EditorContent{.text = "héllo", .position = 6, .anchor = 1}));
}

TEST(Sent, AFailureKeepsEverythingTypedForAnotherTry) {
    auto app = writing("  reply  ", {test::file("x.txt")});
    app.update(Message::Send{});
    // The snapshot is taken after the send, so it holds the sending flag and the text as typed,
    // untrimmed.
    const auto before = *app.screen.workspace();
    // A server error answer clears the flag but keeps text, files and thread, and shows the
    // generic error text.
    EXPECT_EQ(app.update(Message::Sent{"a", std::unexpected(ApiError::http(500))}), Task::none());
    auto* ws = app.screen.workspace();
    EXPECT_FALSE(ws->sending);
    EXPECT_EQ(ws->composer, before.composer);
    EXPECT_EQ(ws->pending_files, before.pending_files);
    EXPECT_EQ(ws->detail, before.detail);
    EXPECT_EQ(ws->error, Key::SomethingWrong);

    // And the same reply goes again.
    EXPECT_EQ(app.update(Message::Send{}),
              perform(command::SendReply{test::token, "a", "reply", {test::file("x.txt")}}));

    // A refused session ends the inbox.
    EXPECT_EQ(app.update(Message::Sent{"a", std::unexpected(test::failure(Kind::Unauthorized))}),
              test::session_refused());
    EXPECT_EQ(app.screen, Screen::sign_in(Key::SessionExpired));
}

TEST(Sent, SuccessEmptiesTheComposerShowsTheMessageAndReloads) {
    api::Attachment picture;
    picture.id = "att-9";
    picture.mime_type = "image/png";
    picture.download_url = "https://files.example/att-9";
    auto app = writing("reply", {test::file("x.txt")});
    app.update(Message::Send{});
    auto* ws = app.screen.workspace();
    // An earlier error is set so the test can check that a successful answer clears it.
    ws->error = Key::Unreachable;

    // The list reload takes request 1 and the image attachment's preview takes request 2, wrapped
    // in its own batch; ids count up across all tasks the app issues.
    EXPECT_EQ(app.update(Message::Sent{"a", created("m2", {picture})}),
              batch({test::list_task(1),
                     batch({perform(command::LoadPreview{.attachment_id = "att-9",
                                                         .link = "https://files.example/att-9",
                                                         .request = 2})})}));
    EXPECT_FALSE(ws->sending);
    EXPECT_EQ(ws->composer, EditorContent{});
    EXPECT_TRUE(ws->pending_files.empty());
    EXPECT_FALSE(ws->error.has_value());
    // The returned message is appended after m1, including its attachment.
    ASSERT_EQ(ws->detail->messages.size(), 2u);
    EXPECT_EQ(ws->detail->messages[1], created("m2", {picture}));

    // A live reload got there first: the message is not shown twice.
    ws->composer.text = "again";
    app.update(Message::Send{});
    // m1 is already in the thread, so this answer leaves the count at two.
    app.update(Message::Sent{"a", created("m1")});
    EXPECT_EQ(ws->detail->messages.size(), 2u);
}

TEST(Sent, AnAnswerForAConversationLeftClearsTheFlagAndReloadsTheListOnly) {
    auto app = writing("reply");
    app.update(Message::Send{});
    // Opening b spends request ids 1 and 2 on its thread and read mark, so the list reload in the
    // answer below gets 3.
    app.update(Message::OpenConversation{"b"});
    auto* ws = app.screen.workspace();
    ws->composer.text = "for b";
    ws->error = Key::Unreachable;
    // The opening asked for b's thread (1) and read mark (2).
    EXPECT_EQ(app.update(Message::Sent{"a", created("m2")}),
              batch({test::list_task(3), Task::none()}));
    EXPECT_FALSE(ws->sending);
    // The composer text and the error now belong to b and must survive an answer for a.
    EXPECT_EQ(ws->composer.text, "for b");
    EXPECT_EQ(ws->error, Key::Unreachable);
}

TEST(Sent, TheAnswerTakesOnlyWhatWasSentAndARefusalGivesItBack) {
    // Files picked while the reply is on its way are for the next one.
    auto app = writing("reply", {test::file("x.txt")});
    auto* ws = app.screen.workspace();
    app.update(Message::Send{});
    // A file picked for "a" while the reply is in flight joins the pending list; the success
    // removes only the file that was sent.
    app.update(Message::FilesPicked{"a", {test::file("y.txt")}});
    app.update(Message::Sent{"a", created("m2")});
    EXPECT_EQ(ws->pending_files, std::vector{test::file("y.txt")});
    EXPECT_EQ(ws->composer.text, "");

    // Left and opened again while it was on its way, the refused reply is back for another try.
    app = writing("reply", {test::file("x.txt")});
    // The workspace pointer is read again from the newly assigned app instead of reusing the
    // previous one.
    ws = app.screen.workspace();
    app.update(Message::Send{});
    app.update(Message::OpenConversation{"b"});
    app.update(Message::OpenConversation{"a"});
    // After leaving and reopening "a", the refusal is expected to put the sent text and file back
    // into its composer.
    app.update(Message::Sent{"a", std::unexpected(ApiError::http(500))});
    EXPECT_EQ(ws->composer.text, "reply");
    EXPECT_EQ(ws->pending_files, std::vector{test::file("x.txt")});
    EXPECT_EQ(app.update(Message::Send{}),
              perform(command::SendReply{test::token, "a", "reply", {test::file("x.txt")}}));
}

TEST(Actions, StatusAndTakeOverReloadWhatChanged) {
    auto app = writing();
    EXPECT_EQ(app.update(Message::SetStatus{ConversationStatus::Closed}),
              perform(command::SetStatus{test::token, "a", ConversationStatus::Closed}));
    EXPECT_TRUE(app.screen.workspace()->action_busy);
    app.screen.workspace()->error = Key::Unreachable;
    // A successful status change reloads the list (request 1) and the open conversation's detail
    // (request 2), clears the flag and clears the error.
    EXPECT_EQ(app.update(Message::ActionDone{"a", std::nullopt}),
              batch({test::list_task(1), perform(command::LoadDetail{test::token, "a", 2})}));
    EXPECT_FALSE(app.screen.workspace()->action_busy);
    EXPECT_FALSE(app.screen.workspace()->error.has_value());

    EXPECT_EQ(app.update(Message::TakeOver{}),
              perform(command::Assign{test::token, "a", test::session().user.id}));
    // Answering the list with request 1 settles it; opening b then spends 3 and 4, so the
    // take-over's answer for a reloads only the list, as request 5, with no detail since a is not
    // shown.
    app.update(Message::ListLoaded{StatusFilter::All, api::ConversationsPage{}, 1});
    app.update(Message::OpenConversation{"b"}); // b's thread (3) and read mark (4)
    EXPECT_EQ(app.update(Message::ActionDone{"a", std::nullopt}), batch({test::list_task(5)}))
        << "the list reloads even after moving on";

    app.update(Message::TakeOver{});
    // A forbidden take-over issues no task, clears the flag and shows the not-allowed text.
    EXPECT_EQ(app.update(Message::ActionDone{"b", ApiError::of(Kind::Forbidden)}), Task::none());
    EXPECT_FALSE(app.screen.workspace()->action_busy);
    EXPECT_EQ(app.screen.workspace()->error, Key::NotAllowed);

    // With no conversation selected, neither take-over nor status change has an id to act on.
    auto idle = test::on_inbox();
    EXPECT_EQ(idle.update(Message::TakeOver{}), Task::none()) << "nothing open";
    EXPECT_EQ(idle.update(Message::SetStatus{ConversationStatus::Active}), Task::none());
}

TEST(SidePanel, PostsTheTrimmedInputToTheOpenPanel) {
    struct Case {
        const char* name;
        bool open;
        std::optional<PanelKind> panel;
        std::string input;
        Task task;
    };
    // The post goes to the panel that is open, with trimmed text; blank input, no open panel or no
    // selected conversation each give no task.
    const Case cases[] = {
        {"team message", true, PanelKind::TeamChat, "  ping \n",
         perform(command::PostSide{test::token, "a", PanelKind::TeamChat, "ping"})},
        {"note", true, PanelKind::Notes, "remember",
         perform(command::PostSide{test::token, "a", PanelKind::Notes, "remember"})},
        {"blank", true, PanelKind::Notes, " \t", Task::none()},
        {"no panel", true, std::nullopt, "remember", Task::none()},
        {"nothing open", false, PanelKind::Notes, "remember", Task::none()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        auto* ws = app.screen.workspace();
        // Only the open cases select a conversation; the inbox from on_inbox starts with none.
        if (c.open) ws->selected_id = "a";
        ws->panel = c.panel;
        app.update(Message::SideInput{c.input});
        EXPECT_EQ(ws->side_input, c.input) << "kept as typed";
        EXPECT_EQ(app.update(Message::SubmitSide{}), c.task);
        // The side busy flag is set exactly when a post was started.
        EXPECT_EQ(ws->side_busy, !c.task.is_none());
        // The input keeps its blanks and is not emptied on submit; only a successful answer for
        // the shown panel empties it.
        EXPECT_EQ(ws->side_input, c.input) << "kept until the answer";
    }
}

TEST(SidePanel, TheAnswerReloadsWhatWasPostedToAndKeepsTheOtherPanelsText) {
    auto app = writing();
    auto* ws = app.screen.workspace();
    app.update(Message::TogglePanel{PanelKind::TeamChat});
    app.update(Message::SideInput{"ping"});
    app.update(Message::SubmitSide{});
    // Before the answer the agent moves to the notes. Typing waits for the post (the input is
    // refused while one is in flight), so the note below stands for text held in the other
    // panel's input when the answer comes.
    app.update(Message::TogglePanel{PanelKind::Notes});
    EXPECT_EQ(ws->side_input, "") << "switching empties the input";
    app.update(Message::SideInput{"typed meanwhile"});
    EXPECT_EQ(ws->side_input, "");
    // Written directly because SideInput is refused while side_busy is set.
    ws->side_input = "a note";
    ws->error = Key::Unreachable;
    // The panel's own load (1) is answered.
    app.update(Message::TeamLoaded{"a", std::vector<api::CollabMessage>{}, 1});
    // A successful team post reloads the team messages it went to, clears the flag and error, and
    // leaves the notes input alone because that panel was not posted to.
    EXPECT_EQ(app.update(Message::SidePosted{PanelKind::TeamChat, "a", std::nullopt}),
              perform(command::LoadTeam{test::token, "a", 2}));
    EXPECT_FALSE(ws->side_busy);
    EXPECT_EQ(ws->side_input, "a note");
    EXPECT_FALSE(ws->error.has_value());

    app.update(Message::SubmitSide{});
    // A successful note reloads the conversation detail as request 3, and the note input is
    // emptied because its panel is the one shown.
    EXPECT_EQ(app.update(Message::SidePosted{PanelKind::Notes, "a", std::nullopt}),
              perform(command::LoadDetail{test::token, "a", 3}));
    EXPECT_EQ(ws->side_input, "");

    // A failure keeps the text; an answer for a conversation left only clears the flag.
    app.update(Message::SideInput{"again"});
    app.update(Message::SubmitSide{});
    // A failed post keeps the typed text and shows the generic error.
    EXPECT_EQ(app.update(Message::SidePosted{PanelKind::Notes, "a", ApiError::http(502)}),
              Task::none());
    EXPECT_EQ(ws->side_input, "again");
    EXPECT_EQ(ws->error, Key::SomethingWrong);
    app.update(Message::SubmitSide{});
    // After moving to b, the late success for a only clears the flag; b's input and the earlier
    // error stay as they are.
    app.update(Message::OpenConversation{"b"});
    ws->side_input = "for b";
    EXPECT_EQ(app.update(Message::SidePosted{PanelKind::Notes, "a", std::nullopt}), Task::none());
    EXPECT_EQ(ws->side_input, "for b");
    EXPECT_EQ(ws->error, Key::SomethingWrong);
}

TEST(SidePanel, ARefusedPostEmptiedMeanwhileComesBackToItsPanel) {
    struct Case {
        const char* name;
        std::vector<Message> meanwhile; // while the note is on its way
        std::string input;              // after the refusal
    };
    // Toggling the same panel twice closes it and opens it again.
    const Message notes = Message::TogglePanel{PanelKind::Notes};
    // The refused note's text comes back only when a's notes panel is shown again; with the team
    // panel or another conversation shown, the input stays empty.
    const Case cases[] = {
        {"nothing done", {}, "remember"},
        {"the panel closed and opened again", {notes, notes}, "remember"},
        {"the conversation left and opened again",
         {Message::OpenConversation{"b"}, Message::OpenConversation{"a"}},
         "remember"},
        {"the other panel shown", {Message::TogglePanel{PanelKind::TeamChat}}, ""},
        {"another conversation open", {Message::OpenConversation{"b"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = writing();
        auto* ws = app.screen.workspace();
        app.update(notes);
        app.update(Message::SideInput{" remember "});
        app.update(Message::SubmitSide{});
        for (const auto& m : c.meanwhile)
            app.update(m);
        app.update(Message::SidePosted{PanelKind::Notes, "a", ApiError::http(500)});
        // Compared trimmed because the text put back may be the sent, trimmed form rather than the
        // typed " remember ".
        EXPECT_EQ(text::trim(ws->side_input), c.input);
        EXPECT_EQ(ws->error, Key::SomethingWrong);
    }
}

TEST(Translations, AskShowHideAndDropLateAnswers) {
    auto app = writing();
    // The app's language decides the target code sent with the request, "de" here.
    app.language = Lang::German;
    auto* ws = app.screen.workspace();
    EXPECT_EQ(app.update(Message::ToggleTranslation{"m1"}),
              perform(command::Translate{test::token, "m1", "de"}));
    // The entry is marked pending as soon as it is asked for, and the answer replaces it with the
    // text.
    EXPECT_EQ(ws->translations.at("m1"), Translation::pending());
    app.update(Message::Translated{"m1", std::string("Hallo")});
    EXPECT_EQ(ws->translations.at("m1"), Translation::done("Hallo"));

    // Hidden without a request, asked again with one.
    EXPECT_EQ(app.update(Message::ToggleTranslation{"m1"}), Task::none());
    EXPECT_TRUE(ws->translations.empty());

    // Given up before the answer: the answer is dropped.
    app.update(Message::ToggleTranslation{"m2"});
    app.update(Message::ToggleTranslation{"m2"});
    // m2 was asked for and hidden before the answer, so the answer finds no entry and is dropped.
    EXPECT_EQ(app.update(Message::Translated{"m2", std::string("late")}), Task::none());
    EXPECT_TRUE(ws->translations.empty());

    // A failure removes the entry and shows why.
    app.update(Message::ToggleTranslation{"m3"});
    // A network failure removes the pending entry and shows the unreachable text.
    EXPECT_EQ(app.update(Message::Translated{"m3", std::unexpected(ApiError::of(Kind::Network))}),
              Task::none());
    EXPECT_TRUE(ws->translations.empty());
    EXPECT_EQ(ws->error, Key::Unreachable);

    // Another conversation empties them; the old answer finds no entry.
    app.update(Message::ToggleTranslation{"m4"});
    app.update(Message::OpenConversation{"b"});
    // Opening b cleared all translations, so the late answer for m4 finds nothing to fill.
    app.update(Message::Translated{"m4", std::string("late")});
    EXPECT_TRUE(ws->translations.empty());
}

} // namespace
} // namespace bv
