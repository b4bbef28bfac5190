/*
 * Checks that token_from_secret accepts a secret only when it is valid UTF-8 and not made only of
 * whitespace, Unicode spaces included. An accepted secret comes back unchanged, with surrounding
 * blanks and an embedded NUL kept.
 */
#include "session_store/secret_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bv::session_store::detail {
namespace {

TEST(SecretText, OnlyNonBlankUtf8TextIsAToken) {
    struct Case {
        const char* name;
        std::string secret;
        std::optional<std::string> token;
    };
    const Case cases[] = {
        {"plain token", "eyJhbGciOi.abc-123_x", "eyJhbGciOi.abc-123_x"},
        {"blanks around are kept", " \ttok \n", " \ttok \n"},
        {"non-ASCII text", "t\u00F6k\u4E2D", "t\u00F6k\u4E2D"},
        {"empty", "", std::nullopt},
        {"blanks and tabs", " \t ", std::nullopt},
        {"line breaks only", "\r\n\n", std::nullopt},
        {"no-break and ideographic spaces", "\u00A0\u3000\u202F", std::nullopt},
        {"invalid byte", "tok\xFF", std::nullopt},
        {"overlong slash", "tok\xC0\xAF", std::nullopt},
        {"surrogate half", "tok\xED\xA0\x80", std::nullopt},
        {"cut-off sequence", "tok\xE4\xB8", std::nullopt},
        {"NUL inside is still text", std::string("to\0k", 4), std::string("to\0k", 4)},
    };
    for (const auto& c : cases) {
        // The malformed cases all begin with valid "tok", so one bad sequence anywhere rejects the
        // whole secret.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(token_from_secret(c.secret), c.token);
    }
}

} // namespace
} // namespace bv::session_store::detail
