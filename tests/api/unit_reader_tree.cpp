// The parser under the readers, checked against nlohmann/json on the texts where JSON parsers
// most often go wrong: numbers at their limits, escapes, surrogates, UTF-8 and structure.

#include "api/json_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::api {
namespace {

TEST(JsonTree, AgreesWithTheReferenceParser) {
    const std::string texts[] = {
        // numbers
        "0",
        "-0",
        "7",
        "-1",
        "1.5",
        "-1.5e-3",
        "1E+2",
        "1e-2",
        "0.0",
        "-0.0",
        "1e-400",
        "-1e-400",
        "0.000000000000000000000000001e-300",
        "1e400",
        "-1e400",
        "2e308",
        "1.7976931348623157e308",
        "4.9e-324",
        "2e-324",
        "2.2250738585072011e-308",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "1.e3",
        ".5",
        "01",
        "-01",
        "-",
        "1e",
        "1e+",
        "+1",
        "0x10",
        "NaN",
        "Infinity",
        "1 2",
        // strings
        R"("")",
        R"("plain")",
        R"("\u00e9\u00E9")",
        R"("\ud83d\ude00")",
        R"("\ud83d")",
        R"("\ude00")",
        R"("\ud83d\u0041")",
        R"("\ud83dx")",
        R"("\u0000")",
        R"("\x")",
        R"("\/\b\f\n\r\t\"\\")",
        R"("\u12")",
        R"("\u12g4")",
        "\"a\x01\"",
        "\"a\x7F\"",
        "\"\xC0\xAF\"",
        "\"\xC2\xA0\"",
        "\"\xE0\x80\xAF\"",
        "\"\xE0\xA0\x80\"",
        "\"\xED\xA0\x80\"",
        "\"\xED\x9F\xBF\"",
        "\"\xF0\x8F\xBF\xBF\"",
        "\"\xF0\x9F\x98\x80\"",
        "\"\xF4\x8F\xBF\xBF\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF5\x80\x80\x80\"",
        "\"\xE2\x82\"",
        "\"\xE2\x82\xAC\"",
        "\"\x80\"",
        "\"\xFF\"",
        R"("\u00e9 and \u00e9)",
        "\"open",
        // structure
        "[]",
        "{}",
        " [ 1 , 2 ] ",
        "[1,]",
        "[,1]",
        "{,}",
        R"({"a"})",
        R"({"a":})",
        R"({"a" 1})",
        "[1 2]",
        R"({"a":1,"a":[2],"b":{"a":3}})",
        R"({"a":1,})",
        R"({1:2})",
        "true",
        "false",
        "null",
        "tru",
        "nul",
        "null x",
        "[",
        "]",
        "",
        " ",
        "\t\r\n[]\n",
        "\f[]",
        "[]]",
        R"({"x":{"y":[true,false,null,"s",-2.5,{}]}})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto tree = JsonTree::parse(text);
        const auto reference = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        // ASSERT stops at the first disagreement on acceptance, since comparing trees would make
        // no sense after it.
        ASSERT_EQ(tree.has_value(), !reference.is_discarded());
        if (tree) {
            EXPECT_EQ(tree->to_json(JsonTree::root), reference);
        }
    }
}

TEST(JsonTree, NumberKinds) {
    struct Case {
        const char* text;
        JsonTree::Kind kind;
    };
    // A number with neither fraction nor exponent is Unsigned when it fits in 64 unsigned bits. It
    // is Signed when it is negative and fits in int64, which includes -0. Otherwise it becomes
    // Float, and any fraction or exponent makes it Float too.
    const Case cases[] = {
        {"3", JsonTree::Kind::Unsigned},
        {"18446744073709551615", JsonTree::Kind::Unsigned},
        {"18446744073709551616", JsonTree::Kind::Float},
        {"-0", JsonTree::Kind::Signed},
        {"-9223372036854775808", JsonTree::Kind::Signed},
        {"-9223372036854775809", JsonTree::Kind::Float},
        {"3.0", JsonTree::Kind::Float},
        {"1e3", JsonTree::Kind::Float},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tree = JsonTree::parse(c.text);
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->kind(JsonTree::root), c.kind);
    }
}

TEST(JsonTree, RefusesWhatTheReferenceForgives) {
    // A byte-order mark before the value, and anything after a NUL.
    EXPECT_FALSE(JsonTree::parse("\xEF\xBB\xBF[]"));
    // The length is given explicitly so the NUL is part of the input; building from a bare char
    // pointer would stop at the NUL.
    EXPECT_FALSE(JsonTree::parse(std::string("[]\0", 3)));
    EXPECT_FALSE(JsonTree::parse(std::string("[]\0 {", 5)));
}

TEST(JsonTree, NestingLimit) {
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // max_depth levels pass and one more fails. A million unclosed brackets must be refused
    // without running out of stack.
    EXPECT_TRUE(JsonTree::parse(nested(JsonTree::max_depth)));
    EXPECT_FALSE(JsonTree::parse(nested(JsonTree::max_depth + 1)));
    EXPECT_FALSE(JsonTree::parse(std::string(1'000'000, '[')));
}

TEST(JsonTree, KeepsEveryMemberAndGivesTheLastAsJson) {
    const auto tree = JsonTree::parse(R"({"k":1,"j":2,"k":3})");
    ASSERT_TRUE(tree);
    std::vector<std::string> keys;
    // children visits every member in source order, duplicates included, passing the key's index
    // and the value's index. text turns a key's index into its string.
    tree->children(JsonTree::root,
                   [&](JsonTree::Index key, JsonTree::Index) { keys.push_back(tree->text(key)); });
    EXPECT_EQ(keys, (std::vector<std::string>{"k", "j", "k"}));
    // to_json keeps one entry per key, holding the last value given for it.
    EXPECT_EQ(tree->to_json(JsonTree::root), Json::parse(R"({"j":2,"k":3})"));
}

TEST(JsonTree, FromAParsedValue) {
    const auto value = Json::parse(R"({"a":[1,-2,2.5,"x\u0000y",null,true],"b":{}})");
    const auto tree = JsonTree::from_json(value);
    ASSERT_TRUE(tree);
    // The round trip covers mixed scalar kinds and a string holding an embedded NUL.
    EXPECT_EQ(tree->to_json(JsonTree::root), value);
    Json deep = Json::array();
    // Starting from one empty array and wrapping it max_depth + 1 times gives max_depth + 2
    // levels, which is past the limit.
    for (std::size_t i = 0; i < JsonTree::max_depth + 1; ++i)
        deep = Json::array({deep});
    EXPECT_FALSE(JsonTree::from_json(deep));
    // A binary value has no JSON text form and is refused.
    EXPECT_FALSE(JsonTree::from_json(Json::binary({1, 2})));
}

} // namespace
} // namespace bv::api
