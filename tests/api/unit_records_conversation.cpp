// One conversation: the detail with its thread, attachments, metadata and notes; the team chat;
// translations and sent replies.

#include "api/json_fields.hpp"
#include "api/reader.hpp"

#include "payloads.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv::api {
namespace {

using Json = nlohmann::json;
using test::envelope;
using test::ids;

std::optional<ConversationDetail> detail(const std::string& conversation) {
    auto d = read_payload<DetailData>(envelope(R"({"conversation":)" + conversation + "}"));
    if (!d) return std::nullopt;
    return d->conversation;
}

// One conversation with every part filled in, including a message with one attachment and one
// note, must read field for field into the expected value below.
TEST(DetailData, ReadsAFullConversation) {
    auto d = detail(R"({
        "id": "c1", "status": "WAITING",
        "visitor": {"displayName": "Bea", "isOnline": false},
        "assignedAgent": {"id": "a1"},
        "messages": [
            {"id": "m1", "content": "Hello", "senderType": "VISITOR", "senderId": "v1",
             "createdAt": "2024-05-01T10:00:00Z", "sender": {"name": "Bea"},
             "attachments": [{"id": "f1", "filename": "a.png", "originalName": "Alpha.png",
                              "mimeType": "image/png", "size": 1024, "url": "https://u",
                              "downloadUrl": "https://d"}]}
        ],
        "metadata": {"aiDraft": {"text": "x", "confidence": 0.4}},
        "internalNotes": [{"id": "n1", "content": "note", "createdAt": "t",
                           "agent": {"id": "a1", "name": "Ada", "email": "ada@x"}}]
    })");
    ASSERT_TRUE(d);
    // The Visitor slots run id, displayName, userName, userEmail, isOnline, country, city,
    // currentUrl and site. The trailing std::nullopt is metadata_from_text, which stays empty here
    // because the metadata arrived as an object rather than as a string.
    ConversationDetail expected{"c1",
                                "WAITING",
                                Visitor{{}, "Bea", {}, {}, false, {}, {}, {}, {}},
                                AgentRef{"a1", {}},
                                {Message{"m1",
                                         "Hello",
                                         "VISITOR",
                                         "v1",
                                         "2024-05-01T10:00:00Z",
                                         MessageSender{"Bea"},
                                         {Attachment{"f1", "a.png", "Alpha.png", "image/png", 1024,
                                                     "https://u", "https://d"}}}},
                                Json::parse(R"({"aiDraft":{"text":"x","confidence":0.4}})"),
                                {Note{"n1", "note", "t", Person{"a1", "Ada", "ada@x"}}},
                                std::nullopt};
    EXPECT_EQ(*d, expected);
}

// Reading succeeds for both inputs and only the optional conversation is empty, so deciding that a
// missing conversation is an error is left to whoever asked for it.
TEST(DetailData, ConversationAbsentOrNullIsNoneAndTheCallerFails) {
    for (const char* data : {"{}", R"({"conversation":null})"}) {
        auto d = read_payload<DetailData>(envelope(data));
        ASSERT_TRUE(d) << data;
        EXPECT_FALSE(d->conversation) << data;
    }
}

// The ok flag says whether detail() yields a value. The id is required and must be a string,
// though an empty string passes. Lists and the visitor may be null, but status may not. A list
// given as an object or text fails. A failing visitor, site or agent fails the whole detail. A
// repeated key the reader knows fails at any depth, while a repeated unknown key is ignored.
TEST(DetailData, ConversationLevelCases) {
    struct Case {
        const char* name;
        const char* conversation;
        bool ok;
    };
    const Case cases[] = {
        {"only an id", R"({"id":"c"})", true},
        {"empty id", R"({"id":""})", true},
        {"no id", R"({"status":"ACTIVE"})", false},
        {"id as number", R"({"id":1})", false},
        {"status null", R"({"id":"c","status":null})", false},
        {"messages null", R"({"id":"c","messages":null})", true},
        {"messages empty", R"({"id":"c","messages":[]})", true},
        {"messages an object", R"({"id":"c","messages":{}})", false},
        {"messages a text", R"({"id":"c","messages":"[]"})", false},
        {"notes a number", R"({"id":"c","internalNotes":3})", false},
        {"visitor failing fails the detail", R"({"id":"c","visitor":{"isOnline":null}})", false},
        {"visitor site failing", R"({"id":"c","visitor":{"site":{"name":1}}})", false},
        {"agent failing fails the detail", R"({"id":"c","assignedAgent":{"name":false}})", false},
        {"visitor null", R"({"id":"c","visitor":null})", true},
        {"visitor key repeated", R"({"id":"c","visitor":{"city":"a","city":"b"}})", false},
        {"site key repeated", R"({"id":"c","visitor":{"site":{"name":"a","name":"b"}}})", false},
        {"own key repeated", R"({"id":"c","status":"A","status":"B"})", false},
        {"metadata repeated", R"({"id":"c","metadata":1,"metadata":2})", false},
        {"unknown key repeated", R"({"id":"c","x":1,"x":1})", true},
    };
    // SCOPED_TRACE puts the case name on any failure, and the streamed JSON shows the input that
    // produced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail(c.conversation).has_value(), c.ok) << c.conversation;
    }
}

// Metadata is kept as sent. A string that holds JSON text is also read once into the value that
// text stands for, by the answer's own rules, so that nothing parses it again later.
TEST(DetailData, MetadataIsKeptUntypedAndJsonTextInAStringIsReadOnce) {
    // The expected field is compared with d->metadata and from_text with d->metadata_from_text.
    // Only a string whose whole text parses as one JSON value fills from_text. Blanks around the
    // value are allowed, but anything more after it is not, so "{} x" leaves from_text empty.
    // Inside that text a repeated key keeps the last, so {"k":1,"k":2} becomes {"k":2}.
    struct Case {
        const char* name;
        const char* metadata;
        std::optional<Json> expected;
        std::optional<Json> from_text;
    };
    const Case cases[] = {
        {"null", "null", std::nullopt, std::nullopt},
        {"text", R"("draft")", Json("draft"), std::nullopt},
        {"number", "-1.5", Json(-1.5), std::nullopt},
        {"flag", "false", Json(false), std::nullopt},
        {"list", R"([1,"a",null])", Json::parse(R"([1,"a",null])"), std::nullopt},
        {"object with a repeated key keeps the last", R"({"k":1,"j":2,"k":{"x":3}})",
         Json::parse(R"({"j":2,"k":{"x":3}})"), std::nullopt},
        {"an object as JSON text", R"(" {\"ai\":{\"n\":[1,-2,3.5,\"\\u00e9\"]}}\n")",
         Json(" {\"ai\":{\"n\":[1,-2,3.5,\"\\u00e9\"]}}\n"),
         Json::parse(R"({"ai":{"n":[1,-2,3.5,"\u00e9"]}})")},
        {"a number as JSON text", R"("42")", Json("42"), Json(42)},
        {"JSON text with a repeated key keeps the last", R"("{\"k\":1,\"k\":2}")",
         Json(R"({"k":1,"k":2})"), Json::parse(R"({"k":2})")},
        {"text cut short", R"("{\"ai\": {")", Json(R"({"ai": {)"), std::nullopt},
        {"text with more after the value", R"("{} x")", Json("{} x"), std::nullopt},
        {"empty text", R"("")", Json(""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = detail(std::string(R"({"id":"c","metadata":)") + c.metadata + "}");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->metadata, c.expected);
        EXPECT_EQ(d->metadata_from_text, c.from_text);
    }
    // Absent metadata and metadata given as null give the same result: both fields are empty.
    auto d = detail(R"({"id":"c"})");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->metadata);
    EXPECT_FALSE(d->metadata_from_text);
}

// Each case is the middle of three messages; the first and the last always read.
TEST(Thread, DropsFailingMessagesAndKeepsTheOrder) {
    // The kept flag says whether message "b" survives. A message that fails is dropped alone, and
    // the thread is not failed. Content and senderType may be missing but not null. Sender and
    // attachments may be null. An attachment that fails drops only itself. Inside a list element a
    // repeated key takes the last value, so content null followed by "x" reads.
    struct Case {
        const char* name;
        const char* message;
        bool kept;
    };
    const Case cases[] = {
        {"plain", R"({"id":"b"})", true},
        {"no id", R"({"content":"x"})", false},
        {"numeric id", R"({"id":2})", false},
        {"content null", R"({"id":"b","content":null})", false},
        {"sender type null", R"({"id":"b","senderType":null})", false},
        {"sender id as number", R"({"id":"b","senderId":3})", false},
        {"sender as number", R"({"id":"b","sender":3})", false},
        {"sender name as flag", R"({"id":"b","sender":{"name":true}})", false},
        {"sender null", R"({"id":"b","sender":null})", true},
        {"attachments a text", R"({"id":"b","attachments":"x"})", false},
        {"attachments an object", R"({"id":"b","attachments":{"id":"f"}})", false},
        {"attachments null", R"({"id":"b","attachments":null})", true},
        {"a bad attachment drops only itself", R"({"id":"b","attachments":[{"x":1}]})", true},
        {"not an object", R"(["b"])", false},
        {"repeated content takes the last", R"({"id":"b","content":null,"content":"x"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The JSON built here is [{"id":"a"}, case, {"id":"c"}]. The expected ids then show both
        // whether the middle one was dropped and that the order of the others is unchanged.
        auto d = detail(std::string(R"({"id":"c","messages":[{"id":"a"},)") + c.message +
                        R"(,{"id":"c"}]})");
        ASSERT_TRUE(d) << c.message;
        EXPECT_EQ(ids(d->messages), c.kept ? (std::vector<std::string>{"a", "b", "c"})
                                           : (std::vector<std::string>{"a", "c"}));
    }
}

// Missing content and senderType read as empty strings, while senderId and sender stay absent. The
// size must be a non-negative integer literal. Size -1, size 1024.0, size "12", a missing id and a
// numeric url each drop their attachment. Size 0 and size null are kept, and the repeated size
// keeps 2. That leaves ids 3, 4 and 7.
TEST(Thread, MessageDefaultsAndAttachments) {
    auto d = detail(R"({"id":"c","messages":[{"id":"m","attachments":[
        {"id":"1","size":-1}, {"id":"2","size":1024.0}, {"id":"3","size":0},
        {"id":"4","size":null}, {"filename":"no id"}, {"id":"5","url":7},
        {"id":"6","size":"12"}, {"id":"7","size":1,"size":2}]}]})");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->messages.size(), 1u);
    const Message& m = d->messages[0];
    EXPECT_EQ(m.content, "");
    EXPECT_EQ(m.sender_type, "");
    EXPECT_FALSE(m.sender_id);
    EXPECT_FALSE(m.sender);
    EXPECT_EQ(ids(m.attachments), (std::vector<std::string>{"3", "4", "7"}));
    EXPECT_EQ(m.attachments[0].size, 0u);
    EXPECT_FALSE(m.attachments[1].size);
    EXPECT_EQ(m.attachments[2].size, 2u);
}

// Note 2 drops for null content, note 3 for an agent given as text, the id-less note for its
// missing id, note 5 for a numeric email and note 6 for an object createdAt. Note 4 keeps its null
// agent as absent, and note 7 keeps its last name, "b".
TEST(Thread, NotesDropFailingElements) {
    auto d = detail(R"({"id":"c","internalNotes":[
        {"id":"1"}, {"id":"2","content":null}, {"id":"3","agent":"x"}, {"id":"4","agent":null},
        {"content":"no id"}, {"id":"5","agent":{"email":5}}, {"id":"6","createdAt":{}},
        {"id":"7","agent":{"name":"a","name":"b"}}]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(ids(d->internal_notes), (std::vector<std::string>{"1", "4", "7"}));
    EXPECT_EQ(d->internal_notes[2].agent->name, "b");
}

// An empty data object gives an empty chat. Message 2, with a numeric sender, and message 4, with
// a null type and numeric content, are dropped. Bare message 3 reads content as "" and leaves the
// rest absent. The list itself must be an array that is given once.
TEST(CollabData, ReadsTheTeamChat) {
    auto empty = read_payload<CollabData>(envelope("{}"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->messages.empty());

    auto chat = read_payload<CollabData>(envelope(R"({"messages":[
        {"id":"1","content":"hi","messageType":"TEXT","createdAt":"t",
         "sender":{"id":"u","name":"Ada","email":"a@x"}},
        {"id":"2","sender":5}, {"id":"3"}, {"id":"4","messageType":null,"content":7}]})"));
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->messages, (std::vector<CollabMessage>{
                                  CollabMessage{"1", "hi", "TEXT", "t", Person{"u", "Ada", "a@x"}},
                                  CollabMessage{"3", "", {}, {}, {}}}));

    for (const char* data :
         {R"({"messages":{}})", R"({"messages":"x"})", R"({"messages":[],"messages":[]})"}) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(read_payload<CollabData>(envelope(data)));
    }
}

// The records of a thread and of the team chat come by the million in an answer of bare ones,
// {"id":""} each: every one of them costs less than ten times its ten bytes of text, so that
// the list is given room for all of them at once and never grows into twice what it needs.
constexpr std::size_t bare_record_bytes = std::string_view(R"({"id":""},)").size();
// Each record type must stay smaller than most_list_room_per_byte bytes for every byte of its bare
// text. Here that text is {"id":""}, plus a comma, which is 10 bytes. Adding fields that push a
// record past this bound stops the build.
static_assert(sizeof(Message) < most_list_room_per_byte * bare_record_bytes);
static_assert(sizeof(Attachment) < most_list_room_per_byte * bare_record_bytes);
static_assert(sizeof(Note) < most_list_room_per_byte * bare_record_bytes);
static_assert(sizeof(CollabMessage) < most_list_room_per_byte * bare_record_bytes);

// This builds a JSON array of n bare records. For example n=0 gives "[]" and n=2 gives
// [{"id":""},{"id":""}]. An empty id is accepted, so every element survives reading.
std::string bare_records(std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i)
        out += i == 0 ? R"({"id":""})" : R"(,{"id":""})";
    return out + "]";
}

// Capacity equal to size shows that each list was allocated once for exactly its count rather than
// grown step by step. This is checked for thread messages, notes, the attachments of one message
// and the team chat.
TEST(Thread, AListOfBareRecordsIsSizedOnce) {
    const auto list = bare_records(1000);
    const auto d = detail(R"({"id":"c","messages":)" + list + R"(,"internalNotes":)" + list + "}");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->messages.size(), 1000u);
    EXPECT_EQ(d->messages.capacity(), 1000u);
    ASSERT_EQ(d->internal_notes.size(), 1000u);
    EXPECT_EQ(d->internal_notes.capacity(), 1000u);
    const auto with_files =
        detail(R"({"id":"c","messages":[{"id":"m","attachments":)" + list + "}]}");
    ASSERT_TRUE(with_files);
    ASSERT_EQ(with_files->messages.size(), 1u);
    ASSERT_EQ(with_files->messages[0].attachments.size(), 1000u);
    EXPECT_EQ(with_files->messages[0].attachments.capacity(), 1000u);
    const auto team = read_payload<CollabData>(envelope(R"({"messages":)" + list + "}"));
    ASSERT_TRUE(team);
    ASSERT_EQ(team->messages.size(), 1000u);
    EXPECT_EQ(team->messages.capacity(), 1000u);
}

// A message, note or team message keeps most of its fields apart from itself; a copy of it (the
// views and the core copy them) must still own all of it.
TEST(Thread, ACopiedRecordOwnsWhatItHolds) {
    const auto d = detail(R"({"id":"c","messages":[{"id":"m","content":"Hello",
        "senderType":"VISITOR","senderId":"v","createdAt":"t","sender":{"name":"Bea"},
        "attachments":[{"id":"f","originalName":"a.png","size":3,"url":"https://u"}]}],
        "internalNotes":[{"id":"n","content":"note","createdAt":"t","agent":{"name":"Ada"}}]})");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->messages.size(), 1u);
    ASSERT_EQ(d->internal_notes.size(), 1u);
    const auto& message = d->messages[0];
    // Each nested part of the copy is changed in turn: plain strings, an optional reset, the
    // sender and the attachment's name and size. The original must keep every value, and copy
    // assignment must then bring the two back to equal.
    auto copy = message;
    EXPECT_EQ(copy, message);
    copy.content = "Bye";
    copy.sender_type = "AGENT";
    *copy.sender_id = "w";
    copy.created_at.reset();
    copy.sender->name = "Other";
    *copy.attachments[0].original_name = "b.png";
    copy.attachments[0].size = 4u;
    EXPECT_EQ(message.content, "Hello");
    EXPECT_EQ(message.sender_type, "VISITOR");
    EXPECT_EQ(message.sender_id, "v");
    EXPECT_EQ(message.created_at, "t");
    ASSERT_TRUE(message.sender);
    EXPECT_EQ(message.sender->name, "Bea");
    EXPECT_EQ(message.attachments[0].original_name, "a.png");
    EXPECT_EQ(message.attachments[0].size, 3u);
    EXPECT_NE(copy, message);
    copy = message;
    EXPECT_EQ(copy, message);

    const auto& note = d->internal_notes[0];
    auto note_copy = note;
    note_copy.content = "other";
    note_copy.agent->name = "Bo";
    EXPECT_EQ(note.content, "note");
    EXPECT_EQ(note.agent->name, "Ada");

    // The team message is built directly rather than read, so the copy rule is checked on a value
    // that no parsing produced.
    CollabMessage team{"1", "hi", "TEXT", "t", Person{"u", "Ada", {}}};
    auto team_copy = team;
    *team_copy.message_type = "SYSTEM";
    team_copy.sender->name = "Bo";
    EXPECT_EQ(team.message_type, "TEXT");
    EXPECT_EQ(team.sender->name, "Ada");
}

// The sent message is required and may not be null. A fault inside it fails the whole payload
// instead of dropping the message. A repeated key on the message, on its sender or on "message"
// itself also fails.
TEST(SentData, MessageIsReadFromTheText) {
    auto sent = read_payload<SentData>(envelope(
        R"({"message":{"id":"m","content":"ok","senderType":"AGENT","attachments":[{"id":"f"}]}})"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->message.id, "m");
    EXPECT_EQ(sent->message.sender_type, "AGENT");
    EXPECT_EQ(ids(sent->message.attachments), (std::vector<std::string>{"f"}));

    const char* failing[] = {
        R"({})",
        R"({"message":null})",
        R"({"message":{"content":"no id"}})",
        R"({"message":{"id":"m","content":null}})",
        R"({"message":{"id":"m","attachments":"x"}})",
        R"({"message":{"id":"m","content":"a","content":"b"}})",
        R"({"message":{"id":"m","sender":{"name":"a","name":"b"}}})",
        R"({"message":{"id":"m"},"message":{"id":"m"}})",
    };
    for (const char* data : failing) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(read_payload<SentData>(envelope(data)));
    }
    // Inside the list of attachments the elements are already parsed values: last one counts.
    auto lenient = read_payload<SentData>(
        envelope(R"({"message":{"id":"m","attachments":[{"id":"f","url":1,"url":"https://x"}]}})"));
    ASSERT_TRUE(lenient);
    ASSERT_EQ(lenient->message.attachments.size(), 1u);
    EXPECT_EQ(lenient->message.attachments[0].url, "https://x");
}

// An empty string is a valid translation. An absent, null, numeric or repeated translatedText
// fails the read.
TEST(TranslationData, RequiresTheTranslatedText) {
    auto t = read_payload<TranslationData>(envelope(R"({"translatedText":""})"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->translated_text, "");
    for (const char* data : {R"({})", R"({"translatedText":null})", R"({"translatedText":1})",
                             R"({"translatedText":"a","translatedText":"b"})"}) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(read_payload<TranslationData>(envelope(data)));
    }
}

} // namespace
} // namespace bv::api
