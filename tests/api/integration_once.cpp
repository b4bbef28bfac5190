// A change reaches the service at most once. When the service reads a change and closes its
// connection without answering, the client must not send the change again on a new connection:
// the answer is lost and the call ends in a network failure whose outcome is unknown, so the agent
// decides once the service has been asked what it holds. A change with a body goes out on a new
// connection of its own, never on one kept alive. Reads may be asked again.

#include "api/api.hpp"

#include "integration_server.hpp"
#include "payloads.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace bv::api {
namespace {

const auto network = std::unexpected(ApiError::unanswered(ApiError::Kind::Network));

// Every answer that arrives reads as a sent message, so a second delivery would also succeed.
const std::string message_answer = test::envelope(R"({"message":{"id":"m1"}})");

// The first request on a connection kept alive: the GET of the session check.
Request warm_up(const Api& api) {
    return Request{"GET", api.base_url() + "/api/auth/me", "tok", {}};
}

TEST(AtMostOnce, AChangeWhoseAnswerIsLostIsSentOnceAndEndsInNetwork) {
    struct Case {
        const char* name;
        std::function<bool(const Api&)> lost; // makes the call; whether it ended in Network
        std::string request_line;
        int connection = 1; // the one it goes out on: a change with a body makes its own
    };
    const Case cases[] = {
        {"reply as JSON",
         [](const Api& api) { return api.send_text("tok", "c1", "hello") == network; },
         "POST /api/agent/conversations/c1/messages HTTP/1.1"},
        {"reply with files",
         [](const Api& api) {
             return api.send_files("tok", "c1", "hello",
                                   {test::file("a.txt", "text/plain", "aaa"),
                                    test::file("b", "text/plain", "b")}) == network;
         },
         "POST /api/agent/conversations/c1/messages HTTP/1.1"},
        {"status change",
         [](const Api& api) {
             return api.set_status("tok", "c1", ConversationStatus::Closed) == network;
         },
         "PUT /api/agent/conversations/c1/status HTTP/1.1"},
        {"note",
         [](const Api& api) { return api.post_content("tok", "c1", "notes", "n") == network; },
         "POST /api/agent/conversations/c1/notes HTTP/1.1"},
        {"read mark, a POST without a body",
         [](const Api& api) { return api.mark_read("tok", "c1") == network; },
         "POST /api/agent/conversations/c1/mark-read HTTP/1.1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LosingServer server(message_answer);
        const auto api = Api::create(server.base());
        ASSERT_TRUE(api.exchange(warm_up(api)));
        EXPECT_TRUE(c.lost(api));

        const auto seen = server.requests();
        int times = 0;
        for (const auto& s : seen) {
            if (!s.request.starts_with(c.request_line + "\r\n")) continue;
            ++times;
            EXPECT_EQ(s.connection, c.connection);
        }
        EXPECT_EQ(times, 1);
        // The change was the request whose answer was lost: on a connection made for it although
        // the first one was kept alive, or, for a read mark, on the kept one, and then not sent
        // again on a new one.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(seen[1].request.starts_with(c.request_line + "\r\n"));
    }
}

TEST(AtMostOnce, AReadWhoseAnswerIsLostIsAskedAgainOnANewConnection) {
    test::LosingServer server(message_answer);
    const auto api = Api::create(server.base());
    ASSERT_TRUE(api.exchange(warm_up(api)));
    EXPECT_EQ(
        api.exchange(Request{"GET", api.base_url() + "/api/agent/conversations/c1", "tok", {}}),
        message_answer);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].connection, 0);
    EXPECT_EQ(seen[2].connection, 1);
    EXPECT_EQ(seen[1].request, seen[2].request);
}

} // namespace
} // namespace bv::api
