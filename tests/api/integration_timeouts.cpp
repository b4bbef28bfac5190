// How long a call may take, against a real HTTPS server on loopback. A change's body may take as
// long as it goes on moving: the call ends only when no byte has gone out for the stall time, and
// the total time counts from the moment the body has gone out whole. A change that went out whole
// and got no answer says so, since the service may have applied it. The product's 30 seconds are
// scaled down here, keeping their ratios.

#include "api/api.hpp"

#include "integration_server.hpp"
#include "payloads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace bv::api {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Kind = ApiError::Kind;

const std::string created = test::envelope(R"({"message":{"id":"m1","content":"hi"}})");

// Five files of 9.5 MiB, the most a reply carries.
std::vector<files::Outgoing> five_large_files() {
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        static_cast<std::size_t>(9.5 * 1024 * 1024), std::uint8_t{'z'});
    std::vector<files::Outgoing> out;
    for (int i = 0; i < 5; ++i)
        out.push_back({"scan-" + std::to_string(i) + ".pdf", "application/pdf", bytes});
    return out;
}

// Held shut until the test opens it, or until its own deadline, so that no server thread outlives
// a failed test for long.
class Gate {
public:
    // Waits until the gate opens; false when the deadline passed first.
    bool pass(milliseconds deadline = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, deadline, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Reads a request body through `reader` (a form's parts as their contents), calling `each` with
// the bytes read so far after every piece; stops when `each` returns false. Gives the bytes read.
std::size_t read_body(const httplib::Request& req, const httplib::ContentReader& reader,
                      const std::function<bool(std::size_t)>& each = {}) {
    std::size_t read = 0;
    const auto piece = [&](const char*, std::size_t n) {
        read += n;
        return !each || each(read);
    };
    if (req.is_multipart_form_data())
        reader([](const httplib::MultipartFormData&) { return true; }, piece);
    else
        reader(piece);
    return read;
}

TEST(ChangeTimeouts, AThrottledUploadOfFiveLargeFilesTakesLongerThanTheTotalAndSucceeds) {
    // 30 s scaled down by 15: five files of 9.5 MiB over 8 Mbit/s take some 50 s, here 3.3 s.
    const Timeouts scaled{std::chrono::seconds(10), milliseconds(2000), milliseconds(2000)};
    constexpr double bytes_per_second = 8e6 / 8 * 15;
    test::TestServer server;
    std::size_t received = 0;
    server.raw().Post(R"(/api/agent/conversations/c1/messages)",
                      [&](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) {
                          const auto start = Clock::now();
                          // A slow link: each piece is taken only when its time has come.
                          received = read_body(req, reader, [&](std::size_t read) {
                              std::this_thread::sleep_until(
                                  start + std::chrono::duration<double>(read / bytes_per_second));
                              return true;
                          });
                          res.status = 201;
                          res.set_content(created, "application/json");
                      });
    const auto api = Api::create(server.base(), scaled);
    const auto files = five_large_files();
    const auto start = Clock::now();
    const auto result = api.send_files("tok", "c1", "Scans attached", files);
    const auto took = Clock::now() - start;
    ASSERT_TRUE(result) << "ended in kind " << static_cast<int>(result.error().kind);
    EXPECT_EQ(result->id, "m1");
    EXPECT_EQ(received, 5 * files[0].bytes->size() + std::string("Scans attached").size())
        << "the whole form arrived";
    EXPECT_GT(took, scaled.total) << "the upload was not slow enough to tell";
}

TEST(ChangeTimeouts, AStalledUploadEndsAfterTheStallTimeAsNetwork) {
    // Only the stall can end it: the total is far away.
    const Timeouts scaled{std::chrono::seconds(10), std::chrono::hours(1), milliseconds(1000)};
    test::TestServer server;
    Gate released;
    std::size_t received = 0;
    server.raw().Post(R"(/api/agent/conversations/c1/messages)",
                      [&](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) {
                          // The service takes the first MiB and then reads no more.
                          received = read_body(req, reader, [&](std::size_t read) {
                              return read < 1024 * 1024 || released.pass();
                          });
                          res.status = 201;
                          res.set_content(created, "application/json");
                      });
    const auto api = Api::create(server.base(), scaled);
    const auto start = Clock::now();
    const auto result = api.send_files("tok", "c1", "Scans attached", five_large_files());
    const auto took = Clock::now() - start;
    released.open();
    // The body never went out whole, so the service cannot have taken the reply.
    EXPECT_EQ(result, std::unexpected(ApiError::of(Kind::Network)));
    EXPECT_GE(took, scaled.stall);
    EXPECT_LT(took, std::chrono::seconds(30)) << "the stall did not end the call";
}

TEST(ChangeTimeouts, AChangeThatWentOutWholeWithoutAnAnswerHasAnUnknownOutcome) {
    const Timeouts scaled{std::chrono::seconds(10), milliseconds(500), milliseconds(500)};
    const auto unanswered = [](Kind kind) { return std::unexpected(ApiError::unanswered(kind)); };
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        // How the service answers once it has read the request; the gate opens when the call
        // has ended.
        std::function<void(httplib::Response&, Gate&)> answer;
        std::function<bool(const Api&)> ended_as_expected;
    };
    const auto late = [](httplib::Response& res, Gate& gate) {
        gate.pass();
        res.status = 201;
        res.set_content(created, "application/json");
    };
    const auto cut_after_head = [](httplib::Response& res, Gate&) {
        res.set_content_provider(1000, "application/json",
                                 [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset > 0) return false; // the connection drops
                                     sink.write("{\"success\":true,", 16);
                                     return true;
                                 });
    };
    const auto refused = [](httplib::Response& res, Gate&) {
        res.status = 500;
        res.set_content("{}", "application/json");
    };
    const Case cases[] = {
        {"reply as JSON answered after the total", "POST", "/api/agent/conversations/c1/messages",
         late,
         [&](const Api& api) {
             return api.send_text("tok", "c1", "hello") == unanswered(Kind::Network);
         }},
        {"reply with a file answered after the total", "POST",
         "/api/agent/conversations/c1/messages", late,
         [&](const Api& api) {
             const files::Outgoing file{"a.txt", "text/plain",
                                        std::make_shared<const std::vector<std::uint8_t>>(3, 'a')};
             return api.send_files("tok", "c1", "hello", {file}) == unanswered(Kind::Network);
         }},
        {"status change answered after the total", "PUT", "/api/agent/conversations/c1/status",
         late,
         [&](const Api& api) {
             return api.set_status("tok", "c1", ConversationStatus::Closed) ==
                    unanswered(Kind::Network);
         }},
        {"read mark without a body answered after the total", "POST",
         "/api/agent/conversations/c1/mark-read", late,
         [&](const Api& api) { return api.mark_read("tok", "c1") == unanswered(Kind::Network); }},
        {"reply whose answer is cut after its head", "POST", "/api/agent/conversations/c1/messages",
         cut_after_head,
         [&](const Api& api) {
             return api.send_text("tok", "c1", "hello") == unanswered(Kind::Invalid);
         }},
        {"reply refused: the answer came", "POST", "/api/agent/conversations/c1/messages", refused,
         [&](const Api& api) {
             return api.send_text("tok", "c1", "hello") == std::unexpected(ApiError::http(500));
         }},
        {"thread read answered after the total: a read changes nothing", "GET",
         "/api/agent/conversations/c1", late,
         [&](const Api& api) {
             return api.detail("tok", "c1") == std::unexpected(ApiError::of(Kind::Network));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestServer server;
        Gate ended;
        std::atomic<int> arrived = 0;
        const auto with_body = [&](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
            read_body(req, reader);
            ++arrived;
            c.answer(res, ended);
        };
        const std::string method = c.method;
        if (method == "GET")
            server.raw().Get(c.path, [&](const httplib::Request&, httplib::Response& res) {
                ++arrived;
                c.answer(res, ended);
            });
        else if (method == "POST")
            server.raw().Post(c.path, with_body);
        else
            server.raw().Put(c.path, with_body);
        const auto api = Api::create(server.base(), scaled);
        const bool as_expected = c.ended_as_expected(api);
        ended.open();
        EXPECT_TRUE(as_expected);
        EXPECT_EQ(arrived, 1) << "sent once";
    }
}

} // namespace
} // namespace bv::api
