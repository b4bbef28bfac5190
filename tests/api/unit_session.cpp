// The pure helpers of the request path: cleaning a conversation id for a URL path, and admitting
// a signed-in user as an agent session.

#include "api/api.hpp"

#include <gtest/gtest.h>

namespace bv::api {
namespace {

// Each case gives an id and the segment path_segment must return. Any byte outside ASCII letters,
// digits, '_' and '-' is dropped rather than escaped, so "../../admin" becomes "admin" and "a%2Fb"
// becomes "a2Fb". Non-ASCII letters are removed byte by byte, so "kon\xC3\xBC\xC5\x9Fma" leaves
// "konma". An id made only of such bytes comes out empty.
TEST(PathSegment, KeepsOnlyAsciiLettersDigitsUnderscoreAndHyphen) {
    struct Case {
        const char* name;
        std::string id;
        std::string expected;
    };
    // The control-byte id is built with an explicit length of 6, so the embedded NUL stays inside
    // the string instead of ending the literal.
    const Case cases[] = {
        {"plain id stays", "c_01-Abz9", "c_01-Abz9"},
        {"empty stays empty", "", ""},
        {"slash and dots", "../../admin", "admin"},
        {"query and fragment", "abc?x=1#frag", "abcx1frag"},
        {"blanks and tabs", " a b\tc ", "abc"},
        {"percent escapes lose the percent", "a%2Fb", "a2Fb"},
        {"non-ASCII letters dropped", "kon\xC3\xBC\xC5\x9Fma", "konma"},
        {"only dropped characters", "/?#. \xC3\xA9", ""},
        {"control bytes", std::string("a\r\nb\0c", 6), "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path_segment(c.id), c.expected);
    }
}

// Fixes the id and name so that only the role and the tenant vary between cases.
User user_with(std::optional<std::string> role, std::optional<std::string> tenant) {
    User user;
    user.id = "u1";
    user.name = "Ada";
    user.role = std::move(role);
    user.tenant_id = std::move(tenant);
    return user;
}

// The role must equal "agent" ignoring ASCII case and nothing else: no trimming, and no non-ASCII
// look-alikes. The role is checked before any tenant, so a VISITOR with no tenant gets NotAgent,
// not Invalid. A given tenant wins over the user's own, even when it is empty. With neither
// tenant, the result is Invalid.
TEST(SessionFor, AdmitsAgentsAndFindsTheTenant) {
    struct Case {
        const char* name;
        std::optional<std::string> role;
        std::optional<std::string> user_tenant;
        std::optional<std::string> given_tenant;
        Result<std::string> expected; // the session's tenant id, or the error
    };
    // The two expected errors are built once and copied into each case that needs them.
    const auto not_agent = std::unexpected(ApiError::of(ApiError::Kind::NotAgent));
    const auto invalid = std::unexpected(ApiError::of(ApiError::Kind::Invalid));
    const Case cases[] = {
        {"upper case role", "AGENT", "t-user", "t-given", "t-given"},
        {"lower case role", "agent", "t-user", std::nullopt, "t-user"},
        {"mixed case role", "Agent", std::nullopt, "t-given", "t-given"},
        {"given tenant used even when empty", "AGENT", "t-user", "", ""},
        {"trailing blank is not an agent", "AGENT ", "t-user", "t-given", not_agent},
        {"leading blank is not an agent", " AGENT", "t-user", "t-given", not_agent},
        {"other role", "ADMIN", "t-user", "t-given", not_agent},
        {"no role", std::nullopt, "t-user", "t-given", not_agent},
        {"non-ASCII look-alike", "AGEN\xC5\xA2", "t-user", "t-given", not_agent},
        {"role decides before the tenant", "VISITOR", std::nullopt, std::nullopt, not_agent},
        {"no tenant anywhere", "AGENT", std::nullopt, std::nullopt, invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto user = user_with(c.role, c.user_tenant);
        // The token holds a blank and a tab, so the test can check that it is stored as given.
        const auto session = session_for("tok en\t", user, c.given_tenant);
        // Compares success or failure first, so that a mismatch stops the case before error() or
        // the value is read from the wrong side.
        ASSERT_EQ(session.has_value(), c.expected.has_value());
        if (!c.expected) {
            EXPECT_EQ(session.error(), c.expected.error());
            continue;
        }
        EXPECT_EQ(session->tenant_id, *c.expected);
        EXPECT_EQ(session->token, "tok en\t"); // kept exactly, not trimmed
        EXPECT_EQ(session->user, user);
    }
}

} // namespace
} // namespace bv::api
