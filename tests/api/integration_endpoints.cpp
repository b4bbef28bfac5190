// Sign-in, the session check and the inbox endpoints against a real HTTPS server on loopback:
// the exact bytes of every request, the envelope as the request path reads it, and the outcome
// of each answer.

#include "api/api.hpp"

#include "integration_server.hpp"
#include "payloads.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>

namespace bv::api {
namespace {

using test::envelope;
using test::Recorded;
using test::TestServer;

// The one error every rejected payload must give: kind Invalid, compared as a whole
// `std::unexpected`, so a result with another kind or a status attached fails the check.
const auto invalid = std::unexpected(ApiError::of(ApiError::Kind::Invalid));

// Looks up one header by the name as given; an absent header gives nullopt, so the tests can tell
// a header that was never sent (Authorization before sign-in, Expect, Transfer-Encoding) from one
// sent with an empty value.
std::optional<std::string> header(const Recorded& r, const std::string& name) {
    const auto it = r.headers.find(name);
    if (it == r.headers.end()) return std::nullopt;
    return it->second;
}

// Every route answers with the one answer set last.
class Endpoints : public ::testing::Test {
protected:
    // One catch-all handler for each of GET, POST and PUT: the pattern ".*" matches every target,
    // so each test sets a single answer and every call it makes gets that answer. The handler runs
    // on the server's thread, so it reads status_ and body_ under the same mutex that `reply`
    // takes.
    Endpoints() {
        for (const char* method : {"GET", "POST", "PUT"}) {
            server.on(method, ".*", [this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(mutex_);
                res.status = status_;
                res.set_content(body_, "application/json");
            });
        }
    }
    // Sets the answer for the following requests. Holding the mutex for both fields means a
    // handler answering at the same moment sees either the old pair or the new one, never one
    // field from each.
    void reply(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    // The most recent request the server recorded. With none, it records a test failure and
    // returns an empty Recorded, so the caller's checks fail instead of reading from an empty
    // list.
    Recorded last() const {
        const auto all = server.requests();
        EXPECT_FALSE(all.empty());
        return all.empty() ? Recorded{} : all.back();
    }

    // Declared before `api`, so the server is built first and its base URL exists when the Api is
    // created from it. The base gets a trailing slash, and the targets checked below begin with a
    // single slash, so the tests also require the client to join the two without doubling it.
    TestServer server;
    Api api = Api::create(server.base() + "/");

private:
    std::mutex mutex_;
    // The defaults are a 200 with an empty-object envelope, so a request made before any `reply`
    // still gets a well-formed success.
    int status_ = 200;
    std::string body_ = envelope("{}");
};

// `set_status` serves as the probe because it needs nothing particular in `data`. The cases show
// the envelope rule: `success` must be the boolean true exactly once, and `data` must appear
// exactly once and not be null. Any other JSON value is accepted for `data` (false, 0, "", []).
// Whitespace around the envelope is allowed, text after it is not, and a 201 reads like a 200.
TEST_F(Endpoints, ReadsTheEnvelopeOfEverySuccessfulAnswer) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool succeeds;
    };
    const Case cases[] = {
        {"unknown key beside the envelope", 200, R"({"success":true,"data":{},"x":[1]})", true},
        {"data false", 200, envelope("false"), true},
        {"data zero", 201, envelope("0"), true},
        {"data empty text", 200, envelope("\"\""), true},
        {"data empty list", 200, envelope("[]"), true},
        {"between blank lines", 200, "\n\r\n " + envelope("{}") + "\n\n", true},
        {"data null", 200, envelope("null"), false},
        {"no data", 200, R"({"success":true})", false},
        {"no success", 200, R"({"data":{}})", false},
        {"success false", 200, R"({"success":false,"data":{}})", false},
        {"success as text", 200, R"({"success":"true","data":{}})", false},
        {"success as number", 200, R"({"success":1,"data":{}})", false},
        {"success twice", 200, R"({"success":true,"success":true,"data":{}})", false},
        {"data twice", 200, R"({"success":true,"data":{},"data":{}})", false},
        {"empty body", 200, "", false},
        {"no content", 204, "", false},
        {"text after the envelope", 200, envelope("{}") + " x", false},
        {"not JSON", 200, "<html>", false},
    };
    // `SCOPED_TRACE` names the case in any failure. Each pass sets the answer first, so every call
    // reads only its own case's body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.status, c.body);
        const auto result = api.set_status("tok", "c1", ConversationStatus::Closed);
        if (c.succeeds)
            EXPECT_TRUE(result.has_value());
        else
            EXPECT_EQ(result, invalid);
    }
}

// A failing status decides the error even when the body is a valid envelope: 401 gives
// Unauthorized, 403 Forbidden and 429 RateLimited, while 400, 404 and 500 keep their code through
// `ApiError::http`.
TEST_F(Endpoints, StatusDecidesBeforeTheBody) {
    struct Case {
        int status;
        ApiError expected;
    };
    const Case cases[] = {
        {400, ApiError::http(400)},
        {401, ApiError::of(ApiError::Kind::Unauthorized)},
        {403, ApiError::of(ApiError::Kind::Forbidden)},
        {404, ApiError::http(404)},
        {429, ApiError::of(ApiError::Kind::RateLimited)},
        {500, ApiError::http(500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        reply(c.status, envelope(R"({"conversations":[]})")); // a good envelope changes nothing
        EXPECT_EQ(api.conversations("tok", StatusFilter::All), std::unexpected(c.expected));
    }
}

// A user that passes the agent check, with role "agent" in lower case; the restore cases pass with
// "AGENT", so both spellings are accepted, while "ADMIN" and "VISITOR" are refused.
const char* agent_user = R"({"id":"u1","name":"Ada","role":"agent","tenantId":"t-user"})";

// The login body is compact JSON with the e-mail first. Quote, backslash, newline and tab are
// escaped; the non-ASCII letter and the 0x7f byte go through as they are, and leading and trailing
// spaces are kept. No Authorization header is sent. The session's tenant id comes from `tenant.id`
// ("t1"), not from the user's `tenantId` ("t-user").
TEST_F(Endpoints, SignInSendsTheCredentialsAsCompactJson) {
    reply(200, envelope(std::string(R"({"token":"tok-9","user":)") + agent_user +
                        R"(,"tenant":{"id":"t1"}})"));
    const auto session = api.login("a\"b\\c\nd@example.com", " p\u00e4ss\tw\x7f ");
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->token, "tok-9");
    EXPECT_EQ(session->tenant_id, "t1");
    EXPECT_EQ(session->user.id, "u1");

    const auto r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/auth/login");
    EXPECT_EQ(r.body,
              "{\"email\":\"a\\\"b\\\\c\\nd@example.com\",\"password\":\" p\u00e4ss\\tw\x7f \"}");
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
    EXPECT_EQ(header(r, "Authorization"), std::nullopt);
    EXPECT_EQ(header(r, "User-Agent"), "BrambleviewDesktop/0.1.0");
}

// Sign-in maps statuses differently from the other calls: both 400 and 401 mean BadCredentials,
// where elsewhere 401 is Unauthorized and 400 keeps its code. The token is checked before the
// role, so a VISITOR without a token gives Invalid, not NotAgent. An empty token string is
// accepted. A null tenant falls back to the user's `tenantId`, but a tenant object without an id
// is Invalid.
TEST_F(Endpoints, SignInOutcomes) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        Result<std::string> expected; // the session's token, or the error
    };
    const auto user = std::string(agent_user);
    const Case cases[] = {
        {"400 is bad credentials", 400, "{}",
         std::unexpected(ApiError::of(ApiError::Kind::BadCredentials))},
        {"401 is bad credentials", 401, "{}",
         std::unexpected(ApiError::of(ApiError::Kind::BadCredentials))},
        {"403", 403, "{}", std::unexpected(ApiError::of(ApiError::Kind::Forbidden))},
        {"429", 429, "{}", std::unexpected(ApiError::of(ApiError::Kind::RateLimited))},
        {"404 keeps its code", 404, "{}", std::unexpected(ApiError::http(404))},
        {"500 keeps its code", 500, "{}", std::unexpected(ApiError::http(500))},
        {"no token", 200, envelope(R"({"user":)" + user + "}"), invalid},
        {"token null", 200, envelope(R"({"token":null,"user":)" + user + "}"), invalid},
        {"token tested before the role", 200,
         envelope(R"({"user":{"id":"u","role":"VISITOR","tenantId":"t"}})"), invalid},
        {"empty token is a token", 200, envelope(R"({"token":"","user":)" + user + "}"), ""},
        {"not an agent", 200,
         envelope(R"({"token":"t","user":{"id":"u","role":"ADMIN"},"tenant":{"id":"t"}})"),
         std::unexpected(ApiError::of(ApiError::Kind::NotAgent))},
        {"no tenant anywhere", 200, envelope(R"({"token":"t","user":{"id":"u","role":"AGENT"}})"),
         invalid},
        {"tenant without id", 200, envelope(R"({"token":"t","tenant":{},"user":)" + user + "}"),
         invalid},
        {"user tenant as fallback", 200,
         envelope(R"({"token":"t","tenant":null,"user":)" + user + "}"), "t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.status, c.body);
        const auto session = api.login("a@b", "pw");
        // Checked first with ASSERT, so `session->token` is read only when both sides agree that
        // there is a session.
        ASSERT_EQ(session.has_value(), c.expected.has_value());
        if (c.expected)
            EXPECT_EQ(session->token, *c.expected);
        else
            EXPECT_EQ(session.error(), c.expected.error());
    }
}

// `restore` sends the held token unchanged after "Bearer ", so a token with a leading space
// produces two spaces in the header. It uses GET with an empty body. Unlike sign-in, a 401 here
// stays Unauthorized and a 400 keeps its code. A non-agent role gives NotAgent, and a numeric user
// id gives Invalid.
TEST_F(Endpoints, SessionCheckSendsTheTokenAndKeepsItsErrors) {
    reply(200,
          envelope(
              R"({"user":{"id":"u1","role":"AGENT","tenantId":"t-user"},"tenant":{"id":"t1"}})"));
    const auto session = api.restore(" tok en");
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->token, " tok en"); // used exactly as held
    EXPECT_EQ(session->tenant_id, "t1");
    const auto r = last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/api/auth/me");
    EXPECT_EQ(header(r, "Authorization"), "Bearer  tok en");
    EXPECT_EQ(r.body, "");

    struct Case {
        int status;
        std::string body;
        ApiError expected;
    };
    const Case cases[] = {
        {401, "{}", ApiError::of(ApiError::Kind::Unauthorized)},
        {400, "{}", ApiError::http(400)},
        {200, envelope(R"({"user":{"id":"u1","role":"VISITOR","tenantId":"t"}})"),
         ApiError::of(ApiError::Kind::NotAgent)},
        {200, envelope(R"({"user":{"id":7,"role":"AGENT","tenantId":"t"}})"),
         ApiError::of(ApiError::Kind::Invalid)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        reply(c.status, c.body);
        EXPECT_EQ(api.restore("tok"), std::unexpected(c.expected));
    }
    // One request for the first restore plus one per case (4 cases, 5 requests in all), so a
    // failing restore is held to a single request: no retry and no follow-up call.
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1 + std::size(cases));
}

// The message answer for replies; its id "m9" is what `send_text` and `send_files` must hand back.
const char* message_json = R"({"id":"m9","content":"hi","senderType":"AGENT"})";

// Each inbox call is checked against the exact request it produced: method, target, body and
// Content-Type. Content-Type is present only when there is a JSON body. Every request must carry
// the bearer token and the client's User-Agent, and none may use Expect or chunked transfer.
TEST_F(Endpoints, EveryInboxOperationSendsItsExactRequest) {
    struct Case {
        const char* name;
        std::string answer;
        std::function<bool(const Api&)> call; // whether the call succeeded with what it should
        const char* method;
        const char* target;
        std::optional<std::string> content_type;
        std::string body;
    };
    // The targets below show how conversation ids are cleaned for the path. The letters, digits,
    // '-' and '_' remain. The slashes, dots, '?', '#', the space and both bytes of the accented
    // letter are dropped, so an id cannot add path segments, a query or a fragment.
    const std::string id = "c-1_A/../x?y#z \xC3\xA9."; // cleaned: "c-1_Axyz"
    const Case cases[] = {
        {"list, all",
         envelope(R"({"conversations":[{"id":"c1","unreadCount":2}],"counts":{"total":7}})"),
         [](const Api& a) {
             // The list reads both `conversations` and `counts.total`. Every filter sends limit=50
             // and offset=0; only All leaves out the `status` parameter.
             const auto page = a.conversations("tok-1", StatusFilter::All);
             return page && page->conversations.size() == 1 && page->counts.total == 7;
         },
         "GET", "/api/agent/conversations?limit=50&offset=0", std::nullopt, ""},
        {"list, active", envelope(R"({"conversations":[]})"),
         [](const Api& a) { return a.conversations("tok-1", StatusFilter::Active).has_value(); },
         "GET", "/api/agent/conversations?limit=50&offset=0&status=ACTIVE", std::nullopt, ""},
        {"list, waiting", envelope(R"({"conversations":[]})"),
         [](const Api& a) { return a.conversations("tok-1", StatusFilter::Waiting).has_value(); },
         "GET", "/api/agent/conversations?limit=50&offset=0&status=WAITING", std::nullopt, ""},
        {"list, closed", envelope(R"({"conversations":[]})"),
         [](const Api& a) { return a.conversations("tok-1", StatusFilter::Closed).has_value(); },
         "GET", "/api/agent/conversations?limit=50&offset=0&status=CLOSED", std::nullopt, ""},
        {"detail", envelope(R"({"conversation":{"id":"c1","status":"ACTIVE","messages":[]}})"),
         [&](const Api& a) {
             const auto d = a.detail("tok-1", id);
             return d && d->id == "c1" && d->status == "ACTIVE";
         },
         "GET", "/api/agent/conversations/c-1_Axyz", std::nullopt, ""},
        {"reply text", envelope(std::string(R"({"message":)") + message_json + "}"),
         [&](const Api& a) {
             // The reply text contains a quote, a backslash, a newline and a non-ASCII letter; the
             // expected body escapes the first three and leaves the letter as it is.
             const auto m = a.send_text("tok-1", id, "say \"hi\"\\\n\u00fc");
             return m && m->id == "m9";
         },
         "POST", "/api/agent/conversations/c-1_Axyz/messages", "application/json",
         "{\"content\":\"say \\\"hi\\\"\\\\\\n\u00fc\"}"},
        {"status", envelope("{}"),
         [&](const Api& a) {
             return a.set_status("tok-1", id, ConversationStatus::Waiting).has_value();
         },
         "PUT", "/api/agent/conversations/c-1_Axyz/status", "application/json",
         R"({"status":"WAITING"})"},
        {"assign", envelope("{}"),
         [&](const Api& a) { return a.assign("tok-1", id, "agent/7 \"x\"").has_value(); }, "POST",
         "/api/agent/conversations/c-1_Axyz/assign", "application/json",
         R"({"agentId":"agent/7 \"x\""})"},
        {"mark read", envelope("{}"),
         [&](const Api& a) { return a.mark_read("tok-1", id).has_value(); }, "POST",
         "/api/agent/conversations/c-1_Axyz/mark-read", std::nullopt, ""},
        {"team chat", envelope(R"({"messages":[{"id":"k1","content":"yo"},{"content":"no id"}]})"),
         [&](const Api& a) {
             // The team-chat entry without an id is dropped, not failed, so one message remains
             // out of two.
             const auto m = a.collab("tok-1", id);
             return m && m->size() == 1 && (*m)[0].id == "k1";
         },
         "GET", "/api/agent/conversations/c-1_Axyz/collab", std::nullopt, ""},
        {"team chat read", envelope("{}"),
         [&](const Api& a) { return a.collab_read("tok-1", id).has_value(); }, "POST",
         "/api/agent/conversations/c-1_Axyz/collab/read", std::nullopt, ""},
        {"team message", envelope("{}"),
         [&](const Api& a) {
             // `post_content` takes the path tail after the conversation id, so team messages and
             // notes share it. The note case shows that empty content is still sent as
             // `{"content":""}`.
             return a.post_content("tok-1", id, "collab/messages", "see\tthis").has_value();
         },
         "POST", "/api/agent/conversations/c-1_Axyz/collab/messages", "application/json",
         R"({"content":"see\tthis"})"},
        {"note", envelope("{}"),
         [&](const Api& a) { return a.post_content("tok-1", id, "notes", "").has_value(); }, "POST",
         "/api/agent/conversations/c-1_Axyz/notes", "application/json", R"({"content":""})"},
        {"translate", envelope(R"({"translatedText":"merhaba"})"),
         [](const Api& a) { return a.translate("tok-1", "m/1 ?", "tr") == std::string("merhaba"); },
         "POST", "/api/agent/messages/translate", "application/json",
         R"({"messageId":"m/1 ?","targetLanguage":"tr"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply(200, c.answer);
        // Counting requests before and after the call proves that each operation sends exactly one
        // request.
        const auto before = server.requests().size();
        EXPECT_TRUE(c.call(api));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& r = requests.back();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(header(r, "Content-Type"), c.content_type);
        EXPECT_EQ(header(r, "Authorization"), "Bearer tok-1");
        EXPECT_EQ(header(r, "User-Agent"), "BrambleviewDesktop/0.1.0");
        EXPECT_EQ(header(r, "Expect"), std::nullopt);
        EXPECT_EQ(header(r, "Transfer-Encoding"), std::nullopt);
        // For every non-GET call, Content-Length must equal the body's size. That includes "0" for
        // mark-read and team-chat read, which send no body, so a missing header fails as well.
        if (std::string(c.method) != "GET") {
            EXPECT_EQ(header(r, "Content-Length"), std::to_string(c.body.size()));
        }
    }
}

// A 200 envelope whose `data` lacks the field a call returns is Invalid, never a success with an
// empty value. `set_status` needs no field, but null `data` still fails the envelope rule.
TEST_F(Endpoints, PayloadsThatLackWhatTheCallReturnsAreInvalid) {
    struct Case {
        const char* name;
        std::string answer;
        std::function<bool(const Api&)> fails_invalid;
    };
    const Case cases[] = {
        {"detail without conversation", envelope("{}"),
         [](const Api& a) { return a.detail("t", "c").error() == invalid.error(); }},
        {"detail with conversation null", envelope(R"({"conversation":null})"),
         [](const Api& a) { return a.detail("t", "c").error() == invalid.error(); }},
        {"reply without message", envelope("{}"),
         [](const Api& a) { return a.send_text("t", "c", "x").error() == invalid.error(); }},
        {"translation without text", envelope("{}"),
         [](const Api& a) { return a.translate("t", "m", "de").error() == invalid.error(); }},
        {"status with data null", envelope("null"),
         [](const Api& a) {
             return a.set_status("t", "c", ConversationStatus::Active).error() == invalid.error();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply(200, c.answer);
        EXPECT_TRUE(c.fails_invalid(api));
    }
}

// ---- multipart ------------------------------------------------------------------------------

using Headers = std::map<std::string, std::string>; // names in lower case

// Splits a header block at CRLF, lower-cases each name and trims leading spaces (not trailing
// ones) from the value. A line without a colon or a repeated name fails the test, so the whole map
// can then be compared with one EXPECT_EQ. For a line without a colon, the whole line becomes the
// name and the value is empty.
Headers parse_head(const std::string& head) {
    Headers headers;
    for (std::size_t line = 0; line < head.size();) {
        auto end = head.find("\r\n", line);
        if (end == std::string::npos) end = head.size();
        const auto text = head.substr(line, end - line);
        const auto colon = text.find(':');
        EXPECT_NE(colon, std::string::npos) << text;
        std::string name = text.substr(0, colon);
        for (auto& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto value = colon == std::string::npos ? "" : text.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        EXPECT_EQ(headers.count(name), 0u) << "repeated header " << name;
        headers[name] = value;
        // Skips the CRLF. The last line has no CRLF, so `end` is the size and `end + 2` passes it,
        // which ends the loop.
        line = end + 2;
    }
    return headers;
}

// A request as it went over the wire.
struct Wire {
    std::string request_line;
    Headers headers;
    std::string body;
};

// For example, with "POST /x HTTP/1.1\r\nA: b\r\n\r\nbody", line_end is 16 and head_end is 22. The
// head passed on is substr(18, 4), "A: b", and the body is everything from 26, "body".
Wire split_request(const std::string& raw) {
    const auto line_end = raw.find("\r\n");
    const auto head_end = raw.find("\r\n\r\n");
    if (line_end == std::string::npos || head_end == std::string::npos) {
        ADD_FAILURE() << "no complete head";
        return {};
    }
    return {raw.substr(0, line_end), parse_head(raw.substr(line_end + 2, head_end - line_end - 2)),
            raw.substr(head_end + 4)};
}

struct Part {
    Headers headers;
    std::string data;
};

// Splits a multipart/form-data body at its boundary; fails the test when it is malformed.
std::vector<Part> parse_form(const std::string& content_type, const std::string& body) {
    const std::string key = "boundary=";
    const auto at = content_type.find(key);
    EXPECT_NE(at, std::string::npos) << content_type;
    if (at == std::string::npos) return {};
    // A delimiter line is two dashes followed by the boundary text.
    const std::string delimiter = "--" + content_type.substr(at + key.size());
    std::vector<Part> parts;
    std::size_t pos = body.find(delimiter);
    // No preamble is allowed: the body must begin with the first delimiter.
    EXPECT_EQ(pos, 0u) << "the body starts with the first delimiter";
    while (pos != std::string::npos) {
        pos += delimiter.size();
        // Two dashes right after a delimiter close the form. Only the final CRLF may follow, with
        // no epilogue.
        if (body.compare(pos, 2, "--") == 0) {
            EXPECT_EQ(body.substr(pos + 2), "\r\n") << "only the line end follows the last";
            return parts;
        }
        EXPECT_EQ(body.compare(pos, 2, "\r\n"), 0);
        pos += 2;
        // A part's head ends at its first blank line, and its data ends at the next CRLF plus
        // delimiter. Searching for the CRLF as well is what lets the binary file's "\r\n--" stay
        // inside its part. A blank line found after the next delimiter means this part has no head
        // end of its own.
        const auto head_end = body.find("\r\n\r\n", pos);
        const auto next = body.find("\r\n" + delimiter, pos);
        if (head_end == std::string::npos || next == std::string::npos || head_end > next) {
            ADD_FAILURE() << "malformed part at " << pos;
            return parts;
        }
        // The data excludes the CRLF that comes before the next delimiter.
        parts.push_back({parse_head(body.substr(pos, head_end - pos)),
                         body.substr(head_end + 4, next - head_end - 4)});
        // Steps past that CRLF, so `pos` is at the next delimiter for the following pass.
        pos = next + 2;
    }
    // Reached only when the body holds no delimiter at all. Every pass that continues has moved
    // `pos` to a delimiter it found, and so never sets it to npos.
    ADD_FAILURE() << "no closing delimiter";
    return parts;
}

// The multipart tests read the request's bytes as they went over the wire.
class Multipart : public ::testing::Test {
protected:
    // The raw server answers every request with this one reply body. The Api gets the base URL
    // without a trailing slash here.
    test::RawServer server{envelope(std::string(R"({"message":)") + message_json + "}")};
    Api api = Api::create(server.base());

    Wire last() const {
        const auto all = server.requests();
        EXPECT_FALSE(all.empty());
        return all.empty() ? Wire{} : split_request(all.back());
    }
};

// The first file holds all 256 byte values followed by CRLFs and dashes; the third is 1100 KiB.
// The checks require an exact Content-Length with no chunking and no Expect. The "content" part
// must come first even when the text is empty. Each file must go as an "attachments" part with its
// own name, its MIME type as given, and its bytes unchanged.
TEST_F(Multipart, ReplyWithFilesIsAFormWithALength) {
    // Binary content that contains line ends and dashes like a delimiter would.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    binary += "\r\n--\r\n--";
    const std::string big(1100 * 1024, 'b'); // large enough for a client to ask for a 100 first
    const std::vector<files::Outgoing> files = {
        test::file("shot.png", "image/png", binary),
        test::file("notes.txt", "text/plain; charset=utf-8", "first line\nsecond"),
        test::file("big.bin", "application/octet-stream", big),
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<files::Outgoing> files;
    };
    const Case cases[] = {
        {"text and three files", "see \"these\"\r\n", files},
        {"no text, one file", "", {files[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id "c/1" must reach the request line cleaned to "c1".
        const auto sent = api.send_files("tok-1", "c/1", c.text, c.files);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->id, "m9");

        const auto r = last();
        EXPECT_EQ(r.request_line, "POST /api/agent/conversations/c1/messages HTTP/1.1");
        EXPECT_EQ(r.headers.at("authorization"), "Bearer tok-1");
        EXPECT_EQ(r.headers.at("user-agent"), "BrambleviewDesktop/0.1.0");
        EXPECT_EQ(r.headers.at("content-length"), std::to_string(r.body.size()));
        EXPECT_EQ(r.headers.count("transfer-encoding"), 0u);
        EXPECT_EQ(r.headers.count("expect"), 0u);
        const auto type = r.headers.at("content-type");
        EXPECT_THAT(type, testing::StartsWith("multipart/form-data; boundary="));

        const auto parts = parse_form(type, r.body);
        ASSERT_EQ(parts.size(), 1 + c.files.size());
        EXPECT_EQ(parts[0].headers,
                  (Headers{{"content-disposition", "form-data; name=\"content\""}}));
        EXPECT_EQ(parts[0].data, c.text);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            SCOPED_TRACE(c.files[i].name);
            const auto& part = parts[i + 1];
            EXPECT_EQ(part.headers,
                      (Headers{{"content-disposition", "form-data; name=\"attachments\"; "
                                                       "filename=\"" +
                                                           c.files[i].name + "\""},
                               {"content-type", c.files[i].mime}}));
            EXPECT_EQ(part.data, std::string(c.files[i].bytes->begin(), c.files[i].bytes->end()));
        }
    }
}

// A quote, CR and LF in a file name are percent-encoded (%22, %0D, %0A), so no "x-evil" header
// appears. The colon and space are left as they are, since they stay inside the quoted name.
TEST_F(Multipart, FileNameCannotBreakOutOfItsPartHeader) {
    ASSERT_TRUE(
        api.send_files("t", "c", "x", {test::file("a\"b\r\nX-Evil: 1.txt", "text/plain", "1")}));
    const auto r = last();
    const auto parts = parse_form(r.headers.at("content-type"), r.body);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].headers.count("x-evil"), 0u);
    EXPECT_EQ(parts[1].headers.at("content-disposition"),
              "form-data; name=\"attachments\"; filename=\"a%22b%0D%0AX-Evil: 1.txt\"");
}

// A single unparsable MIME type among the files makes the whole call Invalid. The zero-request
// check after the loop proves that nothing went out, not even for the valid first file. The
// accepted types cover a "+" suffix, a quoted parameter value, dots, and spaces around ";", and
// each must be sent exactly as given.
TEST_F(Multipart, AMimeTypeThatDoesNotParseSendsNothing) {
    const std::string bad[] = {"",
                               "image",
                               "image/",
                               "/png",
                               "image/png;",
                               "image /png",
                               " image/png",
                               "image/png; charset",
                               "text/plain\r\nX: 1",
                               "image/p\"ng",
                               "image/png; a=\"b"};
    for (const auto& mime : bad) {
        SCOPED_TRACE(mime);
        EXPECT_EQ(
            api.send_files("t", "c", "x",
                           {test::file("ok.png", "image/png", "1"), test::file("bad", mime, "2")}),
            invalid);
    }
    EXPECT_EQ(server.requests().size(), 0u);
    for (const std::string good : {"image/svg+xml", "text/plain; charset=\"utf-8\"",
                                   "application/vnd.ms-excel", "x-a/y.b;q=1 ; r=s"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(api.send_files("t", "c", "x", {test::file("f", good, "1")}));
        const auto r = last();
        const auto parts = parse_form(r.headers.at("content-type"), r.body);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[1].headers.at("content-type"), good);
    }
}

} // namespace
} // namespace bv::api
