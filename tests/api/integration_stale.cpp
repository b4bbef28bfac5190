// A kept-alive connection the service has closed for being idle. The service's idle time-out may
// fire just as the next request arrives on the connection: that request then meets a connection
// being closed and gets no answer, exactly like one that was read and lost. A read is asked again
// on a new connection; a change with a body reaches the service once and is answered.

#include "api/api.hpp"

#include "payloads.hpp"
#include "support/loopback.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace bv::api {
namespace {

// The server's socket of the connection between loopback ports `local` (the server's) and `peer`
// (the client's); -1 when there is none. The test process holds both ends, so both are compared.
int server_socket(int local, int peer) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in mine{}, theirs{};
        socklen_t size = sizeof mine, other = sizeof theirs;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &size) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &other) != 0)
            continue;
        if (mine.sin_family == AF_INET && ntohs(mine.sin_port) == local &&
            ntohs(theirs.sin_port) == peer)
            return fd;
    }
    return -1;
}

// An HTTPS service whose idle time-out always wins the race with the next request: a connection
// is kept alive after its first answer, and the next request on it finds it closing, unread and
// unanswered. Every first request of a connection is answered with `answer` and recorded.
class StaleService {
public:
    explicit StaleService(std::string answer) : answer_(std::move(answer)) {
        // The answer to a request met by the close is written to a socket shut down already.
        std::signal(SIGPIPE, SIG_IGN);
        auto& server = https_.server();
        server.set_tcp_nodelay(true);
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            if (used_.insert(req.remote_port).second) return Unhandled;
            ++closed_;
            // Closed both ways before the body is read: no byte of an answer goes out.
            const int fd = server_socket(port_, req.remote_port);
            if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
            return Handled;
        });
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                answered_.push_back(req.method + " " + req.path + " " + req.body);
            }
            res.set_content(answer_, "application/json");
        };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        https_.start();
        const auto base = https_.base_url();
        port_ = std::stoi(base.substr(base.rfind(':') + 1));
    }

    std::string base() const { return https_.base_url(); }
    // "METHOD path body" of every request answered, in order.
    std::vector<std::string> answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    // Requests that met a connection being closed.
    int closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    static constexpr auto Handled = httplib::Server::HandlerResponse::Handled;
    static constexpr auto Unhandled = httplib::Server::HandlerResponse::Unhandled;

    std::string answer_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::set<int> used_; // client ports of the connections already answered once
    std::vector<std::string> answered_;
    int closed_ = 0;
    test::LoopbackHttps https_; // last: it stops before what its handlers touch goes
};

// Every change answers with this; the reply's reader takes it as the sent message.
const std::string reply_answer =
    test::envelope(R"({"message":{"id":"m9","content":"hi","senderType":"AGENT"}})");

TEST(StaleConnection, AChangeAfterAReadReachesTheServiceOnceAndIsAnswered) {
    struct Case {
        const char* name;
        std::function<bool(const Api&)> call; // whether it succeeded
        std::string seen;                     // as the service answered it
    };
    const Case cases[] = {
        {"reply as JSON", [](const Api& a) { return a.send_text("tok", "c1", "hi").has_value(); },
         "POST /api/agent/conversations/c1/messages {\"content\":\"hi\"}"},
        {"reply with files",
         [](const Api& a) {
             return a.send_files("tok", "c1", "hi", {test::file("a.txt", "text/plain", "aaa")})
                 .has_value();
         },
         "POST /api/agent/conversations/c1/messages "},
        {"note", [](const Api& a) { return a.post_content("tok", "c1", "notes", "n").has_value(); },
         "POST /api/agent/conversations/c1/notes {\"content\":\"n\"}"},
        {"team message",
         [](const Api& a) {
             return a.post_content("tok", "c1", "collab/messages", "t").has_value();
         },
         "POST /api/agent/conversations/c1/collab/messages {\"content\":\"t\"}"},
        {"status change",
         [](const Api& a) {
             return a.set_status("tok", "c1", ConversationStatus::Closed).has_value();
         },
         "PUT /api/agent/conversations/c1/status {\"status\":\"CLOSED\"}"},
        {"take-over", [](const Api& a) { return a.assign("tok", "c1", "u1").has_value(); },
         "POST /api/agent/conversations/c1/assign {\"agentId\":\"u1\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaleService service(reply_answer);
        const auto api = Api::create(service.base());
        // The thread is read first, and its connection kept alive.
        ASSERT_TRUE(api.exchange(
            Request{"GET", api.base_url() + "/api/agent/conversations/c1", "tok", {}}));
        EXPECT_TRUE(c.call(api)) << "the change met the connection the service had closed";

        const auto answered = service.answered();
        ASSERT_EQ(answered.size(), 2u);
        // A form's body holds a boundary of its own: only its start is compared.
        EXPECT_TRUE(answered[1].starts_with(c.seen)) << answered[1];
        EXPECT_EQ(service.closed(), 0) << "the change went out on the kept-alive connection";
    }
}

// A read mark keeps to the connection kept alive: met by the close, it is lost without being
// sent again, and the next live event marks the conversation again.
TEST(StaleConnection, AReadMarkAfterAReadIsLostOnceAndNeverSentTwice) {
    StaleService service(test::envelope("{}"));
    const auto api = Api::create(service.base());
    ASSERT_TRUE(
        api.exchange(Request{"GET", api.base_url() + "/api/agent/conversations/c1", "tok", {}}));
    EXPECT_EQ(api.mark_read("tok", "c1"),
              std::unexpected(ApiError::unanswered(ApiError::Kind::Network)));
    EXPECT_EQ(service.answered().size(), 1u);
    EXPECT_EQ(service.closed(), 1);
}

TEST(StaleConnection, AReadAfterAReadIsAskedAgainOnANewConnection) {
    StaleService service(test::envelope(R"({"conversations":[]})"));
    const auto api = Api::create(service.base());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(api.conversations("tok", StatusFilter::All)) << "call " << i;
    EXPECT_EQ(service.answered().size(), 2u);
    EXPECT_EQ(service.closed(), 1) << "the second read did not go out on the kept connection";
}

} // namespace
} // namespace bv::api
