// Files for the next reply: the dialog, what it picked, the pending list and its limit.

#include "core/attachments.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace bv {
namespace {

using i18n::Key;
using toolkit::Action;
using toolkit::Task;
using Result = std::expected<files::Outgoing, Key>;

// Turns names into the files test::file builds, in order, so that expected lists can be written as
// names.
std::vector<files::Outgoing> files_named(std::initializer_list<const char*> names) {
    std::vector<files::Outgoing> out;
    for (const char* n : names)
        out.push_back(test::file(n));
    return out;
}

// Sets up an inbox with "a" open and with the pending list and error line given. Every case in
// this file starts from this state.
App open_with(std::vector<files::Outgoing> pending, std::optional<Key> error = std::nullopt) {
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    ws->selected_id = "a";
    ws->pending_files = std::move(pending);
    ws->error = error;
    return app;
}

TEST(AttachFiles, OpensTheDialogForTheOpenConversation) {
    auto app = open_with({});
    app.screen.workspace()->sending = true; // the view disables the button; the arm does not look
    // The task is a PickFiles action whose text is the open conversation's id. Its on_files
    // callback turns the dialog's answer into the next task.
    const auto task = app.update(Message::AttachFiles{});
    const auto* action = std::get_if<Action>(&task.work);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->kind, Action::Kind::PickFiles);
    EXPECT_EQ(action->text, "a");
    ASSERT_NE(action->on_files, nullptr);

    // What the dialog gives is read on the blocking pool for that conversation; a cancel
    // answers at once with nothing picked.
    EXPECT_EQ(action->on_files("a", {"/tmp/x.png", "/tmp/y.pdf"}),
              perform(command::ReadFiles{"a", {"/tmp/x.png", "/tmp/y.pdf"}}));
    // An empty pick skips ReadFiles and delivers FilesPicked with no results straight away.
    EXPECT_EQ(action->on_files("a", {}), deliver(Message::FilesPicked{"a", {}}));

    // With no conversation selected, there is nothing to attach to, and no task comes back.
    auto idle = test::on_inbox();
    EXPECT_EQ(idle.update(Message::AttachFiles{}), Task::none());
}

// Valid files are appended until five are pending. With three pending and four picked, "4" and "5"
// fit, "6" and "7" are dropped, and TooManyFiles is shown. A failed read adds nothing and sets the
// error to its key, and the last failure in result order wins. A pick with valid files and no
// failure clears the line. An empty pick changes neither the list nor the error.
TEST(FilesPicked, AddsUpToFiveAndShowsTheLastFailure) {
    struct Case {
        const char* name;
        std::vector<files::Outgoing> pending;
        std::optional<Key> error;
        std::vector<Result> results;
        std::vector<files::Outgoing> after;
        std::optional<Key> error_after;
    };
    const Case cases[] = {
        {"valid files clear the line",
         {},
         Key::Unreachable,
         {test::file("a.png"), test::file("b.pdf")},
         files_named({"a.png", "b.pdf"}),
         std::nullopt},
        {"three pending and four picked",
         files_named({"1", "2", "3"}),
         std::nullopt,
         {test::file("4"), test::file("5"), test::file("6"), test::file("7")},
         files_named({"1", "2", "3", "4", "5"}),
         Key::TooManyFiles},
        {"six picked, none pending",
         {},
         std::nullopt,
         {test::file("1"), test::file("2"), test::file("3"), test::file("4"), test::file("5"),
          test::file("6")},
         files_named({"1", "2", "3", "4", "5"}),
         Key::TooManyFiles},
        {"a rejected file before a valid one",
         {},
         std::nullopt,
         {std::unexpected(Key::FileTypeRejected), test::file("ok.txt")},
         files_named({"ok.txt"}),
         Key::FileTypeRejected},
        {"the last failure wins",
         {},
         std::nullopt,
         {std::unexpected(Key::FileTooLarge), test::file("ok.txt"),
          std::unexpected(Key::FileUnreadable)},
         files_named({"ok.txt"}),
         Key::FileUnreadable},
        {"cancelled: the earlier error stays",
         files_named({"1"}),
         Key::Unreachable,
         {},
         files_named({"1"}),
         Key::Unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = open_with(c.pending, c.error);
        // Handling the picked files never starts work of its own.
        EXPECT_EQ(app.update(Message::FilesPicked{"a", c.results}), Task::none());
        EXPECT_EQ(app.screen.workspace()->pending_files, c.after);
        EXPECT_EQ(app.screen.workspace()->error, c.error_after);
    }
}

// The results are tagged "a", but "b" has been opened meanwhile. They are dropped, and the error
// line is left untouched.
TEST(FilesPicked, FilesForAConversationLeftAreDiscarded) {
    auto app = open_with({});
    app.update(Message::OpenConversation{"b"});
    app.update(Message::FilesPicked{"a", {test::file("x.txt")}});
    EXPECT_TRUE(app.screen.workspace()->pending_files.empty());
    EXPECT_FALSE(app.screen.workspace()->error.has_value());
}

// RemovePending takes an index into the pending list. The remaining files keep their order, for
// example {1,2,3} without index 1 gives {1,3}. An index past the end is ignored, and so is any
// removal while a reply is being sent.
TEST(RemovePending, RemovesOneAndKeepsTheOrder) {
    auto app = open_with(files_named({"1", "2", "3"}));
    app.update(Message::RemovePending{1});
    EXPECT_EQ(app.screen.workspace()->pending_files, files_named({"1", "3"}));
    app.update(Message::RemovePending{2});
    EXPECT_EQ(app.screen.workspace()->pending_files, files_named({"1", "3"})) << "past the end";
    app.screen.workspace()->sending = true;
    app.update(Message::RemovePending{0});
    EXPECT_EQ(app.screen.workspace()->pending_files, files_named({"1", "3"})) << "while sending";
}

} // namespace
} // namespace bv
