// Reading the service's live event payloads, the identity key and the announcement.

#include "realtime/payload.hpp"
#include "realtime/session.hpp"
#include "realtime/socketio.hpp"

#include <gtest/gtest.h>

#include <set>

namespace bv::realtime {
namespace {

using nlohmann::json;
using Opt = std::optional<std::string>;

// str_field gives the trimmed text of key k only when the value is an object and k holds a string.
// The cases show that trimming removes Unicode white space (no-break, ideographic, line separator
// and others) as well as ASCII blanks. It leaves inner blanks and the non-white zero-width
// character untouched. Text that trims to nothing becomes nullopt, the same as a missing key or a
// value of another type.
TEST(StrField, TrimsUnicodeWhiteSpaceAndRefusesWhatIsNoText) {
    struct Case {
        const char* name;
        json value;
        Opt expected;
    };
    const Case cases[] = {
        {"plain", json{{"k", "abc"}}, "abc"},
        {"ascii blanks and tabs", json{{"k", " \t abc \n"}}, "abc"},
        {"no-break and ideographic spaces", json{{"k", "\u00a0\u3000abc\u2003\u202f"}}, "abc"},
        {"inner blanks kept", json{{"k", "  a  b  "}}, "a  b"},
        {"non-white unicode kept", json{{"k", "\u200bx\u200b"}}, "\u200bx\u200b"},
        {"only white space", json{{"k", " \u00a0\t\u2028 "}}, std::nullopt},
        {"empty", json{{"k", ""}}, std::nullopt},
        {"missing key", json{{"other", "abc"}}, std::nullopt},
        {"null", json{{"k", nullptr}}, std::nullopt},
        {"number", json{{"k", 42}}, std::nullopt},
        {"boolean", json{{"k", true}}, std::nullopt},
        {"array", json{{"k", json::array({"abc"})}}, std::nullopt},
        {"object", json{{"k", json{{"k", "abc"}}}}, std::nullopt},
        {"value is no object", json::array({"k", "abc"}), std::nullopt},
        {"value is a string", json("abc"), std::nullopt},
    };
    // SCOPED_TRACE adds the case name to any failure message, so the failing row can be found in
    // the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str_field(c.value, "k"), c.expected);
    }
}

Event new_message(std::string id) {
    return Event{Event::NewMessage{std::move(id)}};
}

// parse_new_message reads only conversationId, trimmed as in str_field, and ignores every other
// key. An id that is blank, not text or missing gives no event, as does a payload that is not an
// object.
TEST(Parsers, NewMessage) {
    struct Case {
        const char* name;
        const char* payload;
        std::optional<Event> expected;
    };
    const Case cases[] = {
        {"id", R"({"conversationId":"c1"})", new_message("c1")},
        {"id trimmed", R"({"conversationId":"  c1\t"})", new_message("c1")},
        {"other keys ignored", R"({"conversationId":"c1","message":{"id":"m"}})",
         new_message("c1")},
        {"blank id", R"({"conversationId":"   "})", std::nullopt},
        {"numeric id", R"({"conversationId":7})", std::nullopt},
        {"no id", R"({"id":"c1"})", std::nullopt},
        {"not an object", R"("c1")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_new_message(json::parse(c.payload)), c.expected);
    }
}

// The sender type decides whether anything is announced. ASCII "visitor" in any case announces,
// and so do null, a number or no sender type at all. Other text does not: AGENT, SYSTEM, a padded
// " VISITOR", or a spelling that differs from visitor only by non-ASCII case. Only the
// conversation id is required. Message id and visitor name stay optional, and missing content
// becomes an empty string.
TEST(Parsers, NotificationAnnouncesVisitorMessagesOnly) {
    const auto notification = [](Opt message_id, Opt visitor, std::string content) {
        return Event{
            Notification{"c1", std::move(message_id), std::move(visitor), std::move(content)}};
    };
    struct Case {
        const char* name;
        const char* payload;
        std::optional<Event> expected;
    };
    // The visitor is read from the top-level visitor object, using userName when it is not blank
    // and userEmail otherwise. A visitor nested inside message, or a visitor that is not an
    // object, gives no name. Id, name and content are all trimmed.
    const Case cases[] = {
        {"full",
         R"({"conversationId":" c1 ","message":{"id":"m1","content":" hi ","senderType":"VISITOR"},
             "visitor":{"userName":" Ann ","userEmail":"ann@example.com"}})",
         notification("m1", "Ann", "hi")},
        {"sender type in lower case",
         R"({"conversationId":"c1","message":{"id":"m1","senderType":"visitor"}})",
         notification("m1", std::nullopt, "")},
        {"sender type in mixed case",
         R"({"conversationId":"c1","message":{"id":"m1","senderType":"Visitor"}})",
         notification("m1", std::nullopt, "")},
        {"agent message", R"({"conversationId":"c1","message":{"senderType":"AGENT"}})",
         std::nullopt},
        {"system message", R"({"conversationId":"c1","message":{"senderType":"SYSTEM"}})",
         std::nullopt},
        {"padded sender type is not trimmed",
         R"({"conversationId":"c1","message":{"senderType":" VISITOR"}})", std::nullopt},
        {"non-ASCII case is not folded",
         R"({"conversationId":"c1","message":{"senderType":"V\u0130SITOR"}})", std::nullopt},
        {"null sender type counts as visitor",
         R"({"conversationId":"c1","message":{"id":"m1","senderType":null}})",
         notification("m1", std::nullopt, "")},
        {"numeric sender type counts as visitor",
         R"({"conversationId":"c1","message":{"id":"m1","senderType":3}})",
         notification("m1", std::nullopt, "")},
        {"no sender type", R"({"conversationId":"c1","message":{"id":"m1","content":"x"}})",
         notification("m1", std::nullopt, "x")},
        {"no message", R"({"conversationId":"c1"})", notification(std::nullopt, std::nullopt, "")},
        {"message that is no object", R"({"conversationId":"c1","message":"hello"})",
         notification(std::nullopt, std::nullopt, "")},
        {"blank user name falls back to e-mail",
         R"({"conversationId":"c1","visitor":{"userName":"  ","userEmail":"ann@example.com"}})",
         notification(std::nullopt, "ann@example.com", "")},
        {"visitor inside the message is not read",
         R"({"conversationId":"c1","message":{"visitor":{"userName":"Ann"}}})",
         notification(std::nullopt, std::nullopt, "")},
        {"visitor that is no object", R"({"conversationId":"c1","visitor":"Ann"})",
         notification(std::nullopt, std::nullopt, "")},
        {"blank content", R"({"conversationId":"c1","message":{"content":" \n "}})",
         notification(std::nullopt, std::nullopt, "")},
        {"no conversation", R"({"message":{"id":"m1"}})", std::nullopt},
        {"blank conversation", R"({"conversationId":" "})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_notification(json::parse(c.payload)), c.expected);
    }
}

// The message key only has to be present, even as null, while conversationId is required. Message
// id, sender id, sender name and content are read from inside message and trimmed, for example "
// Bea " gives "Bea" and "hello " gives "hello". A sender that is not an object gives neither id
// nor name.
TEST(Parsers, TeamMessage) {
    struct Case {
        const char* name;
        const char* payload;
        std::optional<TeamMessage> expected;
    };
    const Case cases[] = {
        {"full",
         R"({"conversationId":"c1","message":{"id":" m1 ","content":"hello ",
             "sender":{"id":"a2","name":" Bea "}}})",
         TeamMessage{"c1", "m1", "a2", "Bea", "hello"}},
        {"no sender", R"({"conversationId":"c1","message":{"id":"m1","content":"x"}})",
         TeamMessage{"c1", "m1", std::nullopt, std::nullopt, "x"}},
        {"sender that is no object", R"({"conversationId":"c1","message":{"sender":"a2"}})",
         TeamMessage{"c1", std::nullopt, std::nullopt, std::nullopt, ""}},
        {"message without fields", R"({"conversationId":"c1","message":{}})",
         TeamMessage{"c1", std::nullopt, std::nullopt, std::nullopt, ""}},
        {"message null still counts as present", R"({"conversationId":"c1","message":null})",
         TeamMessage{"c1", std::nullopt, std::nullopt, std::nullopt, ""}},
        {"no message", R"({"conversationId":"c1"})", std::nullopt},
        {"no conversation", R"({"message":{"id":"m1"}})", std::nullopt},
        {"not an object", R"([{"conversationId":"c1","message":{}}])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The payload is parsed once and given to both functions, so parse_team_message must wrap
        // exactly the TeamMessage that team_message returns.
        const auto payload = json::parse(c.payload);
        EXPECT_EQ(team_message(payload), c.expected);
        const auto event = parse_team_message(payload);
        // ASSERT stops the case here on a mismatch, so std::get below runs only when both sides
        // hold a value.
        ASSERT_EQ(event.has_value(), c.expected.has_value());
        if (event) {
            EXPECT_EQ(std::get<TeamMessage>(event->value), *c.expected);
        }
    }
}

// parse_conversation never fails: any payload, even null or an array, becomes ConversationChanged.
// Its id is conversationId when that is not blank, otherwise id, otherwise none. For example,
// {"conversationId":" ","id":"c2"} gives "c2".
TEST(Parsers, ConversationEventsAlwaysGiveAnEvent) {
    struct Case {
        const char* name;
        const char* payload;
        Opt expected;
    };
    const Case cases[] = {
        {"conversation id", R"({"conversationId":"c1"})", "c1"},
        {"only id", R"({"id":" c2 "})", "c2"},
        {"both: conversation id wins", R"({"conversationId":"c1","id":"c2"})", "c1"},
        {"blank conversation id falls back to id", R"({"conversationId":" ","id":"c2"})", "c2"},
        {"neither", R"({"status":"CLOSED"})", std::nullopt},
        {"not an object", R"(["c1"])", std::nullopt},
        {"null", R"(null)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_conversation(json::parse(c.payload)),
                  Event{Event::ConversationChanged{c.expected}});
    }
}

// The handler that on_payload registers parses the first argument only. When that argument does
// not parse, no event is produced and the second is not tried. A binary payload, whose arguments
// are nullopt, and an empty argument list produce nothing.
TEST(OnPayload, ParsesTheFirstArgumentOfTextPayloadsOnly) {
    struct Case {
        const char* name;
        socketio::Payload payload;
        std::optional<Event> expected;
    };
    const Case cases[] = {
        {"one argument", {json::array({json{{"conversationId", "c1"}}})}, new_message("c1")},
        {"further arguments ignored",
         {json::array({json{{"conversationId", "c1"}}, json{{"conversationId", "c2"}}})},
         new_message("c1")},
        {"first argument does not parse",
         {json::array({json{{"conversationId", 1}}, json{{"conversationId", "c2"}}})},
         std::nullopt},
        {"no arguments", {json::array()}, std::nullopt},
        {"binary payload", {std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own queue and builder, so no handler or leftover event carries into
        // the next case.
        auto wakeup = std::make_shared<Wakeup>();
        auto events = std::make_shared<Queue<Event>>(wakeup);
        socketio::ClientBuilder builder("https://localhost");
        on_payload(builder, "message:new", events, &parse_new_message);
        const auto* handler = builder.handler("message:new");
        ASSERT_NE(handler, nullptr);
        (*handler)(c.payload);
        // The cases that expect no event rely on pop returning nullopt for an empty queue.
        EXPECT_EQ(events->pop(), c.expected);
        // At most one event may come from one payload.
        EXPECT_TRUE(events->empty());
    }
}

// After close the handler still runs, but the event it parses is not kept.
TEST(OnPayload, DiscardsEventsOnceTheSessionIsOver) {
    auto events = std::make_shared<Queue<Event>>(std::make_shared<Wakeup>());
    socketio::ClientBuilder builder("https://localhost");
    on_payload(builder, "conversation:new", events, &parse_conversation);
    events->close();
    (*builder.handler("conversation:new"))({json::array({json{{"id", "c1"}}})});
    EXPECT_EQ(events->pop(), std::nullopt);
}

// Copies of a Commands handle share one queue and compare equal, while handles on different queues
// compare unequal. Sends from either copy arrive in call order. After close, sends are dropped,
// and a default-constructed handle with no queue ignores send.
TEST(Commands, SendQueuesInOrderAndIsDiscardedAfterTheSession) {
    auto queue = std::make_shared<CommandQueue>(std::make_shared<Wakeup>());
    const Commands commands(queue);
    const Commands clone = commands;
    EXPECT_EQ(clone, commands);
    EXPECT_NE(Commands(std::make_shared<CommandQueue>(std::make_shared<Wakeup>())), commands);
    commands.send({Command::Kind::Join, "c1"});
    clone.send({Command::Kind::Leave, "c0"});
    EXPECT_EQ(queue->pop(), (Command{Command::Kind::Join, "c1"}));
    EXPECT_EQ(queue->pop(), (Command{Command::Kind::Leave, "c0"}));
    queue->close();
    commands.send({Command::Kind::Join, "c2"});
    EXPECT_EQ(queue->pop(), std::nullopt);
    Commands().send({Command::Kind::Join, "c3"}); // a handle without a session does nothing
}

// The hash covers base URL, token, agent and tenant but not the status. Moving text across a field
// boundary ("tok"+"agent" against "toka"+"gent") or swapping two fields must change the hash.
// Hashing the fields as one joined string would fail these cases.
TEST(IdentityHash, LeavesTheStatusOutAndTellsTheOtherFieldsApart) {
    const Identity base{"https://svc", "tok", "agent", "tenant", "online"};
    struct Case {
        const char* name;
        Identity other;
        bool same;
    };
    const Case cases[] = {
        {"status changed", {"https://svc", "tok", "agent", "tenant", "away"}, true},
        {"status gone", {"https://svc", "tok", "agent", "tenant", std::nullopt}, true},
        {"token", {"https://svc", "tok2", "agent", "tenant", "online"}, false},
        {"base url", {"https://svc2", "tok", "agent", "tenant", "online"}, false},
        {"agent", {"https://svc", "tok", "agent2", "tenant", "online"}, false},
        {"tenant", {"https://svc", "tok", "agent", "tenant2", "online"}, false},
        {"text moved between fields", {"https://svc", "toka", "gent", "tenant", "online"}, false},
        {"fields swapped", {"https://svc", "agent", "tok", "tenant", "online"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hash(c.other) == hash(base), c.same);
    }
}

// Starting from 2 s, next_wait doubles to 4, 8, 16 and 32 s. The next doubling, 64 s, is over the
// 60 s longest wait, so it is cut to 60 s, and the wait stays there.
TEST(Reconnect, WaitsDoubleUpToTheLongest) {
    using std::chrono::milliseconds;
    std::vector<long> waits;
    auto wait = milliseconds(2'000);
    for (int i = 0; i < 8; ++i) {
        waits.push_back(static_cast<long>(wait.count()));
        wait = next_wait(wait, milliseconds(60'000));
    }
    EXPECT_EQ(waits,
              (std::vector<long>{2'000, 4'000, 8'000, 16'000, 32'000, 60'000, 60'000, 60'000}));
}

// dump writes the keys in byte order, and status appears only when one is given. deviceId comes
// from device_text, which this test expects to be "desktop-linux-x86_64".
TEST(Announcement, JoinAgentKeysInByteOrderAndStatusOnlyWhenKnown) {
    const Identity identity{"https://svc", "tok", "agent-1", "tenant-1", std::nullopt};
    EXPECT_EQ(device_text(), "desktop-linux-x86_64");
    EXPECT_EQ(join_agent_argument(identity, "busy").dump(),
              R"({"agentId":"agent-1","deviceId":"desktop-linux-x86_64","status":"busy",)"
              R"("tenantId":"tenant-1","userType":"agent"})");
    EXPECT_EQ(join_agent_argument(identity, std::nullopt).dump(),
              R"({"agentId":"agent-1","deviceId":"desktop-linux-x86_64",)"
              R"("tenantId":"tenant-1","userType":"agent"})");
}

} // namespace
} // namespace bv::realtime
