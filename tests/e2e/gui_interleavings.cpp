// The whole program against the service stand-in when the agent's actions and the service's
// answers and live events cross: answers that arrive after the agent has moved on or never, live
// events while a change is on its way, and a session that ends in the middle.

#include "core/replies.hpp"
#include "harness/stand_in_test.hpp"
#include "ui/chat.hpp"

#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace bv::e2e {
namespace {

class Interleavings : public StandInTest {};

TEST_F(Interleavings, AnAnswerRefusingASessionThatEndedLeavesTheNextSessionSignedIn) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    open(program, "cv-1001");
    const auto first_token = ws(program)->session.token;
    // The service refuses the status change, but answers only after the agent has signed out
    // and in again (or, on a slow machine, while the card shows: then nothing is left to check).
    stand_in().answer({{"path", "/api/agent/conversations/cv-1001/status"},
                       {"method", "PUT"},
                       {"status", 401},
                       {"body", {{"success", false}}},
                       {"delayMs", 3000},
                       {"times", 1}});
    program.post(Message::SetStatus{ConversationStatus::Closed});
    program.post(Message::SignOut{});
    sign_in(program);
    const auto token = ws(program)->session.token;
    ASSERT_NE(token, first_token);
    ASSERT_TRUE(program.until(
        [&] { return off_main_thread([] { return session_store::load(); }) == token; }));
    ASSERT_TRUE(program.until([&] { return program.was_applied<Message::ActionDone>(); }));

    ASSERT_TRUE(program.on_inbox()) << "the old session's refusal ended the new one";
    EXPECT_EQ(ws(program)->session.token, token);
    EXPECT_EQ(off_main_thread([] { return session_store::load(); }), token)
        << "the new session's stored token went";
}

TEST_F(Interleavings, AThreadAskedForBeforeAVisitorsMessageAndAnsweredLateDoesNotHideIt) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    // A conversation without unread messages: its read mark changes nothing, so no live event
    // reloads the thread before the answer below is held back.
    open(program, "cv-1003");
    // The thread as it stands now is the answer to the next request, held back two seconds.
    const auto path = std::string("/api/agent/conversations/cv-1003");
    const auto before = stand_in().get(path, ws(program)->session.token);
    stand_in().answer(
        {{"path", path}, {"method", "GET"}, {"delayMs", 2000}, {"body", before}, {"times", 1}});
    // Counted from here on: the test's own reading above is in the log too.
    const auto asked_before = requests_to("GET", path).size();
    const auto asked = [&] { return requests_to("GET", path).size() - asked_before; };
    const auto applied_before = program.applied().size();
    program.post(Message::Tick{});
    ASSERT_TRUE(program.until([&] { return asked() >= 1; }));
    const auto written = stand_in().control(
        "POST", "visitor-message",
        {{"conversationId", "cv-1003"}, {"content", "Has my parcel left the depot?"}});
    const auto id = written.at("message").at("id").get<std::string>();

    // Every thread asked for has been answered and applied, and the last one shown holds the
    // visitor's message: the answer held back must not have taken it away again.
    const auto answered = [&] {
        std::size_t count = 0;
        for (std::size_t i = applied_before; i < program.applied().size(); ++i)
            if (const auto* m = program.applied()[i].get<Message::DetailLoaded>();
                m && m->id == "cv-1003")
                ++count;
        return count;
    };
    const auto shown = [&] {
        return ws(program)->detail && api::find_message(ws(program)->detail->messages, id);
    };
    EXPECT_TRUE(program.until([&] { return asked() >= 2 && answered() == asked() && shown(); }))
        << "the visitor's message is not in the thread once every answer is in";
    EXPECT_GE(answered(), 2u) << "the held-back answer and a newer one";
}

// The product's 30 seconds scaled down by 5, and its 40 seconds with them.
const api::Timeouts scaled{std::chrono::seconds(10), std::chrono::seconds(6),
                           std::chrono::seconds(6)};
constexpr int late_ms = 8000;

// The contents of the texts `p` shows.
bool shows_text(ProgramUnderTest& p, std::string_view text) {
    const auto wanted = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    for (auto* label : p.runtime().window()->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == wanted) return true;
    return false;
}

TEST_F(Interleavings, AReplyWhoseAnswerNeverCameIsSentOnceAndLeavesTheComposerOnlyWhenStored) {
    struct Case {
        const char* name;
        nlohmann::json rule;
        bool stored;
    };
    const std::string path = "/api/agent/conversations/cv-1001/messages";
    const Case cases[] = {
        {"stored, answered after the total",
         {{"path", path}, {"method", "POST"}, {"pass", true}, {"delayMs", late_ms}, {"times", 1}},
         true},
        {"stored, the connection cut before the answer",
         {{"path", path}, {"method", "POST"}, {"pass", true}, {"cut", "before-head"}, {"times", 1}},
         true},
        {"read whole but not stored, the connection cut",
         {{"path", path}, {"method", "POST"}, {"cut", "before-head"}, {"times", 1}},
         false},
    };
    const std::string text = "Your parcel left our warehouse today";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stand_in().reset();
        ProgramUnderTest program(stand_in().base_url(), "en_US", ProgramUnderTest::Applied::Kept,
                                 scaled);
        sign_in(program);
        open(program, "cv-1001");
        stand_in().answer(c.rule);
        ASSERT_TRUE(program.runtime().type(ui::composer_id, text));
        ASSERT_TRUE(program.until([&] { return ws(program)->composer.text == text; }));
        ASSERT_TRUE(program.runtime().click(ui::send_button_id));
        ASSERT_TRUE(program.until([&] {
            return program.was_applied<Message::Sent>(
                [](const auto& m) { return !m.result && m.result.error().outcome_unknown; });
        }));
        const auto shown = [&] {
            std::size_t n = 0;
            for (const auto& m : ws(program)->detail->messages)
                n += m.content == text;
            return n;
        };
        // The thread tells whether the reply is there: asked for at once, unless a live event's
        // reload has shown it already.
        const auto reloaded = [&] {
            bool after = false;
            for (const auto& m : program.applied()) {
                if (const auto* sent = m.get<Message::Sent>(); sent && !sent->result) after = true;
                if (after && m.is<Message::DetailLoaded>()) return true;
            }
            return false;
        };
        if (c.stored) {
            ASSERT_TRUE(program.until([&] { return ws(program)->composer.text.empty(); }));
            EXPECT_EQ(shown(), 1u) << "the composer emptied before the thread showed the reply";
            EXPECT_FALSE(ws(program)->error.has_value());
        } else {
            ASSERT_TRUE(program.until(reloaded));
            ASSERT_TRUE(program.until([&] {
                return shows_text(program, i18n::t(Lang::English, i18n::Key::ReplyMayHaveArrived));
            }));
            EXPECT_EQ(shown(), 0u);
            EXPECT_EQ(ws(program)->composer.text, text);
            auto* editor = program.runtime().find_as<QTextEdit>(ui::composer_id);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->toPlainText().toStdString(), text);
            for (const bool dark : {false, true}) {
                program.post(Message::Appearance{dark ? toolkit::Appearance::Dark
                                                      : toolkit::Appearance::Light});
                ASSERT_TRUE(program.until([&] { return program.app().dark == dark; }));
                program.runtime().screenshot(std::string(BV_SCREENSHOT_DIR) +
                                             "/e2e-reply-may-have-arrived-" +
                                             (dark ? "dark" : "light") + ".png");
            }
        }
        // Nothing went out again by itself.
        EXPECT_EQ(requests_to("POST", path).size(), 1u);
        const auto stored =
            stand_in().get("/api/agent/conversations/cv-1001", ws(program)->session.token);
        std::size_t times = 0;
        for (const auto& m : stored["data"]["conversation"]["messages"])
            times += m["content"] == text;
        EXPECT_EQ(times, c.stored ? 1u : 0u);
        if (c.stored) continue;

        // The agent's own Send sends it, once the thread that tells has answered.
        ASSERT_TRUE(program.until([&] { return replies::can_send(*ws(program)); }));
        ASSERT_TRUE(program.runtime().click(ui::send_button_id));
        ASSERT_TRUE(program.until([&] { return ws(program)->composer.text.empty(); }));
        EXPECT_FALSE(ws(program)->error.has_value());
        EXPECT_EQ(requests_to("POST", path).size(), 2u);
    }
}

TEST_F(Interleavings, ATeamMessageOrNoteStoredButAnsweredLateIsPostedOnceAndEmptiesTheInput) {
    struct Case {
        const char* name;
        PanelKind kind;
        std::string path;
    };
    const std::string conversation = "/api/agent/conversations/cv-1001";
    const Case cases[] = {
        {"team message", PanelKind::TeamChat, conversation + "/collab/messages"},
        {"note", PanelKind::Notes, conversation + "/notes"},
    };
    const std::string text = "Refund asked for twice, checking with billing";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stand_in().reset();
        ProgramUnderTest program(stand_in().base_url(), "en_US", ProgramUnderTest::Applied::Kept,
                                 scaled);
        sign_in(program);
        open(program, "cv-1001");
        program.post(Message::TogglePanel{c.kind});
        const bool team = c.kind == PanelKind::TeamChat;
        // What it is posted to is on screen before it goes.
        ASSERT_TRUE(program.until([&] {
            return team ? ws(program)->team_messages.has_value() : ws(program)->detail.has_value();
        }));
        stand_in().answer({{"path", c.path},
                           {"method", "POST"},
                           {"pass", true},
                           {"delayMs", late_ms},
                           {"times", 1}});
        program.post(Message::SideInput{text});
        program.post(Message::SubmitSide{});
        ASSERT_TRUE(program.until([&] {
            return program.was_applied<Message::SidePosted>(
                [](const auto& m) { return m.error && m.error->outcome_unknown; });
        }));
        // The reload asked for at once, or a live event's before it, shows the post: the input
        // empties as the answer would have emptied it.
        ASSERT_TRUE(program.until([&] { return ws(program)->side_input.empty(); }));
        EXPECT_FALSE(ws(program)->error.has_value());
        const auto shown = [&] {
            std::size_t n = 0;
            if (team) {
                for (const auto& m : *ws(program)->team_messages)
                    n += m.content == text;
            } else {
                for (const auto& note : ws(program)->detail->internal_notes)
                    n += note.content == text;
            }
            return n;
        };
        EXPECT_EQ(shown(), 1u);

        // Nothing went out again by itself, and the service holds it once.
        EXPECT_EQ(requests_to("POST", c.path).size(), 1u);
        const auto& token = ws(program)->session.token;
        const auto stored =
            team ? stand_in().get(conversation + "/collab", token)["data"]["messages"]
                 : stand_in().get(conversation, token)["data"]["conversation"]["internalNotes"];
        std::size_t times = 0;
        for (const auto& entry : stored)
            times += entry["content"] == text;
        EXPECT_EQ(times, 1u);
    }
}

TEST_F(Interleavings, AHalfWrittenReplyWaitsForItsConversationAndGoesNowhereElse) {
    ProgramUnderTest program(stand_in().base_url());
    sign_in(program);
    open(program, "cv-1001");
    const std::string half = "Let me check the tracking number and";
    ASSERT_TRUE(program.runtime().type(ui::composer_id, half));
    ASSERT_TRUE(program.until([&] { return ws(program)->composer.text == half; }));
    const auto editor_text = [&] {
        auto* editor = program.runtime().find_as<QTextEdit>(ui::composer_id);
        return editor ? editor->toPlainText().toStdString() : std::string("(no composer)");
    };

    open(program, "cv-1002");
    ASSERT_TRUE(program.until([&] { return editor_text().empty(); }))
        << "the other conversation shows: " << editor_text();
    open(program, "cv-1001");
    ASSERT_TRUE(program.until([&] { return editor_text() == half; })) << editor_text();

    // Signed out and in again, nothing of it is left.
    program.post(Message::SignOut{});
    sign_in(program);
    open(program, "cv-1001");
    ASSERT_TRUE(program.until([&] { return program.runtime().find(ui::composer_id); }));
    EXPECT_EQ(editor_text(), "");
    EXPECT_TRUE(ws(program)->unsent.empty());
}

} // namespace
} // namespace bv::e2e
