// Request bodies: the compact JSON object is written as nlohmann/json writes it (escapes, UTF-8,
// U+FFFD for bytes that are not UTF-8), and wiped texts leave nothing behind.

#include "api/http_json.hpp"
#include "api/secret.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace bv::api {
namespace {

TEST(CompactObject, WritesWhatTheReferenceWriterWrites) {
    const std::string values[] = {
        "",
        "plain",
        "quote \" backslash \\ slash /",
        "\b\f\n\r\t",
        std::string("nul \0 and \x01 \x1F \x7F", 16),
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
        "\x80",               // a continuation byte alone
        "\xC3",               // a sequence cut off at the end
        "\xC3\x28",           // a sequence cut off by an ASCII byte
        "\xE2\x82",           // three-byte sequence missing its last byte
        "\xE2\x82x\xE2",      // twice, the second at the end
        "\xC0\xAF",           // overlong
        "\xE0\x80\xAF",       // overlong three-byte
        "\xED\xA0\x80",       // a surrogate
        "\xF4\x90\x80\x80",   // above U+10FFFF
        "\xF5\x80",           // a byte never used
        "\xF0\x9F\x98",       // four-byte sequence cut off
        "\xFF\xFEok\xC2\xA0", // invalid bytes, then text and a valid pair
    };
    for (const auto& v : values) {
        SCOPED_TRACE(
            nlohmann::json(v).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
        nlohmann::ordered_json reference = nlohmann::ordered_json::object();
        reference["email"] = v;
        reference["pass\"word"] = v + "!";
        EXPECT_EQ(compact_object({{"email", v}, {"pass\"word", v + "!"}}),
                  reference.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    EXPECT_EQ(compact_object({}), "{}");
}

TEST(Wipe, EmptiesTheTextAndKeepsItsRoom) {
    for (const std::size_t length : {5u, 15u, 16u, 100u}) {
        std::string text(length, 's');
        const auto capacity = text.capacity();
        const char* data = text.data();
        wipe(text);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.capacity(), capacity);
        // The same buffer, still owned by the string: every byte of it is now zero.
        ASSERT_EQ(text.data(), data);
        text.resize(capacity);
        EXPECT_EQ(text, std::string(capacity, '\0')) << length;
    }
}

TEST(Secret, MovesLeaveNothingBehindAndCompareByText) {
    for (const char* text : {"short", "a password longer than the short string buffer"}) {
        Secret a(text);
        Secret b(std::move(a));
        EXPECT_EQ(b.view(), text);
        EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): checked on purpose
        Secret c;
        c = std::move(b);
        EXPECT_TRUE(b.empty()); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(c, Secret(text));
        Secret d = c;
        EXPECT_EQ(d.view(), text);
    }
}

} // namespace
} // namespace bv::api
