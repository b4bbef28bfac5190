// The effect runner's commands against the service stand-in: for each command, what reached the
// stand-in's request log (method, path and query, body, token, in order) and the answer the
// command ended in. A wrong path, body or order shows at once, by name, rather than as a window
// that waits for a screen that never comes. Runs inside keychain_env.sh: the session commands go
// through a real keyring. Opening links and start at login are in integration_effects_desktop.cpp.

#include "harness/stand_in.hpp"
#include "main/effects.hpp"
#include "session_store/keychain_test.hpp"
#include "session_store/session_store.hpp"
#include "support/support.hpp"

#include <QByteArray>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bv::e2e {
namespace {

using nlohmann::json;
using test::on_worker;

// Registered at static initialization, before any test runs; googletest takes ownership of the
// environment and sets it up before the first test of the program.
const auto* const environment = testing::AddGlobalTestEnvironment(new test::QtApplication);

// One request as the stand-in logged it.
struct Sent {
    // Built the same way line_of builds it from a log entry, so expected and logged requests
    // compare as plain strings.
    std::string line;       // "METHOD /path" and "?query" when there is one
    // Compared with body_of of the matching log entry; a Sent written as {"GET ..."} leaves it
    // null, which expects a request with no body.
    json body = nullptr;    // the JSON body, {"parts": [...]} for a form, null for none
    // True requires the header to read exactly "Bearer " and the fixture's token; false requires
    // the authorization header to be absent, not merely different.
    bool with_token = true; // carries the session's token; without: no Authorization at all
};

// A missing rawQuery counts as empty, so no "?" is added; for example GET,
// /api/agent/conversations and "limit=50&offset=0" give "GET
// /api/agent/conversations?limit=50&offset=0".
std::string line_of(const json& entry) {
    std::string line = entry["method"].get<std::string>() + " " + entry["path"].get<std::string>();
    const auto query = entry.value("rawQuery", std::string());
    return query.empty() ? line : line + "?" + query;
}

// A logged form has non-null parts and is wrapped as {"parts": [...]}, the shape a Sent uses for
// an upload; anything else yields the logged json field, null when nothing was sent.
json body_of(const json& entry) {
    if (!entry["parts"].is_null()) return {{"parts", entry["parts"]}};
    return entry["json"];
}

// The kind's name only, except HttpStatus, which appends the status so that "HttpStatus 500" and
// "HttpStatus 404" stay apart in an expected answer.
std::string error_text(const api::ApiError& e) {
    using Kind = api::ApiError::Kind;
    switch (e.kind) {
    case Kind::Network:
        return "Network";
    case Kind::Unauthorized:
        return "Unauthorized";
    case Kind::NotAgent:
        return "NotAgent";
    case Kind::Forbidden:
        return "Forbidden";
    case Kind::BadCredentials:
        return "BadCredentials";
    case Kind::RateLimited:
        return "RateLimited";
    case Kind::HttpStatus:
        return "HttpStatus " + std::to_string(e.status);
    case Kind::Invalid:
        return "Invalid";
    }
    // Reached only when the kind holds a value outside the enumerators the switch lists.
    return "?";
}

template <class T>
std::string result_text(const api::Result<T>& r) {
    // "ok" whenever the result holds a value; otherwise the error's text.
    return r ? "ok" : error_text(r.error());
}

std::string failure_text(const std::optional<api::ApiError>& e) {
    // For answers that carry only an optional error: no error means the call succeeded.
    return e ? error_text(*e) : "ok";
}

// The answer in short: its kind, and whether the call succeeded.
std::string outcome(const Message& m) {
    // Kinds are tried in turn and the first match wins; a kind not listed here becomes "another
    // message", so an unexpected answer still fails the comparison with readable text.
    if (m.is<Message::Noop>()) return "Noop";
    if (const auto* x = m.get<Message::SignedOut>())
        return std::string("SignedOut ") + (x->token_kept ? "kept" : "deleted");
    // A Restored without a result means nothing was stored and prints "none", unlike a restore
    // whose check failed, which prints the error.
    if (const auto* x = m.get<Message::Restored>())
        return "Restored " + (x->result ? result_text(*x->result) : "none");
    if (const auto* x = m.get<Message::SignedIn>()) return "SignedIn " + result_text(x->result);
    // The loads and the read mark carry the number of their request back.
    if (const auto* x = m.get<Message::ListLoaded>())
        return "ListLoaded #" + std::to_string(x->request) + " " + result_text(x->result);
    if (const auto* x = m.get<Message::DetailLoaded>())
        return "DetailLoaded " + x->id + " #" + std::to_string(x->request) + " " +
               result_text(x->result);
    if (const auto* x = m.get<Message::TeamLoaded>())
        return "TeamLoaded " + x->id + " #" + std::to_string(x->request) + " " +
               result_text(x->result);
    if (const auto* x = m.get<Message::MarkedRead>())
        return "MarkedRead " + x->id + " #" + std::to_string(x->request) + " " +
               failure_text(x->error);
    if (const auto* x = m.get<Message::Sent>())
        return "Sent " + x->id + " " + result_text(x->result);
    if (const auto* x = m.get<Message::ActionDone>())
        return "ActionDone " + x->id + " " + failure_text(x->error);
    if (const auto* x = m.get<Message::SidePosted>())
        return "SidePosted " + x->id + " " + failure_text(x->error);
    if (const auto* x = m.get<Message::Translated>())
        return "Translated " + x->message_id + " " + result_text(x->result);
    if (const auto* x = m.get<Message::PreviewLoaded>()) {
        // No preview at all prints "none"; otherwise the decoded picture's width and height, for
        // example "64x64".
        if (!x->preview) return "PreviewLoaded " + x->attachment_id + " none";
        return "PreviewLoaded " + x->attachment_id + " " + std::to_string(x->preview->width) + "x" +
               std::to_string(x->preview->height);
    }
    if (const auto* x = m.get<Message::FilesPicked>())
        return "FilesPicked " + x->id + " " + std::to_string(x->results.size());
    if (const auto* x = m.get<Message::Autostart>()) {
        // No default case: a state outside the three listed falls out of the switch and ends as
        // "another message".
        switch (x->state) {
        case AutostartState::Off:
            return "Autostart Off";
        case AutostartState::On:
            return "Autostart On";
        case AutostartState::Unknown:
            return "Autostart Unknown";
        }
    }
    return "another message";
}

std::string base64_of_file(const std::filesystem::path& file) {
    // Read as binary so that no byte of the picture is altered; the base64 text goes into a rule's
    // bodyBase64.
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto text = bytes.str();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString();
}

class ServiceEffects : public testing::Test {
protected:
    // Every test starts signed in on a fresh demo inbox with an empty keychain; the token kept
    // here is the one each check expects after "Bearer ".
    void SetUp() override {
        stand_in().reset();
        on_worker(session_store::clear);
        const auto signed_in = run(
            command::SignIn{std::string(StandIn::agent_email), api::Secret(stand_in().password())});
        // An ASSERT in SetUp ends the test before its body runs, so no check works with an empty
        // token.
        ASSERT_TRUE(signed_in.is<Message::SignedIn>()) << outcome(signed_in);
        const auto& session = signed_in.get<Message::SignedIn>()->result;
        ASSERT_TRUE(session.has_value()) << outcome(signed_in);
        token = session->token;
    }
    // Leaves the keychain empty so that no session carries over into the next test.
    void TearDown() override { on_worker(session_store::clear); }

    static StandIn& stand_in() { return StandIn::shared(); }

    Message run(Command command) {
        // Runs the command on a worker thread, as the runtime does, rather than on the test's own
        // thread.
        return on_worker([&] { return effects.run(command); });
    }

    // The log's last entry so far: what a command sends comes after it.
    long last_seq() const {
        // The log's last seq, or 0 for an empty log; requests(since) then returns only what comes
        // after it.
        const auto log = stand_in().requests();
        return log.empty() ? 0 : log.back()["seq"].get<long>();
    }

    // Runs `command` and checks what reached the service since the last one and how it ended.
    void check(const char* name, Command command, const std::vector<Sent>& sent,
               const std::string& answer) {
        // Names the step in every failure below, since one test checks many commands.
        SCOPED_TRACE(name);
        // Taken before the command runs, so the log read afterwards holds exactly what this
        // command sent.
        const long since = last_seq();
        const auto message = run(std::move(command));
        const auto log = stand_in().requests(since);
        std::vector<std::string> lines, expected_lines;
        for (const auto& entry : log)
            lines.push_back(line_of(entry));
        for (const auto& s : sent)
            expected_lines.push_back(s.line);
        // The whole lists are compared at once, so a missing, extra or reordered request prints
        // both sequences side by side.
        EXPECT_EQ(lines, expected_lines) << "what reached the service, in order";
        // Bodies and headers are compared only where both lists have an entry, so a length
        // mismatch, already reported above, never indexes past either list.
        for (std::size_t i = 0; i < std::min(log.size(), sent.size()); ++i) {
            EXPECT_EQ(body_of(log[i]), sent[i].body) << sent[i].line;
            const auto& headers = log[i]["headers"];
            if (sent[i].with_token)
                EXPECT_EQ(headers.value("authorization", ""), "Bearer " + token) << sent[i].line;
            else
                EXPECT_FALSE(headers.contains("authorization")) << sent[i].line;
        }
        EXPECT_EQ(outcome(message), answer);
    }

    Effects effects{api::Api::create(stand_in().base_url())};
    std::string token;
};

const std::string conversations = "/api/agent/conversations";
const std::string cv1 = conversations + "/cv-1001";

TEST_F(ServiceEffects, TheSessionCommandsReachTheServiceOnlyWithAToken) {
    // In this order: the keychain's state carries from one step to the next.
    const json login = {{"email", StandIn::agent_email}, {"password", stand_in().password()}};
    // Logging in carries no token, since there is no session yet.
    check("sign in", command::SignIn{std::string(StandIn::agent_email), stand_in().password()},
          {{"POST /api/auth/login", login, false}}, "SignedIn ok");
    check(
        "sign in refused",
        command::SignIn{std::string(StandIn::agent_email), api::Secret(std::string("wrong"))},
        {{"POST /api/auth/login", {{"email", StandIn::agent_email}, {"password", "wrong"}}, false}},
        "SignedIn BadCredentials");
    // With nothing stored, a restore answers at once and sends no request.
    check("restore without a stored token", command::Restore{}, {}, "Restored none");
    check("store the token", command::StoreToken{token}, {}, "Noop");
    // A stored token is checked against the service with one request that carries it.
    check("restore", command::Restore{}, {{"GET /api/auth/me"}}, "Restored ok");
    check("clear the token", command::ClearToken{}, {}, "SignedOut deleted");
    check("restore after clearing", command::Restore{}, {}, "Restored none");
    check("store again", command::StoreToken{token}, {}, "Noop");
    check("forget the session", command::ForgetSession{}, {}, "Noop");
    // The Noop may come before the keychain is empty, so the test polls until loading finds
    // nothing.
    EXPECT_TRUE(test::wait_until([] { return !on_worker(session_store::load).has_value(); }));
    check("restore after forgetting", command::Restore{}, {}, "Restored none");
}

TEST_F(ServiceEffects, EachInboxCommandSendsItsRequestsInOrder) {
    const auto thread = stand_in().get("/api/agent/conversations/cv-1002", token);
    const auto message_id = thread["data"]["conversation"]["messages"][0]["id"].get<std::string>();
    const std::string cv2 = conversations + "/cv-1002";
    // Eight bytes, matching the size 8 expected in its form part.
    const auto note =
        files::Outgoing{.name = "note.txt",
                        .mime = "text/plain",
                        .bytes = std::make_shared<const std::vector<std::uint8_t>>(
                            std::vector<std::uint8_t>{'o', 'r', 'd', 'e', 'r', ' ', '7', '7'})};
    // A file part has a filename and type but no text, and follows the content part in the
    // expected form.
    const json note_part = {{"name", "attachments"},
                            {"filename", "note.txt"},
                            {"contentType", "text/plain"},
                            {"size", 8},
                            {"text", nullptr}};
    const json content_part = {{"name", "content"},
                               {"filename", nullptr},
                               {"contentType", nullptr},
                               {"size", 4},
                               {"text", "here"}};

    check("the list of a tab",
          command::LoadList{.token = token, .filter = StatusFilter::Waiting, .request = 7},
          {{"GET " + conversations + "?limit=50&offset=0&status=WAITING"}}, "ListLoaded #7 ok");
    check("the list of all",
          command::LoadList{.token = token, .filter = StatusFilter::All, .request = 8},
          {{"GET " + conversations + "?limit=50&offset=0"}}, "ListLoaded #8 ok");
    check("a thread", command::LoadDetail{.token = token, .id = "cv-1001", .request = 9},
          {{"GET " + cv1}}, "DetailLoaded cv-1001 #9 ok");
    // One command, two requests: the chat is loaded first and only then marked read.
    check("the team chat, then its read mark",
          command::LoadTeam{.token = token, .id = "cv-1001", .request = 10},
          {{"GET " + cv1 + "/collab"}, {"POST " + cv1 + "/collab/read"}},
          "TeamLoaded cv-1001 #10 ok");
    check("the read mark", command::MarkRead{.token = token, .id = "cv-1001", .request = 11},
          {{"POST " + cv1 + "/mark-read"}}, "MarkedRead cv-1001 #11 ok");
    check("a reply of text",
          command::SendReply{.token = token, .id = "cv-1001", .text = "On its way", .files = {}},
          {{"POST " + cv1 + "/messages", {{"content", "On its way"}}}}, "Sent cv-1001 ok");
    check("a reply with a file",
          command::SendReply{.token = token, .id = "cv-1001", .text = "here", .files = {note}},
          {{"POST " + cv1 + "/messages", {{"parts", {content_part, note_part}}}}},
          "Sent cv-1001 ok");
    check("a status change",
          command::SetStatus{.token = token, .id = "cv-1002", .status = ConversationStatus::Closed},
          {{"PUT " + cv2 + "/status", {{"status", "CLOSED"}}}}, "ActionDone cv-1002 ok");
    check("a take-over", command::Assign{.token = token, .id = "cv-1002", .agent_id = "ag-mara"},
          {{"POST " + cv2 + "/assign", {{"agentId", "ag-mara"}}}}, "ActionDone cv-1002 ok");
    check("a team message",
          command::PostSide{
              .token = token, .id = "cv-1002", .kind = PanelKind::TeamChat, .text = "Stock?"},
          {{"POST " + cv2 + "/collab/messages", {{"content", "Stock?"}}}}, "SidePosted cv-1002 ok");
    check("a note",
          command::PostSide{
              .token = token, .id = "cv-1002", .kind = PanelKind::Notes, .text = "Called back"},
          {{"POST " + cv2 + "/notes", {{"content", "Called back"}}}}, "SidePosted cv-1002 ok");
    check("a translation",
          command::Translate{.token = token, .message_id = message_id, .language = "de"},
          {{"POST /api/agent/messages/translate",
            {{"messageId", message_id}, {"targetLanguage", "de"}}}},
          "Translated " + message_id + " ok");
}

// The read mark follows only a team chat that loaded; a refused session or a failed load sends
// nothing more.
TEST_F(ServiceEffects, TheTeamChatsReadMarkFollowsOnlyALoadedChat) {
    struct Case {
        const char* name;
        int status; // of the team chat's answer; 0: the stand-in's own
        std::vector<Sent> sent;
        std::string answer;
    };
    const Case cases[] = {
        {"loaded",
         0,
         {{"GET " + cv1 + "/collab"}, {"POST " + cv1 + "/collab/read"}},
         "TeamLoaded cv-1001 #3 ok"},
        {"failed", 500, {{"GET " + cv1 + "/collab"}}, "TeamLoaded cv-1001 #3 HttpStatus 500"},
        {"not found", 404, {{"GET " + cv1 + "/collab"}}, "TeamLoaded cv-1001 #3 HttpStatus 404"},
    };
    for (const auto& c : cases) {
        if (c.status != 0)
            stand_in().answer({{"path", cv1 + "/collab"},
                               {"method", "GET"},
                               {"status", c.status},
                               {"body", {{"success", false}}},
                               {"times", 1}});
        check(c.name, command::LoadTeam{.token = token, .id = "cv-1001", .request = 3}, c.sent,
              c.answer);
    }
}

// A picture of up to 5 MiB is downloaded whole, without the token, and previewed; one byte more
// and the download stops: no preview. The picture is padded with zero bytes to its size.
TEST_F(ServiceEffects, APreviewIsDownloadedUpToFiveMebibytes) {
    // 5 * 1024 * 1024 = 5242880 bytes, the largest size that must still give a preview.
    constexpr int five_mib = 5 * 1024 * 1024;
    const auto picture =
        base64_of_file(std::filesystem::path(BV_STAND_IN_DIR) / "assets" / "badge.png");
    struct Case {
        const char* name;
        int size;
        std::string answer;
    };
    const Case cases[] = {
        {"small", 597, "PreviewLoaded a1 64x64"},
        {"exactly 5 MiB", five_mib, "PreviewLoaded a1 64x64"},
        {"a byte over 5 MiB", five_mib + 1, "PreviewLoaded a1 none"},
        {"a byte over, length not announced", five_mib + 1, "PreviewLoaded a1 none"},
    };
    for (const auto& c : cases) {
        const std::string path = "/files/a1/picture.png";
        json rule = {{"path", path},    {"method", "GET"}, {"bodyBase64", picture},
                     {"padTo", c.size}, {"times", 1},      {"contentType", "image/png"}};
        // Chunked for the last case, so the size is not announced up front and becomes known only
        // while the body arrives.
        if (std::string(c.name).ends_with("not announced")) rule["chunked"] = true;
        stand_in().answer(rule);
        check(c.name,
              command::LoadPreview{.attachment_id = "a1", .link = stand_in().base_url() + path},
              {{"GET " + path, nullptr, false}}, c.answer);
    }
}

// What works on the machine alone sends nothing to the service.
TEST_F(ServiceEffects, TheDesktopsAndTheFilesCommandsSendNothing) {
    // A private directory, so the file read back holds exactly the five bytes written here.
    test::TempDir dir;
    std::ofstream(dir.path() / "a.txt") << "hello";
    check("reading picked files",
          command::ReadFiles{.id = "cv-1001", .paths = {(dir.path() / "a.txt").string()}}, {},
          "FilesPicked cv-1001 1");
    check("asking for notifications", command::NotificationPermission{}, {}, "Noop");
    check("a notification", command::Notify{.title = "Visitor", .body = "Hello"}, {}, "Noop");
    // Autostart is read from the local configuration, so this answer sends no request.
    check("reading start at login", command::ReadAutostart{}, {}, "Autostart Off");
}

} // namespace
} // namespace bv::e2e
