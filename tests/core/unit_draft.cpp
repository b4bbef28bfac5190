// The AI draft: which metadata offers one, how the hidden mark filters it, and the banner's two
// arms.

#include "api/reader.hpp"
#include "core/draft.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace bv {
namespace {

using nlohmann::json;

// A thread of a visitor's question (v1), the assistant's greeting before it (a0) and a later
// visitor message (v2), with the given metadata; read from the service's text, as every detail
// reaches the program.
api::ConversationDetail detail_with(std::optional<json> metadata) {
    // Builds the thread as raw JSON. The third message's sender type is written in lower case, and
    // the cases below still offer a draft answering v1 with v2 after it. So a lower-case visitor
    // does not count as a team message after the answered one.
    json conversation{{"id", "c1"}, {"status", "ACTIVE"}, {"messages", json::array()}};
    for (const auto& m : {test::message("a0", "AI"), test::message("v1", "VISITOR"),
                          test::message("v2", "visitor")})
        conversation["messages"].push_back(
            {{"id", m.id}, {"content", m.content}, {"senderType", m.sender_type}});
    // The key is added only when metadata is given. "no metadata" therefore means an absent key,
    // which is a different case from "metadata null", where the key holds a JSON null.
    if (metadata) conversation["metadata"] = std::move(*metadata);
    // Dumping to text and reading it back sends the detail through the same reader as the
    // service's answers. That reader is also what fills `metadata_from_text` when the metadata is
    // a string, as the next test shows.
    auto read = api::read_from_text<api::ConversationDetail>(conversation.dump());
    // Throwing instead of returning an empty detail makes a fixture that no longer reads fail the
    // test at once, rather than pass as "no draft".
    if (!read) throw std::runtime_error("the detail does not read");
    return std::move(*read);
}

// Nests the draft under `ai.draft`, the only place the cases below expect one to be found.
json with_draft(json draft) {
    return json{{"ai", json{{"draft", std::move(draft)}}}};
}

// The baseline offered draft. Its text has blanks and a line break around it, and the expected
// draft holds "Hello there", so the offered text is trimmed at both ends.
json good() {
    return json{{"status", "DONE"}, {"text", "  Hello there \n"}, {"forMessageId", "v1"}};
}

// A copy of the baseline with one key replaced, or added when the baseline lacks it, as with
// `autoSentAt`.
json changed(const char* key, json value) {
    auto d = good();
    d[key] = std::move(value);
    return d;
}

// A copy of the baseline with one key removed, for the "missing" cases.
json without(const char* key) {
    auto d = good();
    d.erase(key);
    return d;
}

TEST(Draft, IsOfferedOnlyForAFinishedUnsentDraftOfAnOpenQuestion) {
    const Draft hello{.text = "Hello there", .for_message_id = "v1", .low_confidence = false};
    struct Case {
        const char* name;
        std::optional<json> metadata;
        std::optional<Draft> expected;
    };
    // The rules these rows hold: `status` must be exactly "DONE", case included. `autoSentAt`
    // counts as unsent only when absent or null, so false or "" withdraws the draft. Text made
    // only of blanks, including a non-breaking space, is no draft. `forMessageId` must name a
    // message exactly, untrimmed. Only the boolean true sets `low_confidence`; a string or number
    // leaves it false but still offers the draft.
    const Case cases[] = {
        {"an object", with_draft(good()), hello},
        {"the object as JSON text in a string", json(with_draft(good()).dump()), hello},
        {"a string that is not JSON", json("{\"ai\": {"), std::nullopt},
        {"no metadata", std::nullopt, std::nullopt},
        {"metadata null", json(nullptr), std::nullopt},
        {"metadata an array", json::array({with_draft(good())}), std::nullopt},
        {"no ai key", json{{"draft", good()}}, std::nullopt},
        {"ai not an object", json{{"ai", "draft"}}, std::nullopt},
        {"status in lower case", with_draft(changed("status", "done")), std::nullopt},
        {"status missing", with_draft(without("status")), std::nullopt},
        {"autoSentAt null", with_draft(changed("autoSentAt", nullptr)), hello},
        {"autoSentAt false", with_draft(changed("autoSentAt", false)), std::nullopt},
        {"autoSentAt empty", with_draft(changed("autoSentAt", "")), std::nullopt},
        {"text only blanks", with_draft(changed("text", " \u00A0\n")), std::nullopt},
        {"text a number", with_draft(changed("text", 5)), std::nullopt},
        {"text missing", with_draft(without("text")), std::nullopt},
        {"forMessageId of no message", with_draft(changed("forMessageId", "v9")), std::nullopt},
        {"forMessageId a number", with_draft(changed("forMessageId", 1)), std::nullopt},
        {"forMessageId with a blank is not trimmed", with_draft(changed("forMessageId", "v1 ")),
         std::nullopt},
        {"lowConfidence true", with_draft(changed("lowConfidence", true)),
         Draft{.text = "Hello there", .for_message_id = "v1", .low_confidence = true}},
        {"lowConfidence the string true", with_draft(changed("lowConfidence", "true")), hello},
        {"lowConfidence the number 1", with_draft(changed("lowConfidence", 1)), hello},
    };
    // The comparison is of whole optional drafts, so the text, target and confidence flag must all
    // match, and an offered draft fails a case that expects none.
    for (const auto& c : cases) {
        EXPECT_EQ(draft(detail_with(c.metadata)), c.expected) << c.name;
    }
}

// The draft is read from the value that the reader parsed the string's text into, once; asking
// for it, as every rebuild of the window does, parses nothing.
TEST(Draft, MetadataTextIsReadInTheFormTheReaderParsedItInto) {
    // The metadata arrives as a JSON string. The reader parses it into `metadata_from_text`, equal
    // to the object form checked next.
    auto d = detail_with(json(with_draft(good()).dump()));
    ASSERT_TRUE(d.metadata_from_text);
    EXPECT_EQ(*d.metadata_from_text, with_draft(good()));
    // The raw string is replaced with a PENDING draft, but the result is unchanged. This shows
    // `draft()` reads the parsed form and does not parse `metadata` again.
    d.metadata = json(with_draft(changed("status", "PENDING")).dump());
    // `low_confidence` is left at its default here, so this compares equal to the baseline draft.
    EXPECT_EQ(draft(d), (Draft{.text = "Hello there", .for_message_id = "v1"}));
    // Changing the parsed form does change the result, so it is the value the draft is taken from.
    d.metadata_from_text = with_draft(changed("forMessageId", "v2"));
    ASSERT_TRUE(draft(d));
    EXPECT_EQ(draft(d)->for_message_id, "v2");
}

TEST(Draft, ATeamMessageAfterTheAnsweredOneWithdrawsIt) {
    struct Case {
        const char* name;
        const char* later_sender;
        bool offered;
    };
    // Sender types are compared regardless of case: "agent" in lower case withdraws the draft just
    // as "AI" does. Visitor and system messages after the answered one leave it offered.
    const Case cases[] = {
        {"a later visitor message", "VISITOR", true},
        {"a later system message", "SYSTEM", true},
        {"a later agent reply", "agent", false},
        {"a later assistant message", "AI", false},
    };
    for (const auto& c : cases) {
        // A fresh detail for each case, so only one extra message is ever appended.
        auto d = detail_with(with_draft(good()));
        // Appended after v2, so it comes later than the answered v1.
        d.messages.push_back(test::message("x", c.later_sender));
        EXPECT_EQ(draft(d).has_value(), c.offered) << c.name;
    }
    // The assistant's own message before the answered one does not count.
    auto d = detail_with(with_draft(changed("forMessageId", "a0")));
    // The answered message a0 is itself the assistant's. Only v1 and v2, both visitors, follow it,
    // so nothing withdraws the draft.
    EXPECT_TRUE(draft(d).has_value());
}

// Puts the inbox on conversation c1 with its detail set directly, skipping the load messages, so a
// test starts with a draft already offered or not.
App inbox_with(std::optional<json> metadata, std::string composer) {
    auto app = test::on_inbox();
    auto* ws = app.screen.workspace();
    ws->selected_id = "c1";
    ws->detail = detail_with(std::move(metadata));
    ws->composer.text = std::move(composer);
    return app;
}

TEST(Draft, UseJoinsTheComposerAndTheDraftAndHidesTheBanner) {
    struct Case {
        const char* name;
        std::string composer;
        std::string expected;
    };
    // A composer that is empty or only blanks is replaced by the draft. Otherwise only trailing
    // blanks are trimmed: "  Hi,  \n" keeps its two leading spaces, and then a line break and the
    // draft follow.
    const Case cases[] = {
        {"empty composer", "", "Hello there"},
        {"blank composer", "  \n \t", "Hello there"},
        {"a line with trailing blanks and a line break", "  Hi,  \n", "  Hi,\nHello there"},
        {"two lines", "Hi\nthere", "Hi\nthere\nHello there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = inbox_with(with_draft(good()), c.composer);
        // The caret starts inside the text, to show that using the draft moves it to the end.
        app.screen.workspace()->composer.position = 1;
        app.screen.workspace()->sending = true; // using a draft ignores a send in flight
        EXPECT_EQ(app.update(Message::UseDraft{}), toolkit::Task::none());
        const auto& ws = *app.screen.workspace();
        EXPECT_EQ(ws.composer.text, c.expected);
        // Caret and anchor both land at the end of the joined text, so nothing is left selected.
        EXPECT_EQ(ws.composer.position, c.expected.size());
        EXPECT_EQ(ws.composer.anchor, c.expected.size());
        // The hidden mark takes the draft's `forMessageId`, which is why the banner is gone on the
        // next line.
        EXPECT_EQ(ws.hidden_draft, "v1");
        EXPECT_EQ(draft(ws), std::nullopt);
    }
}

TEST(Draft, TakenInWhileAReplyIsOnItsWayItOutlivesTheReplysAnswer) {
    struct Case {
        const char* name;
        std::string composer;           // when the reply goes
        std::vector<Message> meanwhile; // while it is on its way
        api::Result<api::Message> answer;
        std::string after; // the composer then
    };
    api::Message reply = test::message("m9", "AGENT");
    // An HTTP 500 answer to the reply, which counts as refused.
    const auto refused = api::Result<api::Message>(std::unexpected(api::ApiError::http(500)));
    const Message use = Message::UseDraft{};
    const Message left = Message::OpenConversation{"c2"};
    const Message back = Message::OpenConversation{"c1"};
    // A successful send clears the composer, yet a draft taken in while the reply was on its way
    // survives that clearing. A file is pending, so a blank composer still sends, as in the third
    // row. Leaving and coming back without taking the draft in leaves nothing to keep.
    const Case cases[] = {
        {"nothing taken in", "  One moment \n", {}, reply, ""},
        {"the draft after the text sent", "  One moment \n", {use}, reply, "Hello there"},
        {"the draft after files sent without text", " ", {use}, reply, "Hello there"},
        {"left and opened again", "One moment", {left, back}, reply, ""},
        {"left, opened again, the draft taken in",
         "One moment",
         {left, back, use},
         reply,
         "Hello there"},
        // A refused reply keeps everything for another try, the draft included.
        {"refused", "One moment", {use}, refused, "One moment\nHello there"},
        {"refused after leaving and coming back",
         "One moment",
         {left, back},
         refused,
         "One moment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = inbox_with(with_draft(good()), c.composer);
        auto* ws = app.screen.workspace();
        // Three bytes of 'a' as a pending file, so the send goes ahead even when the text is
        // blank.
        app.screen.workspace()->pending_files = {
            files::Outgoing{.name = "a.txt",
                            .mime = "text/plain",
                            .bytes = std::make_shared<const std::vector<std::uint8_t>>(3, 'a')}};
        // Every case needs the reply to be in flight before the meanwhile steps, hence the
        // assertion below.
        app.update(Message::Send{});
        ASSERT_TRUE(ws->sending);
        for (const auto& m : c.meanwhile) {
            app.update(m);
            // Coming back to c1 has its thread put back by hand, as its load's answer would, so a
            // later use finds the draft offered again.
            if (m.is<Message::OpenConversation>() && ws->selected_id == "c1")
                ws->detail = detail_with(with_draft(good())); // its thread arrives again
        }
        app.update(Message::Sent{"c1", c.answer});
        EXPECT_EQ(ws->composer.text, c.after);
    }
}

TEST(Draft, UseWithoutADraftChangesNothing) {
    auto app = inbox_with(std::nullopt, "keep me ");
    // The whole screen is compared afterwards, so using a draft when none is offered must leave
    // every field as it was, the composer's text included.
    const auto before = app.screen;
    EXPECT_EQ(app.update(Message::UseDraft{}), toolkit::Task::none());
    EXPECT_EQ(app.screen, before);
}

TEST(Draft, HideStaysForItsMessageAcrossReloadsAndNotForANewOne) {
    auto app = inbox_with(with_draft(good()), "");
    app.update(Message::HideDraft{});
    auto* ws = app.screen.workspace();
    EXPECT_EQ(ws->hidden_draft, "v1");
    EXPECT_EQ(draft(*ws), std::nullopt);

    // A reload bringing the same draft keeps it hidden.
    ws->detail = detail_with(with_draft(good()));
    EXPECT_EQ(draft(*ws), std::nullopt);

    // A draft for another message is offered again.
    ws->detail = detail_with(with_draft(changed("forMessageId", "v2")));
    ASSERT_TRUE(draft(*ws).has_value());
    EXPECT_EQ(draft(*ws)->for_message_id, "v2");

    // Hiding while nothing is offered forgets the mark: the hidden draft comes back.
    ws->detail = detail_with(with_draft(good()));
    // Setup: the mark is set by hand while the metadata is removed, so hiding happens with nothing
    // offered.
    ws->hidden_draft = "v1";
    ws->detail->metadata.reset();
    app.update(Message::HideDraft{});
    EXPECT_EQ(app.screen.workspace()->hidden_draft, std::nullopt);
    // With the mark forgotten, the same v1 draft is offered again.
    app.screen.workspace()->detail = detail_with(with_draft(good()));
    EXPECT_TRUE(draft(*app.screen.workspace()).has_value());
}

TEST(Draft, NoDraftWhileTheDetailLoadsOrOffTheInbox) {
    auto app = test::on_inbox();
    // On the inbox but with no detail loaded, nothing is offered.
    EXPECT_EQ(draft(*app.screen.workspace()), std::nullopt);
    // A default-built app is not on the inbox. Both draft messages then answer with no task.
    App off;
    EXPECT_EQ(off.update(Message::UseDraft{}), toolkit::Task::none());
    EXPECT_EQ(off.update(Message::HideDraft{}), toolkit::Task::none());
}

} // namespace
} // namespace bv
