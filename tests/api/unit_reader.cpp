// The envelope and the general reading rules: one strict JSON text, field kinds, JSON kinds,
// unsigned ranges and repeated keys.

#include "api/reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace bv::api {
namespace {

using Json = nlohmann::json;

// One row of a table: a label shown by SCOPED_TRACE so a failing row can be told apart, the body
// to read, and whether reading must give a value.
struct Case {
    const char* name;
    std::string body;
    bool ok;
};

// Reads the body as untyped Json, so only the envelope and the general text rules can make it
// fail. On a mismatch the body is printed next to the label.
void expect_untyped(const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_payload<Json>(c.body).has_value(), c.ok) << c.body;
}

// Success must be exactly the JSON literal true, with the key in lower case. Data must be present
// and not null. Neither key may repeat. Keys the envelope does not know may hold any value, appear
// in any order and repeat.
TEST(Envelope, SucceedsOnlyWithSuccessTrueAndData) {
    const Case cases[] = {
        {"success with an object", R"({"success":true,"data":{}})", true},
        {"unknown keys of any value", R"({"x":[1,{"y":null}],"success":true,"data":{},"z":1.5})",
         true},
        {"keys in any order", R"({"data":{"a":1},"success":true})", true},
        {"data of any kind but null", R"({"success":true,"data":0})", true},
        {"data null", R"({"success":true,"data":null})", false},
        {"no data", R"({"success":true})", false},
        {"no success", R"({"data":{}})", false},
        {"success false", R"({"success":false,"data":{}})", false},
        {"success as text", R"({"success":"true","data":{}})", false},
        {"success as number", R"({"success":1,"data":{}})", false},
        {"success null", R"({"success":null,"data":{}})", false},
        {"success repeated", R"({"success":true,"success":true,"data":{}})", false},
        {"data repeated", R"({"success":true,"data":{},"data":{}})", false},
        {"unknown key repeated", R"({"success":true,"data":{},"x":1,"x":2})", true},
        {"Success in capitals", R"({"Success":true,"data":{}})", false},
        {"not an object", R"([true,{}])", false},
    };
    // EXPECT rather than ASSERT, so every failing row is reported, not only the first.
    for (const auto& c : cases)
        expect_untyped(c);
}

// Only space, tab, CR and LF may surround the single value. A form feed, a byte-order mark, a NUL,
// text after the value or a second value refuses the answer. Malformed text anywhere, even under a
// key the envelope ignores, also refuses it.
TEST(Envelope, IsOneJsonTextWithOnlyWhiteSpaceAround) {
    const Case cases[] = {
        {"between blank lines", "\n\r\n \t{\"success\":true,\"data\":{}}\n\n", true},
        {"empty", "", false},
        {"only white space", " \n", false},
        {"text after the value", R"({"success":true,"data":{}} x)", false},
        {"a second value", R"({"success":true,"data":{}}{})", false},
        {"a NUL after the value", std::string(R"({"success":true,"data":{}})") + '\0', false},
        {"a NUL and text after the value",
         std::string(R"({"success":true,"data":{}})") + '\0' + "garbage", false},
        {"form feed before", "\f{\"success\":true,\"data\":{}}", false},
        {"byte-order mark", "\xEF\xBB\xBF{\"success\":true,\"data\":{}}", false},
        {"cut off", R"({"success":true,"data":{)", false},
        {"comment", R"({"success":true,/*x*/"data":{}})", false},
        {"trailing comma", R"({"success":true,"data":{},})", false},
        {"invalid UTF-8 in a string", "{\"success\":true,\"data\":\"\xC3\x28\"}", false},
        {"malformed inside an unknown key", R"({"success":true,"data":{},"x":[1,]})", false},
        {"number beyond double", R"({"success":true,"data":{},"x":1e400})", false},
        {"leading zero", R"({"success":true,"data":{},"x":01})", false},
    };
    for (const auto& c : cases)
        expect_untyped(c);
}

TEST(Envelope, RefusesExcessiveNestingWithoutCrashing) {
    // Wraps depth opening and then depth closing brackets as data. For example, depth 2 gives
    // {"success":true,"data":[[]]}.
    auto nested = [](int depth) {
        return R"({"success":true,"data":)" + std::string(depth, '[') + std::string(depth, ']') +
               "}";
    };
    EXPECT_TRUE(read_payload<Json>(nested(100)).has_value());
    // The deep case must come back as no value; reaching the end of the test shows it returned
    // instead of exhausting the stack.
    EXPECT_FALSE(read_payload<Json>(nested(100'000)).has_value());
}

TEST(Envelope, UntypedDataIsKeptWithTheLastOfRepeatedKeys) {
    // Untyped data is not held to the envelope's rule against repeats. The later "a":[2] replaces
    // "a":1, and "b" is untouched.
    auto data = read_payload<Json>(R"({"success":true,"data":{"a":1,"b":"x","a":[2]}})");
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, Json::parse(R"({"a":[2],"b":"x"})"));
}

// Field kinds and JSON kinds, shown on records whose fields cover each kind.
TEST(Fields, KindsAndTypes) {
    const Case cases[] = {
        // required text
        {"required present", R"({"translatedText":"hola"})", true},
        {"required empty text", R"({"translatedText":""})", true},
        {"required absent", R"({})", false},
        {"required null", R"({"translatedText":null})", false},
        {"text from a number", R"({"translatedText":5})", false},
        {"text from a flag", R"({"translatedText":true})", false},
        {"text from an object", R"({"translatedText":{}})", false},
        {"key letter case counts", R"({"TranslatedText":"x"})", false},
        {"key is not trimmed", R"({" translatedText":"x"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = R"({"success":true,"data":)" + c.body + "}";
        EXPECT_EQ(read_payload<TranslationData>(body).has_value(), c.ok) << c.body;
    }
}

TEST(Fields, TextIsKeptExactlyWithEscapesDecoded) {
    auto t = read_payload<TranslationData>(
        R"({"success":true,"data":{"translatedText":"  a\"b\\c\n\u00e7\ud83d\ude00  "}})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->translated_text, "  a\"b\\c\n\xC3\xA7\xF0\x9F\x98\x80  ");
}

TEST(Fields, UnsignedIntegersOnlyFromIntegerLiteralsInRange) {
    // One literal, with whether a 32-bit unsigned field and a 64-bit unsigned field each accept
    // it. Only plain non-negative integer literals up to 4294967295 or 18446744073709551615 pass.
    // -0, 3.0 and exponent forms are refused even where their value is a whole number.
    struct Number {
        const char* literal;
        bool u32_ok;
        bool u64_ok;
    };
    const Number numbers[] = {
        {"0", true, true},
        {"7", true, true},
        {"4294967295", true, true},
        {"4294967296", false, true},
        {"18446744073709551615", false, true},
        {"18446744073709551616", false, false},
        {"99999999999999999999999", false, false},
        {"-1", false, false},
        {"-0", false, false},
        {"3.0", false, false},
        {"2.5", false, false},
        {"1e3", false, false},
        {"1E3", false, false},
        {"0e0", false, false},
        {"\"3\"", false, false},
        {"true", false, false},
        {"[]", false, false},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.literal);
        // A count of the page (read from the text) and an attachment size inside a message.
        auto page = read_payload<ConversationsPage>(
            std::string(R"({"success":true,"data":{"counts":{"waiting":)") + n.literal + "}}}");
        // A bad count refuses the whole page, because the counts are read strictly from the text.
        EXPECT_EQ(page.has_value(), n.u32_ok);
        auto sent = read_payload<SentData>(
            std::string(R"({"success":true,"data":{"message":{"id":"m","attachments":[)"
                        R"({"id":"a","size":)") +
            n.literal + "}]}}}");
        ASSERT_TRUE(sent);
        // A bad size drops only that attachment, so the send still reads and its list holds one or
        // zero entries.
        EXPECT_EQ(sent->message.attachments.size(), n.u64_ok ? 1u : 0u);
    }
    auto page = read_payload<ConversationsPage>(
        R"({"success":true,"data":{"counts":{"total":4294967295,"closed":0}}})");
    ASSERT_TRUE(page);
    // Counts absent from the text compare as zero, and the top of the 32-bit range is kept.
    EXPECT_EQ(page->counts, (Counts{4294967295u, 0, 0, 0}));
    auto sent =
        read_payload<SentData>(R"({"success":true,"data":{"message":{"id":"m",)"
                               R"("attachments":[{"id":"a","size":18446744073709551615}]}}})");
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->message.attachments.size(), 1u);
    // The top of the 64-bit range survives intact.
    EXPECT_EQ(sent->message.attachments[0].size, 18446744073709551615u);
}

TEST(Fields, RepeatedOwnKeyFailsFromTextButTakesTheLastInAListElement) {
    // The same message object: refused as the result of a send, read inside a thread.
    const std::string message = R"({"id":"m1","content":"first","content":"second"})";
    // Read from the text, the repeated "content" refuses the send.
    EXPECT_FALSE(read_payload<SentData>(R"({"success":true,"data":{"message":)" + message + "}}"));
    auto detail = read_payload<DetailData>(
        R"({"success":true,"data":{"conversation":{"id":"c","messages":[)" + message + "]}}}");
    ASSERT_TRUE(detail && detail->conversation);
    ASSERT_EQ(detail->conversation->messages.size(), 1u);
    // Read as a list element, the same object keeps the later value, "second".
    EXPECT_EQ(detail->conversation->messages[0].content, "second");

    // A key the record does not know may repeat; its own keys may not, at any depth read from
    // the text.
    EXPECT_TRUE(
        read_payload<SentData>(R"({"success":true,"data":{"message":{"id":"m","x":1,"x":2}}})"));
    // The repeated "name" sits two levels down, inside sender, yet is still refused when read from
    // the text.
    EXPECT_FALSE(read_payload<SentData>(
        R"({"success":true,"data":{"message":{"id":"m","sender":{"name":"a","name":"b"}}}})"));
    // Inside a list element the same nesting is accepted.
    EXPECT_TRUE(read_payload<DetailData>(
        R"({"success":true,"data":{"conversation":{"id":"c","messages":[{"id":"m",)"
        R"("sender":{"name":"a","name":"b"}}]}}})"));

    // A repeated key whose first value would fail: the last one counts inside a list element.
    auto page = read_payload<ConversationsPage>(
        R"({"success":true,"data":{"conversations":[{"id":1,"id":"second"}]}})");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->conversations.size(), 1u);
    // The first "id" is a number and would refuse the element on its own. Because the later string
    // replaces it, the element is kept.
    EXPECT_EQ(page->conversations[0].id, "second");
}

TEST(Fields, DisplacedValueDoesNotLendItsRepeatsToAnother) {
    // The first "q" holds a repeated "id" and is then replaced by the second "q". The message
    // object built next must not be taken for the displaced one and refused for its "id".
    auto sent = read_payload<SentData>(
        R"({"success":true,"data":{"q":{"id":"a","id":"b"},"q":0,"message":{"id":"m"}}})");
    // The message reads despite the earlier repeated "id" under the replaced "q".
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->message.id, "m");
    auto data = read_payload<Json>(
        R"({"success":true,"data":{"a":{"name":"x","name":"y"},"a":{"name":"z"}}})");
    ASSERT_TRUE(data);
    // Only the second "a" remains, with its single "name".
    EXPECT_EQ(*data, Json::parse(R"({"a":{"name":"z"}})"));
}

TEST(Readers, FromTextAndFromValue) {
    // The strict text reader refuses a repeated key and a non-object. The value reader takes the
    // last repeat and refuses a non-object.
    EXPECT_FALSE(read_from_text<Person>(R"({"name":"a","name":"b"})"));
    auto person = read_from_value<Person>(Json::parse(R"({"name":"a","name":"b"})"));
    ASSERT_TRUE(person);
    EXPECT_EQ(person->name, "b");
    EXPECT_FALSE(read_from_text<Person>("[]"));
    EXPECT_FALSE(read_from_value<Person>(Json("x")));

    // A lenient list skips elements that do not read, here the number 7 and the object without
    // "id", and keeps the rest in order.
    auto list = lossy_vec<Attachment>(Json::parse(R"([{"id":"a"},7,{"x":1},{"id":"b"}])"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].id, "a");
    EXPECT_EQ((*list)[1].id, "b");
    // Null reads as an empty list. An object, or a string that merely spells an array, refuses the
    // list.
    EXPECT_EQ(lossy_vec<Attachment>(Json(nullptr)), std::vector<Attachment>{});
    EXPECT_FALSE(lossy_vec<Attachment>(Json::object()));
    EXPECT_FALSE(lossy_vec<Attachment>(Json("[]")));
}

TEST(Readers, ValuesBuiltInCodeReadLikeParsedOnes) {
    // Integers built in C++ from signed types are signed JSON integers whatever their sign; the
    // number rules of the text still hold: negative, fractional and too large values are refused.
    struct Count {
        const char* name;
        Json value;
        std::optional<std::uint32_t> total; // none: refused
    };
    // 4294967296LL is refused for leaving the 32-bit range. 5.0 is refused although its value is
    // whole, because it is a JSON float.
    const Count counts[] = {
        {"int", 5, 5},
        {"zero", 0, 0},
        {"long long at the 32-bit top", 4'294'967'295LL, 4'294'967'295u},
        {"long long past it", 4'294'967'296LL, std::nullopt},
        {"unsigned", 7u, 7},
        {"negative int", -1, std::nullopt},
        {"lowest int64", std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {"double", 5.0, std::nullopt},
        {"text", "5", std::nullopt},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        const auto read = read_from_value<Counts>(Json{{"total", c.value}});
        EXPECT_EQ(read.has_value(), c.total.has_value());
        // Where both sides have a value, the read total must also equal the expected one.
        if (read && c.total) {
            EXPECT_EQ(read->total, *c.total);
        }
    }

    // 64-bit sizes in a lenient list: built rows read as the same rows parsed from text.
    const Json built =
        Json::array({Json{{"id", "a"}, {"size", 1024}}, Json{{"id", "b"}, {"size", -1}},
                     Json{{"id", "c"}, {"size", std::numeric_limits<std::int64_t>::max()}},
                     Json{{"id", "d"}, {"size", std::numeric_limits<std::uint64_t>::max()}}});
    // Row "b", with size -1, is dropped from both lists. Comparing with a dump-and-parse round
    // trip shows that values built in code and values parsed from text read alike.
    const auto from_code = lossy_vec<Attachment>(built);
    const auto from_text = lossy_vec<Attachment>(Json::parse(built.dump()));
    ASSERT_TRUE(from_code);
    EXPECT_EQ(from_code, from_text);
    ASSERT_EQ(from_code->size(), 3u);
    EXPECT_EQ((*from_code)[0].size, 1024u);
    // Index 1 is "c" because "b" was dropped before it.
    EXPECT_EQ((*from_code)[1].id, "c");
    EXPECT_EQ((*from_code)[1].size, 9'223'372'036'854'775'807u);
    EXPECT_EQ((*from_code)[2].size, std::numeric_limits<std::uint64_t>::max());

    const auto row = read_from_value<ConversationSummary>(Json{{"id", "c1"}, {"unreadCount", 3}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unread_count, 3u);
    // A negative unreadCount refuses the whole summary rather than only the field.
    EXPECT_FALSE(read_from_value<ConversationSummary>(Json{{"id", "c1"}, {"unreadCount", -3}}));
}

} // namespace
} // namespace bv::api
