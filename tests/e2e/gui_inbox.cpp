// The whole program working a conversation against the service stand-in: opening it with its
// thread and previews, switching tabs, a late thread dropped, a reply with two files through the
// file dialog, status, take-over, team message, note, translation, copy, and a refused reply
// that keeps everything typed.

#include "harness/stand_in_test.hpp"
#include "ui/chat.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <type_traits>

namespace bv::e2e {
namespace {

using nlohmann::json;

class Inbox : public StandInTest {
protected:
    // Picks `names` in `dir` through the file dialog that the attach button opens.
    static void attach(ProgramUnderTest& p, const std::filesystem::path& dir,
                       const std::vector<std::string>& names) {
        const auto before = ws(p)->pending_files.size();
        ASSERT_TRUE(p.runtime().click(ui::attach_button_id));
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(p.until([&] {
            dialog = p.runtime().window()->findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        }));
        // The open dialog does not hold up the window: the update loop goes on applying
        // messages, as it must for the live channel's and the timer's.
        const bool dark = p.app().dark;
        const auto appearance = dark ? toolkit::Appearance::Light : toolkit::Appearance::Dark;
        p.post(Message{Message::Appearance{appearance}});
        ASSERT_TRUE(p.until([&] { return p.app().dark != dark; }));
        ASSERT_TRUE(dialog->isVisible());
        p.post(Message{
            Message::Appearance{dark ? toolkit::Appearance::Dark : toolkit::Appearance::Light}});
        ASSERT_TRUE(p.until([&] { return p.app().dark == dark; }));
        dialog->setDirectory(QString::fromStdString(dir.string()));
        QString selection;
        for (const auto& n : names)
            selection += "\"" + QString::fromStdString(n) + "\" ";
        // The dialog's own name field, as the agent types into it.
        auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name_field, nullptr);
        name_field->setText(selection.trimmed());
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        ASSERT_TRUE(p.until([&] { return ws(p)->pending_files.size() == before + names.size(); }));
    }

    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

TEST_F(Inbox, OpeningAConversationShowsItsThreadAndImagePreviews) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    open(program, "cv-1001");
    const auto* w = ws(program);
    ASSERT_FALSE(w->detail->messages.empty());
    // The thread shows ready for the reply: the keyboard focus is in the composer.
    EXPECT_EQ(program.runtime().window()->focusWidget(), program.runtime().find(ui::composer_id));
    // The badge goes at once, and no list brings it back: neither one asked for before the
    // opening (the live channel's connection reloads it) nor one answered before the read mark.
    const auto unread = [&]() -> std::optional<std::uint32_t> {
        for (const auto& row : ws(program)->conversations)
            if (row.id == "cv-1001") return row.unread_count;
        return std::nullopt;
    };
    EXPECT_EQ(unread(), 0u) << "the opened conversation keeps its unread badge";
    ASSERT_TRUE(program.until([&] {
        return program.was_applied<Message::MarkedRead>([](const auto& m) {
            return m.id == "cv-1001";
        }) && ws(program)->ledger.list == Reload{};
    }));
    EXPECT_EQ(unread(), 0u) << "a list brought the read conversation's badge back";

    // Every image attachment with a secure link gets a preview, decoded to fit 640 by 640.
    std::vector<std::string> images;
    for (const auto& m : w->detail->messages)
        for (const auto& a : m.attachments)
            if (a.mime_type && a.mime_type->starts_with("image/") && a.link())
                images.push_back(a.id);
    ASSERT_FALSE(images.empty()) << "the demo thread has pictures";
    // Each picture's own answer comes whether or not it made a preview: wait for those, then
    // name any picture left without one.
    ASSERT_TRUE(program.until([&] {
        for (const auto& id : images)
            if (!program.was_applied<Message::PreviewLoaded>(
                    [&](const auto& m) { return m.attachment_id == id; }))
                return false;
        return true;
    }));
    for (const auto& id : images) {
        auto it = ws(program)->previews.find(id);
        ASSERT_TRUE(it != ws(program)->previews.end() && it->second) << id << " has no preview";
    }
    for (const auto& id : images) {
        const auto& preview = *ws(program)->previews.at(id);
        EXPECT_LE(std::max(preview.width, preview.height), 640u) << id;
        ASSERT_TRUE(preview.pixels);
        EXPECT_EQ(preview.pixels->size(), 4u * preview.width * preview.height) << id;
    }
    program.runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-open-conversation.png");

    const auto token = w->session.token;
    // The live channel's connection may reload the thread; its pictures are still fetched once.
    EXPECT_GE(requests_to("GET", "/api/agent/conversations/cv-1001").size(), 1u);
    // The read mark goes out beside the thread's load, so it may reach the service last: wait
    // for its answer, then name where it went.
    ASSERT_TRUE(program.until([&] {
        return program.was_applied<Message::MarkedRead>(
            [](const auto& m) { return m.id == "cv-1001"; });
    }));
    EXPECT_THAT(sent_since(0),
                testing::Contains("POST /api/agent/conversations/cv-1001/mark-read"));
    const auto read = requests_to("POST", "/api/agent/conversations/cv-1001/mark-read");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["headers"]["authorization"], "Bearer " + token);
    std::size_t downloads = 0;
    for (auto& r : stand_in().requests()) {
        if (!r["path"].get<std::string>().starts_with("/files/")) continue;
        ++downloads;
        EXPECT_FALSE(r["headers"].contains("authorization")) << "no token with a download";
    }
    EXPECT_EQ(downloads, images.size()) << "each picture fetched once";
}

TEST_F(Inbox, TheLastOpenedConversationWinsAndTabsReloadTheList) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    // The first conversation's thread answers late.
    const auto path = std::string("/api/agent/conversations/cv-1002");
    const auto slow = stand_in().get(path, ws(program)->session.token);
    stand_in().answer(
        {{"path", path}, {"method", "GET"}, {"delayMs", 700}, {"body", slow}, {"times", 1}});
    program.post(Message::OpenConversation{"cv-1002"});
    program.post(Message::OpenConversation{"cv-1003"});
    ASSERT_TRUE(program.until([&] {
        return program.was_applied<Message::DetailLoaded>(
            [](const auto& m) { return m.id == "cv-1002"; });
    }));
    ASSERT_TRUE(program.until([&] { return ws(program)->detail.has_value(); }));
    EXPECT_EQ(ws(program)->detail->id, "cv-1003");
    EXPECT_EQ(ws(program)->selected_id, "cv-1003");

    program.post(Message::SetFilter{StatusFilter::Waiting});
    ASSERT_TRUE(program.until(
        [&] { return ws(program)->filter == StatusFilter::Waiting && ws(program)->list_loaded; }));
    ASSERT_FALSE(ws(program)->conversations.empty());
    for (const auto& row : ws(program)->conversations)
        EXPECT_EQ(row.status, "WAITING") << row.id;
    const auto lists = requests_to("GET", "/api/agent/conversations");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists.back()["rawQuery"], "limit=50&offset=0&status=WAITING");
}

TEST_F(Inbox, AReplyWithTwoFilesGoesOutOnceAsOneForm) {
    test::TempDir dir;
    write(dir.path() / "notes.txt", "order 77120, size M");
    std::filesystem::copy_file(std::filesystem::path(BV_STAND_IN_DIR) / "assets" / "badge.png",
                               dir.path() / "label.PNG");
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    open(program, "cv-1001");
    ASSERT_TRUE(program.runtime().type(ui::composer_id, "Here are both files"));
    ASSERT_TRUE(program.until([&] { return ws(program)->composer.text == "Here are both files"; }));
    attach(program, dir.path(), {"notes.txt", "label.PNG"});
    program.runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-pending-files.png");

    const auto before = ws(program)->detail->messages.size();
    ASSERT_TRUE(program.runtime().click(ui::send_button_id));
    ASSERT_TRUE(program.until([&] { return program.was_applied<Message::Sent>(); }));
    const auto* w = ws(program);
    EXPECT_FALSE(w->sending);
    EXPECT_EQ(w->composer.text, "");
    EXPECT_TRUE(w->pending_files.empty());
    ASSERT_EQ(w->detail->messages.size(), before + 1);
    EXPECT_EQ(w->detail->messages.back().content, "Here are both files");
    EXPECT_EQ(w->detail->messages.back().attachments.size(), 2u);

    const auto sent = requests_to("POST", "/api/agent/conversations/cv-1001/messages");
    ASSERT_EQ(sent.size(), 1u) << "one request";
    const auto& parts = sent[0]["parts"];
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]["name"], "content");
    EXPECT_EQ(parts[0]["text"], "Here are both files");
    EXPECT_EQ(parts[1]["name"], "attachments");
    EXPECT_EQ(parts[1]["filename"], "notes.txt");
    EXPECT_EQ(parts[1]["contentType"], "text/plain");
    EXPECT_EQ(parts[1]["size"], 19);
    EXPECT_EQ(parts[2]["name"], "attachments");
    EXPECT_EQ(parts[2]["filename"], "label.PNG");
    EXPECT_EQ(parts[2]["contentType"], "image/png");
}

TEST_F(Inbox, ARefusedReplyKeepsItsTextAndFilesAndShowsWhy) {
    test::TempDir dir;
    write(dir.path() / "receipt.pdf", "%PDF-1.4 test");
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    open(program, "cv-1001");
    stand_in().answer({{"path", "/api/agent/conversations/cv-1001/messages"},
                       {"method", "POST"},
                       {"status", 500},
                       {"body", {{"success", false}}},
                       {"times", 1}});
    ASSERT_TRUE(program.runtime().type(ui::composer_id, "Refund is on its way"));
    ASSERT_TRUE(
        program.until([&] { return ws(program)->composer.text == "Refund is on its way"; }));
    attach(program, dir.path(), {"receipt.pdf"});
    ASSERT_TRUE(program.runtime().click(ui::send_button_id));
    ASSERT_TRUE(program.until([&] { return program.was_applied<Message::Sent>(); }));

    const auto* w = ws(program);
    EXPECT_FALSE(w->sending);
    EXPECT_EQ(w->composer.text, "Refund is on its way");
    ASSERT_EQ(w->pending_files.size(), 1u);
    EXPECT_EQ(w->pending_files[0].name, "receipt.pdf");
    EXPECT_EQ(w->error, i18n::Key::SomethingWrong);
    const auto why = QString::fromUtf8(i18n::t(Lang::English, i18n::Key::SomethingWrong).data());
    ASSERT_TRUE(program.until([&] {
        for (auto* label : program.runtime().window()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == why) return true;
        return false;
    })) << "the error line shows the failure";
    program.runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-reply-refused.png");

    // The same reply goes again and is taken.
    ASSERT_TRUE(program.runtime().click(ui::send_button_id));
    ASSERT_TRUE(program.until([&] { return ws(program)->composer.text.empty(); }));
    EXPECT_TRUE(ws(program)->pending_files.empty());
    EXPECT_FALSE(ws(program)->error.has_value());
    EXPECT_EQ(requests_to("POST", "/api/agent/conversations/cv-1001/messages").size(), 2u);
}

TEST_F(Inbox, StatusTakeOverTeamMessageNoteTranslationAndCopy) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    open(program, "cv-1002");
    const std::string base = "/api/agent/conversations/cv-1002";

    // Each step waits first for its own answer, which comes whatever the request was, then
    // checks the request at once, and only then waits for what it changes on screen.
    const auto answers = [&]<class M>(std::type_identity<M>) {
        std::size_t n = 0;
        for (const auto& m : program.applied())
            n += m.is<M>() ? 1 : 0;
        return n;
    };
    const auto action_done = std::type_identity<Message::ActionDone>{};
    const auto side_posted = std::type_identity<Message::SidePosted>{};

    auto since = last_seq();
    program.post(Message::SetStatus{ConversationStatus::Closed});
    ASSERT_TRUE(program.until([&] { return answers(action_done) == 1; }));
    EXPECT_THAT(sent_since(since), testing::Contains("PUT " + base + "/status"));
    const auto status = requests_to("PUT", base + "/status");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0]["body"], R"({"status":"CLOSED"})");
    // The live channel's echo may reload the thread before the change's own answer arrives, and
    // until then a take-over would be refused as one action at a time.
    ASSERT_TRUE(program.until([&] { return ws(program)->detail->status == "CLOSED"; }));

    since = last_seq();
    program.post(Message::TakeOver{});
    ASSERT_TRUE(program.until([&] { return answers(action_done) == 2; }));
    EXPECT_THAT(sent_since(since), testing::Contains("POST " + base + "/assign"));
    const auto assign = requests_to("POST", base + "/assign");
    ASSERT_EQ(assign.size(), 1u);
    EXPECT_EQ(assign[0]["body"], R"({"agentId":"ag-mara"})");
    ASSERT_TRUE(program.until([&] {
        const auto& agent = ws(program)->detail->assigned_agent;
        return agent && agent->id == "ag-mara";
    }));

    program.post(Message::TogglePanel{PanelKind::TeamChat});
    ASSERT_TRUE(program.until([&] { return ws(program)->team_messages.has_value(); }));
    since = last_seq();
    program.post(Message::SideInput{"  Can someone check the stock?  "});
    program.post(Message::SubmitSide{});
    ASSERT_TRUE(program.until([&] { return answers(side_posted) == 1; }));
    EXPECT_THAT(sent_since(since), testing::Contains("POST " + base + "/collab/messages"));
    ASSERT_EQ(requests_to("POST", base + "/collab/messages").size(), 1u);
    EXPECT_EQ(requests_to("POST", base + "/collab/messages")[0]["body"],
              R"({"content":"Can someone check the stock?"})");
    // The live channel's echo of the post may reload the team chat before the post's own answer
    // arrives; the message shows either way.
    ASSERT_TRUE(program.until([&] {
        for (const auto& m : *ws(program)->team_messages)
            if (m.content == "Can someone check the stock?") return true;
        return false;
    }));
    EXPECT_EQ(ws(program)->side_input, "");

    program.post(Message::TogglePanel{PanelKind::Notes});
    since = last_seq();
    program.post(Message::SideInput{"Called back at 14:00"});
    program.post(Message::SubmitSide{});
    ASSERT_TRUE(program.until([&] { return answers(side_posted) == 2; }));
    EXPECT_THAT(sent_since(since), testing::Contains("POST " + base + "/notes"));
    EXPECT_EQ(requests_to("POST", base + "/notes").size(), 1u);
    // As with the team post: the echo's reload may show the note before its own answer.
    ASSERT_TRUE(program.until([&] {
        for (const auto& n : ws(program)->detail->internal_notes)
            if (n.content == "Called back at 14:00") return true;
        return false;
    }));
    EXPECT_EQ(ws(program)->side_input, "");
    program.runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-notes-posted.png");

    ASSERT_FALSE(ws(program)->detail->messages.empty());
    const auto first = ws(program)->detail->messages.front();
    const auto id = first.id;
    since = last_seq();
    program.post(Message::ToggleTranslation{id});
    ASSERT_TRUE(program.until([&] { return program.was_applied<Message::Translated>(); }));
    EXPECT_THAT(sent_since(since), testing::Contains("POST /api/agent/messages/translate"));
    const auto translate = requests_to("POST", "/api/agent/messages/translate");
    ASSERT_EQ(translate.size(), 1u);
    EXPECT_EQ(translate[0]["json"]["messageId"], id);
    EXPECT_EQ(translate[0]["json"]["targetLanguage"], "en");
    ASSERT_TRUE(program.until([&] {
        auto it = ws(program)->translations.find(id);
        return it != ws(program)->translations.end() && it->second.text();
    }));
    program.post(Message::ToggleTranslation{id});
    ASSERT_TRUE(program.until([&] { return ws(program)->translations.empty(); }));
    EXPECT_EQ(requests_to("POST", "/api/agent/messages/translate").size(), 1u);

    program.post(Message::CopyMessage{id, first.content});
    ASSERT_TRUE(program.until(
        [&] { return QGuiApplication::clipboard()->text().toStdString() == first.content; }));
    EXPECT_EQ(ws(program)->copied_id, id);
}

} // namespace
} // namespace bv::e2e
