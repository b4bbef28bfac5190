// Opening a conversation, its thread's and team chat's answers, the side panel and the previews
// of its image attachments: messages fed to the core, state and returned tasks compared.

#include "core/previews.hpp"
#include "fixtures.hpp"
#include "realtime/queue.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace bv {
namespace {

using api::ApiError;
using Kind = api::ApiError::Kind;
using i18n::Key;
using toolkit::Task;

// The load a preview is expected to be asked with: the attachment's id, its download link and its
// request number.
Task preview_task(const std::string& id, const std::string& link, std::uint64_t request) {
    return perform(command::LoadPreview{.attachment_id = id, .link = link, .request = request});
}

// Builds an attachment whose link, unless given, is an https address ending in its id, so that
// cases vary only the type, size or link they care about.
api::Attachment attachment(std::string id, std::optional<std::string> mime,
                           std::optional<std::uint64_t> size = std::nullopt,
                           std::optional<std::string> link = std::nullopt) {
    api::Attachment a;
    a.id = id;
    a.mime_type = std::move(mime);
    a.size = size;
    a.download_url = link ? std::move(link) : "https://files.example/" + id;
    return a;
}

// A visitor's "hello" message carrying the given attachments.
api::Message hello_message(std::string id, std::vector<api::Attachment> attachments = {}) {
    api::Message m;
    m.id = std::move(id);
    m.content = "hello";
    m.sender_type = "VISITOR";
    m.attachments = std::move(attachments);
    return m;
}

// An ACTIVE conversation detail holding the given messages.
api::ConversationDetail detail_of(std::string id, std::vector<api::Message> messages = {}) {
    api::ConversationDetail d;
    d.id = std::move(id);
    d.status = "ACTIVE";
    d.messages = std::move(messages);
    return d;
}

// Wraps a detail as the answer to a thread load. The request number defaults to 0.
Message::DetailLoaded detail_loaded(std::string id, api::ConversationDetail d,
                                    std::uint64_t request = 0) {
    return Message::DetailLoaded{std::move(id), Box<api::ConversationDetail>(std::move(d)),
                                 request};
}

// A 1×1 preview whose four bytes are all 255.
files::Preview picture() {
    return files::Preview{
        .width = 1,
        .height = 1,
        .pixels = std::make_shared<const std::vector<std::uint8_t>>(4, std::uint8_t{255})};
}

// An inbox with conversation "a" open and everything that belongs to it filled in.
App with_open_conversation() {
    // Gives every field that belongs to the open conversation a non-empty value, so that opening
    // another one shows which fields it clears and which it keeps.
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    // "b" is listed twice, with 3 and 5 unread, so the test can see that opening it zeroes only
    // the first row with that id.
    ws->conversations = {test::row("a", 0), test::row("b", 3), test::row("b", 5)};
    ws->selected_id = "a";
    ws->detail = detail_of("a", {hello_message("m1")});
    ws->composer = toolkit::EditorContent{.text = "draft reply", .position = 3, .anchor = 3};
    ws->copied_id = "m1";
    ws->translations["m1"] = Translation::done("hallo");
    ws->hidden_draft = "m1";
    ws->pending_files = {files::Outgoing{.name = "a.txt", .mime = "text/plain", .bytes = {}}};
    ws->previews["att"] = picture();
    ws->team_messages = std::vector<api::CollabMessage>{};
    ws->side_input = "note";
    ws->sending = ws->action_busy = ws->side_busy = true;
    ws->error = Key::SomethingWrong;
    return app;
}

// The fresh inbox numbers its requests from 1 in the order it asks. With the team chat panel open,
// the team chat is asked for first (1), then the thread (2) and the read mark (3). Otherwise only
// the thread (1) and the read mark (2) are asked for.
TEST(OpenConversation, ClearsWhatBelongedToTheOldOneAndLoadsTheNewOne) {
    struct Case {
        const char* name;
        std::optional<PanelKind> panel;
        Task tasks;
    };
    const Case cases[] = {
        {"no panel", std::nullopt, batch({test::detail_task("b", 1), test::read_task("b", 2)})},
        {"notes", PanelKind::Notes, batch({test::detail_task("b", 1), test::read_task("b", 2)})},
        {"team chat", PanelKind::TeamChat,
         batch({test::team_task("b", 1), test::detail_task("b", 2), test::read_task("b", 3)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = with_open_conversation();
        app.screen.workspace()->panel = c.panel;
        EXPECT_EQ(app.update(Message::OpenConversation{"b"}), c.tasks);

        // The expected workspace is a second copy of the starting state with each change that
        // opening "b" should make.
        auto expected = *with_open_conversation().screen.workspace();
        expected.panel = c.panel;
        expected.selected_id = "b";
        expected.detail.reset();
        // The reply being written goes aside with its conversation.
        expected.unsent["a"] = Unsent{expected.composer, expected.pending_files};
        expected.composer = {};
        expected.copied_id.reset();
        expected.translations.clear();
        expected.hidden_draft.reset();
        expected.pending_files.clear();
        expected.previews.clear();
        expected.team_messages.reset();
        expected.side_input.clear();
        // conversations[2], the second "b" row, keeps its 5 unread.
        expected.conversations[1].unread_count = 0; // the first row with the id only
        expected.focus_composer = true;
        // Mirrors the ledger: each load gets the next number, and its ledger entry records that
        // number as in flight.
        std::uint64_t request = 0;
        if (c.panel == PanelKind::TeamChat) expected.ledger.teams["b"].in_flight = ++request;
        expected.ledger.threads["b"].in_flight = ++request;
        expected.ledger.reads["b"].in_flight = ++request;
        // The panel, the error line and the busy flags stay as they were.
        EXPECT_EQ(*app.screen.workspace(), expected);
    }
}

// Walks one session through a, b, a, c, b, c and then a sign-out. It checks that each
// conversation's unsent composer and files are set aside on leaving and given back on return, and
// that a conversation left with nothing written keeps no entry.
TEST(OpenConversation, EachConversationKeepsItsUnsentReplyUntilSignOut) {
    const auto file = [](std::string name) {
        return files::Outgoing{
            .name = name,
            .mime = "text/plain",
            .bytes = std::make_shared<const std::vector<std::uint8_t>>(name.begin(), name.end())};
    };
    // Position and anchor differ, so the check on return covers the selection as well as the text.
    const toolkit::EditorContent half{.text = "Your refund is", .position = 4, .anchor = 9};
    auto app = test::on_inbox();
    // The same pointer is used until the sign-out. After signing in again it is fetched anew,
    // since the inbox is built again.
    auto* ws = app.screen.workspace();
    app.update(Message::OpenConversation{"a"});
    ws->composer = half;
    ws->pending_files = {file("label.pdf")};

    // A glance at b: its composer starts empty, a's reply waits aside.
    app.update(Message::OpenConversation{"b"});
    EXPECT_EQ(ws->composer, toolkit::EditorContent{});
    EXPECT_TRUE(ws->pending_files.empty());
    ws->composer.text = "For b";

    // Back at a, its reply is there as it was left, the cursor and selection too; b's waits.
    app.update(Message::OpenConversation{"a"});
    EXPECT_EQ(ws->composer, half);
    EXPECT_EQ(ws->pending_files, std::vector{file("label.pdf")});
    // Only b's reply waits aside, because a's was taken back into the composer on return.
    ASSERT_EQ(ws->unsent.size(), 1u);
    EXPECT_EQ(ws->unsent.at("b").composer.text, "For b");

    // A conversation with nothing written keeps nothing aside, and c shows neither reply.
    ws->composer = {};
    ws->pending_files.clear();
    app.update(Message::OpenConversation{"c"});
    EXPECT_EQ(ws->composer, toolkit::EditorContent{});
    EXPECT_TRUE(ws->pending_files.empty());
    // a was left with an empty composer and no files, so nothing was kept for it.
    EXPECT_EQ(ws->unsent.count("a"), 0u);
    app.update(Message::OpenConversation{"b"});
    EXPECT_EQ(ws->composer.text, "For b");
    app.update(Message::OpenConversation{"c"});

    // Signing out forgets them all: the next session's b starts empty.
    app.update(Message::SignOut{});
    // Signs in with a new token. The test then checks that no unsent reply carried over from the
    // earlier session.
    app.update(Message::SignedIn{test::session("tok-2")});
    ws = app.screen.workspace();
    ASSERT_NE(ws, nullptr);
    EXPECT_TRUE(ws->unsent.empty());
    app.update(Message::OpenConversation{"b"});
    EXPECT_EQ(ws->composer, toolkit::EditorContent{});
}

// Opening the conversation already open returns no task and leaves the whole screen equal to what
// it was.
TEST(OpenConversation, TheOpenOneAgainChangesNothing) {
    auto app = with_open_conversation();
    const auto before = app.screen;
    EXPECT_EQ(app.update(Message::OpenConversation{"a"}), Task::none());
    EXPECT_EQ(app.screen, before);
}

// Room commands go into the workspace's command queue. drain pops everything queued so far, in
// order, so each check sees only the commands from the updates since the last drain.
TEST(OpenConversation, MovesBetweenRoomsOnlyWhileTheLiveChannelIsConnected) {
    auto wakeup = std::make_shared<realtime::Wakeup>();
    auto queue = std::make_shared<realtime::CommandQueue>(wakeup);
    const auto drain = [&] {
        std::vector<realtime::Command> sent;
        while (auto c = queue->pop())
            sent.push_back(*c);
        return sent;
    };
    using Room = realtime::Command;
    using RoomKind = realtime::Command::Kind;

    auto app = test::on_inbox();
    app.update(Message::OpenConversation{"a"});
    EXPECT_TRUE(drain().empty()) << "no connection, no room command";

    // Giving the workspace a Commands handle on the queue is what makes it count as connected for
    // room changes.
    app.screen.workspace()->commands = realtime::Commands(queue);
    app.update(Message::OpenConversation{"b"});
    // The old room is left before the new one is joined.
    EXPECT_EQ(drain(), (std::vector<Room>{{RoomKind::Leave, "a"}, {RoomKind::Join, "b"}}));
    app.update(Message::OpenConversation{"b"});
    EXPECT_TRUE(drain().empty()) << "the open one again";

    auto fresh = test::on_inbox();
    fresh.screen.workspace()->commands = realtime::Commands(queue);
    fresh.update(Message::OpenConversation{"c"});
    // With no conversation open before, there is no Leave, only the Join.
    EXPECT_EQ(drain(), (std::vector<Room>{{RoomKind::Join, "c"}})) << "nothing open to leave";
}

// Opening "b" zeroes its 3 unread at once, so the sum falls from 5 to 2 and the tray's tooltip and
// title are updated before any thread or read answer. Opening an id that is not in the list
// changes no count.
TEST(OpenConversation, TheBadgeGoesBeforeAnyAnswer) {
    auto surface = std::make_shared<test::RecordingSurface>();
    auto app = test::on_inbox();
    app.tray = tray::Tray(surface);
    app.screen.workspace()->conversations = {test::row("a", 2), test::row("b", 3)};
    app.update(Message::OpenConversation{"b"});
    EXPECT_EQ(app.unread_sum(), 2u);
    // The tooltip carries the count in parentheses, and the title carries the bare count.
    EXPECT_EQ(surface->calls, (std::vector<std::string>{"tooltip:Brambleview (2)", "title:2"}));
    app.update(Message::OpenConversation{"not listed"});
    EXPECT_EQ(app.unread_sum(), 2u);
}

// A thread answer is applied only when its id is the selected one. A failed answer for the open
// conversation shows an error line (an HTTP 500 gives SomethingWrong). Answers for another
// conversation, or with nothing open, change nothing.
TEST(DetailLoaded, AppliesOnlyTheOpenConversationsAnswer) {
    struct Case {
        const char* name;
        std::optional<std::string> open;
        Message::DetailLoaded message;
        std::optional<api::ConversationDetail> detail; // afterwards
        std::optional<Key> error;                      // afterwards
        std::optional<Key> error_before = std::nullopt;
    };
    const Case cases[] = {
        {"nothing open", std::nullopt, detail_loaded("a", detail_of("a")), std::nullopt,
         std::nullopt},
        {"another one open", "b", detail_loaded("a", detail_of("a")), std::nullopt, std::nullopt},
        {"the open one", "a", detail_loaded("a", detail_of("a")), detail_of("a"), std::nullopt},
        // Only a loaded list clears the error line; a thread leaves it as it is.
        {"the open one, with an error showing", "a", detail_loaded("a", detail_of("a")),
         detail_of("a"), Key::Unreachable, Key::Unreachable},
        {"a failure of another", "b",
         Message::DetailLoaded{"a", std::unexpected(ApiError::http(500))}, std::nullopt,
         std::nullopt},
        {"a failure of the open one", "a",
         Message::DetailLoaded{"a", std::unexpected(ApiError::http(500))}, std::nullopt,
         Key::SomethingWrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        app.screen.workspace()->selected_id = c.open;
        app.screen.workspace()->error = c.error_before;
        // Here the selection is set directly rather than through OpenConversation, so no focus is
        // pending and no task comes back.
        EXPECT_EQ(app.update(c.message), Task::none());
        EXPECT_EQ(app.screen.workspace()->detail, c.detail);
        EXPECT_EQ(app.screen.workspace()->error, c.error);
    }
}

// Opening b after a makes a's late answer a stray, so no detail is shown.
TEST(DetailLoaded, AnAnswerAfterSigningOutOrForALeftConversationIsDropped) {
    auto app = test::on_inbox();
    app.update(Message::OpenConversation{"a"});
    app.update(Message::OpenConversation{"b"});
    app.update(detail_loaded("a", detail_of("a")));
    EXPECT_FALSE(app.screen.workspace()->detail.has_value());

    app.update(Message::SignOut{});
    EXPECT_EQ(app.update(detail_loaded("b", detail_of("b"))), Task::none());
    // After signing out, a thread answer leaves the screen as the plain sign-in card with no
    // notice.
    EXPECT_EQ(app.screen, Screen::sign_in());

    // Signed in again, nothing is open: the old answer still finds no place.
    app.update(Message::SignedIn{test::session()});
    EXPECT_EQ(app.update(detail_loaded("b", detail_of("b"))), Task::none());
    EXPECT_FALSE(app.screen.workspace()->detail.has_value());
}

// The composer is focused only by the first thread to show after an opening. Later reloads and
// typing in the side panel take the flag away. A failed first answer leaves it for the next
// reload. Leaving and reopening sets it again.
TEST(DetailLoaded, TheComposerTakesTheFocusOnlyWhenTheThreadTheAgentOpenedFirstShows) {
    struct Case {
        const char* name;
        std::vector<Message> before; // after the agent opens "a"
        Task task;                   // of the thread of "a" arriving then
    };
    const Task focus = focus_widget(composer_id);
    const auto failed = [] {
        return Message::DetailLoaded{"a", std::unexpected(ApiError::http(500))};
    };
    const Case cases[] = {
        {"the thread just opened", {}, focus},
        {"a reload after it showed (a tick, a live event, a reply sent)",
         {detail_loaded("a", detail_of("a"))},
         Task::none()},
        {"the agent typed in the side panel meanwhile", {Message::SideInput{"note"}}, Task::none()},
        {"the first answer failed: the reload shows it first", {failed()}, focus},
        {"opened, left and opened again",
         {Message::OpenConversation{"b"}, Message::OpenConversation{"a"}},
         focus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        app.update(Message::OpenConversation{"a"});
        for (const auto& m : c.before)
            app.update(m);
        EXPECT_EQ(app.update(detail_loaded("a", detail_of("a"))), c.task);
        // Once a thread for the open conversation has been applied, the focus flag is always
        // cleared, whether or not focus was returned.
        EXPECT_FALSE(app.screen.workspace()->focus_composer);
    }
}

// An Unauthorized answer forgets the session, focuses the e-mail field and puts up the sign-in
// card with the SessionExpired notice.
TEST(DetailLoaded, ARefusedSessionEndsTheInbox) {
    auto app = test::on_inbox();
    app.screen.workspace()->selected_id = "a";
    EXPECT_EQ(
        app.update(Message::DetailLoaded{"a", std::unexpected(test::failure(Kind::Unauthorized))}),
        test::session_refused());
    EXPECT_EQ(app.screen, Screen::sign_in(Key::SessionExpired));
}

// PNG, JPEG, GIF and WebP attachments are chosen when their link is https and their size is at
// most 5 MiB ("at-limit" passes, one byte more does not). A plain http link, SVG, an upper-case
// type and a missing type are all skipped. With nothing asked for yet, m2, the last message, is
// numbered first (gif 1, webp 2), then m1 (png 3, at-limit 4). The batch itself still lists them
// in thread order.
TEST(Previews, ChoosesTheImagesWithASecureLinkAndAnAllowedSize) {
    const std::uint64_t limit = 5 * 1024 * 1024;
    auto app = test::on_inbox();
    app.screen.workspace()->selected_id = "a";
    const auto thread = detail_of(
        "a", {hello_message(
                  "m1",
                  {attachment("png", "image/png"),
                   attachment("plain-link", "image/png", std::nullopt, "http://files.example/x"),
                   attachment("svg", "image/svg+xml"), attachment("caps", "IMAGE/PNG"),
                   attachment("no-type", std::nullopt), attachment("at-limit", "image/jpeg", limit),
                   attachment("over-limit", "image/jpeg", limit + 1)}),
              hello_message("m2", {attachment("gif", "image/gif"), attachment("webp", "image/webp"),
                                   attachment("pdf", "application/pdf")})});
    // In thread order; numbered as asked for: the last message, in view on opening, first.
    EXPECT_EQ(app.update(detail_loaded("a", thread)),
              batch({preview_task("png", "https://files.example/png", 3),
                     preview_task("at-limit", "https://files.example/at-limit", 4),
                     preview_task("gif", "https://files.example/gif", 1),
                     preview_task("webp", "https://files.example/webp", 2)}));
    using Entries = std::map<std::string, std::optional<files::Preview>>;
    // Each chosen preview gets an empty placeholder while its download is on its way.
    EXPECT_EQ(app.screen.workspace()->previews, (Entries{{"png", std::nullopt},
                                                         {"at-limit", std::nullopt},
                                                         {"gif", std::nullopt},
                                                         {"webp", std::nullopt}}));
}

// Traces the request numbers through one visit. The first thread answer asks for p1 (3) and
// focuses the composer. Reloads ask for nothing more, even after p1's download failed. A new
// message's preview is asked for on the reload that brings it. Reopening the conversation asks for
// all its previews again.
TEST(Previews, EachIsAskedForOncePerVisitAndAFailureIsNotRetried) {
    auto app = test::on_inbox();
    app.update(Message::OpenConversation{"a"});
    const auto thread = detail_of("a", {hello_message("m1", {attachment("p1", "image/png")})});
    const Task focus = focus_widget(composer_id);
    // The opening asked for the thread (1) and the read mark (2); the preview is 3.
    EXPECT_EQ(app.update(detail_loaded("a", thread, 1)),
              batch({batch({preview_task("p1", "https://files.example/p1", 3)}), focus}));
    // The reload before the answer, and after a failed one, ask for nothing.
    EXPECT_EQ(app.update(Message::Tick{}),
              batch({perform(command::LoadList{
                         .token = test::token, .filter = StatusFilter::All, .request = 4}),
                     test::detail_task("a", 5)}));
    // p1 has already been asked for in this visit, and the thread has already shown, so there is
    // neither a preview nor a focus task.
    EXPECT_EQ(app.update(detail_loaded("a", thread, 5)), Task::none());
    // A failed download stores an empty entry. Later reloads see that entry and do not ask again.
    EXPECT_EQ(app.update(Message::PreviewLoaded{"p1", std::nullopt, 3}), Task::none());
    app.update(Message::Tick{}); // the list is still on its way: the thread only (6)
    EXPECT_EQ(app.update(detail_loaded("a", thread, 6)), Task::none());
    EXPECT_EQ(app.screen.workspace()->previews.at("p1"), std::nullopt);

    // A new message arriving with a reload gets its preview on that reload.
    auto longer = thread;
    longer.messages.push_back(hello_message("m2", {attachment("p2", "image/webp")}));
    app.update(Message::Tick{});
    // The tick asked for the thread as 7, so p2 takes 8.
    EXPECT_EQ(app.update(detail_loaded("a", longer, 7)),
              batch({preview_task("p2", "https://files.example/p2", 8)}));
    app.update(Message::PreviewLoaded{"p2", picture(), 8});
    EXPECT_EQ(app.screen.workspace()->previews.at("p2"), picture());

    // Coming back to the conversation asks again: b's thread (9) and read mark (10), then a's
    // thread (11) (its first read mark is still on its way); the last message's preview first
    // (12), then p1 (13).
    app.update(Message::OpenConversation{"b"});
    app.update(Message::OpenConversation{"a"});
    EXPECT_EQ(app.update(detail_loaded("a", longer, 11)),
              batch({batch({preview_task("p1", "https://files.example/p1", 13),
                            preview_task("p2", "https://files.example/p2", 12)}),
                     focus}));
}

// p1's download answers after the agent has moved to b. Opening b cleared the previews, and the
// late picture is not stored.
TEST(Previews, APictureForALeftConversationIsDropped) {
    auto app = test::on_inbox();
    app.update(Message::OpenConversation{"a"});
    app.update(
        detail_loaded("a", detail_of("a", {hello_message("m1", {attachment("p1", "image/png")})})));
    app.update(Message::OpenConversation{"b"});
    // Asked for as 3, after a's thread (1) and read mark (2).
    EXPECT_EQ(app.update(Message::PreviewLoaded{"p1", picture(), 3}), Task::none());
    EXPECT_TRUE(app.screen.workspace()->previews.empty());
}

// A picture as large as a preview gets.
files::Preview largest_picture() {
    // A 640×640 picture holding largest_preview bytes, so that two of them fill the budget set
    // below.
    return files::Preview{.width = 640,
                          .height = 640,
                          .pixels = std::make_shared<const std::vector<std::uint8_t>>(
                              previews::largest_preview, std::uint8_t{128})};
}

// The budget holds two largest pictures, and only one download may run at a time. Previews for the
// messages in view are fetched first. Once over the budget, a picture outside the last reported
// view is dropped, and fetching ahead stops.
TEST(Previews, WhatIsInViewComesFirstAndWhatWasNotShownIsDroppedOverTheBudget) {
    auto app = test::on_inbox();
    app.update(Message::OpenConversation{"a"}); // the thread (1) and the read mark (2)
    auto* ws = app.screen.workspace();
    ws->preview_keeping.budget = 2 * previews::largest_preview;
    ws->preview_keeping.at_once = 1;
    const auto thread = detail_of("a", {hello_message("m1", {attachment("p1", "image/png")}),
                                        hello_message("m2", {attachment("p2", "image/png")}),
                                        hello_message("m3", {attachment("p3", "image/png")}),
                                        hello_message("m4", {attachment("p4", "image/png")})});
    const auto link = [](const char* id) { return std::string("https://files.example/") + id; };
    // The thread opens on its last message.
    EXPECT_EQ(app.update(detail_loaded("a", thread, 1)),
              batch({batch({preview_task("p4", link("p4"), 3)}), focus_widget(composer_id)}));
    // Scrolled to its start while the one download allowed is on its way: the messages in view
    // come next.
    EXPECT_EQ(app.update(Message::ThreadShown{"m1", "m2"}), Task::none());
    // p4 has arrived, and the next download comes from the view reported as m1..m2, so p1 follows
    // as 4.
    EXPECT_EQ(app.update(Message::PreviewLoaded{"p4", largest_picture(), 3}),
              batch({preview_task("p1", link("p1"), 4)}));
    EXPECT_EQ(app.update(Message::PreviewLoaded{"p1", largest_picture(), 4}),
              batch({preview_task("p2", link("p2"), 5)}));
    // Over the budget: the picture never shown goes, and nothing more is fetched ahead.
    EXPECT_EQ(app.update(Message::PreviewLoaded{"p2", largest_picture(), 5}), Task::none());
    using Entries = std::map<std::string, std::optional<files::Preview>>;
    // p4 lay outside the last reported view and is gone, while p1 and p2, in view, stay.
    EXPECT_EQ(ws->previews, (Entries{{"p1", largest_picture()}, {"p2", largest_picture()}}));
    // A report about messages of no thread shown changes nothing; back at the end, the dropped
    // picture is asked for again.
    EXPECT_EQ(app.update(Message::ThreadShown{"x1", "x2"}), Task::none());
    // The view is back on m4, so p4 is asked for again as 6, with an empty placeholder until it
    // arrives.
    EXPECT_EQ(app.update(Message::ThreadShown{"m4", "m4"}),
              batch({preview_task("p4", link("p4"), 6)}));
    EXPECT_EQ(ws->previews.at("p4"), std::nullopt);
}

// load_previews chooses nothing on the sign-in card, nor in an inbox whose open conversation has
// no detail yet.
TEST(Previews, NothingIsChosenOffTheInboxOrWhileTheThreadLoads) {
    auto card = test::on_login();
    EXPECT_EQ(card.load_previews(), Task::none());
    auto app = test::on_inbox();
    app.screen.workspace()->selected_id = "a";
    EXPECT_EQ(app.load_previews(), Task::none());
}

// Toggling the kind already shown closes the panel, and toggling another kind switches to it. Each
// toggle empties the side input. The team chat is loaded only when the panel becomes TeamChat with
// a conversation selected.
TEST(SidePanel, TogglingSwitchesKindsEmptiesTheInputAndLoadsTheTeamChat) {
    struct Case {
        const char* name;
        std::optional<PanelKind> before;
        bool open;
        PanelKind toggled;
        std::optional<PanelKind> after;
        Task task;
    };
    const Case cases[] = {
        {"open team chat", std::nullopt, true, PanelKind::TeamChat, PanelKind::TeamChat,
         test::team_task("a", 1)},
        {"team chat, nothing open", std::nullopt, false, PanelKind::TeamChat, PanelKind::TeamChat,
         Task::none()},
        {"open notes", std::nullopt, true, PanelKind::Notes, PanelKind::Notes, Task::none()},
        {"notes to team chat", PanelKind::Notes, true, PanelKind::TeamChat, PanelKind::TeamChat,
         test::team_task("a", 1)},
        {"team chat to notes", PanelKind::TeamChat, true, PanelKind::Notes, PanelKind::Notes,
         Task::none()},
        {"close team chat", PanelKind::TeamChat, true, PanelKind::TeamChat, std::nullopt,
         Task::none()},
        {"close notes", PanelKind::Notes, true, PanelKind::Notes, std::nullopt, Task::none()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = test::on_inbox();
        auto* ws = app.screen.workspace();
        ws->panel = c.before;
        if (c.open) ws->selected_id = "a";
        ws->side_input = "half a note";
        // Two team messages stand in place so that the test can show toggling leaves them until a
        // reload replaces them.
        ws->team_messages = std::vector<api::CollabMessage>(2);
        EXPECT_EQ(app.update(Message::TogglePanel{c.toggled}), c.task);
        EXPECT_EQ(ws->panel, c.after);
        EXPECT_EQ(ws->side_input, "");
        EXPECT_EQ(ws->team_messages->size(), 2u) << "shown until the reload answers";
    }
}

// A team chat answer is applied only for the selected conversation and does not clear the error
// line. A failure keeps the chat shown and sets the error (Forbidden maps to NotAllowed).
TEST(TeamLoaded, AppliesOnlyTheOpenConversationsAnswer) {
    std::vector<api::CollabMessage> chat(1);
    chat[0].id = "t1";
    chat[0].content = "on it";
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    ws->error = Key::Unreachable;

    EXPECT_EQ(app.update(Message::TeamLoaded{"a", chat}), Task::none());
    EXPECT_FALSE(ws->team_messages.has_value()) << "nothing open";
    ws->selected_id = "b";
    app.update(Message::TeamLoaded{"a", chat});
    EXPECT_FALSE(ws->team_messages.has_value()) << "another one open";

    app.update(Message::TeamLoaded{"b", chat});
    EXPECT_EQ(ws->team_messages, chat);
    EXPECT_EQ(ws->error, Key::Unreachable) << "a team chat does not clear the error line";

    // A Forbidden failure for the open conversation keeps the chat already shown and sets
    // NotAllowed on the error line.
    app.update(Message::TeamLoaded{"b", std::unexpected(ApiError::of(Kind::Forbidden))});
    EXPECT_EQ(ws->team_messages, chat) << "a failure keeps what was shown";
    EXPECT_EQ(ws->error, Key::NotAllowed);
}

} // namespace
} // namespace bv
