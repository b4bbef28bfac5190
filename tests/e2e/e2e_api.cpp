// The program's service client against the service stand-in: every call the program makes is
// answered, every answer is read whole, and the stand-in sees exactly what the program sent.

#include "api/api.hpp"
#include "harness/stand_in.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace bv::e2e {
namespace {

using api::ApiError;
using nlohmann::json;

std::shared_ptr<const std::vector<std::uint8_t>> file_bytes(const std::string& name) {
    std::ifstream in(std::string(BV_STAND_IN_DIR) + "/assets/" + name, std::ios::binary);
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
}

class ApiAgainstStandIn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { stand_in_ = &StandIn::shared(); }
    void SetUp() override { stand_in_->reset(); }

    const StandIn& service() const { return *stand_in_; }
    // A fresh client per call, rooted at the base URL with a slash appended; the exact paths that
    // last_request matches, such as /api/auth/login, only match if the client joins this base
    // without doubling the slash.
    api::Api client() const { return api::Api::create(stand_in_->base_url() + "/"); }
    // Uses EXPECT rather than ASSERT because a helper that returns a value cannot use ASSERT; on
    // failure it returns an empty Session, so the caller goes on with a blank token and fails at
    // its own checks.
    api::Session sign_in() const {
        auto session = client().login(StandIn::agent_email, stand_in_->password());
        EXPECT_TRUE(session.has_value());
        return session.value_or(api::Session{});
    }
    // The last request the stand-in logged for `path`.
    std::optional<json> last_request(const std::string& path) const {
        auto log = stand_in_->requests();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if ((*it)["path"] == path) return *it;
        return std::nullopt;
    }

    static inline StandIn* stand_in_ = nullptr;
};

TEST_F(ApiAgainstStandIn, SignInSendsTheExactBodyAndTheSessionCheckTheBearerToken) {
    const auto session = client().login(StandIn::agent_email, service().password());
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->user.id, "ag-mara");
    EXPECT_EQ(session->tenant_id, "tn-orvane");
    EXPECT_EQ(session->user.status, "ONLINE");

    // The login body is compared as exact text, so key order and escaping matter and not only the
    // JSON's content; no authorization header may go out before a token exists.
    const auto login = last_request("/api/auth/login");
    ASSERT_TRUE(login);
    EXPECT_EQ((*login)["body"],
              R"({"email":"mara@orvane.example","password":")" + service().password() + R"("})");
    EXPECT_EQ((*login)["headers"]["content-type"], "application/json");
    EXPECT_EQ((*login)["headers"]["user-agent"], "BrambleviewDesktop/0.1.0");
    EXPECT_FALSE((*login)["headers"].contains("authorization"));

    // restore must rebuild a Session equal to the one login returned from the token alone, through
    // a GET of /api/auth/me carrying that token as a Bearer header.
    const auto restored = client().restore(session->token);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, *session);
    const auto me = last_request("/api/auth/me");
    ASSERT_TRUE(me);
    EXPECT_EQ((*me)["method"], "GET");
    EXPECT_EQ((*me)["headers"]["authorization"], "Bearer " + session->token);
}

// Each refusal ends in its own error kind: a wrong password in BadCredentials, a non-agent account
// in NotAgent, an unknown token in Unauthorized.
TEST_F(ApiAgainstStandIn, RefusedSignInsAndSessionsEndInTheirErrors) {
    const auto api = client();
    EXPECT_EQ(api.login(StandIn::agent_email, "wrong").error(),
              ApiError::of(ApiError::Kind::BadCredentials));
    EXPECT_EQ(api.login(StandIn::non_agent_email, service().password()).error(),
              ApiError::of(ApiError::Kind::NotAgent));
    EXPECT_EQ(api.restore("no-such-token").error(), ApiError::of(ApiError::Kind::Unauthorized));
}

TEST_F(ApiAgainstStandIn, ListAndEveryThreadAreReadWhole) {
    const auto session = sign_in();
    const auto api = client();
    struct Case {
        StatusFilter filter;
        const char* query;
        const char* status;
    };
    // The raw query each filter must send: limit and offset always come first, and All adds no
    // status parameter, so its null status also skips the per-row status check below.
    const Case cases[] = {{StatusFilter::All, "limit=50&offset=0", nullptr},
                          {StatusFilter::Active, "limit=50&offset=0&status=ACTIVE", "ACTIVE"},
                          {StatusFilter::Waiting, "limit=50&offset=0&status=WAITING", "WAITING"},
                          {StatusFilter::Closed, "limit=50&offset=0&status=CLOSED", "CLOSED"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto page = api.conversations(session.token, c.filter);
        ASSERT_TRUE(page.has_value());
        const auto sent = last_request("/api/agent/conversations");
        ASSERT_TRUE(sent);
        EXPECT_EQ((*sent)["rawQuery"], c.query);
        const auto served = service().get(std::string("/api/agent/conversations?") + c.query,
                                          session.token)["data"];
        EXPECT_EQ(page->conversations.size(), served["conversations"].size());
        EXPECT_EQ(page->counts.total, served["counts"]["total"]);
        if (c.status) {
            for (const auto& row : page->conversations)
                EXPECT_EQ(row.status, c.status);
        }
    }

    // Every conversation's thread is then loaded and compared, and every attachment downloaded
    // with a cap of 5 * 1024 * 1024 = 5,242,880 bytes; a missing declared size counts as 0 bytes.
    const auto all = api.conversations(session.token, StatusFilter::All);
    ASSERT_TRUE(all.has_value());
    std::size_t attachments = 0;
    for (const auto& row : all->conversations) {
        SCOPED_TRACE(row.id);
        const auto detail = api.detail(session.token, row.id);
        ASSERT_TRUE(detail.has_value());
        const auto served = service().get("/api/agent/conversations/" + row.id,
                                          session.token)["data"]["conversation"];
        ASSERT_EQ(detail->messages.size(), served["messages"].size());
        EXPECT_EQ(detail->internal_notes.size(), served["internalNotes"].size());
        // The client has metadata exactly when the served JSON has a non-null metadata key, so an
        // absent key and a null one both read as no value.
        EXPECT_EQ(detail->metadata.has_value(),
                  served.contains("metadata") && !served["metadata"].is_null());
        for (std::size_t i = 0; i < detail->messages.size(); ++i)
            EXPECT_EQ(detail->messages[i].attachments.size(),
                      served["messages"][i]["attachments"].size());
        for (const auto& message : detail->messages) {
            for (const auto& attachment : message.attachments) {
                ++attachments;
                const auto link = attachment.link();
                ASSERT_TRUE(link) << attachment.id;
                const auto bytes = api.download(*link, 5 * 1024 * 1024);
                ASSERT_TRUE(bytes.has_value()) << *link;
                EXPECT_EQ(bytes->size(), attachment.size.value_or(0)) << *link;
            }
        }
    }
    // A floor of eight attachments keeps the download checks from passing with no attachments to
    // check.
    EXPECT_GE(attachments, 8u);
}

TEST_F(ApiAgainstStandIn, RepliesGoOutAsJsonAndAsMultipartAndComeBack) {
    const auto session = sign_in();
    const auto api = client();

    const auto text = api.send_text(session.token, "cv-1002", "Hi \"Ayşe\"\\\nline two");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->content, "Hi \"Ayşe\"\\\nline two");
    EXPECT_EQ((*last_request("/api/agent/conversations/cv-1002/messages"))["body"],
              R"({"content":"Hi \"Ayşe\"\\\nline two"})");

    // The second file's name holds double quotes, so the multipart filename must survive quoting;
    // it reuses the badge.png bytes under that name.
    const std::vector<files::Outgoing> files = {
        {"mug.webp", "image/webp", file_bytes("mug.webp")},
        {"say \"cheese\".png", "image/png", file_bytes("badge.png")},
    };
    // An empty text still yields a content part: three parts in all, content first with empty
    // text, then one attachments part per file in the order given.
    const auto sent = api.send_files(session.token, "cv-1002", "", files);
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->attachments.size(), 2u);
    EXPECT_EQ(sent->attachments[0].name(), "mug.webp");
    EXPECT_EQ(sent->attachments[1].name(), "say \"cheese\".png");
    const auto parts = (*last_request("/api/agent/conversations/cv-1002/messages"))["parts"];
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]["name"], "content");
    EXPECT_EQ(parts[0]["text"], "");
    EXPECT_EQ(parts[1]["name"], "attachments");
    EXPECT_EQ(parts[1]["contentType"], "image/webp");
    EXPECT_EQ(parts[2]["filename"], "say \"cheese\".png");
    EXPECT_EQ(parts[2]["contentType"], "image/png");

    // The uploaded file's link gives back byte for byte what was sent, and the reloaded thread
    // ends with the very message that send_files returned.
    const auto back = api.download(*sent->attachments[1].link(), 5 * 1024 * 1024);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, *files[1].bytes);

    const auto detail = api.detail(session.token, "cv-1002");
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->messages.back(), *sent);
}

TEST_F(ApiAgainstStandIn, ActionsSidePanelAndTranslationTakeEffect) {
    const auto session = sign_in();
    const auto api = client();
    ASSERT_TRUE(api.set_status(session.token, "cv-1006", ConversationStatus::Closed).has_value());
    EXPECT_EQ((*last_request("/api/agent/conversations/cv-1006/status"))["body"],
              R"({"status":"CLOSED"})");
    ASSERT_TRUE(api.assign(session.token, "cv-1006", session.user.id).has_value());
    EXPECT_EQ((*last_request("/api/agent/conversations/cv-1006/assign"))["body"],
              R"({"agentId":"ag-mara"})");
    ASSERT_TRUE(api.mark_read(session.token, "cv-1006").has_value());
    const auto detail = api.detail(session.token, "cv-1006");
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->status, "ACTIVE");
    ASSERT_TRUE(detail->assigned_agent);
    EXPECT_EQ(detail->assigned_agent->id, "ag-mara");

    // post_content takes the path below the conversation, so the same call posts a team message or
    // a note; the team list holds the new message last and a SYSTEM message first.
    ASSERT_TRUE(
        api.post_content(session.token, "cv-1001", "collab/messages", "Taking it.").has_value());
    ASSERT_TRUE(
        api.post_content(session.token, "cv-1001", "notes", "Refund approved.").has_value());
    const auto team = api.collab(session.token, "cv-1001");
    ASSERT_TRUE(team.has_value());
    EXPECT_EQ(team->back().content, "Taking it.");
    EXPECT_EQ(team->front().message_type, "SYSTEM");
    ASSERT_TRUE(api.collab_read(session.token, "cv-1001").has_value());
    EXPECT_EQ(api.detail(session.token, "cv-1001")->internal_notes.back().content,
              "Refund approved.");

    const auto tr = api.translate(session.token, "cv-1001-m2", "tr");
    ASSERT_TRUE(tr.has_value());
    EXPECT_EQ(*tr, "Ödemem başarısız oldu ama para hesabımdan çekildi.");
    EXPECT_EQ((*last_request("/api/agent/messages/translate"))["body"],
              R"({"messageId":"cv-1001-m2","targetLanguage":"tr"})");
}

// Each case installs a rule on the list path limited to one use, so only the next request is
// shaped; the unshaped call at the end passes only if every rule was used up.
TEST_F(ApiAgainstStandIn, ShapedAnswersEndInTheirErrors) {
    const auto session = sign_in();
    const auto api = client();
    struct Case {
        const char* name;
        json rule;
        ApiError want;
    };
    // Mapping checked: status 500 gives an HTTP 500 error, 429 gives RateLimited, success with
    // null data gives Invalid, a cut inside a body padded with 4000 characters gives Invalid, and
    // a cut before the response head gives Network.
    const Case cases[] = {
        {"server error", {{"status", 500}, {"body", {{"success", false}}}}, ApiError::http(500)},
        {"rate limited", {{"status", 429}}, ApiError::of(ApiError::Kind::RateLimited)},
        {"data null",
         {{"rawBody", R"({"success":true,"data":null})"}},
         ApiError::of(ApiError::Kind::Invalid)},
        {"cut in the body",
         {{"cut", "mid-body"},
          {"body", {{"success", true}, {"data", {{"pad", std::string(4000, 'x')}}}}}},
         ApiError::of(ApiError::Kind::Invalid)},
        {"cut before the head", {{"cut", "before-head"}}, ApiError::of(ApiError::Kind::Network)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rule = c.rule;
        rule["path"] = "/api/agent/conversations";
        rule["times"] = 1;
        service().answer(rule);
        const auto page = api.conversations(session.token, StatusFilter::All);
        ASSERT_FALSE(page.has_value());
        EXPECT_EQ(page.error(), c.want);
    }
    EXPECT_TRUE(api.conversations(session.token, StatusFilter::All).has_value());
}

} // namespace
} // namespace bv::e2e
