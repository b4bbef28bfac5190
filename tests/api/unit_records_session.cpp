// The sign-in and session-check payloads: LoginData, MeData, User and Tenant.

#include "api/reader.hpp"

#include "payloads.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::api {
namespace {

using test::envelope;

// The unknown "extra" key is ignored, and the tenant keeps only its id. The User slots run id,
// name, email, role, tenantId and status.
TEST(LoginData, ReadsEveryField) {
    auto login = read_payload<LoginData>(envelope(R"({
        "token": "tok.en",
        "user": {"id": "u1", "name": "Ada", "email": "ada@example.com", "role": "AGENT",
                 "tenantId": "t-user", "status": "online", "extra": [1, 2]},
        "tenant": {"id": "t1", "name": "Acme"}
    })"));
    ASSERT_TRUE(login);
    EXPECT_EQ(*login, (LoginData{"tok.en",
                                 User{"u1", "Ada", "ada@example.com", "AGENT", "t-user", "online"},
                                 Tenant{"t1"}}));
}

// The token may be absent or null, both reading as none, or empty, which is kept as a token. A
// user object with a string id is required. A null tenant counts as absent, but a tenant that is
// present needs a string id. A repeated key at any level fails.
TEST(LoginData, FieldCases) {
    struct Case {
        const char* name;
        const char* data;
        bool ok;
        OptText token;
        bool has_tenant;
    };
    const Case cases[] = {
        {"only a user", R"({"user":{"id":"u"}})", true, {}, false},
        {"token null is none", R"({"token":null,"user":{"id":"u"}})", true, {}, false},
        {"empty token is a token", R"({"token":"","user":{"id":"u"}})", true, "", false},
        {"tenant null counts as absent", R"({"user":{"id":"u"},"tenant":null})", true, {}, false},
        {"tenant present", R"({"user":{"id":"u"},"tenant":{"id":""}})", true, {}, true},
        {"token as number", R"({"token":5,"user":{"id":"u"}})", false, {}, false},
        {"no user", R"({"token":"t"})", false, {}, false},
        {"user null", R"({"token":"t","user":null})", false, {}, false},
        {"user as text", R"({"token":"t","user":"u"})", false, {}, false},
        {"user without id", R"({"user":{"name":"n"}})", false, {}, false},
        {"user id as number", R"({"user":{"id":7}})", false, {}, false},
        {"user role as number", R"({"user":{"id":"u","role":1}})", false, {}, false},
        {"tenant without id", R"({"user":{"id":"u"},"tenant":{}})", false, {}, false},
        {"tenant id as number", R"({"user":{"id":"u"},"tenant":{"id":3}})", false, {}, false},
        {"tenant as text", R"({"user":{"id":"u"},"tenant":"t"})", false, {}, false},
        {"token repeated", R"({"token":"a","token":"b","user":{"id":"u"}})", false, {}, false},
        {"user id repeated", R"({"user":{"id":"a","id":"b"}})", false, {}, false},
        {"tenant id repeated",
         R"({"user":{"id":"u"},"tenant":{"id":"a","id":"a"}})",
         false,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto login = read_payload<LoginData>(envelope(c.data));
        ASSERT_EQ(login.has_value(), c.ok) << c.data;
        if (!login) continue;
        EXPECT_EQ(login->token, c.token);
        EXPECT_EQ(login->tenant.has_value(), c.has_tenant);
    }
}

// The role is kept exactly as sent, lower case and trailing blank included, and a null tenantId
// reads as absent. The failing inputs cover a missing user, a null tenant id, a non-text e-mail
// and repeated keys.
TEST(MeData, ReadsUserAndTenant) {
    auto me = read_payload<MeData>(
        envelope(R"({"user":{"id":"u","role":"agent ","tenantId":null},"tenant":{"id":"t"}})"));
    ASSERT_TRUE(me);
    EXPECT_EQ(*me, (MeData{User{"u", {}, {}, "agent ", {}, {}}, Tenant{"t"}}));

    const char* failing[] = {
        R"({})",
        R"({"user":{"id":"u"},"tenant":{"id":null}})",
        R"({"user":{"id":"u","email":false}})",
        R"({"user":{"id":"u"},"user":{"id":"u"}})",
        R"({"user":{"id":"u","status":"a","status":"b"}})",
    };
    for (const char* data : failing) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(read_payload<MeData>(envelope(data)));
    }
}

} // namespace
} // namespace bv::api
